// A game started through the program's own loading task, title and scene
// switch on the demo data, with the null audio device or without one. With no
// device to work the music commands off, the set-up needs no frame of the
// supervisor; with one, a close request while the set-up waits for the music
// still ends the program.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "core/log.h"
#include "core/mother.h"
#include "core/soundmgr.h"
#include "game/game.h"
#include "game/gamestate.h"
#include "game/stage.h"
#include "support/program_run_fixture.h"
#include "support/worker_wait.h"

namespace {

class GameStartTest : public ProgramRunTest {
  protected:
    // The title's Game Start: a new game from stage 1, the switch in the
    // next frame.
    void Launch() {
        g_gameState.SetPracticeCard(-1);
        g_gameState.SetStage(1);
        g_gameState.startSectionOverride = -1;
        g_mother.SetNextSceneRaw(kSceneGame);
        Frame();
    }
    // The main thread's share of the set-up, and nothing else: the animation
    // files it waits for are built here, while no frame of the supervisor
    // runs (so no music command is worked off). `until` may end the wait
    // early. False when the set-up never ended.
    template <class Until>
    bool SetUpOnly(Until until) {
        const auto guard = std::chrono::steady_clock::now() + kWorkerHangCap;
        while (g_mother.subThread.IsRunning() && !until()) {
            if (std::chrono::steady_clock::now() > guard) return false;
            g_sprtCtrl->postloadAnimTick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    bool SetUpEnds() {
        return SetUpOnly([] { return false; });
    }
};

// The set-up's own music request: the stage's boss music into slot 1.
bool BossMusicQueued() {
    const std::string boss = std::string(stageCurrentRow()->bossMusic) + ".wav";
    for (int i = 0; i < g_soundManager.QueuedCommands(); ++i) {
        const CSoundManager::QueueEntry e = g_soundManager.Queued(i);
        if (e.command == CSoundManager::kCmdPreload && e.value == 1 && e.name == boss) return true;
    }
    return false;
}

}  // namespace

TEST_F(GameStartTest, WithoutASoundDeviceTheGameStartsAndPlaysSilentlyAndQuitsOnTheCloseBox) {
    audio.failOpen = true;
    ASSERT_TRUE(RunToTitle()) << g_log.Text();
    EXPECT_EQ(g_app.profileIndex, 0) << "the title's pacing, not the loading screen's";
    EXPECT_TRUE(LogHas("sound : no device, running without sound"));
    EXPECT_FALSE(g_soundManager.HasDevice());
    // Nothing works music commands off: none is kept, the title's neither.
    EXPECT_EQ(g_soundManager.QueuedCommands(), 0);

    Launch();
    ASSERT_NE(g_gameTask, nullptr);
    // Not one frame of the supervisor between the switch and the set-up's end.
    ASSERT_TRUE(SetUpEnds()) << "the set-up waits for music nobody plays";
    ASSERT_NE(g_gameTask, nullptr);
    EXPECT_FALSE(g_gameTask->IsSetupFailed()) << g_log.Text();
    EXPECT_FALSE(g_gameTask->IsLoading());
    Frame();
    EXPECT_EQ(g_gameTask->GetStageClock(), 1) << "the stage starts on the next frame";
    for (int i = 0; i < 120; ++i) ASSERT_NE(Frame(), 0);
    EXPECT_EQ(g_gameTask->GetStageClock(), 121);
    EXPECT_EQ(g_soundManager.QueuedCommands(), 0) << "the stage's music";

    CloseBox();
    EXPECT_EQ(Frame(), 0) << "the close box ends the program at once";
    EXPECT_EQ(g_gameTask, nullptr);
    EXPECT_FALSE(g_log.HasError()) << g_log.Text();
}

TEST_F(GameStartTest, TheCloseBoxEndsASetUpThatWaitsForTheMusic) {
    ASSERT_TRUE(RunToTitle()) << g_log.Text();
    ASSERT_TRUE(g_soundManager.HasDevice());

    Launch();
    ASSERT_NE(g_gameTask, nullptr);
    // No frame works the queue off: the set-up, its music requested, waits.
    ASSERT_TRUE(SetUpOnly(BossMusicQueued));
    ASSERT_TRUE(g_mother.subThread.IsRunning()) << "the set-up ended without its music";
    CloseBox();
    ASSERT_TRUE(SetUpEnds()) << "the set-up never saw the close request";
    ASSERT_NE(g_gameTask, nullptr);
    EXPECT_TRUE(g_gameTask->IsSetupFailed());
    EXPECT_EQ(Frame(), 0) << "the next frame ends the program";
    EXPECT_EQ(g_gameTask, nullptr);
    EXPECT_FALSE(g_log.HasError()) << g_log.Text();
}
