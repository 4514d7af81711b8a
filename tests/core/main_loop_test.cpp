#include "core/main.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "core/appwindow.h"
#include "core/config.h"
#include "core/fps.h"
#include "core/func.h"
#include "core/log.h"
#include "core/mother.h"
#include "support/archive_builder.h"
#include "support/chain_probe.h"
#include "support/null_platform_test.h"
#include "support/temp_dir.h"
#include "support/unreadable.h"

// A frame loop on the null platform: a driven clock, a counting device, and
// probe entries standing for the modules.
class FrameLoopTest : public NullPlatformTest {
  protected:
    void SetUp() override {
        NullPlatformTest::SetUp();
        g_funcCtrl = &ctrl;
        g_app = AppInf();
        g_app.ResetProfiles();
        g_mother.config.SetDefaults();
        g_mother.flags = 0x880;
        g_mother.presentParams = plat::PresentParams();
        auto device = std::make_unique<plat::NullDevice>(g_mother.presentParams);
        dev = device.get();
        g_mother.device = std::move(device);
        calc = probe.Add(ctrl, true, 1, "calc", {1});
        probe.Add(ctrl, false, 1, "draw", {1});
        clock.Set(10.0);
        g_app.InitTiming();
    }
    void TearDown() override {
        g_mother.device.reset();
        ctrl.Shutdown();
        g_funcCtrl = nullptr;
        NullPlatformTest::TearDown();
    }

    int Calcs() const { return Count("calc"); }
    int Draws() const { return Count("draw"); }
    int Count(const std::string& name) const {
        return static_cast<int>(std::count(probe.calls.begin(), probe.calls.end(), name));
    }

    ChainProbe probe;
    FuncCtrlInf ctrl;
    funcChainInf* calc = nullptr;
    plat::NullDevice* dev = nullptr;
};

TEST_F(FrameLoopTest, TimedPacingRunsSixtyFramesASecond) {
    g_app.frameCounter = 0;
    // The loop calls the frame function over and over; the 1 ms sleeps move the clock.
    const double end = appGetTime() + 1.0;
    while (appGetTime() < end) {
        clock.Advance(0.0001);
        g_app.RunFrameTimed();
    }
    EXPECT_NEAR(Calcs(), 60, 1);
    EXPECT_EQ(Draws(), Calcs());
    EXPECT_EQ(dev->presents, Calcs());
}

TEST_F(FrameLoopTest, TimedPacingSleepsOnlyWhileTimeRemains) {
    g_app.deadline = appGetTime() + 0.0014;
    g_app.RunFrameTimed();
    EXPECT_TRUE(clock.Sleeps().empty());
    g_app.deadline = appGetTime() + 0.0016;
    g_app.RunFrameTimed();
    EXPECT_EQ(clock.Sleeps(), (std::vector<int>{1}));
    EXPECT_EQ(Calcs(), 0);
}

TEST_F(FrameLoopTest, StallGivesExactlyOneFrameAndMovesTheDeadlinePastNow) {
    clock.Advance(0.1);
    g_app.RunFrameTimed();
    EXPECT_EQ(Calcs(), 1);
    EXPECT_GE(g_app.deadline, g_app.now);
    EXPECT_LT(g_app.deadline - g_app.now, AppInf::kFrameTime);
    clock.SetSleepAdvances(false);
    g_app.RunFrameTimed();
    EXPECT_EQ(Calcs(), 1);
}

TEST_F(FrameLoopTest, ClockGoingBackSetsTheDeadlineToNow) {
    clock.Advance(0.05);
    g_app.RunFrameTimed();
    g_app.deadline = appGetTime() + 5.0;  // far ahead, as after a jump
    clock.Advance(-0.03);
    clock.SetSleepAdvances(false);
    g_app.RunFrameTimed();
    EXPECT_EQ(g_app.deadline, g_app.now);
}

TEST_F(FrameLoopTest, ProgramClockNeverGoesBelowTheFloor) {
    double before = appGetTime();
    clock.Advance(-100.0);
    EXPECT_EQ(appGetTime(), 0.0);
    clock.Advance(1.0);
    EXPECT_DOUBLE_EQ(appGetTime(), 1.0);
    EXPECT_GT(before, 0.0);
}

