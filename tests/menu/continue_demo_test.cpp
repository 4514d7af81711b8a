// A continue through the program's own wiring, headless on the demo data: a
// game started from the title's menus gets its credits; a player standing in
// the volleys loses every life and the player's own death opens the
// game-over menu, whose Continue restores the player, lights the panel's
// rows again and plays on. Played on to the ending, the clear counts but not
// as one without continues, and the title's ranking entry keeps the continue
// and offers no replay saving.
#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <string>

#include "core/locktable.h"
#include "core/pad.h"
#include "game/front.h"
#include "game/game.h"
#include "game/gamestate.h"
#include "game/replay.h"
#include "game/score.h"
#include "menu/menucursor.h"
#include "menu/nameentry.h"
#include "menu/pause.h"
#include "menu/title.h"
#include "menu/trophy.h"
#include "player/player.h"
#include "support/build_demo_data.h"
#include "support/sprite_fixture.h"
#include "support/title_keys.h"
#include "tools/demo/demo_data.h"
#include "tools/demo/demo_front.h"
#include "tools/demo/demo_panel.h"
#include "tools/demo/demo_route.h"
#include "tools/demo/demo_run.h"

namespace {

// Frames a stage may take to end a life.
constexpr int kGameOverFrames = 150 * 60;
// Every stage of the demo, with its clear screen, ends within this.
constexpr int kGameFrames = (150 + 40 + 40) * 60 + 600;
constexpr int kAwardNoContinue = 16;
constexpr int kAwardNoMiss = 20;

class ContinueDemoTest : public SpriteTest {
  protected:
    void SetUp() override {
        SpriteTest::SetUp();
        // A whole game: it runs as its own test with a longer time limit.
        if (std::getenv("QELO_LONG_TESTS") == nullptr) {
            skipped_ = true;
            GTEST_SKIP() << "runs as continue.demo";
        }
        AddFiles(BuildDemoDataFiles());
        ASSERT_TRUE(run.Open((dir / "test.dat").string(), dir.str(), true)) << run.error();
        // The score file's owner, as loading makes it.
        ASSERT_NE(ScoreInf::Create(), nullptr);
        g_score->Wait();
    }
    void TearDown() override {
        if (!skipped_) {
            run.Close();
            ScoreInf::Delete();
        }
        SpriteTest::TearDown();
    }

    // Held for a frame, then let go for one: the menus read presses.
    void Press(uint32_t keys) { run.Press(keys); }
    // Frames with nothing held until `done` (at most `limit`).
    template <class F>
    bool Until(int limit, F done) {
        for (int f = 0; f < limit && !done(); ++f) run.Frame(0);
        return done();
    }
    // Icons of a panel row showing a full one.
    int LitIcons(SprtID* icons, int artRow) const {
        int lit = 0;
        for (int i = 0; i < FrontInf::kIcons; ++i) {
            const SprtInf* s = icons[i].GetSprt();
            const bool shown = s != nullptr && (s->flags & SprtInf::kFlagVisible) != 0;
            lit += shown && s->spriteNo == panelArt_ + artRow + kPanelIconFills - 1 ? 1 : 0;
        }
        return lit;
    }

    DemoRun run;

