// The in-game menus' darkened playfield: what it copies from the back
// buffer, into which texels, and where the demo's sprite shows them, at each
// render scale.
#include "menu/pausebackdrop.h"

#include <gtest/gtest.h>

#include <array>
#include <span>

#include "core/main.h"
#include "core/mother.h"
#include "menu/pagegroup.h"
#include "menu/pause.h"
#include "sprite/ascii.h"
#include "support/golden.h"
#include "support/sprite_fixture.h"
#include "tools/demo/demo_pause.h"
#include "tools/demo/demo_text.h"

namespace {

using golden::kBlack;
using golden::kWhite;

class PauseBackdropTest : public SpriteTest {
  protected:
    void SetUp() override {
        SpriteTest::SetUp();
        savedLayout_ = g_app.layout;
        savedParams_ = device->Params();
    }
    void TearDown() override {
        g_app.layout = savedLayout_;
        device->Reset(savedParams_);
        g_mother.renderOffsetX = g_mother.renderOffsetY = 0.0f;
        SpriteTest::TearDown();
    }

    // The back buffer of a windowed mode of that scale, black, the
    // playfield's frame in it white; the demo text file loaded at that scale.
    void AtScale(float scale) {
        manager->ReleaseAnim(AsciiInf::kTextAnmSlot);
        g_app.layout.scale = scale;
        plat::PresentParams params = savedParams_;
        params.backBufferWidth = static_cast<int>(640 * scale);
        params.backBufferHeight = static_cast<int>(480 * scale);
        g_app.layout.backBufferWidth = params.backBufferWidth;
        g_app.layout.backBufferHeight = params.backBufferHeight;
        ASSERT_TRUE(device->Reset(params));
        device->Clear(plat::kClearTarget, kBlack, 1.0f, {});
        const plat::Rect field = FrameRect(scale);
        device->Clear(plat::kClearTarget, kWhite, 1.0f, std::span(&field, 1));
        ASSERT_NE(LoadAnm(AsciiInf::kTextAnmSlot, "text.anm", DemoTextAnm()), nullptr);
    }

    static plat::Rect FrameRect(float s) {
        const auto at = [s](float v) { return static_cast<int>(v * s); };
        return {at(32), at(16), at(416), at(464)};
    }

  private:
    WindowLayout savedLayout_{};
    plat::PresentParams savedParams_;
};

// The copy takes the playfield's frame at the render scale (moved by the
// logical screen's offset in a larger back buffer) into the sprite's own
// texels, one texel per pixel.
TEST_F(PauseBackdropTest, TheCopyTakesTheFrameIntoTheSpritesTexels) {
    SprtDataInf rect;
    rect.x0 = 0.0f, rect.y0 = 0.0f, rect.x1 = 576.0f, rect.y1 = 672.0f;
    const struct {
        float scale;
        int ox, oy;
        plat::Rect src;
    } cases[] = {
        {1.0f, 0, 0, {32, 16, 416, 464}},
        {1.5f, 0, 0, {48, 24, 624, 696}},
        {2.0f, 0, 0, {64, 32, 832, 928}},
        {1.5f, 320, 60, {368, 84, 944, 756}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        WindowLayout layout;
        layout.scale = c.scale;
        layout.backBufferWidth = layout.renderWidth = static_cast<int>(640 * c.scale);
        layout.backBufferHeight = layout.renderHeight = static_cast<int>(480 * c.scale);
        const PlayfieldCopy copy = PlayfieldCopyRects(rect, ScreenSpace(layout, c.ox, c.oy));
        EXPECT_EQ(copy.src.left, c.src.left);
        EXPECT_EQ(copy.src.top, c.src.top);
        EXPECT_EQ(copy.src.right, c.src.right);
        EXPECT_EQ(copy.src.bottom, c.src.bottom);
        EXPECT_EQ(copy.dst.left, 0);
        EXPECT_EQ(copy.dst.top, 0);
        EXPECT_EQ(copy.dst.right, 576);
        EXPECT_EQ(copy.dst.bottom, 672);
    }
}

// Through the demo's text file: the whole frame, and nothing around it, is
// darkened into the texels the sprite shows, and the sprite lies over the
// frame, on a layer drawn after every layer of play and before the menus'.
TEST_F(PauseBackdropTest, TheDemoBackdropShowsTheWholePlayfieldDarkened) {
    for (float s : {1.0f, 1.5f, 2.0f}) {
        SCOPED_TRACE(s);
        ASSERT_NO_FATAL_FAILURE(AtScale(s));
        SprtID backdrop;
        ASSERT_TRUE(
            CapturePlayfieldBackdrop(backdrop, PauseInf::kBackdropScript, kMenuSpriteOverlay));
        RunFrame();
        SprtInf* sprite = backdrop.GetSprt();
        ASSERT_NE(sprite, nullptr);
        const SprtDataInf* rect = sprite->GetSprtData();
        ASSERT_NE(rect, nullptr);
        const PlayfieldCopy copy = PlayfieldCopyRects(*rect, ScreenSpace(g_app.layout, 0, 0));
        EXPECT_EQ(copy.dst.Width(), copy.src.Width());
        EXPECT_EQ(copy.dst.Height(), copy.src.Height());

        const plat::TextureId id = manager->Group(AsciiInf::kTextAnmSlot)->GetTexture(rect->entry);
        const plat::NullDevice::Texture* texture = device->Find(id);
        ASSERT_NE(texture, nullptr);
        int dark = 0;
        int wrong = 0;
        for (int y = copy.dst.top; y < copy.dst.bottom; ++y) {
            for (int x = copy.dst.left; x < copy.dst.right; ++x) {
                const uint32_t p = texture->pixels.At(x, y);
                const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
                // White less at most a third (green, blue) or a fifth (red).
                wrong += r < 204 || g < 170 || b < 170 || (p >> 24) != 0xFF;
                dark += r + g + b < 3 * 255;
            }
        }
        const int texels = copy.dst.Width() * copy.dst.Height();
        EXPECT_EQ(wrong, 0) << "black from outside the frame";
        EXPECT_GT(dark, texels * 9 / 10) << "not darkened";
        // Beyond the rectangle the texture is as it was loaded.
        if (copy.dst.right < texture->pixels.width) {
            EXPECT_EQ(texture->pixels.At(copy.dst.right, 0) & 0xFFFFFFu, 0u);
        }

        FVector corners[4];
        ASSERT_TRUE(manager->CalcQuadCorners(sprite, corners));
        const std::array<float, 4> want = {kDemoFrameLeft * s, kDemoFieldTop * s,
                                           (kDemoFrameLeft + kDemoFieldWidth) * s,
                                           (kDemoFieldTop + kDemoFieldHeight) * s};
        EXPECT_NEAR(corners[0].x, want[0], 0.5f);
        EXPECT_NEAR(corners[0].y, want[1], 0.5f);
        EXPECT_NEAR(corners[3].x, want[2], 0.5f);
        EXPECT_NEAR(corners[3].y, want[3], 0.5f);
        EXPECT_EQ(sprite->layer, 34);
        backdrop.Delete();
        RunFrame();
    }
}

}  // namespace
