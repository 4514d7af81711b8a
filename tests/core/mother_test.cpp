/*
 * Drives the supervisor's scene switching one calculation frame at a time and checks what a
 * request leads to. The fixture fills g_mother.modules with stubs that append a name to a list, so
 * a test can compare the calls and their order as well as the scene numbers left in g_mother. A
 * request is stored first and acted on in the next frame. The archive tests look at the log that
 * RegisterFuncs leaves instead.
 */
#include "core/mother.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/func.h"
#include "core/log.h"
#include "support/archive_builder.h"
#include "support/null_platform_test.h"
#include "support/temp_dir.h"

namespace {

struct FakeTask : TaskInf {};

class SceneSwitchTest : public NullPlatformTest {
  protected:
    void SetUp() override {
        NullPlatformTest::SetUp();
        // The controller is set and the modules are filled before RegisterFuncs, so the supervisor
        // joins these chains and finds the stubs in its first frame.
        g_funcCtrl = &ctrl;
        g_mother.flags = 0x880;
        g_mother.archiveName = "/nonexistent/qelotr.dat";
        SceneModules& m = g_mother.modules;
        m.createLoading = [this]() -> TaskInf* {
            calls.push_back("loading");
            return loadingFails ? nullptr : &loading;
        };
        m.createTitle = [this](int state) { calls.push_back("title" + std::to_string(state)); };
        m.deleteTitle = [this] { calls.push_back("deleteTitle"); };
        m.createGame = [this](int replay) { calls.push_back("game" + std::to_string(replay)); };
        m.deleteGame = [this] { calls.push_back("deleteGame"); };
        m.gameReplayMode = [this] { return replayMode; };
        m.selectCurrentRecord = [this] { calls.push_back("select"); };
        m.tearDown = [this] { calls.push_back("tearDown"); };
        ASSERT_EQ(g_mother.RegisterFuncs(), 0);
    }
    void TearDown() override {
        // The stubs capture this, so they are taken out before Shutdown; nothing it does can then
        // call into the fixture.
        g_mother.modules = {};
        g_mother.Shutdown();
        ctrl.Shutdown();
        g_funcCtrl = nullptr;
        NullPlatformTest::TearDown();
    }

    // Puts the supervisor into `from` and runs one frame's calculation with
    // `request` pending; answers 1 for "go on", 0 for quit and -1 for restart.
    int Switch(int from, int request) {
        g_mother.curScene = from;
        // The raw setter bypasses the hold flag, and emptying calls afterwards leaves the list to
        // this one frame.
        g_mother.SetNextSceneRaw(request);
        calls.clear();
        return Frame();
    }
    int Frame() {
        int result = ctrl.RunCalc();
        return result > 0 ? 1 : result;
    }

    FuncCtrlInf ctrl;
    FakeTask loading;
    std::vector<std::string> calls;
    bool loadingFails = false;
    int replayMode = 0;
};

using Calls = std::vector<std::string>;

}  // namespace

TEST_F(SceneSwitchTest, FirstFrameStartsTheLoadingTask) {
    EXPECT_EQ(Frame(), 1);
    EXPECT_EQ(calls, Calls{"loading"});
    EXPECT_EQ(g_mother.curScene, kSceneLoading);
    EXPECT_EQ(g_mother.prevScene, kSceneNone);
    EXPECT_EQ(g_mother.loadingTask, &loading);
}

TEST_F(SceneSwitchTest, LoadingTaskThatCannotStartQuits) {
    // A factory that answers null ends the program: tearDown follows in the same frame and the
    // result is 0.
    loadingFails = true;
    EXPECT_EQ(Frame(), 0);
    EXPECT_EQ(calls, (Calls{"loading", "tearDown"}));
    EXPECT_EQ(g_mother.curScene, kSceneQuit);
}

TEST_F(SceneSwitchTest, RequestsActAsTheSceneTableSays) {
    struct Case {
        int from, request;
        Calls calls;
        int scene;   // current scene afterwards
        int fresh;   // fresh-start flag afterwards (it starts at 5 to show "unchanged")
        int result;  // the calculation pass's result
    };
    // Several requests are mere stations within one frame: the restart and replay numbers end as
    // kSceneGame, and back to menu ends as kSceneTitle with state 3. From the title, back to menu
    // calls nothing and its number just stays as the current scene, as does the number 5.
    const Case cases[] = {
        {kSceneLoading, kSceneTitle, {"title0"}, kSceneTitle, 5, 1},
        {kSceneHold, kSceneTitle, {"title0"}, kSceneTitle, 5, 1},
        {kSceneGame, kSceneTitle, {"deleteGame", "title0"}, kSceneTitle, 5, 1},
        {kSceneReplayFromTitle, kSceneTitle, {}, kSceneTitle, 5, 1},
        {kSceneTitle, kSceneGame, {"deleteTitle", "game0"}, kSceneGame, 1, 1},
        {kSceneNextStage, kSceneGame, {"game0"}, kSceneGame, 1, 1},
        {kSceneGame, kSceneRestartPlay, {"deleteGame", "select", "game0"}, kSceneGame, 1, 1},
        {kSceneGame, kSceneRestartPlayToo, {"deleteGame", "select", "game0"}, kSceneGame, 1, 1},
        {kSceneGame, kSceneRestartReplay, {"deleteGame", "select", "game1"}, kSceneGame, 1, 1},
        {kSceneGame, kSceneNextStage, {"deleteGame", "game1"}, kSceneGame, 0, 1},
        {kSceneTitle, kSceneReplayFromTitle, {"deleteTitle", "game1"}, kSceneGame, 1, 1},
        {kSceneGame, kScenePlayAgain, {"deleteGame", "game0"}, kSceneGame, 1, 1},
        {kSceneGame, kSceneBackToMenu, {"deleteGame", "title3"}, kSceneTitle, 5, 1},
        {kSceneHold, kSceneBackToMenu, {"title3"}, kSceneTitle, 5, 1},
        {kSceneTitle, kSceneBackToMenu, {}, kSceneBackToMenu, 5, 1},
        {kSceneGame, kSceneRestartWithRecord, {"deleteGame", "select", "game0"}, kSceneGame, 5, 1},
        {kSceneGame, kSceneQuit, {"tearDown"}, kSceneQuit, 5, 0},
        {kSceneGame, kSceneFullRestart, {"tearDown"}, kSceneFullRestart, 5, -1},
        {kSceneTitle, 5, {}, 5, 5, 1},
    };
    // gameReplayMode answers 1 throughout the table: the next stage gets "game1" and the flag 0,
    // while the restart-play and play-again rows still get "game0".
    replayMode = 1;  // the game that ends plays a replay
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.request);
        g_mother.freshStart = 5;
        g_mother.SetQuitRequest(0);  // the quit before left its request behind
        EXPECT_EQ(Switch(c.from, c.request), c.result);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(g_mother.curScene, c.scene);
        EXPECT_EQ(g_mother.prevScene, c.from);
        EXPECT_EQ(g_mother.freshStart, c.fresh);
        EXPECT_EQ(g_mother.clearColor, 0xff000000u);
    }
}