TEST_F(FrameLoopTest, FrameSkipDrawsAndPresentsEveryThirdFrame) {
    g_mother.config.frameSkip = 2;
    g_app.frameCounter = 0;
    for (int i = 0; i < 9; ++i) g_app.RunFrameFree();
    EXPECT_EQ(Calcs(), 9);
    EXPECT_EQ(Draws(), 3);
    EXPECT_EQ(dev->presents, 3);
    EXPECT_EQ(dev->beginScenes, 3);
    EXPECT_EQ(dev->endScenes, 3);
}

TEST_F(FrameLoopTest, FrameRateMeterCountsTheFramesThePresentsStandFor) {
    struct Case {
        int frameSkip;
        plat::PresentInterval interval;  // either way the loop paces by the timer
    };
    for (Case c :
         {Case{0, plat::PresentInterval::Immediate}, Case{1, plat::PresentInterval::One}}) {
        SCOPED_TRACE(c.frameSkip);
        g_mother.config.frameSkip = c.frameSkip;
        g_mother.presentParams.interval = c.interval;
        FPSInf* fps = FPSInf::Create();
        ASSERT_NE(fps, nullptr);
        probe.calls.clear();
        dev->presents = 0;
        g_app.frameCounter = 0;
        const double end = appGetTime() + 2.5;
        while (appGetTime() < end) {
            clock.Advance(0.0001);
            ASSERT_EQ(g_app.LoopPass(), AppInf::kFrameGoOn);
        }
        EXPECT_NEAR(Calcs(), 150, 1);
        EXPECT_NEAR(dev->presents, 150 / (c.frameSkip + 1), 1);
        EXPECT_NEAR(fps->GetFps(), 60.0f, 1.0f);
        taskDelete(fps);
    }
}

TEST_F(FrameLoopTest, FirstFourFramesAreNotDrawnAlsoAfterARestart) {
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        probe.calls.clear();
        probe.entries[0].results = {1, 1, 1, 1, 1, 1, kFuncRestart};
        EXPECT_EQ(g_app.RunLoop(), AppInf::kFrameRestart);
        EXPECT_EQ(Calcs(), 7);
        // Frames 5 and 6 are drawn; the seventh asked for the restart before drawing.
        EXPECT_EQ(Draws(), 2);
    }
}

TEST_F(FrameLoopTest, LimiterSleepsUntilJustBeforeTheNextFrame) {
    g_mother.config.presentMode = 1;
    g_app.frameCounter = 0;
    g_app.lastPresentEnd = appGetTime() - 0.010;
    g_app.RunFrameFree();
    // 16.67 - 10 - 3.5, truncated.
    EXPECT_EQ(clock.Sleeps(), (std::vector<int>{3}));
    EXPECT_EQ(dev->presents, 1);
    EXPECT_DOUBLE_EQ(g_app.lastPresentEnd, appGetTime());
}

TEST_F(FrameLoopTest, LimiterStaysOutsideItsPresentationMode) {
    g_mother.config.presentMode = 2;
    g_app.frameCounter = 0;
    g_app.lastPresentEnd = appGetTime() - 0.010;
    g_app.RunFrameFree();
    EXPECT_TRUE(clock.Sleeps().empty());
}

TEST_F(FrameLoopTest, VsyncSleepAdaptsToTheSpareTime) {
    g_app.frameCounter = 0;
    g_app.profileIndex = 0;
    // 5 ms after the last present: 16.67 - 5 - 2.5 = 9 ms to spare.
    g_app.lastPresentEnd = appGetTime();
    clock.Advance(0.005);
    g_app.RunFrameVsync();
    EXPECT_EQ(g_app.profiles[0].sleep, 9);
    EXPECT_EQ(clock.Sleeps(), (std::vector<int>{9}));

    // Fifteen frames in a row with more time to spare grow the sleep by 1 ms.
    clock.SetSleepAdvances(false);
    for (int i = 0; i < 15; ++i) {
        g_app.lastPresentEnd = appGetTime();
        g_app.lastWaitEnd = appGetTime();
        g_app.RunFrameVsync();
    }
    EXPECT_EQ(g_app.profiles[0].sleep, 10);
    EXPECT_EQ(g_app.profiles[0].streak, 0);
}

