// The demo's painted pictures: bullets keep a white core and a rim of their
// colour in every shape, the smoothed font keeps the plain sheet's cells and
// placement, panels stay light enough to take a screen's tint, and the ships,
// enemies and boss are outlined figures in their colours.
#include "tools/demo/demo_art.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "support/golden.h"
#include "tools/format/image_builder.h"

namespace {

// Pixels are 0xAARRGGBB words, so the shift leaves the alpha alone as 0 to 255: 0xFF000080 gives
// 255.
uint32_t Alpha(uint32_t argb) {
    return argb >> 24;
}

// Tests the alpha only; colour bits left under a zero alpha don't matter.
bool Clear(const plat::Image& img, int x, int y) {
    return Alpha(img.At(x, y)) == 0;
}

using golden::Bounds;

TEST(DemoArt, BulletsOfEveryShapeAndSizeHaveAWhiteCoreARimOfTheColourAndClearCorners) {
    constexpr BulletShape kShapes[] = {BulletShape::Ball,  BulletShape::Ring, BulletShape::Rice,
                                       BulletShape::Kunai, BulletShape::Star, BulletShape::Drop,
                                       BulletShape::Bean,  BulletShape::Shard};
    for (int size : {16, 32, 64}) {
        for (BulletShape shape : kShapes) {
            for (uint32_t rgb : {0x00FF00u, 0x808080u, 0xFF80FFu}) {
                SCOPED_TRACE(testing::Message()
                             << size << " " << static_cast<int>(shape) << " " << std::hex << rgb);
                plat::Image img;
                // The cell starts at x = 4 in an image 8 pixels wider than it, which leaves four
                // spare columns on each side where spilled paint would show. The height is exactly
                // the cell's, so only sideways spill can be seen.
                img.Reset(size + 8, size, 0);
                PaintBullet(img, 4, 0, size, rgb, shape);
                const int mid = size / 2;
                EXPECT_EQ(img.At(4 + mid, mid), 0xFFFFFFFFu);
                int rim = 0;
                // Walks the middle row from the cell's left edge to just before its centre and
                // adds one for each pixel that is exactly the colour at full alpha. Blended pixels
                // don't count, so every shape needs at least one unmixed rim pixel here.
                for (int x = 4; x < 4 + mid; ++x) rim += img.At(x, mid) == (0xFF000000u | rgb);
                EXPECT_GE(rim, 1);
                EXPECT_TRUE(Clear(img, 4, 0));
                EXPECT_TRUE(Clear(img, 4 + size - 1, size - 1));
                // Nothing spills out of the cell.
                for (int y = 0; y < size; ++y) {
                    // These are the columns touching the cell on either side: for size 16, columns
                    // 3 and 20.
                    EXPECT_TRUE(Clear(img, 3, y));
                    EXPECT_TRUE(Clear(img, 4 + size, y));
                }
            }
        }
    }
    // Only large cells glow: just past a large ball's edge the colour shows faintly.
    plat::Image glow;
    glow.Reset(32, 32, 0);
    PaintBullet(glow, 0, 0, 32, 0x0000FF, BulletShape::Ball);
    // The sample lies on the centre column, three rows below the top edge. The glow must fade
    // through its alpha alone: the low 24 bits still have to be the full colour.
    const uint32_t halo = glow.At(16, 3);
    EXPECT_GT(Alpha(halo), 0u);
    EXPECT_LT(Alpha(halo), 0x80u);
    EXPECT_EQ(halo & 0xFFFFFFu, 0x0000FFu);
}

TEST(DemoArt, TheSmoothFontKeepsThePlainSheetsCellsAndPlacementAndOutlinesItsInk) {
    // Six characters in rows of three: the space lands in the middle of the second row, between
    // '.' and '|', so ink leaking from either neighbour would show in its cell.
    const std::string chars = "AgW. |";
    const struct { int w, h; } cells[] = {{9, 14}, {14, 21}, {24, 32}, {36, 48}};
    for (const auto& c : cells) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        const plat::Image plain = CharSheetImage(3, c.w, c.h, chars);
        const plat::Image smooth = SmoothCharSheetImage(3, c.w, c.h, chars);
        // The loops below read both sheets at the same coordinates, so a size mismatch has to end
        // the test here.
        ASSERT_EQ(smooth.width, plain.width);
        ASSERT_EQ(smooth.height, plain.height);
        for (size_t i = 0; i < chars.size(); ++i) {
            SCOPED_TRACE(chars[i]);
            // The space is index 4, so with 9x14 cells its cell starts at x = 1 * 9 = 9, y = 1 *
            // 14 = 14.
            const int left = static_cast<int>(i % 3) * c.w, top = static_cast<int>(i / 3) * c.h;
            Bounds plainInk, smoothInk;
            int outline = 0;
            for (int y = top; y < top + c.h; ++y) {
                for (int x = left; x < left + c.w; ++x) {
                    if (plain.At(x, y) == 0xFFFFFFFFu) plainInk.Add(x, y);
                    const uint32_t p = smooth.At(x, y);
                    // Bright, nearly solid pixels count as the glyph's ink and dark ones, at least
                    // half opaque, as its outline. Values between the two are softened edges and
                    // count as neither.
                    if (Alpha(p) >= 0xC0 && (p & 0xFF) >= 0xC0) smoothInk.Add(x, y);
                    if (Alpha(p) >= 0x80 && (p & 0xFF) < 0x40) ++outline;
                }
            }
            if (chars[i] == ' ') {
                // An empty glyph leaves its cell clear, whatever its neighbours draw.
                for (int y = top; y < top + c.h; ++y)
                    for (int x = left; x < left + c.w; ++x) EXPECT_TRUE(Clear(smooth, x, y));
                // A blank glyph has no ink to compare and no outline, so the checks below would be
                // meaningless for it.
                continue;
            }
            // Each side may move by one pixel, since a softened edge can fall below the ink
            // threshold: a plain left of 10 accepts 9 to 11.
            EXPECT_NEAR(smoothInk.left, plainInk.left, 1);
            EXPECT_NEAR(smoothInk.right, plainInk.right, 1);
            EXPECT_NEAR(smoothInk.top, plainInk.top, 1);
            EXPECT_NEAR(smoothInk.bottom, plainInk.bottom, 1);
            EXPECT_GT(outline, 0);
        }
    }
    // Text laid over a picture draws the same glyphs, in its colour.
    plat::Image page = SolidImage(40, 20, 0xFF000080u);
    DrawSmoothText(page, 2, 2, 2, "Hi", 0xFFFFFF80u);
    int ink = 0;
    // Only pixels of exactly the text colour count; those mixed with the background at a glyph's
    // edge don't.
    for (uint32_t p : page.pixels) ink += p == 0xFFFFFF80u;
    EXPECT_GT(ink, 20);
    EXPECT_EQ(page.At(39, 19), 0xFF000080u);
}

