#include "core/appwindow.h"

#include <gtest/gtest.h>

#include "core/func.h"
#include "core/main.h"
#include "core/mother.h"
#include "core/setdlg.h"
#include "support/null_platform_test.h"
#include "support/sprite_fixture.h"

TEST(ScreenModes, LayoutOfEachModeOnADesktop) {
    struct Case {
        int mode, desktopW, desktopH;
        float scale;
        int sizeClass, windowW, windowH, bbW, bbH, renderW, renderH;
    };
    const Case cases[] = {
        // Borderless, dot by dot: whole steps of half a back buffer.
        {8, 1920, 1080, 2.0f, 2, 1920, 1080, 1280, 960, 1920, 1080},
        {8, 3840, 2160, 2.0f, 4, 3840, 2160, 1280, 960, 1920, 1080},
        {8, 1280, 1024, 2.0f, 2, 1280, 1024, 1280, 960, 1280, 1024},  // narrower than 4:3
        {8, 2560, 1440, 2.0f, 3, 2560, 1440, 1280, 960, 2560, 1440},
        {8, 1024, 768, 1.5f, 1, 1024, 768, 960, 720, 1024, 768},
        {8, 800, 600, 1.0f, 0, 800, 600, 640, 480, 800, 600},
        {8, 1280, 720, 1.5f, 1, 1280, 720, 960, 720, 1280, 720},
        // Borderless, stretched: the desktop's aspect at the back buffer's height.
        {9, 1920, 1080, 2.0f, 2, 1920, 1080, 1280, 960, 1706, 960},
        {9, 1280, 1024, 2.0f, 2, 1280, 1024, 1280, 960, 1280, 1024},
        // Fixed modes ignore the desktop.
        {0, 1920, 1080, 1.0f, -1, 640, 480, 640, 480, 640, 480},
        {1, 1920, 1080, 1.5f, -1, 960, 720, 960, 720, 960, 720},
        {5, 1920, 1080, 2.0f, -1, 1280, 960, 1280, 960, 1280, 960},
        {6, 1920, 1080, 2.0f, -1, 1920, 1440, 1280, 960, 1280, 960},
        // The mode's own layout; a window opens fitted to the desktop (below).
        {7, 1280, 720, 2.0f, -1, 2560, 1920, 1280, 960, 1280, 960},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " on " << c.desktopW << "x" << c.desktopH);
        WindowLayout l = appLayoutForMode(c.mode, c.desktopW, c.desktopH, true);
        EXPECT_EQ(l.scale, c.scale);
        EXPECT_EQ(l.sizeClass, c.sizeClass);
        EXPECT_EQ(l.windowWidth, c.windowW);
        EXPECT_EQ(l.windowHeight, c.windowH);
        EXPECT_EQ(l.backBufferWidth, c.bbW);
        EXPECT_EQ(l.backBufferHeight, c.bbH);
        EXPECT_EQ(l.renderWidth, c.renderW);
        EXPECT_EQ(l.renderHeight, c.renderH);
    }
}

TEST(ScreenModes, AltEnterAndMaximiseMoveBetweenModes) {
    // {mode, size class, after Alt+Enter}
    const int altEnter[][3] = {
        {0, 0, 3}, {3, 0, 0}, {1, 0, 4}, {4, 0, 1}, {2, 4, 7}, {2, 3, 6}, {2, 2, 5},
        {2, 5, 5}, {5, 0, 2}, {6, 3, 2}, {7, 4, 2}, {8, 0, 3}, {8, 1, 4}, {8, 2, 5},
        {9, 5, 5}, {8, 3, 6}, {9, 4, 7}, {8, 6, 8},  // an unknown class changes nothing
    };
    for (const auto& c : altEnter) {
        EXPECT_EQ(appModeAfterAltEnter(c[0], c[1]), c[2]) << c[0] << " class " << c[1];
    }
    const int maximize[][2] = {{3, 0}, {4, 1}, {5, 2}, {6, 2}, {7, 2}};
    for (const auto& c : maximize) EXPECT_EQ(appModeAfterMaximize(c[0]), c[1]) << c[0];
    const int classes[] = {0, 1, 2, 0, 1, 2, 3, 4, 5, 5};
    for (int mode = 0; mode < kScreenModeCount; ++mode) {
        EXPECT_EQ(appSizeClassOfMode(mode), classes[mode]) << mode;
    }
}

