// The demo text files load through the real loader at their render scale,
// hold every rectangle and script the printer and the supervisor use, and
// keep every rectangle inside its texture.
#include "tools/demo/demo_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/main.h"
#include "support/sprite_fixture.h"
#include "tools/demo/demo_pause.h"
#include "tools/demo/demo_sig.h"
#include "tools/format/image_builder.h"

namespace {

class DemoTextTest : public SpriteTest {
  protected:
    void LayOut(int mode) {
        g_app.desktopWidth = 1920;
        g_app.desktopHeight = 1080;
        g_app.SetWindowMode(mode);
        g_app.ApplyWindowMode(true);
        plat::PresentParams params;
        params.backBufferWidth = g_app.layout.renderWidth;
        params.backBufferHeight = g_app.layout.renderHeight;
        device->Reset(params);
    }

    // Every rectangle from `first` on lies inside its texture's real texels.
    void ExpectRectanglesInside(const SprtGroupInf& group, int first = 0) {
        for (int n = first; n < group.spriteCount; ++n) {
            const SprtDataInf& r = group.sprites[n];
            EXPECT_GE(r.x0, 0.0f) << n;
            EXPECT_GE(r.y0, 0.0f) << n;
            EXPECT_LE(r.x1, r.realWidth) << n;
            EXPECT_LE(r.y1, r.realHeight) << n;
            EXPECT_GT(r.width, 0.0f) << n;
        }
    }
};

TEST_F(DemoTextTest, GlyphFilesLoadAtTheirScaleWithEveryRectangle) {
    const struct {
        int mode;
        float scale;
        const char* name;
    } cases[] = {
        {kModeWindow640, 1.0f, "ascii.anm"},
        {kModeWindow960, 1.5f, "ascii_960.anm"},
        {kModeFullscreen1280, 2.0f, "ascii1280.anm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LayOut(c.mode);
        ASSERT_EQ(g_app.GetRenderScale(), c.scale);
        SprtGroupInf* group = LoadAnm(2, c.name, DemoAsciiAnm(c.scale));
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->spriteCount, kDemoLoadingMarkRect + 1);
        EXPECT_EQ(group->scriptCount, kDemoAsciiScripts);
        ExpectRectanglesInside(*group);
        // Style 0 cells are the advance by the line height, times the scale.
        EXPECT_FLOAT_EQ(group->sprites[33].width, 9 * c.scale);
        EXPECT_FLOAT_EQ(group->sprites[33].height, 14 * c.scale);
        // Style 6: width / (3 - S) / S is the nominal advance 12.
        const SprtDataInf& wide = group->sprites['A' + 288];
        EXPECT_FLOAT_EQ(wide.width / (3 - c.scale) / c.scale, 12.0f);
        EXPECT_FLOAT_EQ(wide.height / 2, 16.0f);

        // The loading mark shows its own picture at the mark's size on the
        // screen (rectangle 288, which a negative picture number shows,
        // stays clear), texel for pixel, and ends on interrupt 1.
        SprtID id;
        SprtInf* mark = Create(group, kDemoLoadingScript, &id);
        ASSERT_NE(mark, nullptr);
        EXPECT_EQ(mark->spriteNo, kDemoLoadingMarkRect);
        ASSERT_LT(kDemoLoadingMarkRect, group->spriteCount);
        EXPECT_FLOAT_EQ(group->sprites[kDemoLoadingMarkRect].width,
                        kDemoLoadingMarkWidth * c.scale);
        EXPECT_FLOAT_EQ(group->sprites[kDemoLoadingMarkRect].height,
                        kDemoLoadingMarkHeight * c.scale);
        FVector corners[4];
        ASSERT_TRUE(manager->CalcQuadCorners(mark, corners));
        EXPECT_FLOAT_EQ(corners[3].x - corners[0].x, kDemoLoadingMarkWidth * c.scale);
        EXPECT_FLOAT_EQ(corners[3].y - corners[0].y, kDemoLoadingMarkHeight * c.scale);
        id.Interrupt(1);
        RunFrame();
        RunFrame();
        EXPECT_FALSE(id.IsAlive());
        manager->ReleaseAnim(2);
    }
}

// A negative picture number shows rectangle 288: it is a clear cell, not a
// mark that would stand where such a sprite is.
TEST(DemoGlyphs, TheRectangleANegativePictureShowsIsClear) {
    for (float scale : {1.0f, 1.5f, 2.0f}) {
        SCOPED_TRACE(scale);
        const AnmFile file = DemoAsciiAnm(scale);
        int first = 0;
        for (const AnmEntry& entry : file.entries) {
            const int count = static_cast<int>(entry.sprites.size());
            if (288 >= first + count) {
                first += count;
                continue;
            }
            const AnmSprite& r = entry.sprites[static_cast<size_t>(288 - first)];
            const std::optional<plat::Image> sheet = DecodePng(entry.image);
            ASSERT_TRUE(sheet.has_value());
            int inked = 0;
            for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.h); ++y)
                for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.w); ++x)
                    inked += (sheet->At(x, y) >> 24) != 0;
            EXPECT_EQ(inked, 0);
            break;
        }
    }
}

