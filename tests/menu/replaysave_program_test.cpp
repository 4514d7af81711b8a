// The rows of a replay being saved as the program prints them on the demo
// data, played through the program's frame loop on a machine that draws a
// frame every twentieth of a second, so the frame-rate meter counts
// slow-down. After a cleared game (the last stage played to its end), the
// ranking entry and the title's replay saving: the row being named shows the
// slow-down figure the saved file holds, and a cleared game's rows name the
// last stage. From the in-game menu of a game in play: the row being named
// shows what the saved file then lists, and the file holds the slow-down.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/fps.h"
#include "core/main.h"
#include "game/game.h"
#include "menu/pause.h"
#include "menu/replaylist.h"
#include "menu/title.h"
#include "sprite/ascii.h"
#include "support/program_run_fixture.h"
#include "tools/demo/demo_route.h"

namespace {

constexpr int kLastStage = 3;
// The last stage's bound (its wave, the clear screen, a margin), the ending's
// countdown and the set-ups on either side.
constexpr int kToRankingFrames = 40 * 60 + 1200;

class ClearedGameTest : public ProgramRunTest {
  protected:
    // One frame as the program's loop runs it (the game's frames, the drawing,
    // the present, the frame-rate meter), a twentieth of a second after the
    // last: the game runs at a third of its speed.
    void SlowFrame(uint32_t buttons = 0) {
        Keys(buttons);
        clock.Advance(1.0 / 20.0);
        g_app.RunFrameFree();
    }
    void SlowPress(uint32_t button) {
        SlowFrame(button);
        SlowFrame();
    }
    template <class Done>
    bool SlowFramesUntil(Done done, int limit) {
        for (int i = 0; i < limit && !done(); ++i) SlowFrame();
        return done();
    }
    static bool TitleAt(int state, int subState) {
        return g_title != nullptr && g_title->GetState() == state &&
               g_title->GetSubState() == subState;
    }
    // The text the last frame printed that holds `part`; empty when none did.
    static std::string Printed(const std::string& part) {
        for (int i = 0; i < g_ascii->QueuedCount(); ++i) {
            const std::string text = g_ascii->Entry(i).text;
            if (text.find(part) != std::string::npos) return text;
        }
        return {};
    }
    // A row's last field, the slow-down rate.
    static std::string Rate(const std::string& row) { return row.substr(row.rfind(' ') + 1); }
    // A row with its name (after "No.nn ") blanked.
    static std::string Unnamed(std::string row) {
        return row.size() >= 14 ? row.replace(6, 8, 8, ' ') : row;
    }
};

TEST_F(ClearedGameTest, TheRowBeingNamedShowsTheSavedSlowDownAndTheRowsNameTheLastStage) {
    ASSERT_TRUE(RunToTitle()) << g_log.Text();
    // Game Start as the title asks for it, on Easy, from the last stage.
    g_gameState.SetRank(0);
    g_gameState.SetPracticeCard(-1);
    g_gameState.SetStage(kLastStage);
    g_gameState.startSectionOverride = -1;
    g_mother.SetNextSceneRaw(kSceneGame);
    // The demo's route plays the stage; the title comes back after the ending.
    int played = 0;
    for (int f = 0; f < kToRankingFrames && !TitleAt(TitleInf::kRanking, 2); ++f) {
        const bool inPlay = g_gameTask != nullptr && !g_gameTask->IsLoading();
        SlowFrame(inPlay ? DemoRouteKeys(played++) : 0);
    }
    ASSERT_TRUE(TitleAt(TitleInf::kRanking, 2))
        << "no ranking entry after " << played << " frames of play\n"
        << g_log.Text();
    ASSERT_EQ(g_title->noRank, 0) << "the cleared game won no place";

    SlowFrame();
    const std::string ranked = Printed("Stage " + std::to_string(kLastStage));
    ASSERT_FALSE(ranked.empty()) << "the new ranking row shows no stage " << kLastStage;
    const std::string rate = Rate(ranked);
    EXPECT_NE(rate, "0.0%") << "the meter counted no slow-down: " << ranked;

    // An empty name ends the ranking; slot 1 of the saving is named.
    SlowPress(kButtonLeft);
    SlowPress(kButtonUp);
    SlowPress(kButtonShot);
    ASSERT_TRUE(SlowFramesUntil([] { return TitleAt(TitleInf::kReplaySave, 2); }, 120));
    SlowPress(kButtonShot);
    ASSERT_TRUE(TitleAt(TitleInf::kReplaySave, 3));
    for (int i = 0; i < 12; ++i) SlowFrame();
    const std::string naming = Printed("No.01 ");
    ASSERT_FALSE(naming.empty());
    EXPECT_NE(naming.find(" St3 "), std::string::npos) << naming;
    EXPECT_EQ(Rate(naming), rate) << naming;

    // 'A', then the end entry: written, and listed from the file.
    SlowPress(kButtonShot);
    SlowPress(kButtonLeft);
    SlowPress(kButtonUp);
    SlowPress(kButtonShot);
    ASSERT_TRUE(TitleAt(TitleInf::kReplaySave, 2));
    SlowFrame();
    const std::string listed = Printed("No.01 A ");
    ASSERT_FALSE(listed.empty()) << "slot 1 lists no saved replay";
    EXPECT_NE(listed.find(" St3 "), std::string::npos) << listed;
    EXPECT_EQ(Rate(listed), rate) << listed;
}

TEST_F(ClearedGameTest, TheInGameNamingRowShowsWhatTheSavedFileHolds) {
    ASSERT_TRUE(RunToTitle()) << g_log.Text();
    // Game Start on Easy; played until the pause key works.
    g_gameState.SetRank(0);
    g_gameState.SetPracticeCard(-1);
    g_gameState.SetStage(1);
    g_gameState.startSectionOverride = -1;
    g_mother.SetNextSceneRaw(kSceneGame);
    ASSERT_TRUE(SlowFramesUntil(
        [] {
            return g_gameTask != nullptr && !g_gameTask->IsLoading() &&
                   g_gameTask->GetStageClock() >= PauseInf::kFirstFrames + 30;
        },
        20000))
        << g_log.Text();

    // Pause, Save Replay, yes, slot 1.
    SlowPress(kButtonPause);
    PauseInf* pause = PauseInf::GetInstance();
    ASSERT_NE(pause, nullptr);
    ASSERT_TRUE(SlowFramesUntil([pause] { return pause->subState == PauseInf::kMenu; }, 60));
    for (int i = 0; i < 8 && pause->cursor.GetCurrent() != PauseInf::kSaveReplay; ++i)
        SlowPress(kButtonDown);
    ASSERT_EQ(pause->cursor.GetCurrent(), PauseInf::kSaveReplay);
    SlowPress(kButtonShot);
    ASSERT_TRUE(SlowFramesUntil([pause] { return pause->subState == PauseInf::kConfirmSave; }, 10));
    for (int i = 0; i < 30; ++i) SlowFrame();
    SlowPress(kButtonUp);  // yes
    SlowPress(kButtonShot);
    ASSERT_TRUE(SlowFramesUntil([pause] { return pause->subState == PauseInf::kSlotList; }, 60));
    for (int i = 0; i < 12; ++i) SlowFrame();
    SlowPress(kButtonShot);
    ASSERT_EQ(pause->subState, PauseInf::kReplayName);
    for (int i = 0; i < 12; ++i) SlowFrame();
    const std::string naming = Printed("No.01 ");
    ASSERT_FALSE(naming.empty());
    EXPECT_NE(naming.find(" St1"), std::string::npos) << naming;

    // 'A', then the end entry: written, and listed from the file.
    SlowPress(kButtonShot);
    SlowPress(kButtonLeft);
    SlowPress(kButtonUp);
    SlowPress(kButtonShot);
    ASSERT_EQ(pause->subState, PauseInf::kSlotList);
    SlowFrame();
    const std::string listed = Printed("No.01 A ");
    ASSERT_FALSE(listed.empty()) << "slot 1 lists no saved replay";
    EXPECT_EQ(Unnamed(listed), Unnamed(naming));
    // The file holds the slow-down the meter counted, as the title's replay
    // list shows it.
    const std::unique_ptr<ReplayEntryInf> saved = replaylist::Load(replaylist::SlotFile(1));
    ASSERT_NE(saved, nullptr);
    const std::string row = replaylist::Row(1, saved.get(), replaylist::RowKind::kNumbered);
    EXPECT_NE(Rate(row), "0.0%") << "the file holds no slow-down: " << row;
    EXPECT_GT(g_fps->GetSlowdownRate(), 0.0f);
}

}  // namespace
