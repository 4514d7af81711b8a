/*
 * Runs the sprite fixture on a real GL device in place of the recording one. SetUp saves the
 * global views and present parameters, OpenDevice swaps the device, and StartGameScene then loads
 * the pictures and registers the supervisor's tasks. TearDown undoes just the stages that were
 * reached, judging by sceneStarted_, registered_ and gl_.
 */
#include "support/mother_gl_fixture.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "core/main.h"
#include "menu/menuinput.h"
#include "menu/options.h"
#include "support/options_mode_step.h"
#include "tools/demo/demo_text.h"

void MotherGlTest::SetUp() {
    SpriteTest::SetUp();
    // The skip returns before anything is saved; gl_ then stays null, and TearDown leaves the
    // globals alone.
    if (!GlTestsEnabled()) GTEST_SKIP() << kGlTestsSkipped;
    savedViews_ = std::to_array(g_mother.views);
    savedParams_ = g_mother.presentParams;
}

void MotherGlTest::OpenDevice(int mode, const char* title, int desktopWidth, int desktopHeight) {
    g_app.desktopWidth = desktopWidth;
    g_app.desktopHeight = desktopHeight;
    g_app.SetWindowMode(mode);
    g_app.ApplyWindowMode(true);
    plat::PresentParams params;
    // Read after ApplyWindowMode, so that the back buffer follows the mode just applied.
    params.backBufferWidth = g_app.layout.renderWidth;
    params.backBufferHeight = g_app.layout.renderHeight;
    params.interval = plat::PresentInterval::Immediate;
    g_mother.presentParams = params;

    SDL_GLContext context = nullptr;
    ASSERT_TRUE(OpenGlTestWindow(title, 640, 480, window_, context));
    auto gl = std::make_unique<plat::GlDevice>(window_, context, params);
    ASSERT_TRUE(gl->Initialized());
    // A plain pointer for the fixture's use: ownership moves to g_mother below.
    gl_ = gl.get();
    device = nullptr;  // the recording device goes
    g_mother.device = std::move(gl);
    g_mother.renderOffsetX = g_mother.renderOffsetY = 0.0f;
    g_mother.SetupViews();
    g_mother.SetRenderOffset();
    g_mother.zWriteState = g_mother.fogState = 255;
    manager->ForgetDeviceStates();
}

void MotherGlTest::StartGameScene(const AnmFile& pictures) {
    // Set before the first assertion, so TearDown cleans up even when loading stops halfway.
    sceneStarted_ = true;
    ASSERT_NE(LoadAnm(0, "text.anm", DemoTextAnm()), nullptr);
    pictures_ = LoadAnm(kPictureSlot, "pictures.anm", pictures);
    ASSERT_NE(pictures_, nullptr);
    // Kept in a member because archiveName holds only a pointer to its characters.
    archivePath_ = (dir / "test.dat").string();
    g_mother.archiveName = archivePath_.c_str();
    ASSERT_EQ(g_mother.RegisterFuncs(), 0);
    registered_ = true;
    g_mother.CreateRenderTargets();
    ASSERT_TRUE(g_mother.surfaceA);
    g_mother.curScene = g_mother.nextScene = kSceneGame;
}

void MotherGlTest::StepScreenModeInOptions(uint32_t button) {
    // The menu writes the configuration as it closes: into the test's folder.
    // All of it is put back however the steps end.
    struct Restore {
        std::string folder = g_app.dataFolder;
        ConfigInf config = g_mother.config;
        std::function<void(int)> sink = menu::g_soundSink;
        ~Restore() {
            // A menu left open goes first, while the test's folder is still set, because closing
            // it may write the configuration. The folder is put back last for the same reason.
            if (OptionTaskInf* left = OptionTaskInf::GetInstance()) taskDelete(left);
            g_mother.config = config;
            menu::g_soundSink = sink;
            g_app.dataFolder = folder;
        }
    } restore;
    g_app.dataFolder = dir.str();
    menu::g_soundSink = nullptr;
    // Keys on the null keyboard, read by the supervisor's input task.
    const auto frame = [this](uint32_t buttons) {
        HoldButtonsOnKeyboard(input, buttons);
        RunFrame();
    };
    ASSERT_NE(OptionTaskInf::Create({140.0f, 80.0f, 0.0f}), nullptr);
    ::StepScreenModeInOptions(clock, frame, button);
}

void MotherGlTest::TearDown() {
    if (sceneStarted_) {
        if (registered_) g_mother.Shutdown();
        g_mother.DeleteScreenSprites();
        g_mother.ReleaseSurfaces();
        // Points back to a literal, since archivePath_ dies with the fixture.
        g_mother.archiveName = "qelotr.dat";
        g_mother.curScene = g_mother.nextScene = kSceneNone;
    }
    if (gl_ != nullptr) {
        std::copy(savedViews_.begin(), savedViews_.end(), g_mother.views);
        g_mother.presentParams = savedParams_;
        g_mother.renderOffsetX = g_mother.renderOffsetY = 0.0f;
        g_mother.zWriteState = g_mother.fogState = 255;
    }
    SpriteTest::TearDown();
    // The device was built on this window, so the window goes only after the base teardown.
    if (window_ != nullptr) SDL_DestroyWindow(window_);
}
