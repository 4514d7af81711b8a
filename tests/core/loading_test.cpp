#include "core/loading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/fps.h"
#include "core/log.h"
#include "core/main.h"
#include "core/mother.h"
#include "core/soundmgr.h"
#include "pack/arc_mngr.h"
#include "sprite/ascii.h"
#include "support/build_demo_data.h"
#include "support/sprite_fixture.h"
#include "support/worker_wait.h"
#include "tools/demo/demo_data.h"

namespace {

// The root supervisor over the sprite fixture, with the demo data (less or
// changed files) as its archive and the loading task as its only module
// besides a recorded title.
class LoadingTest : public SpriteTest {
  protected:
    void SetUp() override {
        SpriteTest::SetUp();
        g_mother.flags = 0x880;
        g_mother.config.SetDefaults();
        g_loadingModules.clear();
        LoadingInf::musicArchiveName = (dir / kDemoMusicArchive).string();
        files = BuildDemoDataFiles();
    }
    void TearDown() override {
        // Every tear-down asks the program to quit first.
        if (g_mother.QuitRequest() == 0) g_mother.SetQuitRequest(1);
        g_mother.Shutdown();
        g_mother.modules = {};
        g_soundManager.Shutdown();
        g_loadingModules.clear();
        LoadingInf::musicArchiveName = "uqbgm_tr.dat";
        SpriteTest::TearDown();
    }

    void Drop(const std::string& name) {
        std::erase_if(files, [&](const ArcSource& f) { return f.name == name; });
    }
    void Truncate(const std::string& name, size_t size) {
        for (ArcSource& f : files) {
            if (f.name == name) f.data.resize(size);
        }
    }

    // Writes the archives and starts the supervisor (scene 0 starts loading).
    void Start(bool withMusic = true) {
        std::string error;
        ASSERT_TRUE(WriteBuildDemoData(dir.path(), files, &error)) << error;
        if (!withMusic) std::filesystem::remove(dir / kDemoMusicArchive);
        archivePath = (dir / kDemoDataArchive).string();
        g_mother.archiveName = archivePath.c_str();
        g_mother.modules.createLoading = []() -> TaskInf* { return LoadingInf::Create(); };
        g_mother.modules.createTitle = [this](int) { ++titles; };
        g_mother.modules.tearDown = [] {
            if (g_loading != nullptr) taskDelete(g_loading);
        };
        ASSERT_EQ(g_mother.RegisterFuncs(), 0);
    }

    // One frame: the calculation, then the drawing; answers the calculation's
    // result (0 quit).
    int Frame() {
        const int result = chains.RunCalc();
        if (result != 0) chains.RunDraw();
        return result;
    }

    // Frames (letting the loading thread work between them) until `done`;
    // false when it never came.
    template <class Done>
    bool RunUntil(Done done, int limit = 20000) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            if (Frame() == 0) return done();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return false;
    }
    bool RunToTitle() {
        return RunUntil([] { return g_mother.curScene == kSceneTitle; });
    }
    // Until the program quits; false when it reaches the title instead.
    bool RunToQuit() {
        for (int i = 0; i < 20000; ++i) {
            if (Frame() == 0) return true;
            if (g_mother.curScene == kSceneTitle) return false;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return false;
    }

    bool LogHas(const std::string& text) const {
        return g_log.Text().find(text) != std::string::npos;
    }

    std::vector<ArcSource> files;
    std::string archivePath;
    int titles = 0;
};

}  // namespace