TEST_F(DemoTextTest, TheTextFileHoldsTargetsCompositionsAndTheTextTexture) {
    LayOut(kModeWindow960);
    SprtGroupInf* group = LoadAnm(0, "text.anm", DemoTextAnm());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->scriptCount, kDemoPauseBackdropScript + 3);  // its panel and veil are last
    EXPECT_EQ(group->textures[kDemoTextTargetA].kind, SprtGroupTexInf::kRenderTarget);
    EXPECT_EQ(group->textures[kDemoTextTargetB].kind, SprtGroupTexInf::kRenderTarget);
    plat::TextureDesc desc;
    ASSERT_TRUE(device->GetTextureDesc(group->GetTexture(kDemoTextEntry), desc));
    EXPECT_EQ(desc.width, kDemoTextTextureSize);
    EXPECT_EQ(desc.height, kDemoTextTextureSize);
    for (int n : {22, 47}) {
        ASSERT_LT(n, group->spriteCount);
        EXPECT_EQ(group->sprites[n].entry, kDemoTextEntry) << n;
    }
    // The targets' rectangles are per back-buffer width; the text texture's
    // all fit.
    ExpectRectanglesInside(*group, kDemoTextFirstRect);
    // The composition at width 960 covers the back buffer from its centre.
    SprtInf* sprite = Create(group, 1);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->size.x, 960.0f);
    EXPECT_EQ(sprite->pos.x, 480.0f);
    EXPECT_EQ(sprite->pos.y, 360.0f);
}

// The compositions copy whole targets and replace what they cover: a
// target's alpha is the last sprite's (a faint additive glow leaves a faint
// one), and blending by it let the black under the copy show through.
TEST_F(DemoTextTest, TheCompositionsReplaceWhatTheyCover) {
    constexpr int kBlendReplace = 3;
    SprtGroupInf* group = LoadAnm(0, "text.anm", DemoTextAnm());
    ASSERT_NE(group, nullptr);
    for (int script : {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}) {
        SCOPED_TRACE(script);
        SprtInf screen;
        screen.Reset();
        group->SetupSprtNoParent(&screen, script);
        EXPECT_EQ(screen.blendMode, kBlendReplace);
        screen.FreeUserData();
    }
}

