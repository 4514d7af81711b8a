// Sprites through the whole drawing path onto real pixels: every blend mode
// over a known background in an off-screen target, compared with the blend
// worked out on the CPU. They run only with QELO_GL_TESTS=1 (under xvfb-run,
// or on SDL's offscreen driver without a display). The comparison helper's
// own test runs everywhere.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/mother.h"
#include "platform/sdl/gl_device.h"
#include "sprite/sprtlib.h"
#include "support/gl_window.h"
#include "support/golden.h"
#include "support/sprite_fixture.h"
#include "support/temp_dir.h"
#include "tools/format/image_builder.h"

namespace {

// The width holds ten 16-pixel cells, one for each mode from 0 to 9. The height leaves four rows
// above the cells and four below, which no mode may touch.
constexpr int kTargetW = 160;
constexpr int kTargetH = 24;
constexpr int kCell = 16;  // one cell per blend mode
constexpr int kCellTop = 4;
// Alpha 0x90 is about 0.565, neither clear nor opaque, and red, green and blue all differ, so a
// wrong factor or swapped channels would show in the result.
constexpr uint32_t kSource = 0x90C08040u;

// The sprite manager of SpriteTest drawing with the OpenGL device.
class GlSpriteTest : public SpriteTest {
  protected:
    static constexpr int kSlot = 2;

    // A skip or a failed assertion returns from here early and TearDown still runs, so window_ and
    // gl_ start as null and are tested there.
    void SetUp() override {
        SpriteTest::SetUp();
        if (!GlTestsEnabled()) GTEST_SKIP() << kGlTestsSkipped;
        SDL_GLContext context = nullptr;
        ASSERT_TRUE(OpenGlTestWindow("sprite test", 160, 120, window_, context));
        auto gl_device = std::make_unique<plat::GlDevice>(window_, context, plat::PresentParams());
        ASSERT_TRUE(gl_device->Initialized());
        // Ownership moves to g_mother below; this plain pointer keeps the OpenGL type within reach
        // and is good only while g_mother holds the device.
        gl_ = gl_device.get();
        device = nullptr;  // the recording device goes
        g_mother.device = std::move(gl_device);
        gl_->BeginScene();

        // The views are global and outlast the test, so the current one is kept for TearDown to
        // put back. The wide clip rectangle covers the whole small target.
        savedView_ = g_mother.views[g_mother.curView];
        ViewInf& view = g_mother.views[g_mother.curView];
        view.clipLeft = 0, view.clipTop = 0, view.clipRight = 640, view.clipBottom = 480;
        g_mother.zWriteState = 255;
        g_mother.fogState = 255;
        manager->ForgetDeviceStates();
        manager->BeginFrame();
    }

    void TearDown() override {
        // savedView_ is filled only once gl_ is set; restoring it after a skip would overwrite the
        // view with an empty one.
        if (gl_ != nullptr) g_mother.views[g_mother.curView] = savedView_;
        g_mother.zWriteState = 255;
        g_mother.fogState = 255;
        SpriteTest::TearDown();  // textures go before the device
        if (window_ != nullptr) SDL_DestroyWindow(window_);
    }

    // Needs group_ loaded first. The position is the sprite's centre. A deque keeps earlier
    // references valid as more sprites are added, which a vector would not.
    SprtInf& Sprite(int rect, float x, float y) {
        SprtInf& s = sprites_.emplace_back();
        s.Reset();
        s.spriteSlot = kSlot;
        group_->SetSprite(&s, rect);
        s.pos = {x, y, 0.0f};
        return s;
    }

    SDL_Window* window_ = nullptr;
    plat::GlDevice* gl_ = nullptr;
    SprtGroupInf* group_ = nullptr;
    std::deque<SprtInf> sprites_;