TEST_F(FrameLoopTest, VsyncSleepShrinksAfterALongWait) {
    g_app.frameCounter = 0;
    clock.SetSleepAdvances(false);
    g_app.lastPresentEnd = appGetTime() + 0.002;  // 16 ms to spare: no cut
    g_app.lastWaitEnd = appGetTime() - 0.030;     // but the last frame took long
    g_app.RunFrameVsync();
    EXPECT_EQ(g_app.profiles[0].sleep, 14);
}

TEST_F(FrameLoopTest, FailedPresentResetsTheDevice) {
    g_app.frameCounter = 0;
    dev->failNextPresent = true;
    g_app.RunFrameFree();
    EXPECT_EQ(dev->resets, 1);
    EXPECT_TRUE(g_mother.DeviceWasReset());
}

TEST_F(FrameLoopTest, QuitAndRestartEndTheFrameAndStopTheSubThread) {
    struct Case {
        int code;
        int frameResult;
    };
    for (Case c :
         {Case{kFuncQuit, AppInf::kFrameQuit}, Case{kFuncRestart, AppInf::kFrameRestart}}) {
        SCOPED_TRACE(c.code);
        std::atomic<bool> stopped{false};
        g_mother.StartSubThread([&] {
            while (!g_mother.subThread.StopRequested()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            stopped = true;
        });
        probe.entries[0].results = {c.code};
        EXPECT_EQ(g_app.RunFrameFree(), c.frameResult);
        // Joined, not merely asked: nothing is torn down under it.
        EXPECT_TRUE(stopped);
        EXPECT_FALSE(g_mother.subThread.IsRunning());
    }
}

TEST_F(FrameLoopTest, PassesWaitForALostDeviceAndResetWhenItCanBe) {
    dev->state = plat::DeviceState::Lost;
    EXPECT_EQ(g_app.LoopPass(), AppInf::kFrameGoOn);
    EXPECT_EQ(Calcs(), 0);
    EXPECT_EQ(dev->resets, 0);

    dev->state = plat::DeviceState::NotReset;
    EXPECT_EQ(g_app.LoopPass(), AppInf::kFrameGoOn);
    EXPECT_EQ(dev->resets, 1);
    EXPECT_TRUE(g_mother.DeviceWasReset());

    dev->state = plat::DeviceState::NotReset;
    dev->failResets = true;
    EXPECT_EQ(g_app.LoopPass(), AppInf::kFrameQuit);
}

TEST_F(FrameLoopTest, MessagesComeBeforeFrames) {
    auto window = std::make_unique<plat::NullWindow>();
    window->Push({plat::EventType::FocusLost});
    window->Push({plat::EventType::CloseRequest});
    g_app.window = std::move(window);
    g_app.LoopPass();
    g_app.LoopPass();
    EXPECT_EQ(Calcs(), 0);
    EXPECT_EQ(g_mother.QuitRequest(), 1);
    g_app.window.reset();
}

TEST(Presentation, PacingFollowsModeSkipAndRefresh) {
    using I = plat::PresentInterval;
    struct Case {
        int skip, mode, hz;
        bool windowed, noVsync;
        bool vsync;
        I interval;
    };
    const Case cases[] = {
        {0, 2, 60, true, false, true, I::One},         // vsync pacing
        {0, 1, 60, true, false, false, I::One},        // free running with the limiter
        {0, 0, 60, true, false, false, I::One},        // free running
        {0, 3, 60, true, false, false, I::Immediate},  // immediate: timer pacing
        {1, 2, 60, true, false, false, I::One},        // any frame skip: timer pacing
        {0, 2, 75, true, false, false, I::Immediate},  // not 60 Hz
        {0, 2, 0, true, false, false, I::Immediate},   // refresh unknown
        {0, 2, 60, false, true, true, I::Immediate},   // fullscreen without vsync
        {0, 2, 60, true, true, true, I::One},          // the option only counts in fullscreen
        {0, 7, 60, true, false, false, I::One},        // unknown presentation mode
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.skip << " " << c.mode << " " << c.hz);
        PresentationChoice choice =
            appChoosePresentation(c.skip, c.mode, c.hz, c.windowed, c.noVsync);
        EXPECT_EQ(choice.vsyncPacing, c.vsync);
        EXPECT_EQ(choice.interval, c.interval);
    }
}

// ---------------------------------------------------------------------------
// The whole program on the null platform

