// Every layer at the render scale, on real pixels: the supervisor's passes
// with the demo text file's targets and compositions draw a playfield sprite
// (drawn unscaled into the first target) and a screen-layer sprite where the
// logical screen puts them, scaled like it, in the windowed modes of render
// scales 1, 1.5 and 2 and dot by dot (render scale 2 in a back buffer larger
// than the logical screen, which sits at the render offset), and the screen
// meshes over them (a field grid, the title's wave) show them in place; the
// same after the mode is changed from the options menu while the program
// runs; dot by dot on the desktops whose render offsets differ most, with
// the title's own backdrop and wave covering the frame. Runs only with
// QELO_GL_TESTS=1; with QELO_DIALOG_SHOT_DIR set it keeps the frames read
// back as render-scale-<width>x<height>.png and title-backdrop-*.png.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "core/main.h"
#include "core/mother.h"
#include "core/pad.h"
#include "menu/titlewave.h"
#include "platform/sdl/gl_device.h"
#include "sprite/rendermesh.h"
#include "sprite/sprtlib.h"
#include "support/gl_window.h"
#include "support/golden.h"
#include "support/mother_gl_fixture.h"
#include "tools/demo/demo_menu.h"
#include "tools/demo/demo_text.h"
#include "tools/demo/demo_title_backdrop.h"

namespace {

using golden::Bounds;
using golden::kBlue;
using golden::kRed;

// Where a 16 x 16 picture centred on logical point (x, y) lands at scale s,
// the logical screen at (ox, oy) of the back buffer.
Bounds Expected(float x, float y, float s, int ox, int oy) {
    const auto at = [s](float v) { return static_cast<int>(std::lround(v * s)); };
    return {ox + at(x - 8), oy + at(y - 8), ox + at(x + 8) - 1, oy + at(y + 8) - 1};
}

// The pixels of one primary colour (strong in its channel, weak in the others).
Bounds BoxOf(const plat::Image& image, uint32_t color) {
    const int channel = color == kRed ? 16 : 0;
    Bounds box;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const uint32_t p = image.At(x, y);
            bool match = true;
            for (int shift : {16, 8, 0}) {
                const int v = static_cast<int>((p >> shift) & 0xff);
                match = match && (shift == channel ? v > 200 : v < 56);
            }
            if (match) box.Add(x, y);
        }
    }
    return box;
}

// With QELO_DIALOG_SHOT_DIR set, a frame read back is kept there as
// <what>-<width>x<height>.png.
void KeepPicture(const plat::Image& image, const std::string& what) {
    const char* shots = std::getenv("QELO_DIALOG_SHOT_DIR");
    if (shots == nullptr || *shots == 0) return;
    std::filesystem::create_directories(shots);
    const std::filesystem::path path =
        std::filesystem::path(shots) /
        (what + "-" + std::to_string(image.width) + "x" + std::to_string(image.height) + ".png");
    EXPECT_TRUE(golden::WritePng(image, path)) << path;
}

// A slot free of the fixture's files, for the demo's title file.
constexpr int kTitleSlot = 5;

// The supervisor registered over the OpenGL device in one mode, with the
// demo text file loaded and its render targets made, in the game scene.
class GlRenderScaleFixture : public MotherGlTest {
  protected:
    void Start(int mode, int desktopWidth = 1920, int desktopHeight = 1080) {
        ASSERT_NO_FATAL_FAILURE(OpenDevice(mode, "render scale test", desktopWidth, desktopHeight));

        // A red picture on a playfield layer, a blue one on a screen layer.
        AnmScript field;
        field.Sprite(0, 0).Layer(0, 12).Pos(0, -96, 112).Stay(0);
        AnmScript screen;
        screen.Sprite(0, 1).Layer(0, 29).Pos(0, 480, 360).Stay(0);
        // Red again, on a screen layer that the frame composes before the
        // title's wave (layer 27) draws over it.
        AnmScript under;
        under.Sprite(0, 0).Layer(0, 25).Pos(0, 480, 120).Stay(0);
        AnmFile file;
        AnmEntry red = PictureEntry(16, 16, kRed);
        red.AddScript(std::move(field));
        red.AddScript(std::move(screen));
        red.AddScript(std::move(under));
        file.Add(std::move(red));
        file.Add(PictureEntry(16, 16, kBlue));
        ASSERT_NO_FATAL_FAILURE(StartGameScene(file));
    }

