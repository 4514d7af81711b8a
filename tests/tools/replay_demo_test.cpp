// A game on the demo data through the program's own scene switch and module
// table, played with scripted keys and recorded, saved, then started again
// from its file: the state hash matches in every frame.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "core/loading.h"
#include "core/main.h"
#include "core/mother.h"
#include "core/pad.h"
#include "game/front.h"
#include "game/game.h"
#include "game/game_modules.h"
#include "game/gamestate.h"
#include "game/replay.h"
#include "game/stage.h"
#include "sprite/effect.h"
#include "support/sprite_fixture.h"
#include "tools/lib/demo_data.h"

namespace {

class ReplayDemoTest : public SpriteTest {
  protected:
    void SetUp() override {
        SpriteTest::SetUp();
        // The game is long under the sanitizers: it runs once, as its own
        // test with a longer time limit (replay.determinism).
        if (std::getenv("QELO_LONG_TESTS") == nullptr) {
            skipped_ = true;
            GTEST_SKIP() << "runs as replay.determinism";
        }
        for (ArcSource& f : DemoDataFiles()) AddFile(f.name, std::move(f.data));
        savedFolder_ = g_app.dataFolder;
        g_app.dataFolder = dir.str();
        std::filesystem::create_directories(dir / "replay");
        archivePath_ = (dir / "test.dat").string();
        g_mother.archiveName = archivePath_.c_str();
        g_mother.flags = 0x880;
        g_gameModules = ProgramGameModules();
        // No sound thread runs here to take the music commands off the queue.
        g_gameModules.calls.soundQueueEmpty = [] { return true; };
        // The scripted player runs out of lives and plays on: a game-over
        // menu would stop the recording there, so the pause task stays out.
        g_gameModules.rows[kGmPause] = GameModuleRow{};
        g_mother.modules = ProgramSceneModules();
        g_mother.modules.createLoading = {};  // the game is entered directly
        for (const LoadingModuleRow& row : g_loadingModules) {
            if (row.preload) {
                ASSERT_EQ(row.preload(), 0);
            }
        }
        TickUntilLoaded();
        ASSERT_EQ(g_mother.RegisterFuncs(), 0);
        chains.RunCalc();
    }
    void TearDown() override {
        if (skipped_) {
            SpriteTest::TearDown();
            return;
        }
        if (g_gameTask != nullptr) Request(kSceneTitle);
        g_mother.Shutdown();
        g_mother.modules = {};
        gameModuleRun(kGmEffect, kGmDestroy);
        for (const LoadingModuleRow& row : g_loadingModules) {
            if (row.unload) row.unload();
        }
        g_gameModules = ProgramGameModules();
        g_gameState.sides[0].status = nullptr;
        g_mother.archiveName = "qelotr.dat";
        g_app.dataFolder = savedFolder_;
        *Input() = InputStateInf{};
        SpriteTest::TearDown();
    }
    static InputStateInf* Input() { return g_inputState[InputInf::kRecordPlayer1]; }
    // A new game's state; the preloaded modules keep their slots.
    static void FreshState() {
        const GameSideInf side = g_gameState.sides[0];
        g_gameState = GameStateInf();
        g_gameState.sides[0] = side;
    }

    // Waits for a set-up running on the sub thread (a new game or the next
    // stage), which waits for files this thread builds.
    void WaitForSetUp() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (g_mother.subThread.IsRunning()) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "set-up never ended";
            if (g_sprtCtrl != nullptr) g_sprtCtrl->postloadAnimTick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void Request(int scene, int from = kSceneGame) {
        g_mother.curScene = from;
        g_mother.SetNextSceneRaw(scene);
        chains.RunCalc();
        WaitForSetUp();
    }
    // Frames of play with the live keys of each frame; the state hash after
    // each frame the game task runs in. The frames between two stages, with
    // no game task, count no hash; a game ended for good, or one that has
    // reached `untilStage`, stops the run.
    std::vector<uint64_t> Play(int frames, uint32_t (*keys)(int frame),
                               int untilStage = kStageCount) {
        std::vector<uint64_t> hashes;
        for (int f = 0, idle = 0; static_cast<int>(hashes.size()) < frames && idle < 600 &&
                                  (hashes.empty() || g_gameState.GetStage() < untilStage);
             ++f) {
            Input()->Push(keys(f));
            chains.RunCalc();
            WaitForSetUp();
            if (g_gameTask == nullptr) {
                ++idle;
                continue;
            }
            idle = 0;
            hashes.push_back(gameStateHash(g_gameTask->GetStageClock()));
        }
        return hashes;
    }

  private:
    bool skipped_ = false;
    std::string savedFolder_;
    std::string archivePath_;
};

// Moving about, focused now and then, shooting in bursts and bombing twice a minute.
uint32_t Scripted(int f) {
    static constexpr uint32_t kMoves[] = {kButtonLeft, kButtonUp, kButtonRight, kButtonDown, 0};
    uint32_t keys = kMoves[(f / 45) % 5];
    if ((f / 200) % 3 == 1) keys |= kButtonSlow;
    if ((f / 20) % 4 != 3) keys |= kButtonShot;
    if (f % 1800 == 900) keys |= kButtonBomb;
    return keys;
}

uint32_t NoKeys(int) {
    return 0;
}

TEST_F(ReplayDemoTest, APlayedBackGameMatchesTheRecordingInEveryFrame) {
    // Up to the start of the last stage: two stage ends crossed, and the
    // game still running to be saved.
    constexpr int kFrames = 12'000;
    constexpr int kLastStageRow = 3;
    FreshState();
    g_gameState.SetStage(1);
    Request(kSceneGame, kSceneTitle);
    ASSERT_NE(g_gameTask, nullptr);
    ASSERT_FALSE(g_gameTask->IsSetupFailed()) << g_log.Text();
    ASSERT_NE(g_replay, nullptr);
    const std::vector<uint64_t> recorded = Play(kFrames, Scripted, kLastStageRow);
    ASSERT_EQ(g_gameState.GetStage(), kLastStageRow) << "the game never crossed two stage ends";
    ASSERT_NE(g_gameTask, nullptr);
    EXPECT_GT(g_gameState.stats.status[0].GetScore(), 0u);  // play happened
    ASSERT_EQ(g_replay->Save("demo.rpy", true), 0);
    Request(kSceneTitle);
    ASSERT_EQ(g_gameTask, nullptr);

    // From the file, as the title's replay list starts it, with no key pressed.
    FreshState();
    replaySetPlayName("demo.rpy");
    ASSERT_EQ(replayPrepareStart("demo.rpy"), 0);
    Request(kSceneReplayFromTitle, kSceneTitle);
    ASSERT_NE(g_gameTask, nullptr);
    ASSERT_TRUE(g_gameTask->IsReplay());
    ASSERT_FALSE(g_gameTask->IsSetupFailed()) << g_log.Text();
    const std::vector<uint64_t> played = Play(static_cast<int>(recorded.size()), NoKeys);
    ASSERT_EQ(played.size(), recorded.size());
    replaySetPlayName(nullptr);
    for (size_t f = 0; f < recorded.size(); ++f) ASSERT_EQ(played[f], recorded[f]) << "frame " << f;
    EXPECT_FALSE(g_log.HasError()) << g_log.Text();
}

}  // namespace