TEST(DemoArt, PanelsAreLightInsideWithAGreyBorderAndRoundCorners) {
    const plat::Image panel = PanelImage(32, 32);
    EXPECT_TRUE(Clear(panel, 0, 0));
    EXPECT_TRUE(Clear(panel, 31, 31));
    // A tint keeps its hue inside: every channel of the inside stays near full.
    for (int y = 2; y < 30; ++y) {
        // The inside starts two pixels from each edge, which leaves room for the border. With
        // ASSERT the first bad pixel ends the test instead of reporting up to 28 * 28 = 784 of
        // them.
        for (int x = 2; x < 30; ++x) {
            const uint32_t p = panel.At(x, y);
            ASSERT_EQ(Alpha(p), 0xFFu) << x << "," << y;
            ASSERT_GE(p & 0xFF, 0xEEu) << x << "," << y;
        }
    }
    // Row 16 is halfway down the left edge, well away from the rounded corners, so this sample
    // meets the border itself.
    EXPECT_LT(panel.At(0, 16) & 0xFF, 0xC0u);
}

// Pixels a picture check counts as the demo enemies' red.
bool EnemyRed(uint32_t p) {
    const int r = static_cast<int>((p >> 16) & 0xFF), g = static_cast<int>((p >> 8) & 0xFF),
              b = static_cast<int>(p & 0xFF);
    // Red must also lead blue by more than 60. For example (200, 60, 100) passes, while pure red
    // (255, 0, 0) fails because its blue is not above 50.
    return Alpha(p) == 0xFF && r > 160 && g < 130 && b > 50 && b < 160 && r > b + 60;
}