// A captioned window the desktop cannot hold both ways gives way to the
// largest that it can, as the settings dialog offers them; the full-screen
// and borderless modes cover whatever desktop there is.
TEST(ScreenModes, AWindowLargerThanTheDesktopGivesWayToTheLargestThatFits) {
    struct Case {
        int mode, desktopW, desktopH, fitted;
    };
    const Case cases[] = {
        {7, 2560, 1920, 7}, {7, 2560, 1440, 6}, {6, 1920, 1080, 5},
        {7, 1920, 1080, 5}, {6, 1920, 1440, 6}, {6, 1440, 1920, 5},
        {7, 1280, 720, 4},  {5, 1280, 960, 5},  {5, 1280, 720, 4},
        {4, 800, 600, 3},   {3, 320, 200, 3},   {2, 800, 600, 2},
        {0, 320, 200, 0},   {8, 800, 600, 8},   {9, 800, 600, 9},
        {7, 0, 0, 7},  // a desktop of unknown size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " on " << c.desktopW << "x" << c.desktopH);
        EXPECT_EQ(appFittedWindowMode(c.mode, c.desktopW, c.desktopH), c.fitted);
        if (c.desktopW <= 0 || IsFullscreenMode(c.mode) || IsBorderlessMode(c.mode)) continue;
        // As the dialog greys the windows (all of them where none fits).
        plat::DialogModel model = settingsDialogModel(false);
        settingsDialogDisable(model, c.desktopW, c.desktopH);
        const bool fits = appWindowFitsDesktop(c.fitted, c.desktopW, c.desktopH);
        EXPECT_EQ(model.rows[kSettingsModeRow[c.fitted]].disabled, !fits);
        EXPECT_EQ(model.rows[kSettingsModeRow[c.mode]].disabled, c.fitted != c.mode || !fits);
    }
}

// ---------------------------------------------------------------------------
// The window's events and the mode change on the null platform

class WindowModeTest : public NullPlatformTest {
  protected:
    void SetUp() override {
        NullPlatformTest::SetUp();
        g_funcCtrl = &ctrl;
        g_app = AppInf();
        g_mother.flags = 0x880;
        g_mother.config.SetDefaults();
        video.desktop = {1920, 1080, 60, plat::PixelFormat::X8R8G8B8};
        g_app.desktopWidth = 1920;
        g_app.desktopHeight = 1080;
    }
    void TearDown() override {
        g_mother.device.reset();
        g_app.window.reset();
        g_funcCtrl = nullptr;
        NullPlatformTest::TearDown();
    }
    void Open(int mode) {
        g_mother.config.screenMode = mode;
        ASSERT_TRUE(g_app.CreateAppWindow());
        ASSERT_TRUE(g_app.CreateDevice());
        window = video.lastWindow;
        device = video.lastDevice;
    }
    void Press(plat::Event e) {
        window->Push(e);
        g_app.LoopPass();  // the event
        g_app.LoopPass();  // the reset sequence when one is due
    }

    FuncCtrlInf ctrl;
    plat::NullWindow* window = nullptr;
    plat::NullDevice* device = nullptr;
};

