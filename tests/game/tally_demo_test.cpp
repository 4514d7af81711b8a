// The game's own tallies in the status record (misses, enemies that appeared,
// enemies defeated) on the demo data through the program's title, scene
// switch and in-game menus: a game that counted some hands none of them to
// the next game or to a retry.
#include <gtest/gtest.h>

#include <functional>

#include "core/pad.h"
#include "game/game.h"
#include "game/status.h"
#include "menu/pause.h"
#include "tools/demo_run_fixture.h"

namespace {

// Stage 1 shot at from where the player starts loses a life within this.
constexpr int kMissFrames = 150 * 60;

struct Tallies {
    int misses = 0, appeared = 0, defeated = 0;
    bool operator==(const Tallies&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Tallies& t) {
    return out << "misses " << t.misses << " appeared " << t.appeared << " defeated " << t.defeated;
}

class TallyDemoTest : public DemoRunTest {
  protected:
    bool GameMenus() const override { return true; }

    Tallies Now() const {
        PlayerStatusInf& s = Status();
        return {s.GetMissCount(), s.GetEnemyCount(), s.GetDefeatCount()};
    }
    // Frames until a game runs its first frame of play; its tallies then.
    Tallies FirstFrame() {
        EXPECT_TRUE(
            FramesUntil([this] { return run.InGame() && g_gameTask->GetStageClock() == 1; }, 600));
        return Now();
    }
    void Press(uint32_t keys) {
        run.Frame(keys);
        run.Frame(0);
    }
    // The pause menu's Retry, confirmed.
    void Retry() {
        PauseInf* pause = PauseInf::GetInstance();
        ASSERT_NE(pause, nullptr);
        Press(kButtonPause);
        ASSERT_TRUE(FramesUntil([pause] { return pause->subState == PauseInf::kMenu; }, 60));
        for (int n = 0; n < PauseInf::kItems && pause->cursor.GetCurrent() != PauseInf::kRetry; ++n)
            Press(kButtonDown);
        ASSERT_EQ(pause->cursor.GetCurrent(), PauseInf::kRetry);
        Press(kButtonShot);
        ASSERT_TRUE(FramesUntil([pause] { return pause->subState == PauseInf::kConfirm; }, 60));
        Frames(30);
        Press(kButtonUp);  // yes
        Press(kButtonShot);
        // The closing menu asks for the restart; the game starts again.
        ASSERT_TRUE(
            FramesUntil([this] { return !run.InGame() || g_gameTask->GetStageClock() < 30; }, 120));
    }
};

TEST_F(TallyDemoTest, ANewGameAndARetryStartTheirTalliesFromNothing) {
    ASSERT_TRUE(run.OpenTitle()) << run.error();
    ASSERT_TRUE(run.ConfirmIntoGame()) << run.error();
    const Tallies fresh = FirstFrame();
    EXPECT_EQ(fresh.misses, 0);
    EXPECT_EQ(fresh.defeated, 0);

    struct Case {
        const char* what;
        std::function<void()> next;
    } cases[] = {
        {"a retry", [this] { Retry(); }},
        {"a new game",
         [this] {
             run.EndGame();
             ASSERT_TRUE(run.ConfirmIntoGame()) << run.error();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Shooting from where the player starts: enemies fall, and a life goes.
        ASSERT_TRUE(FramesUntil(
            [this] {
                const Tallies t = Now();
                return t.misses > 0 && t.defeated > 0;
            },
            kMissFrames, kButtonShot))
            << Now();
        const Tallies played = Now();
        EXPECT_GT(played.appeared, fresh.appeared);
        c.next();
        if (HasFatalFailure()) return;
        EXPECT_EQ(FirstFrame(), fresh) << "after " << played;
    }
}

}  // namespace