  private:
    ViewInf savedView_;
};

// The blend of one 8-bit channel: source s with alpha sa over destination d
// with alpha da, as each mode's factors and operation give it.
double BlendChannel(int mode, double s, double sa, double d, double da) {
    switch (mode) {
        case 0:
            return s * sa + d * (1 - sa);
        case 1:
            return d + s * sa;
        case 2:
            return d - s * sa;
        case 3:
            return s;
        case 4:
            return s * (1 - d) + d * (1 - s);
        case 5:
            return s * d;
        case 6:
            return s * (1 - s) + d * (1 - sa);
        case 7:
            return s * da + d * (1 - da);
        case 8:
            return std::min(s, d);
        default:
            return std::max(s, d);
    }
}

uint32_t ExpectedBlend(int mode, uint32_t src, uint32_t dst) {
    const double sa = (src >> 24) / 255.0;
    const double da = (dst >> 24) / 255.0;
    uint32_t out = src & 0xff000000u;  // the target's alpha takes the source's
    // Visits blue, green and red. In mode 0, source red 192 with alpha 144 over red 255 gives
    // 108.4 + 111 = 219.4, stored as 219; in mode 2 over red 16 it gives -92.4, clamped to 0.
    for (int shift = 0; shift < 24; shift += 8) {
        const double s = ((src >> shift) & 0xffu) / 255.0;
        const double d = ((dst >> shift) & 0xffu) / 255.0;
        const double v = std::clamp(BlendChannel(mode, s, sa, d, da), 0.0, 1.0);
        out |= static_cast<uint32_t>(std::lround(v * 255.0)) << shift;
    }
    return out;
}

TEST_F(GlSpriteTest, BlendModesCombineSpritesWithTheTarget) {
    // Entry 0: the background, colour and alpha running across it; entry 1:
    // a white picture the sprites' colours tint.
    AnmFile file;
    file.Add(AnmEntry::Embedded(
        GradientImage(kTargetW, kTargetH, 0x10FF2000u, 0xF000E0FFu, GradientDir::Horizontal)));
    file.entries[0].AddSprite(0, 0, kTargetW, kTargetH);
    file.Add(PictureEntry(kCell, kCell, 0xFFFFFFFFu));
    group_ = LoadAnm(kSlot, "blend.anm", file);
    ASSERT_NE(group_, nullptr);

    const plat::TextureId target =
        gl_->CreateTexture(kTargetW, kTargetH, plat::TextureUsage::RenderTarget);
    ASSERT_TRUE(target);
    ASSERT_TRUE(gl_->SetRenderTarget(target));
    gl_->Clear(0xFF000000u);

    SprtInf& background = Sprite(0, kTargetW / 2.0f, kTargetH / 2.0f);
    // Mode 3 replaces the target outright, alpha included, so the gradient's alpha is there for
    // mode 7 to read.
    background.blendMode = 3;
    ASSERT_EQ(manager->DrawSprt(&background), 0);
    manager->Flush();
    plat::Image before;
    // The expected blend starts from the pixels the device really stored, so rounding in the
    // background pass does not count against the modes.
    ASSERT_TRUE(gl_->ReadBack(target, before));

    for (int mode = 0; mode <= 9; ++mode) {
        // Mode 3, for example, is centred at x = 56 and covers columns 48 to 63, rows 4 to 19.
        SprtInf& s = Sprite(1, kCell * mode + kCell / 2.0f, kCellTop + kCell / 2.0f);
        s.blendMode = static_cast<uint8_t>(mode);
        s.color = kSource;
        ASSERT_EQ(manager->DrawSprt(&s), 0) << mode;
    }
    manager->Flush();
    // No new frame begins between the two flushes, so the count includes the background: 1 + 10.
    EXPECT_EQ(manager->counters[3], 11u) << "one run per blend mode after the background";
    plat::Image after;
    ASSERT_TRUE(gl_->ReadBack(target, after));

    // Starting from a copy makes the rows outside the cells part of the check: they must still
    // match the background.
    plat::Image expected = before;
    for (int y = kCellTop; y < kCellTop + kCell; ++y) {
        for (int x = 0; x < kTargetW; ++x)
            expected.Row(y)[x] = ExpectedBlend(x / kCell, kSource, before.At(x, y));
    }
    EXPECT_TRUE(golden::ImagesNear(after, expected, 2, "GlSpriteTest.BlendModes"));
    // The target is unbound before it is released, so the device is not left drawing into a
    // deleted texture.
    gl_->SetRenderTarget(plat::kBackBuffer);
    gl_->ReleaseTexture(target);
}

// ---------------------------------------------------------------------------
// The comparison helper

TEST(GoldenImageTest, ToleratesSmallDifferencesAndKeepsFailuresAsPictures) {
    TempDir dir;
    const ScopedEnv env("QELO_GOLDEN_DIR", dir.str());
    const plat::Image expected = SolidImage(4, 3, 0x80402010u);
    plat::Image actual = expected;
    // Alpha is off by exactly 2 at x = 2, y = 1, which shows that the tolerance includes its
    // limit.
    actual.Row(1)[2] = 0x82402010u;
    EXPECT_TRUE(golden::ImagesNear(actual, expected, 2, "near"));
    // Here alpha differs by 2 and red by 1; it passes because each channel is judged alone, not by
    // the sum of 3.
    EXPECT_TRUE(golden::PixelsNear(actual, {{2, 1, 0x80412010u}}, 2, "pixels"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "near.actual.png"));

    // Blue is now off by 4, beyond the tolerance, at the pixel the message must name.
    actual.Row(2)[3] = 0x80402014u;
    const ::testing::AssertionResult result = golden::ImagesNear(actual, expected, 2, "far/away");
    EXPECT_FALSE(result);
    EXPECT_NE(std::string(result.message()).find("(3,2) 80402014 expected 80402010"),
              std::string::npos)
        << result.message();
    // The slash in the name becomes an underscore, so the picture lands directly in the folder and
    // not in a subfolder.
    std::ifstream png(dir.path() / "far_away.actual.png", std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(png)),
                                     std::istreambuf_iterator<char>());
    const std::optional<plat::Image> written = DecodePng(bytes);
    ASSERT_TRUE(written.has_value());
    // An exact match, with no tolerance: the saved picture must keep even the alpha of 0x82.
    EXPECT_EQ(written->pixels, actual.pixels);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "far_away.expected.png"));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "far_away.diff.png"));

    // A point outside the 4 x 3 picture, or a picture of another size, must count as a failed
    // comparison.
    EXPECT_FALSE(golden::PixelsNear(actual, {{9, 9, 0u}}, 2, "outside"));
    EXPECT_FALSE(golden::ImagesNear(SolidImage(2, 2, 0u), expected, 2, "size"));
}

}  // namespace