TEST(DemoArt, EnemiesAndTheBossAreOutlinedFiguresInTheEnemyColourWithLooksOfTheirOwn) {
    const plat::Image enemies = DemoEnemyImage();
    ASSERT_EQ(enemies.width, 128);
    ASSERT_EQ(enemies.height, 32);
    const plat::Image boss = DemoBossImage();
    ASSERT_EQ(boss.width, 64);
    const struct {
        const plat::Image* img;
        int left, size;
    } cells[] = {{&enemies, 0, 32},
                 {&enemies, 32, 32},
                 {&enemies, 64, 32},
                 {&enemies, 96, 32},
                 {&boss, 0, 64}};
    for (const auto& c : cells) {
        SCOPED_TRACE(testing::Message() << c.left << " " << c.size);
        int red = 0, dark = 0;
        for (int y = 0; y < c.size; ++y) {
            for (int x = c.left; x < c.left + c.size; ++x) {
                const uint32_t p = c.img->At(x, y);
                red += EnemyRed(p);
                // Blue isn't tested, so a dark navy outline counts as well as a black one.
                dark += Alpha(p) >= 0x80 && ((p >> 16) & 0xFF) < 0x40 && ((p >> 8) & 0xFF) < 0x40;
            }
        }
        // The limits grow with the cell: a 32-pixel enemy needs 85 red and 16 dark pixels, the
        // 64-pixel boss 341 and 32.
        EXPECT_GE(red, c.size * c.size / 12);
        EXPECT_GE(dark, c.size / 2);
        EXPECT_TRUE(Clear(*c.img, c.left, 0));
        EXPECT_TRUE(Clear(*c.img, c.left + c.size - 1, c.size - 1));
    }
    // Each look differs from the facing one.
    for (int look = 1; look < 4; ++look) {
        // Counts the pixels that differ from look 0 at the same place within the cell, out of
        // 1024.
        int differ = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) differ += enemies.At(x, y) != enemies.At(32 * look + x, y);
        EXPECT_GT(differ, 50) << look;
    }
}

TEST(DemoArt, ShipsShowTheirBodyColourAndLeanTheirNoseIntoTheTurn) {
    constexpr uint32_t kBody = 0xE8A020;
    // The nose's column by lean: the topmost opaque row's middle.
    const auto nose = [&](int lean, int* bodyPixels) {
        plat::Image img;
        img.Reset(32, 48, 0);
        PaintShip(img, 0, 0, lean, kBody, 0xFFF0A8);
        *bodyPixels = 0;
        // Near the body colour, as the playfield checks find the ship.
        for (uint32_t p : img.pixels) {
            // Starts from full opacity, then each channel must lie within 12 of the body's: red
            // 0xE8 is 232, so 220 to 244 passes.
            bool near = Alpha(p) == 0xFF;
            for (int shift : {0, 8, 16})
                near = near && std::abs(static_cast<int>((p >> shift) & 0xFF) -
                                        static_cast<int>((kBody >> shift) & 0xFF)) <= 12;
            *bodyPixels += near;
        }
        for (int y = 0; y < 48; ++y) {
            Bounds row;
            for (int x = 0; x < 32; ++x)
                if (Alpha(img.At(x, y)) >= 0x80) row.Add(x, y);
            // An empty row is told by a negative right edge, so the first row with a pixel at
            // least half opaque returns. Dividing by 2.0f keeps half columns: left 15 and right 16
            // give 15.5.
            if (row.right >= 0) return (row.left + row.right) / 2.0f;
        }
        // No such pixel anywhere; the check on the upright ship then fails.
        return -1.0f;
    };
    int body = 0;
    const float middle = nose(0, &body);
    // 15.5 is the centre of columns 0 to 31.
    EXPECT_NEAR(middle, 15.5f, 1.0f);
    // Has to come before the leaning calls, which overwrite the count.
    EXPECT_GE(body, 80);
    EXPECT_LT(nose(-3, &body), middle - 1.0f);
    EXPECT_GT(nose(3, &body), middle + 1.0f);
}

}  // namespace