// A card's name (scripts 22 and 23, by side) lies along the playfield's top,
// across it within its margins, each in an area of its own: not the one the
// Japanese strings start from, and apart from each other.
TEST_F(DemoTextTest, ACardsNameSpansThePlayfieldsTopInAnAreaOfItsOwn) {
    SprtGroupInf* group = LoadAnm(0, "text.anm", DemoTextAnm());
    ASSERT_NE(group, nullptr);
    const SprtDataInf* areas[2] = {};
    for (int script = kDemoCardNameScript; script < kDemoTextScripts; ++script) {
        SCOPED_TRACE(script);
        SprtInf* name = Create(group, script);
        ASSERT_NE(name, nullptr);
        RunFrame();
        const float half = name->size.x * name->scale.x / 2.0f;
        EXPECT_FLOAT_EQ(name->pos.x - half, kDemoFrameLeft + kDemoCardNameMargin);
        EXPECT_FLOAT_EQ(name->pos.x + half, kDemoFrameLeft + kDemoFieldWidth - kDemoCardNameMargin);
        EXPECT_LT(name->pos.y, kDemoFieldTop + 64.0f);
        areas[script - kDemoCardNameScript] = name->GetSprtData();
        EXPECT_NE(name->GetSprtData(), &group->sprites[22]);
    }
    ASSERT_NE(areas[0], nullptr);
    ASSERT_NE(areas[1], nullptr);
    EXPECT_NE(areas[0]->y0, areas[1]->y0);
}

// The game's final composition (scripts 10-12, by back-buffer width) shows
// only the playfield of target B, view 1's area, in its frame at view 5; also
// where the target, sized like the device's back buffer, is larger than the
// logical screen (dot by dot on a 1920 x 1080 desktop).
TEST_F(DemoTextTest, TheGamesFinalCompositionShowsThePlayfieldInItsFrame) {
    const struct {
        int mode;
        int script;
        float scale;
    } cases[] = {
        {kModeWindow640, 10, 1.0f},
        {kModeWindow960, 11, 1.5f},
        {kModeWindow1280, 12, 2.0f},
        {kModeDotByDot, 12, 2.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        LayOut(c.mode);
        ASSERT_EQ(g_app.GetRenderScale(), c.scale);
        SprtGroupInf* group = LoadAnm(0, "text.anm", DemoTextAnm());
        ASSERT_NE(group, nullptr);
        // Set up as the supervisor sets up its screen sprites.
        SprtInf screen;
        screen.Reset();
        SprtInf* sprite = &screen;
        group->SetupSprtNoParent(sprite, c.script);
        EXPECT_EQ(sprite->GetSprtData()->entry, kDemoTextTargetB);
        FVector corners[4];
        ASSERT_TRUE(manager->CalcQuadCorners(sprite, corners));
        EXPECT_NEAR(corners[0].x, 32.0f * c.scale, 0.01f);
        EXPECT_NEAR(corners[0].y, 16.0f * c.scale, 0.01f);
        EXPECT_NEAR(corners[3].x, 416.0f * c.scale, 0.01f);
        EXPECT_NEAR(corners[3].y, 464.0f * c.scale, 0.01f);
        // Texture coordinates of view 1's area, (128, 16) - (512, 464) at the
        // render scale, in a target of the device's size.
        const float tw = static_cast<float>(device->BackBufferWidth());
        const float th = static_cast<float>(device->BackBufferHeight());
        EXPECT_NEAR(sprite->cornerUV[0][0], 128.0f * c.scale / tw, 1e-5f);
        EXPECT_NEAR(sprite->cornerUV[0][1], 16.0f * c.scale / th, 1e-5f);
        EXPECT_NEAR(sprite->uvExtent.x, 384.0f * c.scale / tw, 1e-5f);
        EXPECT_NEAR(sprite->uvExtent.y, 448.0f * c.scale / th, 1e-5f);
        screen.FreeUserData();
        manager->ReleaseAnim(0);
    }
}

TEST(DemoTextFiles, AllFourUnderTheirNames) {
    const std::vector<ArcSource> files = DemoTextFiles();
    ASSERT_EQ(files.size(), 4u);
    EXPECT_EQ(files[0].name, "ascii.anm");
    EXPECT_EQ(files[1].name, "ascii_960.anm");
    EXPECT_EQ(files[2].name, "ascii1280.anm");
    EXPECT_EQ(files[3].name, "text.anm");
    for (const ArcSource& f : files) EXPECT_FALSE(f.data.empty()) << f.name;
}

}  // namespace