    // Where a 16 x 16 picture centred on logical point (x, y) lands now.
    static Bounds ExpectedNow(float x, float y) {
        return Expected(x, y, g_app.GetRenderScale(), static_cast<int>(g_mother.renderOffsetX),
                        static_cast<int>(g_mother.renderOffsetY));
    }

    // A playfield sprite (drawn unscaled into the first target) and a screen
    // sprite show where the logical screen puts them at the render scale.
    void ExpectLayersFollowTheRenderScale() {
        SprtID field;
        SprtID screen;
        ASSERT_NE(Create(pictures_, 0, &field), nullptr);
        ASSERT_NE(Create(pictures_, 1, &screen), nullptr);
        RunFrame();

        const plat::Image image = DrawFrame();
        ASSERT_EQ(image.width, g_app.layout.renderWidth);
        ASSERT_EQ(image.height, g_app.layout.renderHeight);
        KeepPicture(image, "render-scale");

        // The playfield's origin is its top centre, shown at (224, 16) on the
        // logical screen, the playfield in its frame; edges may land a pixel
        // either way.
        const struct {
            const char* what;
            uint32_t color;
            Bounds expected;
        } cases[] = {
            {"playfield sprite", kRed,
             ExpectedNow(kDemoFrameLeft + kDemoFieldWidth / 2 - 96, kDemoFieldTop + 112)},
            {"screen sprite", kBlue, ExpectedNow(480, 360)},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            const Bounds box = BoxOf(image, c.color);
            EXPECT_GE(box.right, 0) << "not drawn";
            EXPECT_NEAR(box.left, c.expected.left, 1) << box;
            EXPECT_NEAR(box.top, c.expected.top, 1) << box;
            EXPECT_NEAR(box.right, c.expected.right, 1) << box;
            EXPECT_NEAR(box.bottom, c.expected.bottom, 1) << box;
        }
        field.Delete();
        screen.Delete();
        RunFrame();
    }

    // The title's wave backdrop, laid over the whole logical screen with its
    // front far off, shows the picture under it where the frame has it, only
    // tinted.
    void ExpectWaveShowsThePictureInPlace() {
        g_mother.curScene = g_mother.nextScene = kSceneTitle;
        SprtID picture;
        ASSERT_NE(Create(pictures_, 2, &picture), nullptr);
        RunFrame();
        const Bounds bare = BoxOf(DrawFrame(), kRed);
        ASSERT_GE(bare.right, 0) << "not drawn";
        const Bounds expected = ExpectedNow(480, 120);
        EXPECT_NEAR(bare.left, expected.left, 1) << bare;
        EXPECT_NEAR(bare.top, expected.top, 1) << bare;
        TitleWaveInf wave;
        wave.Build(nullptr);
        ASSERT_NE(wave.mesh, nullptr);
        ASSERT_FALSE(wave.mesh->IsEmpty());
        wave.Step();
        RunFrame();
        const Bounds box = BoxOf(DrawFrame(), kRed);
        EXPECT_NEAR(box.left, bare.left, 1) << box << ", without the wave " << bare;
        EXPECT_NEAR(box.top, bare.top, 1) << box << ", without the wave " << bare;
        EXPECT_NEAR(box.right, bare.right, 1) << box << ", without the wave " << bare;
        EXPECT_NEAR(box.bottom, bare.bottom, 1) << box << ", without the wave " << bare;
        wave.Delete();
        picture.Delete();
        RunFrame();
    }
};

// A screen mode on a desktop, as the program starts in it.
struct Screen {
    const char* name;
    int mode;
    int desktopWidth = 1920, desktopHeight = 1080;
};

void PrintTo(const Screen& s, std::ostream* os) {
    *os << s.name;
}

class GlRenderScaleTest : public GlRenderScaleFixture, public testing::WithParamInterface<Screen> {
  protected:
    void SetUp() override {
        MotherGlTest::SetUp();
        if (IsSkipped()) return;
        const Screen& screen = GetParam();
        ASSERT_NO_FATAL_FAILURE(Start(screen.mode, screen.desktopWidth, screen.desktopHeight));
    }
};