TEST_F(LoadingTest, DemoDataReachesTheTitleOnceWithTheLogoBeforeTheLoadingMark) {
    Start();
    int logoFrame = -1, markFrame = -1, frame = 0;
    ASSERT_TRUE(RunUntil([&] {
        ++frame;
        if (g_loading != nullptr) {
            // Nothing is drawn before the logo's file is loaded.
            if (g_loading->DrawnFrames() > 0) {
                EXPECT_NE(g_loading->LogoState(), 0);
            }
            if (logoFrame < 0 && g_loading->LogoState() == LoadingInf::kShown) logoFrame = frame;
            if (markFrame < 0 && g_loading->TextState() == LoadingInf::kShown) markFrame = frame;
        }
        return g_mother.curScene == kSceneTitle;
    }));
    ASSERT_GT(logoFrame, 0);
    ASSERT_GT(markFrame, 0);
    EXPECT_LE(logoFrame, markFrame);
    ASSERT_NE(g_loading, nullptr);
    ASSERT_NE(g_ascii, nullptr);
    EXPECT_TRUE(g_ascii->IsLoadingShown());

    // The finishing step: render targets, pacing profile, printer on, title.
    EXPECT_TRUE(g_mother.surfaceA);
    EXPECT_EQ(g_app.profileIndex, 1);
    EXPECT_TRUE(g_ascii->calcEntry->Runs());
    EXPECT_FALSE(g_mother.flags & MotherInf::kHold);
    EXPECT_TRUE(LogHas("load time "));
    EXPECT_FALSE(g_loading->ThreadRunning());
    EXPECT_TRUE(g_soundManager.HasDevice());

    // The title is asked for exactly once.
    for (int i = 0; i < 40; ++i) Frame();
    EXPECT_EQ(titles, 1);
    EXPECT_EQ(g_mother.GetNextScene(), kSceneTitle);
    EXPECT_FALSE(g_log.HasError()) << g_log.Text();
}

// The logo is drawn over everything, play included: it fades in, stays to be
// seen, fades out and is deleted.
TEST_F(LoadingTest, TheLogoGoesAgainAfterItHasBeenSeen) {
    Start();
    ASSERT_TRUE(RunUntil([] { return g_loading != nullptr && g_loading->Logo().IsAlive(); }));
    std::vector<uint32_t> alphas;  // one per frame of the logo's life
    while (g_loading->Logo().IsAlive() && alphas.size() < 1000) {
        alphas.push_back(g_loading->Logo().GetSprt()->color >> 24);
        Frame();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_FALSE(g_loading->Logo().IsAlive());
    const auto first = std::find(alphas.begin(), alphas.end(), 255u);
    const auto last = std::find(alphas.rbegin(), alphas.rend(), 255u).base();
    ASSERT_NE(first, alphas.end());
    // In and out gradually, with a couple of seconds at full strength between.
    EXPECT_TRUE(std::is_sorted(alphas.begin(), first));
    EXPECT_TRUE(std::is_sorted(last, alphas.end(), std::greater<>()));
    EXPECT_TRUE(std::all_of(first, last, [](uint32_t a) { return a == 255u; }));
    EXPECT_GE(last - first, 100);
    EXPECT_LT(alphas.back(), 32u);
}

TEST_F(LoadingTest, MissingOrBrokenFilesQuit) {
    struct Damage {
        const char* name;
        std::string file;
        size_t truncateTo;  // 0 drops the file
        const char* logLine;
    };
    const Damage cases[] = {
        {"logo missing", "sig.anm", 0, "error : sig.anm が読み込めません"},
        {"text file missing", "text.anm", 0, "error : text.anm が読み込めません"},
        {"text file cut short", "text.anm", 100, "アニメが読み込めません"},
        {"glyph file missing", "ascii.anm", 0, "error : 文字の初期化に失敗しました"},
    };
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case runs in a fresh supervisor of its own process state.
        if (c.truncateTo == 0) {
            Drop(c.file);
        } else {
            Truncate(c.file, c.truncateTo);
        }
        Start();
        EXPECT_TRUE(RunToQuit());
        EXPECT_EQ(titles, 0);
        EXPECT_FALSE(g_mother.surfaceA);  // the finishing step never ran
        EXPECT_EQ(g_loading, nullptr);    // torn down
        EXPECT_TRUE(LogHas(c.logLine)) << g_log.Text();
        EXPECT_TRUE(g_log.HasError());
        // Back to a clean start for the next case.
        g_mother.Shutdown();
        g_soundManager.Shutdown();
        g_mother.SetQuitRequest(0);
        g_log = LogInf();
        files = BuildDemoDataFiles();
    }
}