  private:
    bool skipped_ = false;
    // The panel file's icon pictures come in its last entry.
    const int panelArt_ = [] {
        const AnmFile file = DemoFrontAnm();
        return file.SpriteNumber(static_cast<int>(file.entries.size()) - 1, 0);
    }();
};

TEST_F(ContinueDemoTest, AGameOverOffersTheCreditsAndAContinuePlaysOnWithoutANoContinueClear) {
    ASSERT_TRUE(run.OpenTitle()) << run.error();
    // Confirm again and again: Game Start, the difficulty, the character and
    // the stone screen as they stand.
    ASSERT_TRUE(run.ConfirmIntoGame()) << run.error();
    ASSERT_FALSE(g_gameTask->IsReplay());
    EXPECT_EQ(g_gameState.credits, GameStateInf::kNewGameCredits);
    EXPECT_EQ(g_gameState.GetStageCounter(), 0);
    const int rank = g_gameState.GetRank();
    const int chara = g_gameState.GetChara();
    const int stone = g_gameState.GetShotType();

    // Standing still in the volleys, every life goes.
    ASSERT_TRUE(Until(kGameOverFrames, [] {
        const PauseInf* p = PauseInf::GetInstance();
        return p != nullptr && p->kind == PauseInf::kGameOverKind;
    })) << "no game over";
    PauseInf* pause = PauseInf::GetInstance();
    PlayerStatusInf& status = g_gameState.stats.status[0];
    EXPECT_LT(status.GetLives(), 0);
    FrontInf* front = FrontInf::GetInstance();
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(LitIcons(front->lifeIcons, kArtLife), 0) << "the last life went";
    EXPECT_TRUE(g_gameTask->IsPaused());
    ASSERT_TRUE(Until(60, [pause] {
        return pause->subState == PauseInf::kMenu || pause->subState == PauseInf::kRankingName;
    }));
    if (pause->subState == PauseInf::kRankingName) {
        run.Frame(0);
        ASSERT_TRUE(Until(20, [pause] { return pause->timer.current >= 10; }));
        ASSERT_TRUE(run.EndName(pause->names));
    }
    ASSERT_EQ(pause->subState, PauseInf::kMenu);
    EXPECT_EQ(pause->cursor.GetCurrent(), PauseInf::kResume) << "Continue is offered first";
    EXPECT_FALSE(pause->cursor.IsDisabled(PauseInf::kResume));
    EXPECT_FALSE(pause->cursor.IsDisabled(PauseInf::kSaveReplay)) << "no continue used yet";

    Press(kButtonShot);
    ASSERT_TRUE(Until(30, [pause] { return !pause->IsOpen(); }));
    EXPECT_FALSE(g_gameTask->IsPaused());
    EXPECT_EQ(status.GetLives(), 2);
    EXPECT_EQ(status.GetBombs(), 3);
    EXPECT_EQ(status.GetPower(), 4 * status.GetPowerPerLevel());
    EXPECT_EQ(status.GetScore(), 0u);
    EXPECT_EQ(g_gameState.GetStageCounter(), 1);
    EXPECT_EQ(g_gameState.credits, GameStateInf::kNewGameCredits - 1);
    // The player comes back and play goes on.
    const int clock = g_gameTask->GetStageClock();
    PlayerInf* player = gameGetPlayer(0);
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(Until(120, [player] { return player->state == PlayerInf::kAlive; }));
    EXPECT_GT(g_gameTask->GetStageClock(), clock);
    // The panel's rows show what the continue gave.
    EXPECT_EQ(LitIcons(front->lifeIcons, kArtLife), 2);
    EXPECT_EQ(LitIcons(front->bombIcons, kArtBomb), 3);
    // The pause menu now keeps the replay from being saved.
    Press(kButtonPause);
    ASSERT_TRUE(Until(30, [pause] { return pause->subState == PauseInf::kMenu; }));
    EXPECT_TRUE(pause->cursor.IsDisabled(PauseInf::kSaveReplay));
    Press(kButtonPause);
    ASSERT_TRUE(Until(30, [pause] { return !pause->IsOpen(); }));

    // On to the ending along the demo's route, lives topped up before they
    // run out (the route was laid out for a game without this detour).
    scorefmt::RecordChunk before;
    {
        auto lock = std::unique_lock<std::recursive_mutex>(g_lockTable.Get(kLockScore));
        before = *g_score->GetCharaShotData(chara, stone);
    }
    for (int f = 0; f < kGameFrames && !run.Ended(); ++f) {
        if (run.InGame() && status.GetLives() < 1) status.SetLives(status.GetMaxLives());
        run.Frame(DemoRouteKeys(f));
    }
    ASSERT_TRUE(run.Ended()) << "the ending was not reached";
    {
        auto lock = std::unique_lock<std::recursive_mutex>(g_lockTable.Get(kLockScore));
        const scorefmt::RecordChunk& after = *g_score->GetCharaShotData(chara, stone);
        EXPECT_EQ(after.clears[rank], before.clears[rank] + 1);
        EXPECT_EQ(after.clearsNoContinue[rank], before.clearsNoContinue[rank]);
    }
    EXPECT_TRUE(trophy::IsUnlocked(chara * 8 + stone)) << "the clear's own achievement";
    EXPECT_FALSE(trophy::IsUnlocked(rank + kAwardNoContinue));
    EXPECT_FALSE(trophy::IsUnlocked(rank + kAwardNoMiss));

    // Back at the title: the ranking entry, whose row keeps the continue,
    // and then no replay to save.
    const uint64_t score = status.GetScore();
    ASSERT_TRUE(Until(600, [] { return TitleTakesKeys(TitleInf::kRanking); }))
        << "no ranking entry after the ending";
    if (!g_title->noRank) {
        const int place = g_title->mainCursor.GetCurrent();
        auto lock = std::unique_lock<std::recursive_mutex>(g_lockTable.Get(kLockScore));
        const scorefmt::RankingRow& row =
            g_score->GetCharaShotData(chara, stone)->ranking[rank][place];
        EXPECT_EQ(row.score, score);
        EXPECT_EQ(row.continues, 1);
        lock.unlock();
        ASSERT_TRUE(run.EndName(g_title->nameEntry));
    } else {
        Press(kButtonShot);
    }
    ASSERT_TRUE(Until(60, [] { return g_title->GetState() != TitleInf::kRanking; }));
    EXPECT_EQ(g_title->GetState(), TitleInf::kMainMenu) << "no replay saving after a continue";
    EXPECT_EQ(g_replay, nullptr);
}

}  // namespace