class AppMainTest : public NullPlatformTest {
  protected:
    void SetUp() override {
        NullPlatformTest::SetUp();
        g_lockTable.Disable();  // the program enables it itself
        // One program runs once; a test before this one may have ended its
        // run with a quit request.
        g_mother.SetQuitRequest(0);
        archive.Add("qelo_0001a.ver", "v");
        archivePath = archive.Write();
        g_mother.archiveName = archivePath.c_str();
    }

    TestArchive archive;
    std::string archivePath;
    TempDir data;
    ScopedEnv appdata{"APPDATA", data.str()};
};

TEST_F(AppMainTest, SecondInstanceOpensNoWindowAndFails) {
    host.SetInstanceResult(plat::InstanceLock::AlreadyRunning);
    EXPECT_NE(appMain(), 0);
    EXPECT_EQ(video.windowsCreated, 0);
    ASSERT_EQ(host.Boxes().size(), 1u);
    EXPECT_NE(host.Boxes()[0].text.find("二つは起動できません"), std::string::npos);
    EXPECT_EQ(host.Boxes()[0].text.rfind("碧瑠動作記録", 0), 0u);
    // Nothing was read, so nothing is written.
    EXPECT_FALSE(std::filesystem::exists(data / "Tavrinelle"));
}

TEST_F(AppMainTest, InstanceLockThatCannotBeTakenIsLoggedAndFails) {
    host.SetInstanceResult(plat::InstanceLock::Failed);
    EXPECT_NE(appMain(), 0);
    EXPECT_EQ(video.windowsCreated, 0);
    EXPECT_EQ(host.Boxes().size(), 1u);
}

TEST_F(AppMainTest, CloseRequestEndsTheProgramCleanly) {
    video.initialEvents.push_back({plat::EventType::CloseRequest});
    EXPECT_EQ(appMain(), 0);
    EXPECT_EQ(video.windowsCreated, 1);
    EXPECT_TRUE(host.Boxes().empty());
    EXPECT_FALSE(host.ScreenSaverDisabled());
    for (const char* folder : {"replay", "snapshot"}) {
        EXPECT_TRUE(std::filesystem::is_directory(data / "Tavrinelle" / "qelotr" / folder));
    }
    EXPECT_EQ(std::filesystem::file_size(data / "Tavrinelle" / "qelotr" / "qelo.cfg"), 176u);
}

TEST_F(AppMainTest, NoDeviceStopsStartUpWithAnError) {
    video.failDevice = true;
    EXPECT_NE(appMain(), 0);
    ASSERT_EQ(host.Boxes().size(), 1u);
    EXPECT_NE(host.Boxes()[0].text.find("Direct3D の初期化に失敗"), std::string::npos);
}

TEST_F(AppMainTest, UnwritableDataFolderStopsStartUp) {
    std::ofstream(data / "Tavrinelle") << "a file where the folder should be";
    EXPECT_NE(appMain(), 0);
    EXPECT_EQ(video.windowsCreated, 0);
    ASSERT_EQ(host.Boxes().size(), 1u);
    EXPECT_NE(host.Boxes()[0].text.find("セーブデータが保存できません"), std::string::npos);
}