TEST_F(WindowModeTest, ModesOpenWithTheirStyleAndSizes) {
    struct Case {
        int mode;
        plat::WindowStyle style;
        int clientW, clientH, deviceW, deviceH;
        bool windowed;
    };
    const Case cases[] = {
        {0, plat::WindowStyle::Fullscreen, 640, 480, 640, 480, false},
        {3, plat::WindowStyle::Captioned, 640, 480, 640, 480, true},
        {4, plat::WindowStyle::Captioned, 960, 720, 960, 720, true},
        {5, plat::WindowStyle::Captioned, 1280, 960, 1280, 960, true},
        // Taller than this 1920 x 1080 desktop: the largest window it holds.
        {6, plat::WindowStyle::Captioned, 1280, 960, 1280, 960, true},
        {7, plat::WindowStyle::Captioned, 1280, 960, 1280, 960, true},
        {8, plat::WindowStyle::Borderless, 1920, 1080, 1920, 1080, true},
        {9, plat::WindowStyle::Borderless, 1920, 1080, 1706, 960, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Open(c.mode);
        EXPECT_EQ(video.lastDesc.style, c.style);
        EXPECT_EQ(video.lastDesc.width, c.clientW);
        EXPECT_EQ(video.lastDesc.height, c.clientH);
        EXPECT_EQ(device->Params().backBufferWidth, c.deviceW);
        EXPECT_EQ(device->Params().backBufferHeight, c.deviceH);
        EXPECT_EQ(device->Params().windowed, c.windowed);
        // The cursor shows only over captioned windows.
        EXPECT_EQ(window->cursorVisible, c.style == plat::WindowStyle::Captioned);
    }
}

// On a desktop that holds it, mode 6 is a 1920 x 1440 window over a 1280 x
// 960 back buffer; Alt+Enter there and back on the 1080-line desktop comes
// back as the window that fits.
TEST_F(WindowModeTest, AWindowAsLargeAsTheDesktopHoldsOpensAtItsSize) {
    video.desktop = {2560, 2048, 60, plat::PixelFormat::X8R8G8B8};
    g_app.desktopWidth = 2560;
    g_app.desktopHeight = 2048;
    Open(kModeWindow1920);
    EXPECT_EQ(video.lastDesc.width, 1920);
    EXPECT_EQ(video.lastDesc.height, 1440);
    EXPECT_EQ(device->Params().backBufferWidth, 1280);

    g_app.desktopWidth = 1920;
    g_app.desktopHeight = 1080;
    g_mother.config.sizeClass = 3;  // as the dialog stores it for mode 6
    Open(kModeWindow1920);
    EXPECT_EQ(g_app.GetWindowMode(), kModeWindow1280);
    Press({plat::EventType::KeyDown, 0x0D, true});
    EXPECT_EQ(g_app.GetWindowMode(), kModeFullscreen1280);
    Press({plat::EventType::KeyDown, 0x0D, true});
    EXPECT_EQ(g_app.GetWindowMode(), kModeWindow1280);
    EXPECT_EQ(window->desc.width, 1280);
    EXPECT_EQ(window->desc.height, 960);
}

TEST_F(WindowModeTest, StoredWindowPositionIsUsedOnlyOnTheDesktop) {
    g_mother.config.windowLeft = 100;
    g_mother.config.windowTop = 50;
    Open(kModeWindow640);
    EXPECT_EQ(video.lastDesc.x, 100);
    EXPECT_EQ(video.lastDesc.y, 50);
    g_mother.config.windowLeft = 5000;
    Open(kModeWindow640);
    EXPECT_EQ(video.lastDesc.x, plat::WindowDesc::kDefaultPos);
}

TEST_F(WindowModeTest, AltEnterResetsTheDeviceForTheNextMode) {
    Open(kModeFullscreen640);
    Press({plat::EventType::KeyDown, 0x0D, true});
    EXPECT_EQ(g_app.GetWindowMode(), kModeWindow640);
    EXPECT_EQ(device->resets, 1);
    EXPECT_TRUE(device->Params().windowed);
    EXPECT_EQ(window->desc.style, plat::WindowStyle::Captioned);
    EXPECT_FALSE(g_app.flags & AppInf::kModeChangePending);
    EXPECT_TRUE(g_mother.DeviceWasReset());

    Press({plat::EventType::KeyDown, 0x0D, true});
    EXPECT_EQ(g_app.GetWindowMode(), kModeFullscreen640);
    EXPECT_FALSE(device->Params().windowed);
    EXPECT_EQ(window->desc.style, plat::WindowStyle::Fullscreen);

    // Enter without Alt, and a held key's repeats, change nothing.
    Press({plat::EventType::KeyDown, 0x0D, false});
    Press({plat::EventType::KeyDown, 0x0D, true, true});
    EXPECT_EQ(g_app.GetWindowMode(), kModeFullscreen640);
    EXPECT_EQ(device->resets, 2);
}

TEST_F(WindowModeTest, BorderlessToWindowKeepsTheScaleTheDesktopChose) {
    Open(kModeDotByDot);  // 1920x1080: size class 2
    EXPECT_EQ(g_mother.config.sizeClass, 2);
    Press({plat::EventType::KeyDown, 0x0D, true});
    EXPECT_EQ(g_app.GetWindowMode(), kModeWindow1280);
    EXPECT_EQ(window->desc.width, 1280);
    EXPECT_EQ(device->Params().backBufferWidth, 1280);
    EXPECT_EQ(g_app.GetRenderScale(), 2.0f);
}

TEST_F(WindowModeTest, MaximisingAWindowGoesFullscreenOnlyWhileTheLoopRuns) {
    Open(kModeWindow960);
    Press({plat::EventType::Maximized});
    EXPECT_EQ(g_app.GetWindowMode(), kModeWindow960);
    g_app.flags |= AppInf::kLoopRunning;
    Press({plat::EventType::Maximized});
    EXPECT_EQ(g_app.GetWindowMode(), kModeFullscreen960);
    EXPECT_FALSE(device->Params().windowed);
}

TEST_F(WindowModeTest, FocusRaisesTheWindowAndShowsTheCursorWhileAway) {
    Open(kModeDotByDot);
    Press({plat::EventType::FocusLost});
    EXPECT_FALSE(g_app.active);
    EXPECT_FALSE(window->topmost);
    EXPECT_TRUE(window->cursorVisible);
    Press({plat::EventType::FocusGained});
    EXPECT_TRUE(g_app.active);
    EXPECT_TRUE(window->topmost);
    EXPECT_FALSE(window->cursorVisible);
}

TEST_F(WindowModeTest, RefreshOtherThan60PresentsImmediatelyWithoutVsyncPacing) {
    video.desktop.refreshHz = 75;
    g_mother.desktopMode = video.desktop;
    Open(kModeWindow640);
    EXPECT_EQ(device->Params().interval, plat::PresentInterval::Immediate);
    EXPECT_FALSE(g_app.flags & AppInf::kVsyncPacing);
}

TEST_F(WindowModeTest, DrawingOriginsFollowTheScale) {
    Open(kModeWindow960);  // scale 1.5, back buffer 960x720
    EXPECT_EQ(g_app.GetScreenOriginX(), 160);
    EXPECT_EQ(g_app.GetScreenOriginY(), 120);
    EXPECT_EQ(g_app.GetFieldOriginX(0), 480);
    EXPECT_EQ(g_app.GetFieldOriginY(1), 136);
    EXPECT_EQ(g_app.GetPlayfieldCenterX(), 480);
    EXPECT_EQ(g_app.GetPlayfieldTop(), 136);
}

// ---------------------------------------------------------------------------
// Device textures across a mode change

class ModeChangeTexturesTest : public SpriteTest {
  protected:
    void SetUp() override {
        SpriteTest::SetUp();
        g_app = AppInf();
        g_sprtCtrl = manager.get();
    }
    void TearDown() override {
        g_sprtCtrl = nullptr;
        SpriteTest::TearDown();
    }
    // A mode chosen in the options, applied by the frame loop's reset.
    static bool SwitchTo(int mode) {
        g_app.SetWindowMode(mode);
        g_app.SetModeChangePending();
        return g_app.ResetSequence();
    }
    // A reset that keeps the mode (a lost device).
    static bool Reset() {
        g_app.flags &= ~AppInf::kModeChangePending;
        return g_app.ResetSequence();
    }
    int WidthOf(plat::TextureId id) const {
        plat::TextureDesc desc;
        return device->GetTextureDesc(id, desc) ? desc.width : -1;
    }
};

TEST_F(ModeChangeTexturesTest, AModeChangeRemakesTargetsAndPicturesMadeForAnotherScale) {
    // A picture, a render target, two pictures made smaller below scale 2:
    // the second one a capture target the program copies the screen into.
    AnmFile file = PictureFile({ShowScript()});
    file.Add(AnmEntry::RenderTarget());
    for (uint32_t colour : {0xFF00FF00u, 0xFF0000FFu}) {
        AnmEntry scaled = PictureEntry(256, 256, colour);
        scaled.scale = true;
        scaled.AddSprite(64, 64, 128, 128);
        file.Add(std::move(scaled));
    }
    constexpr uint32_t kRed = 0xFFFF0000u;

    ASSERT_TRUE(SwitchTo(kModeWindow640));
    SprtGroupInf* group = LoadAnm(3, "targets.anm", file);
    ASSERT_NE(group, nullptr);
    const plat::TextureId picture = group->GetTexture(0);
    const plat::TextureId target = group->GetTexture(1);
    const plat::TextureId small = group->GetTexture(2);
    ASSERT_TRUE(target);
    EXPECT_EQ(WidthOf(small), 128);
    device->Clear(plat::kClearTarget, kRed, 1.0f, {});
    manager->CaptureToTexture(3, 3, plat::kBackBuffer, {0, 0, 128, 128}, {0, 0, 128, 128}, 0);

    ASSERT_TRUE(SwitchTo(kModeWindow1280));
    // The picture stays; the render target is a new texture of its size.
    EXPECT_EQ(group->GetTexture(0), picture);
    EXPECT_NE(group->GetTexture(1), target);
    EXPECT_EQ(WidthOf(group->GetTexture(1)), 1280);
    EXPECT_EQ(WidthOf(target), -1);
    // The pictures made smaller for scale 1 are whole at scale 2, their
    // rectangles in the new texels, the old textures gone: the one from its
    // image, the captured one with what was copied into it.
    const plat::TextureId whole = group->GetTexture(2);
    EXPECT_EQ(WidthOf(small), -1);
    EXPECT_EQ(WidthOf(whole), 256);
    EXPECT_EQ(WidthOf(group->GetTexture(3)), 256);
    const SprtDataInf& rect = group->sprites[2];
    EXPECT_FLOAT_EQ(rect.fu, 1.0f);
    EXPECT_FLOAT_EQ(rect.x0, 64.0f);
    EXPECT_FLOAT_EQ(rect.u0, 0.25f);
    EXPECT_EQ(device->Find(whole)->pixels.At(255, 255), 0xFF00FF00u);
    const plat::NullDevice::Texture* captured = device->Find(group->GetTexture(3));
    EXPECT_EQ(captured->pixels.At(0, 0), kRed);
    EXPECT_EQ(captured->pixels.At(255, 255), kRed);

    // A reset that keeps the scale keeps them; going back makes them small again.
    ASSERT_TRUE(Reset());
    EXPECT_EQ(group->GetTexture(2), whole);
    ASSERT_TRUE(SwitchTo(kModeWindow640));
    EXPECT_EQ(WidthOf(group->GetTexture(2)), 128);
    EXPECT_EQ(WidthOf(group->GetTexture(3)), 128);
    EXPECT_FLOAT_EQ(group->sprites[2].x1, 96.0f);
}

// A picture asked larger than the device's largest texture is made smaller
// by the device: made once a scale all the same, so a reset that keeps the
// scale keeps it and the group counts what each making asked for.
TEST_F(ModeChangeTexturesTest, APictureTheDeviceMakesSmallerIsMadeOnceAScale) {
    device->maxTextureSize = 1024;
    AnmEntry wide = PictureEntry(64, 64);
    wide.width = 4096;  // declared: 2048 texels wide at scale 1, 4096 at scale 2
    wide.scale = true;
    AnmFile file;
    file.Add(std::move(wide));

    ASSERT_TRUE(SwitchTo(kModeWindow640));
    SprtGroupInf* group = LoadAnm(3, "wide.anm", file);
    ASSERT_NE(group, nullptr);
    const plat::TextureId small = group->GetTexture(0);
    EXPECT_EQ(WidthOf(small), 1024);
    const int64_t smallBytes = group->textureBytes;
    ASSERT_TRUE(Reset());
    EXPECT_EQ(group->GetTexture(0), small);

    ASSERT_TRUE(SwitchTo(kModeWindow1280));
    const plat::TextureId large = group->GetTexture(0);
    EXPECT_NE(large, small);
    EXPECT_EQ(group->textureBytes, smallBytes * 4);
    ASSERT_TRUE(Reset());
    EXPECT_EQ(group->GetTexture(0), large);
    EXPECT_EQ(group->textureBytes, smallBytes * 4);

    ASSERT_TRUE(SwitchTo(kModeWindow640));
    EXPECT_NE(group->GetTexture(0), large);
    EXPECT_EQ(group->textureBytes, smallBytes);
}