TEST_F(LoadingTest, FailingPreloadQuitsAndEveryModuleIsUnloaded) {
    std::vector<std::string> calls;
    g_loadingModules = {
        {"first", [&] { return calls.push_back("preload first"), 0; },
         [&] { calls.push_back("unload first"); }},
        {"failing", [&] { return calls.push_back("preload failing"), 1; },
         [&] { calls.push_back("unload failing"); }},
        {"never", [&] { return calls.push_back("preload never"), 0; },
         [&] { calls.push_back("unload never"); }},
    };
    Start();
    EXPECT_TRUE(RunToQuit());
    EXPECT_EQ(titles, 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"preload first", "preload failing", "unload first",
                                               "unload failing", "unload never"}));
}

TEST_F(LoadingTest, MusicIsOptional) {
    struct Case {
        const char* name;
        bool dropIndex, withArchive, inMemory;
        bool streams;  // a stream was started from the archive
        bool bgmError;
    };
    const Case cases[] = {
        {"streamed", false, true, false, true, false},
        {"in memory", false, true, true, false, false},
        {"no music archive", false, false, false, false, false},
        {"no music index", true, true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        files = BuildDemoDataFiles();
        if (c.dropIndex) Drop(kDemoMusicIndex);
        if (c.inMemory) g_mother.config.options |= ConfigInf::kOptMusicInMemory;
        Start(c.withArchive);
        ASSERT_TRUE(RunToTitle());
        EXPECT_EQ(titles, 1);
        EXPECT_EQ(g_soundManager.Stream() != nullptr, c.streams);
        EXPECT_EQ(LogHas("error : BGM の初期化に失敗しました"), c.bgmError);
        EXPECT_FALSE(g_log.HasError()) << g_log.Text();
        if (c.inMemory) {
            // The archive's name was kept: a preload reads the track from it.
            EXPECT_EQ(g_soundManager.PreloadBGM(0, kDemoTrackName), 0);
            EXPECT_TRUE(g_soundManager.SlotLoaded(0));
        }
        g_mother.SetQuitRequest(1);
        g_mother.Shutdown();
        g_soundManager.Shutdown();
        g_mother.SetQuitRequest(0);
        g_mother.config.SetDefaults();
        g_log = LogInf();
        titles = 0;
    }
}

TEST_F(LoadingTest, QuitWhileLoadingEndsTheThreadWithoutBuildingMore) {
    Start();
    // Once the logo is loaded, the thread waits for the text file, which only
    // the frames build: stop running them and ask to quit.
    ASSERT_TRUE(RunUntil(
        [] { return g_loading != nullptr && g_loading->LogoState() != LoadingInf::kNotReady; }));
    g_mother.SetQuitRequest(1);
    EXPECT_TRUE(WaitForWorker([] { return !g_loading->ThreadRunning(); }));
    EXPECT_EQ(g_ascii, nullptr);
    EXPECT_FALSE(g_soundManager.HasDevice());
    EXPECT_EQ(g_loading->TextState(), LoadingInf::kNotReady);
    // The quit request ends the program, not a failure's quit scene.
    EXPECT_TRUE(RunToQuit());
    EXPECT_EQ(g_loading, nullptr);
    EXPECT_FALSE(g_log.HasError()) << g_log.Text();
}

TEST_F(LoadingTest, CloseDuringAPreloadJoinsTheThreadBeforeTheSpriteManagerGoes) {
    std::atomic<bool> entered{false};
    std::atomic<bool> sawManager{false};
    std::atomic<bool> finished{false};
    g_loadingModules = {{"slow",
                         [&] {
                             entered = true;
                             // A long preload that ends when the program quits.
                             while (g_mother.QuitRequest() == 0) {
                                 std::this_thread::sleep_for(std::chrono::milliseconds(1));
                             }
                             sawManager = g_sprtCtrl != nullptr;
                             finished = true;
                             return 0;
                         },
                         nullptr}};
    Start();
    ASSERT_TRUE(RunUntil([&] { return entered.load(); }));
    // A close request: the supervisor's shutdown tears the tasks down.
    g_mother.SetQuitRequest(1);
    g_mother.Shutdown();
    EXPECT_EQ(g_loading, nullptr);
    EXPECT_TRUE(finished);
    EXPECT_TRUE(sawManager);
    EXPECT_EQ(titles, 0);
}