// A configuration file that is there but cannot be read may hold the
// player's settings: the run says so as errors, plays on the defaults (the
// start-up dialog asks, as the defaults have it) and writes over it neither
// at its start nor at its end.
TEST_F(AppMainTest, AConfigurationFileThatCannotBeReadIsLoggedAndNeverWrittenOver) {
    const std::filesystem::path folder = data / "Tavrinelle" / "qelotr";
    const std::filesystem::path file = folder / "qelo.cfg";
    std::filesystem::create_directories(folder);
    // The player's own settings: window mode 9, no dialog at start.
    ConfigInf mine;
    mine.screenMode = 9;
    mine.options = 0;
    for (const Unreadable::Case& c : Unreadable::kCases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(file);
        if (c.kind == Unreadable::kNoPermission) {
            std::ofstream(file, std::ios::binary)
                .write(reinterpret_cast<const char*>(&mine), sizeof mine);
        }
        g_log = LogInf();
        host = plat::NullHost();
        g_mother.SetQuitRequest(0);
        const int dialogs = dialog.opened;
        video.initialEvents = {{plat::EventType::CloseRequest}};
        {
            Unreadable unreadable(file, c.kind);
            ASSERT_TRUE(unreadable.Real());
            EXPECT_NE(appMain(), 0) << "errors were logged";
        }
        EXPECT_EQ(dialog.opened, dialogs + 1) << "the defaults ask at start";
        EXPECT_EQ(g_mother.config.screenMode, ConfigInf().screenMode) << "the defaults' mode";
        ASSERT_EQ(host.Boxes().size(), 1u);
        const std::string& log = host.Boxes()[0].text;
        EXPECT_NE(log.find("error : コンフィグデータ " + file.string() +
                           " が読み込めないので、上書きせずに残します"),
                  std::string::npos)
            << log;
        EXPECT_EQ(log.find("コンフィグデータが見つからないので初期化しました"), std::string::npos)
            << log;
        if (c.kind == Unreadable::kFolder) {
            EXPECT_TRUE(std::filesystem::is_directory(file));
            EXPECT_TRUE(std::filesystem::is_empty(file));
        } else {
            std::ifstream in(file, std::ios::binary);
            const std::string kept{std::istreambuf_iterator<char>(in), {}};
            EXPECT_EQ(kept, std::string(reinterpret_cast<const char*>(&mine), sizeof mine))
                << "written over";
        }
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos)
                << entry.path();
    }
}

// A window mode read from qelo.cfg that the desktop cannot hold (the dialog
// greys it, the options pass it over: only the file reaches it) opens as the
// largest window that fits; the file keeps the player's mode unless the
// player changes it (Alt+Enter here).
TEST_F(AppMainTest, AWindowModeFromTheFileLargerThanTheDesktopOpensAsTheLargestThatFits) {
    const std::filesystem::path folder = data / "Tavrinelle" / "qelotr";
    const std::filesystem::path file = folder / "qelo.cfg";
    std::filesystem::create_directories(folder);
    const struct {
        int mode, desktopW, desktopH;
        bool altEnter;
        int width, height, kept;
    } cases[] = {
        {6, 1920, 1080, false, 1280, 960, 6},  {7, 1920, 1080, false, 1280, 960, 7},
        {7, 1280, 720, false, 960, 720, 7},    {6, 2560, 2048, false, 1920, 1440, 6},
        {7, 2560, 2048, false, 2560, 1920, 7}, {6, 1920, 1080, true, 1280, 960, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " on " << c.desktopW << "x"
                                        << c.desktopH << (c.altEnter ? ", Alt+Enter" : ""));
        ConfigInf mine;
        mine.screenMode = c.mode;
        mine.sizeClass = static_cast<uint8_t>(appSizeClassOfMode(c.mode));
        mine.options = 0;  // no dialog at start
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(&mine), sizeof mine);
        video.desktop = {c.desktopW, c.desktopH, 60, plat::PixelFormat::X8R8G8B8};
        video.initialEvents.clear();
        if (c.altEnter) video.initialEvents.push_back({plat::EventType::KeyDown, 0x0D, true});
        video.initialEvents.push_back({plat::EventType::CloseRequest});
        // One run after another, as the player starts it again.
        g_log = LogInf();
        host = plat::NullHost();
        g_mother.SetQuitRequest(0);
        ASSERT_EQ(appMain(), 0) << (host.Boxes().empty() ? "" : host.Boxes().back().text);
        EXPECT_EQ(video.lastDesc.style, plat::WindowStyle::Captioned);
        EXPECT_EQ(video.lastDesc.width, c.width);
        EXPECT_EQ(video.lastDesc.height, c.height);
        ConfigInf saved;
        std::ifstream(file, std::ios::binary).read(reinterpret_cast<char*>(&saved), sizeof saved);
        EXPECT_EQ(saved.screenMode, c.kept);
    }
}