TEST_F(SceneSwitchTest, OnlyTheLastRequestOfAFrameCounts) {
    g_mother.curScene = kSceneTitle;
    g_mother.SetNextScene(kSceneReplayFromTitle);
    g_mother.SetNextScene(kSceneGame);
    Frame();
    EXPECT_EQ(calls, (Calls{"deleteTitle", "game0"}));
    // No new request: nothing happens in the next frame.
    calls.clear();
    Frame();
    EXPECT_TRUE(calls.empty());
}

TEST_F(SceneSwitchTest, HoldTurnsOrdinaryRequestsIntoTheHoldingScene) {
    g_mother.flags |= MotherInf::kHold;
    g_mother.SetNextScene(kSceneTitle);
    EXPECT_EQ(g_mother.GetNextScene(), kSceneHold);
    g_mother.SetNextSceneRaw(kSceneTitle);
    EXPECT_EQ(g_mother.GetNextScene(), kSceneTitle);
}

TEST_F(SceneSwitchTest, CloseRequestWaitsForTheSubThread) {
    Frame();  // into loading
    std::atomic<bool> release{false};
    // The worker holds release by reference, so the test has to let it finish before release goes
    // out of scope.
    g_mother.StartSubThread([&] {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    g_mother.SetQuitRequest(1);
    calls.clear();
    EXPECT_EQ(Frame(), 1);  // a half-built game is not torn down
    EXPECT_TRUE(calls.empty());
    release = true;
    while (g_mother.subThread.IsRunning())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // There is no second SetQuitRequest: the earlier one stayed pending while the worker ran.
    EXPECT_EQ(Frame(), 0);
    EXPECT_EQ(calls, Calls{"tearDown"});
}

TEST_F(SceneSwitchTest, MissingArchiveIsLoggedAsAnError) {
    // SetUp has already registered the supervisor with an archive path that doesn't exist, so the
    // error is in the log before any frame runs.
    EXPECT_TRUE(g_log.HasError());
    EXPECT_NE(g_log.Text().find("error : データファイルが存在しません\r\n"), std::string::npos);
}

TEST(RootSupervisorInit, VersionFileMustBeInTheArchiveAndNotEmpty) {
    struct Case {
        const char* what;
        std::vector<ArcSource> files;
        bool error;
    };
    const Case cases[] = {
        {"present", {{"qelo_0001a.ver", {'1'}}}, false},
        {"other name", {{"qelo_0002a.ver", {'1'}}}, true},
        {"empty", {{"qelo_0001a.ver", {}}, {"other", {'x'}}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::string path = (dir / "qelotr.dat").string();
        WriteBytes(path, BuildArchiveBytes(c.files));
        // A fresh log for each case: an error left by the previous one would make HasError answer
        // true.
        g_log = LogInf();
        FuncCtrlInf ctrl;
        g_funcCtrl = &ctrl;
        g_mother.archiveName = path.c_str();
        ASSERT_EQ(g_mother.RegisterFuncs(), 0);
        EXPECT_EQ(g_log.HasError(), c.error);
        // The archive itself opens in each case, so the missing-archive message must stay out, and
        // the failing rows fail on the version file alone.
        EXPECT_EQ(g_log.Text().find("error : データファイルが存在しません"), std::string::npos);
        if (c.error) {
            EXPECT_NE(g_log.Text().find("error : データとゲームのバージョンが違います\r\n"),
                      std::string::npos);
        } else {
            EXPECT_EQ(g_mother.versionSize, 1);
        }
        // The supervisor goes first, then the controller, and the global pointer is cleared before
        // the local ctrl ends.
        g_mother.Shutdown();
        ctrl.Shutdown();
        g_funcCtrl = nullptr;
    }
}

TEST_F(SceneSwitchTest, WithoutAnyModulesTheScenesStillSwitch) {
    // With no factory set, the loading scene is entered and the program goes on, unlike a factory
    // that answers null, which quits. An unset entry must therefore be skipped rather than called.
    g_mother.modules = {};
    EXPECT_EQ(Frame(), 1);
    EXPECT_EQ(g_mother.curScene, kSceneLoading);
    EXPECT_EQ(Switch(kSceneLoading, kSceneTitle), 1);
    EXPECT_EQ(g_mother.curScene, kSceneTitle);
}
