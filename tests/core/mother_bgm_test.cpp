/*
 * Follows the supervisor's music calls down to the sound manager's command queue. The helpers of
 * g_mother enqueue commands, and the registered calculation works off one per frame, so a test
 * makes its calls, compares the queue, and runs frames when it needs the queue empty. The
 * supervisor, the sound manager and g_funcCtrl are globals, which the fixture sets up and takes
 * down.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/func.h"
#include "core/mother.h"
#include "core/soundmgr.h"
#include "core/timer.h"
#include "game/game_modules.h"
#include "support/sound_fixture.h"

namespace {

struct Queued {
    int command;
    int value;
    std::string name;
    bool operator==(const Queued&) const = default;
};

// The root supervisor over a started sound manager, without the scene modules.
class MotherMusicTest : public SoundTest {
  protected:
    void SetUp() override {
        SoundTest::SetUp();
        ASSERT_EQ(Start(), 0);
        // g_funcCtrl must point at ctrl before RegisterFuncs, so that the supervisor joins the
        // chains that RunCalc runs here.
        g_funcCtrl = &ctrl;
        g_mother.flags = 0x880;
        g_mother.archiveName = "/nonexistent/qelotr.dat";
        g_mother.modules = {};
        ASSERT_EQ(g_mother.RegisterFuncs(), 0);
    }
    void TearDown() override {
        g_mother.Shutdown();
        ctrl.Shutdown();
        g_funcCtrl = nullptr;
        SoundTest::TearDown();
    }

    std::vector<Queued> Queue() {
        std::vector<Queued> entries;
        for (int i = 0; i < g_soundManager.QueuedCommands(); ++i) {
            CSoundManager::QueueEntry e = g_soundManager.Queued(i);
            entries.push_back({e.command, e.value, e.name});
        }
        return entries;
    }

    FuncCtrlInf ctrl;
};

using Q = std::vector<Queued>;

}  // namespace

TEST_F(MotherMusicTest, HelpersQueueTheCommandsOfTheMusicMode) {
    EXPECT_EQ(g_mother.BgmLoad(3, "qelo_05"), 1);
    EXPECT_EQ(g_mother.BgmPlay(3, 7), 0);
    EXPECT_EQ(g_mother.BgmStop(), 0);
    EXPECT_EQ(g_mother.BgmFadeOut(2.5f), 0);
    EXPECT_EQ(Queue(), (Q{{1, 3, "qelo_05.wav"}, {2, 3, "dummy"}, {3, 0, "dummy"}, {5, 2, ""}}));

    FramesUntilEmpty();
    // With music in memory, playing first queues the same command 4 that BgmStop queues in this
    // mode, so a new start begins from a stop.
    g_mother.config.options |= ConfigInf::kOptMusicInMemory;
    g_mother.BgmPlay(0, 1);
    g_mother.BgmStop();
    EXPECT_EQ(Queue(), (Q{{4, 0, "dummy"}, {2, 0, "dummy"}, {4, 0, "dummy"}}));
}

TEST_F(MotherMusicTest, FadeOutTimeFollowsTheGameSpeed) {
    struct Case {
        float speed;
        float seconds;
        int value;
    };
    // Only a slowed game (speeds up to 1) stretches the fade.
    const Case cases[] = {
        {1.0f, 2.0f, 2}, {0.5f, 2.0f, 4}, {2.0f, 2.0f, 2}, {0.0f, 3.0f, 3}, {0.4f, 1.0f, 2}};
    // A slowed game divides the seconds by the speed and drops the fraction: 2 / 0.5 = 4, and 1 /
    // 0.4 = 2.5 is queued as 2. Speed 0 leaves the time alone, which avoids a division by zero.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        gameSpeed = c.speed;
        g_mother.BgmFadeOut(c.seconds);
        EXPECT_EQ(g_soundManager.Queued(0).value, c.value);
        // Empties the queue, so the next case's entry is at index 0 again.
        FramesUntilEmpty();
    }
}

TEST_F(MotherMusicTest, EachFrameWorksOneCommandAndStartsTheEffects) {
    for (int i = 0; i < 3; ++i) g_soundManager.QueueCommand(CSoundManager::kCmdSetVolume, i, "");
    g_soundManager.PlaySE(5, 0);
    ctrl.RunCalc();
    EXPECT_EQ(g_soundManager.QueuedCommands(), 2);
    EXPECT_TRUE(g_soundManager.Channel(5)->IsPlaying());
    ctrl.RunCalc();
    EXPECT_EQ(g_soundManager.QueuedCommands(), 1);
}

TEST_F(MotherMusicTest, ShutdownFirstWorksOffTheQueue) {
    g_mother.BgmLoad(0, "qelo_01");
    g_mother.BgmStop();
    g_mother.BgmFadeOut(1.0f);
    // Shutdown runs here and again in TearDown, so it has to bear a second call.
    g_mother.Shutdown();
    // What is left is the final stop, for a stream that may still exist.
    EXPECT_EQ(Queue(), (Q{{4, 0, "dummy"}}));
}

// The game task's music calls in the program's module table reach the queue.
TEST_F(MotherMusicTest, GameMusicCallsGoThroughTheSupervisor) {
    const GameCalls calls = ProgramGameModules().calls;
    calls.bgmStop();
    calls.bgmLoad(1, "qelo_03");
    calls.bgmPlay(0, 2);
    EXPECT_EQ(Queue(), (Q{{3, 0, "dummy"}, {1, 1, "qelo_03.wav"}, {2, 0, "dummy"}}));
    EXPECT_FALSE(calls.soundQueueEmpty());
    FramesUntilEmpty();
    EXPECT_TRUE(calls.soundQueueEmpty());
}