TEST_P(GlRenderScaleTest, PlayfieldAndScreenLayersFollowTheRenderScale) {
    ExpectLayersFollowTheRenderScale();
}

// A screen mesh over the playfield samples the frame the right way up and
// where it shows: laid as it samples it shows the picture in place, and with
// its points moved up by 30 units it shows the picture 30 units higher, at
// the render scale (a field grid is laid in the playfield's own units).
TEST_P(GlRenderScaleTest, FieldMeshWarpsAtTheRenderScale) {
    struct Case {
        const char* what;
        float shift;  // of every point along y
    };
    const Case cases[] = {{"laid as sampled", 0.0f}, {"moved up", -30.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SprtID picture;
        ASSERT_NE(Create(pictures_, 0, &picture), nullptr);
        RenderMeshInf mesh(5, 5, 1, 0);
        ASSERT_FALSE(mesh.IsEmpty());
        // Around the red picture at (-96, 112) of the playfield.
        mesh.SetGridInField(-136.0f, 72.0f, 80.0f, 80.0f);
        for (int i = 0; i < mesh.rows; ++i) {
            for (int j = 0; j < mesh.columns; ++j) mesh.VertAt(i, j).y += c.shift;
        }
        mesh.UploadStrips();
        RunFrame();
        const plat::Image image = DrawFrame();
        const float s = g_app.GetRenderScale();
        const Bounds expected = Expected(
            kDemoFrameLeft + kDemoFieldWidth / 2 - 96, kDemoFieldTop + 112 + c.shift, s,
            static_cast<int>(g_mother.renderOffsetX), static_cast<int>(g_mother.renderOffsetY));
        const Bounds box = BoxOf(image, kRed);
        ASSERT_GE(box.right, 0) << "not drawn";
        EXPECT_NEAR(box.left, expected.left, 2) << box;
        EXPECT_NEAR(box.top, expected.top, 2) << box;
        EXPECT_NEAR(box.right, expected.right, 2) << box;
        EXPECT_NEAR(box.bottom, expected.bottom, 2) << box;
        picture.Delete();
    }
}

// Dot by dot too, where the logical screen sits at the render offset of a
// larger target (drawn at twice the offset, sampling the whole target, the
// wave showed a second, squeezed copy of the frame there, a darker box with
// a hard edge).
TEST_P(GlRenderScaleTest, TitleWaveShowsThePictureUnderItInPlace) {
    ExpectWaveShowsThePictureInPlace();
}

// The title's own backdrop and its wave, from the demo's title file: the
// whole frame is covered, wherever the desktop puts it in the back buffer
// (laid out for the targets' corner, it left a band of the frame black
// wherever the render offset was not the 1920 x 1080 desktop's).
TEST_P(GlRenderScaleTest, TheTitleBackdropCoversTheFrame) {
    g_mother.curScene = g_mother.nextScene = kSceneTitle;
    SprtGroupInf* title = LoadAnm(kTitleSlot, "title.anm", DemoTitleAnm());
    ASSERT_NE(title, nullptr);
    SprtID backdrop;
    ASSERT_NE(Create(title, kDemoTitleBackdropScript, &backdrop), nullptr);
    TitleWaveInf wave;
    wave.Build(nullptr);
    ASSERT_FALSE(wave.mesh->IsEmpty());
    const ScreenSpace space = ScreenSpace::Current();
    const int w = space.FrameWidth(), h = space.FrameHeight();
    const auto frame = [&] {
        wave.Step();
        RunFrame();
        return DrawFrame();
    };
    {
        // The wave's front far off: the backdrop is smooth, so the frame's
        // outermost rows and columns are as their neighbours (filtered across
        // a target's edge, they took in the opposite edge, or the black
        // beyond the frame in a larger target).
        SCOPED_TRACE("edges");
        const plat::Image image = frame();
        const auto at = [&](int x, int y) {
            return image.At(space.OffsetX() + x, space.OffsetY() + y);
        };
        int worst = 0;
        for (int x = 0; x < w; ++x) {
            worst = std::max({worst, golden::ChannelDistance(at(x, 0), at(x, 2)),
                              golden::ChannelDistance(at(x, h - 1), at(x, h - 3))});
        }
        for (int y = 0; y < h; ++y) {
            worst = std::max({worst, golden::ChannelDistance(at(0, y), at(2, y)),
                              golden::ChannelDistance(at(w - 1, y), at(w - 3, y))});
        }
        EXPECT_LE(worst, 3) << "an edge of the frame differs from the picture beside it";
    }
    {
        // The front half-way across the screen, where it bends the picture most.
        SCOPED_TRACE("front across the screen");
        wave.front = 0.0f;
        const plat::Image image = frame();
        KeepPicture(image, "title-backdrop");
        int black = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const uint32_t p = image.At(space.OffsetX() + x, space.OffsetY() + y);
                black += ((p >> 16) & 0xff) < 12 && ((p >> 8) & 0xff) < 12 && (p & 0xff) < 12;
            }
        }
        EXPECT_EQ(black, 0) << "of " << w * h << " pixels";
    }
    wave.Delete();
    backdrop.Delete();
    manager->ReleaseAnim(kTitleSlot);
    RunFrame();
}

