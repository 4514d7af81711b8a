// A game started through the program's own loading task, title and scene
// switch on the demo data, with the null audio device or without one. With no
// device to work the music commands off, the set-up needs no frame of the
// supervisor; with one, a close request while the set-up waits for the music
// still ends the program.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "core/loading.h"
#include "core/log.h"
#include "core/main.h"
#include "core/mother.h"
#include "core/soundmgr.h"
#include "game/game.h"
#include "game/game_modules.h"
#include "game/gamestate.h"
#include "game/stage.h"
#include "menu/title.h"
#include "support/build_demo_data.h"
#include "support/sprite_fixture.h"
#include "tools/lib/demo_data.h"

namespace {

class GameStartTest : public SpriteTest {
  protected:
    void SetUp() override {
        SpriteTest::SetUp();
        g_mother.flags = 0x880;
        g_mother.config.SetDefaults();
        savedFolder_ = g_app.dataFolder;
        g_app.dataFolder = data.str();
        std::filesystem::create_directories(data / "replay");
        std::string error;
        ASSERT_TRUE(WriteBuildDemoData(dir.path(), BuildDemoDataFiles(), &error)) << error;
        archivePath_ = (dir / kDemoDataArchive).string();
        g_mother.archiveName = archivePath_.c_str();
        LoadingInf::musicArchiveName = (dir / kDemoMusicArchive).string();
        g_gameState = GameStateInf();
        g_loadingModules = ProgramLoadingModules();
        g_gameModules = ProgramGameModules();
        g_mother.modules = ProgramSceneModules();
    }
    void TearDown() override {
        if (g_mother.QuitRequest() == 0) g_mother.SetQuitRequest(1);
        g_mother.Shutdown();
        g_mother.modules = {};
        g_soundManager.Shutdown();
        g_loadingModules = ProgramLoadingModules();
        g_gameModules = ProgramGameModules();
        LoadingInf::musicArchiveName = "uqbgm_tr.dat";
        g_mother.archiveName = "qelotr.dat";
        g_app.dataFolder = savedFolder_;
        SpriteTest::TearDown();
    }

    // One frame: the calculation, then the drawing. 0 when the program quits.
    int Frame() {
        const int result = chains.RunCalc();
        if (result != 0) chains.RunDraw();
        return result;
    }
    // From the program's start to its title menu, the loading thread working
    // between the frames.
    bool RunToTitle() {
        if (g_mother.RegisterFuncs() != 0) return false;
        for (int i = 0; i < 20000; ++i) {
            if (g_title != nullptr && g_title->Ready()) return true;
            if (Frame() == 0) return false;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return false;
    }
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
        const auto guard = std::chrono::steady_clock::now() + std::chrono::minutes(2);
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
    // The window's close box, as the event pump hands it over.
    void CloseBox() { g_app.WndProc(plat::Event{plat::EventType::CloseRequest}); }
    bool LogHas(const std::string& text) const {
        return g_log.Text().find(text) != std::string::npos;
    }

    TempDir data;

  private:
    std::string savedFolder_;
    std::string archivePath_;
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
