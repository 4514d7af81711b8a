// The frame-rate text on real pixels: the meter's draw and the text printer's
// glyphs through the OpenGL device put "60.0fps" in the bottom-right corner of
// the 640 x 480 screen and nowhere else. Runs only with QELO_GL_TESTS=1 (under
// xvfb-run, or on SDL's offscreen driver without a display). With
// QELO_DIALOG_SHOT_DIR set it saves what it drew as fps-text.png.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "core/fps.h"
#include "core/main.h"
#include "core/mother.h"
#include "platform/sdl/gl_device.h"
#include "sprite/ascii.h"
#include "sprite/sprtlib.h"
#include "support/gl_window.h"
#include "support/golden.h"
#include "support/mother_gl_fixture.h"
#include "tools/demo/demo_text.h"

namespace {

constexpr uint32_t kClear = 0xff102030u;

// Inclusive pixel box.
struct ScreenRect {
    int left, top, right, bottom;
    bool Holds(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

// The meter and the printer over the demo glyph file, drawing with the
// OpenGL device into a 640 x 480 back buffer, in the game scene.
class GlFpsTextTest : public MotherGlTest {
  protected:
    void SetUp() override {
        MotherGlTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_NO_FATAL_FAILURE(OpenDevice(kModeWindow640, "fps text test"));
        ASSERT_EQ(g_app.GetRenderScale(), 1.0f);

        // The printer waits for its glyph file, so it is loaded first.
        ASSERT_NE(LoadAnm(AsciiInf::kAnmSlot, "ascii.anm", DemoAsciiAnm(1.0f)), nullptr);
        ascii_ = AsciiInf::Create();
        ASSERT_NE(ascii_, nullptr);
        ascii_->Enable();
        fps_ = FPSInf::Create();
        ASSERT_NE(fps_, nullptr);
        g_mother.curScene = g_mother.nextScene = kSceneGame;
    }

    void TearDown() override {
        taskDelete(fps_);
        taskDelete(ascii_);
        g_mother.curScene = g_mother.nextScene = kSceneNone;
        MotherGlTest::TearDown();
    }

    // Two seconds of 60 presents a second: the meter then reads 60.
    void Measure60() {
        for (int second = 0; second < 2; ++second) {
            const double start = clock.Seconds();
            for (int i = 1; i <= 60; ++i) {
                clock.Set(start + i / 60.0);
                fps_->Measure();
            }
        }
    }

    // One frame: the screen cleared, the draw chain run, the back buffer read.
    plat::Image DrawFrame() {
        return MotherGlTest::DrawFrame([this] {
            g_mother.SelectView(2);
            gl_->Clear(kClear);
        });
    }

    AsciiInf* ascii_ = nullptr;
    FPSInf* fps_ = nullptr;
};

TEST_F(GlFpsTextTest, RateLandsInTheBottomRightCorner) {
    Measure60();
    ASSERT_NEAR(fps_->GetFps(), 60.0f, 0.01f);

    const plat::Image image = DrawFrame();
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 480);
    if (const char* dir = std::getenv("QELO_DIALOG_SHOT_DIR"); dir != nullptr && *dir != '\0') {
        std::filesystem::create_directories(dir);
        const std::filesystem::path path = std::filesystem::path(dir) / "fps-text.png";
        EXPECT_TRUE(golden::WritePng(image, path)) << path;
    }

    // Style 1 at (588, 470): the seven glyphs stay in the corner; the margin
    // allows for rounding at the glyph edges.
    const ScreenRect text{586, 466, 639, 479};
    const ScreenRect margin{582, 462, 639, 479};
    int inside = 0;
    int outside = 0;
    std::string firstOutside;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (image.At(x, y) == kClear) continue;
            if (text.Holds(x, y)) {
                ++inside;
            } else if (!margin.Holds(x, y) && outside++ == 0) {
                firstOutside = std::to_string(x) + ", " + std::to_string(y);
            }
        }
    }
    EXPECT_GT(inside, 20);
    EXPECT_EQ(outside, 0) << "first at (" << firstOutside << ")";
}

}  // namespace