INSTANTIATE_TEST_SUITE_P(
    GlWindowed, GlRenderScaleTest,
    testing::Values(Screen{"Window640", kModeWindow640}, Screen{"Window960", kModeWindow960},
                    Screen{"Window1280", kModeWindow1280}, Screen{"DotByDot", kModeDotByDot}),
    [](const testing::TestParamInfo<Screen>& info) { return std::string(info.param.name); });

// The default mode on the desktops where the render offset is odd, not a
// multiple of the scale, or far from the 1920 x 1080 desktop's.
INSTANTIATE_TEST_SUITE_P(GlDesktops, GlRenderScaleTest,
                         testing::Values(Screen{"Dot1366x768", kModeDotByDot, 1366, 768},
                                         Screen{"Dot2560x1440", kModeDotByDot, 2560, 1440},
                                         Screen{"Dot3440x1440", kModeDotByDot, 3440, 1440}),
                         [](const testing::TestParamInfo<Screen>& info) {
                             return std::string(info.param.name);
                         });

// A mode changed from the options menu while the program runs: the device
// gets the new mode's size, and the targets, views and compositions follow it
// as they are when the program starts in that mode (the targets kept their
// first size: from the 640 x 480 window into dot by dot the title's wave
// showed a purple block at the lower right and black elsewhere).
struct LiveSwitch {
    const char* name;
    int from;
    uint32_t button;  // on the options menu's screen item
    int to;
};

void PrintTo(const LiveSwitch& s, std::ostream* os) {
    *os << s.name;
}

class GlLiveModeSwitchTest : public GlRenderScaleFixture,
                             public testing::WithParamInterface<LiveSwitch> {
  protected:
    void SetUp() override {
        MotherGlTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_NO_FATAL_FAILURE(Start(GetParam().from));
    }
};

TEST_P(GlLiveModeSwitchTest, LayersAndTheTitleWaveFollowTheNewMode) {
    ASSERT_NO_FATAL_FAILURE(StepScreenModeInOptions(GetParam().button));
    ASSERT_EQ(g_app.GetWindowMode(), GetParam().to);
    {
        SCOPED_TRACE("layers");
        ExpectLayersFollowTheRenderScale();
    }
    {
        SCOPED_TRACE("title wave");
        ExpectWaveShowsThePictureInPlace();
    }
}

INSTANTIATE_TEST_SUITE_P(
    GlOptions, GlLiveModeSwitchTest,
    testing::Values(LiveSwitch{"Window640ToDotByDot", kModeWindow640, kButtonRight, kModeDotByDot},
                    LiveSwitch{"Window1280ToDotByDot", kModeWindow1280, kButtonRight,
                               kModeDotByDot},
                    LiveSwitch{"DotByDotToWindow1280", kModeDotByDot, kButtonLeft, kModeWindow1280},
                    LiveSwitch{"DotByDotToStretched", kModeDotByDot, kButtonRight, kModeStretched}),
    [](const testing::TestParamInfo<LiveSwitch>& info) { return std::string(info.param.name); });

}  // namespace
