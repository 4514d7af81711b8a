// The achievement banner through the program's own wiring, headless on the
// demo data: the game's award call queues banners, and one that would lie
// over a name being typed (the title's ranking entry and replay saving after
// a game, the in-game menu's replay slots and name) waits until the player is
// done; one cut short shows again in full, the queue's order kept.
#include <gtest/gtest.h>

#include <deque>

#include "core/mother.h"
#include "core/pad.h"
#include "game/game.h"
#include "game/game_modules.h"
#include "game/score.h"
#include "menu/nameentry.h"
#include "menu/pause.h"
#include "menu/title.h"
#include "menu/trophy.h"
#include "tools/demo_run_fixture.h"

namespace {

// The awards of a first clear without a continue: the pilot's main stone,
// then the difficulty's.
constexpr int kStoneAward = 0;
constexpr int kNoContinueAward = 16;

class TrophyDemoTest : public DemoRunTest {
  protected:
    bool GameMenus() const override { return true; }
    void SetUp() override {
        DemoRunTest::SetUp();
        // The score file's owner, as loading makes it: it keeps the awards.
        ASSERT_NE(ScoreInf::Create(), nullptr);
        g_score->Wait();
    }
    void TearDown() override {
        run.Close();
        ScoreInf::Delete();
        DemoRunTest::TearDown();
    }

    void Press(uint32_t keys) { run.Press(keys); }
    // The game's award call, as a stage's end makes it.
    static void Award(int n) { g_gameModules.calls.award(n); }
    static TrophyInf* Banner() { return TrophyInf::GetInstance(); }
    // A banner on the screen: its three sprites made, the achievement `n`.
    static bool Showing(int n) {
        TrophyInf* t = Banner();
        return t != nullptr && t->state == TrophyInf::kShowing && t->shown == n &&
               t->banner.IsAlive() && t->title.IsAlive() && t->caption.IsAlive();
    }
    // No banner on the screen, and these achievements waiting in order.
    static void ExpectWaiting(const std::deque<int>& queue) {
        TrophyInf* t = Banner();
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->state, TrophyInf::kWaiting);
        EXPECT_FALSE(t->banner.IsAlive() || t->title.IsAlive() || t->caption.IsAlive());
        EXPECT_EQ(t->queue, queue);
    }
    static bool TitleAt(int state, int subState) {
        return g_title != nullptr && g_title->GetState() == state &&
               g_title->GetSubState() == subState;
    }
};

TEST_F(TrophyDemoTest, BannersLeftFromTheEndingWaitOutTheRankingAndTheSavingThenShow) {
    ASSERT_TRUE(StartPlay()) << run.error();
    Award(kStoneAward);
    Award(kNoContinueAward);
    ASSERT_TRUE(FramesUntil([] { return Showing(kStoneAward); }, 10));
    Frames(60);
    // A score that takes the ranking's first place, and the ending's switch
    // back to the menu.
    Status().score = 999'999'000;
    g_mother.SetNextScene(kSceneBackToMenu);
    ASSERT_TRUE(FramesUntil([] { return TitleAt(TitleInf::kRanking, 2); }, 600));
    ASSERT_EQ(g_title->noRank, 0);
    // The banner cut short waits before the other, while the name is typed.
    ExpectWaiting({kStoneAward, kNoContinueAward});
    Frames(TrophyInf::kShowFrames * 2);
    ExpectWaiting({kStoneAward, kNoContinueAward});

    ASSERT_TRUE(run.EndName(g_title->nameEntry));
    ASSERT_TRUE(FramesUntil([] { return TitleAt(TitleInf::kReplaySave, 2); }, 60));
    Frames(30);
    ExpectWaiting({kStoneAward, kNoContinueAward});
    Press(kButtonShot);  // a slot: its name
    ASSERT_TRUE(TitleAt(TitleInf::kReplaySave, 3));
    Frames(30);
    ExpectWaiting({kStoneAward, kNoContinueAward});
    ASSERT_EQ(g_title->nameEntry.Length(), 0);
    Press(kButtonBomb);  // back to the slots, then out
    Press(kButtonBomb);
    ASSERT_TRUE(FramesUntil([] { return g_title->GetState() == TitleInf::kMainMenu; }, 60));

    // On the title both show, in their order, each in full.
    ASSERT_TRUE(FramesUntil([] { return Showing(kStoneAward); }, 2));
    EXPECT_LE(Banner()->timer.current, 2) << "not from its start";
    // Its script takes its sprites away a little before its time is up.
    int frames = 0;
    for (; frames < 2 * TrophyInf::kShowFrames && Banner()->shown == kStoneAward; ++frames)
        run.Frame(0);
    EXPECT_GE(frames, TrophyInf::kShowFrames - 2);
    ASSERT_TRUE(FramesUntil([] { return Showing(kNoContinueAward); }, 3));
    ASSERT_TRUE(FramesUntil([] { return Banner() == nullptr; }, TrophyInf::kShowFrames + 3));
}

TEST_F(TrophyDemoTest, ABannerOverPlayWaitsWhileTheInGameMenuTakesAReplaysSlotAndName) {
    ASSERT_TRUE(StartPlay()) << run.error();
    ASSERT_TRUE(
        FramesUntil([] { return g_gameTask->GetStageClock() >= PauseInf::kFirstFrames; }, 120));
    Award(kStoneAward);
    ASSERT_TRUE(FramesUntil([] { return Showing(kStoneAward); }, 10));

    PauseInf* pause = PauseInf::GetInstance();
    ASSERT_NE(pause, nullptr);
    Press(kButtonPause);
    ASSERT_TRUE(FramesUntil([pause] { return pause->subState == PauseInf::kMenu; }, 60));
    // The pause menu leaves the banner's place free.
    EXPECT_TRUE(Showing(kStoneAward));
    for (int n = 0; n < PauseInf::kItems && pause->cursor.GetCurrent() != PauseInf::kSaveReplay;
         ++n)
        Press(kButtonDown);
    ASSERT_EQ(pause->cursor.GetCurrent(), PauseInf::kSaveReplay);
    Press(kButtonShot);
    ASSERT_TRUE(FramesUntil([pause] { return pause->subState == PauseInf::kConfirmSave; }, 10));
    Frames(30);
    Press(kButtonUp);  // yes
    Press(kButtonShot);
    ASSERT_TRUE(FramesUntil([pause] { return pause->subState == PauseInf::kSlotList; }, 60));
    ExpectWaiting({kStoneAward});
    Frames(20);
    Press(kButtonShot);  // slot 1: its name
    ASSERT_EQ(pause->subState, PauseInf::kReplayName);
    Frames(TrophyInf::kShowFrames);
    ExpectWaiting({kStoneAward});

    // Out of the name and the slots, which returns to the title: there it shows.
    ASSERT_EQ(pause->names.Length(), 0);
    Press(kButtonBomb);
    ASSERT_EQ(pause->subState, PauseInf::kSlotList);
    Frames(20);
    Press(kButtonBomb);
    ASSERT_TRUE(FramesUntil([] { return g_title != nullptr; }, 120));
    EXPECT_TRUE(FramesUntil([] { return Showing(kStoneAward); }, 120));
}

}  // namespace