// Saves killed half-way leave "<name>.tmp<pid>" files; a start removes those
// of the program's own files whose process is gone, and nothing else.
TEST_F(AppMainTest, StartRemovesOnlyItsOwnStaleTemporaryFiles) {
    // A process that has ended, and one still running (as another copy in
    // the middle of a save would be).
    const pid_t gone = fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) _exit(0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t running = fork();
    ASSERT_GE(running, 0);
    if (running == 0) {
        close(pipeFds[1]);
        char byte;
        _exit(read(pipeFds[0], &byte, 1) < 0 ? 1 : 0);
    }
    close(pipeFds[0]);

    const std::string dead = std::to_string(gone);
    const std::string live = std::to_string(running);
    const struct {
        std::string name;  // below the data folder
        bool removed;
    } files[] = {
        {"scoreqelo.dat.tmp" + dead, true},
        {"scoreqelobak.dat.tmp" + dead, true},
        {"qelo.cfg.tmp" + dead, true},
        {"replay/qelo_01.rpy.tmp" + dead, true},
        {"snapshot/qelo_000.png.tmp" + dead, true},
        {"scoreqelo.dat.tmp" + live, false},    // its process may still rename it
        {"notes.txt.tmp" + dead, false},        // not a file of the program's
        {"replay/mine.rpy.tmp" + dead, false},  // not a name the program saves
        {"scoreqelo.dat.tmp0" + dead, false},   // not a process id as written
        {"scoreqelo.dat.tmpx", false},
        {"replay/qelo_02.rpy", false},
    };
    const std::filesystem::path folder = data / "Tavrinelle" / "qelotr";
    for (const char* sub : {"replay", "snapshot"})
        std::filesystem::create_directories(folder / sub);
    for (const auto& f : files) std::ofstream(folder / f.name) << "partial";
    // A folder of such a name is not a temporary file.
    std::filesystem::create_directory(folder / ("qelo.cfg.tmp1" + dead));

    video.initialEvents.push_back({plat::EventType::CloseRequest});
    EXPECT_EQ(appMain(), 0);
    for (const auto& f : files)
        EXPECT_EQ(std::filesystem::exists(folder / f.name), !f.removed) << f.name;
    EXPECT_TRUE(std::filesystem::is_directory(folder / ("qelo.cfg.tmp1" + dead)));

    close(pipeFds[1]);
    EXPECT_EQ(waitpid(running, nullptr, 0), running);
}

namespace {

// A loading task that asks for a full restart in the first run and for the
// quit scene in the second.
struct RestartingTask : TaskInf {
    static int boots;
    int Init() {
        ++boots;
        AttachCalc(funcAddCalcEnabled(7, &FuncThunk<&RestartingTask::Calc>::Call, this));
        return 0;
    }
    int Calc() {
        if (boots == 1) {
            g_log.ErrorPrintf("an error before the restart\r\n");
            g_mother.SetNextScene(kSceneFullRestart);
        } else {
            g_mother.SetNextScene(kSceneQuit);
        }
        return kFuncNext;
    }
};
int RestartingTask::boots = 0;

}  // namespace

TEST_F(AppMainTest, FullRestartRebuildsWindowAndDeviceAndKeepsTheErrorFlag) {
    SceneModules modules;
    modules.createLoading = [] { return taskCreate<RestartingTask>(MEM_TAG(RestartingTask)); };
    modules.tearDown = [] { g_mother.loadingTask = taskDelete(g_mother.loadingTask); };
    EXPECT_NE(appMain(modules), 0);  // an error was logged
    EXPECT_EQ(RestartingTask::boots, 2);
    EXPECT_EQ(video.windowsCreated, 2);
    ASSERT_EQ(host.Boxes().size(), 1u);
    const std::string& log = host.Boxes()[0].text;
    // The restart cleared the text but kept the flag that shows it.
    EXPECT_EQ(log.rfind("再起動を要するオプションが変更されたので再起動します\r\n", 0), 0u);
    EXPECT_EQ(log.find("an error before the restart"), std::string::npos);
}

TEST_F(AppMainTest, ClosingTheSettingsDialogEndsTheProgramWithoutAWindow) {
    dialog.whenScriptEnds = plat::DialogEventType::Close;
    EXPECT_EQ(appMain(), 0);
    EXPECT_EQ(dialog.opened, 1);
    EXPECT_EQ(video.windowsCreated, 0);
    EXPECT_TRUE(host.Boxes().empty());
}

TEST_F(AppMainTest, SettingsDialogChoiceOpensTheWindow) {
    dialog.script = {{plat::DialogEventType::RowClicked, 9}};  // "Window 640x480"
    video.initialEvents.push_back({plat::EventType::CloseRequest});
    EXPECT_EQ(appMain(), 0);
    EXPECT_EQ(video.lastDesc.style, plat::WindowStyle::Captioned);
    EXPECT_EQ(video.lastDesc.width, 640);
}
