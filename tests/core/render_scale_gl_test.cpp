// Every layer at the render scale, on real pixels: the supervisor's passes
// with the demo text file's targets and compositions draw a playfield sprite
// (drawn unscaled into the first target) and a screen-layer sprite where the
// logical screen puts them, scaled like it, in the windowed modes of render
// scales 1, 1.5 and 2 and dot by dot (render scale 2 in a back buffer larger
// than the logical screen, which sits at the render offset), and the screen
// meshes over them (a field grid, the title's wave) show them in place. Runs
// only with QELO_GL_TESTS=1; with QELO_DIALOG_SHOT_DIR set it saves each
// frame as render-scale-<width>.png.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "core/main.h"
#include "core/mother.h"
#include "menu/titlewave.h"
#include "platform/sdl/gl_device.h"
#include "sprite/rendermesh.h"
#include "sprite/sprtlib.h"
#include "support/gl_window.h"
#include "support/golden.h"
#include "support/mother_gl_fixture.h"
#include "tools/lib/demo_text.h"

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

// The supervisor registered over the OpenGL device in one windowed mode, with
// the demo text file loaded and its render targets made, in the game scene.
class GlRenderScaleTest : public MotherGlTest, public testing::WithParamInterface<int> {
  protected:
    void SetUp() override {
        MotherGlTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_NO_FATAL_FAILURE(OpenDevice(GetParam(), "render scale test"));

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
};

TEST_P(GlRenderScaleTest, PlayfieldAndScreenLayersFollowTheRenderScale) {
    ASSERT_NE(Create(pictures_, 0), nullptr);
    ASSERT_NE(Create(pictures_, 1), nullptr);
    RunFrame();

    const plat::Image image = DrawFrame();
    const float s = g_app.GetRenderScale();
    ASSERT_EQ(image.width, g_app.layout.renderWidth);
    if (const char* shots = std::getenv("QELO_DIALOG_SHOT_DIR"); shots != nullptr && *shots) {
        std::filesystem::create_directories(shots);
        const std::filesystem::path path =
            std::filesystem::path(shots) / ("render-scale-" + std::to_string(image.width) + ".png");
        EXPECT_TRUE(golden::WritePng(image, path)) << path;
    }

    // The playfield's origin is its top centre, shown at (224, 16) on the
    // logical screen, the playfield in its frame; edges may land a pixel
    // either way.
    const int ox = static_cast<int>(g_mother.renderOffsetX);
    const int oy = static_cast<int>(g_mother.renderOffsetY);
    const struct {
        const char* what;
        uint32_t color;
        Bounds expected;
    } cases[] = {
        {"playfield sprite", kRed,
         Expected(kDemoFrameLeft + kDemoFieldWidth / 2 - 96, kDemoFieldTop + 112, s, ox, oy)},
        {"screen sprite", kBlue, Expected(480, 360, s, ox, oy)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Bounds box = BoxOf(image, c.color);
        ASSERT_GE(box.right, 0) << "not drawn";
        EXPECT_NEAR(box.left, c.expected.left, 1) << box;
        EXPECT_NEAR(box.top, c.expected.top, 1) << box;
        EXPECT_NEAR(box.right, c.expected.right, 1) << box;
        EXPECT_NEAR(box.bottom, c.expected.bottom, 1) << box;
    }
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

// The title's wave backdrop, laid over the whole logical screen with its
// front far off, shows the picture under it where the frame has it, only
// tinted: dot by dot too, where the logical screen sits at the render offset
// of a larger target (drawn at twice the offset, sampling the whole target,
// it showed a second, squeezed copy of the frame there, a darker box with a
// hard edge).
TEST_P(GlRenderScaleTest, TitleWaveShowsThePictureUnderItInPlace) {
    g_mother.curScene = g_mother.nextScene = kSceneTitle;
    ASSERT_NE(Create(pictures_, 2), nullptr);
    RunFrame();
    const Bounds bare = BoxOf(DrawFrame(), kRed);
    ASSERT_GE(bare.right, 0) << "not drawn";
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
}

INSTANTIATE_TEST_SUITE_P(GlWindowed, GlRenderScaleTest,
                         testing::Values(kModeWindow640, kModeWindow960, kModeWindow1280,
                                         kModeDotByDot));

}  // namespace
