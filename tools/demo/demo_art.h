// Painting helpers for the demo's pictures: shaded shapes with soft edges,
// rimmed bullets, ships, enemies, the boss, portraits, menu panels and a
// smoothed outlined font. Colours are 0xRRGGBB words unless named argb.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gfx.h"

// Channel-wise mix of two RGB words: t = 0 gives a, 1 (or more) gives b.
uint32_t ArtMix(uint32_t a, uint32_t b, float t);
// The colour with an alpha of a (clamped to 0..1).
uint32_t ArtArgb(float a, uint32_t rgb);
// Lays argb over the pixel (source-over); outside the image nothing.
void ArtBlend(plat::Image& img, int x, int y, uint32_t argb);
// How far (x, y) lies inside a w x h rectangle whose corners are rounded to
// `round`, counted up to `round`; negative outside.
float ArtRoundedInside(float x, float y, float w, float h, float round);

// Subsamples per pixel side for the soft edges.
constexpr int kArtSubsamples = 4;
// The outlines' colour.
constexpr uint32_t kArtInk = 0x141018;

// The fraction of a pixel's subsamples inside a shape (cell-local coordinates).
template <class Inside>
float ArtCoverage(int px, int py, Inside inside) {
    constexpr int kSub = kArtSubsamples;
    int n = 0;
    for (int sy = 0; sy < kSub; ++sy) {
        for (int sx = 0; sx < kSub; ++sx) {
            const float fx = static_cast<float>(px) + (static_cast<float>(sx) + 0.5f) / kSub;
            const float fy = static_cast<float>(py) + (static_cast<float>(sy) + 0.5f) / kSub;
            n += inside(fx, fy) ? 1 : 0;
        }
    }
    return static_cast<float>(n) / (kSub * kSub);
}

// Lays a shape over a w x h cell at (x0, y0): `inside` decides the edge, the
// shader colours each pixel by its centre.
template <class Inside, class Shader>
void ArtFill(plat::Image& img, int x0, int y0, int w, int h, Inside inside, Shader shader,
             float alpha = 1.0f) {
    for (int py = 0; py < h; ++py) {
        for (int px = 0; px < w; ++px) {
            const float cover = ArtCoverage(px, py, inside);
            if (cover <= 0.0f) continue;
            const uint32_t rgb =
                shader(static_cast<float>(px) + 0.5f, static_cast<float>(py) + 0.5f);
            ArtBlend(img, x0 + px, y0 + py, ArtArgb(cover * alpha, rgb));
        }
    }
}

// Bullet shapes, each pointing up (the bullet turns its picture to its flight).
enum class BulletShape { Ball, Ring, Rice, Kunai, Star, Drop, Bean, Shard };

// A bullet in a size x size cell: a white core going over into a rim of the
// colour, the rim opaque and exactly the colour across the middle row, with
// anti-aliased edges; larger cells get a faint glow of the colour outside.
void PaintBullet(plat::Image& img, int x0, int y0, int size, uint32_t rgb, BulletShape shape);

// The player's fighter in a 32 x 48 cell, nose up: fuselage, swept wings and
// tail fins lit from the upper left, a canopy in the trim colour, an engine
// glow and a dark outline. `lean` shifts the nose while it turns and folds
// the wing on the far side.
void PaintShip(plat::Image& img, int x0, int y0, int lean, uint32_t body, uint32_t trim);

// A pilot's head and shoulders in a 64 x 96 cell: suit in the body colour,
// collar and hair band in the trim, shaded face, eyes and hair.
void PaintPortrait(plat::Image& img, int x0, int y0, uint32_t body, uint32_t trim);

// A winged drone in a size x size cell: a shaded orb in the body colour with
// a bright eye, translucent wings, a dark outline. `lean` (-1, 0, 1) turns it.
void PaintEnemy(plat::Image& img, int x0, int y0, int size, int lean, uint32_t body);
// A crystal-like enemy in a size x size cell, shaded facets in the colour.
void PaintCrystal(plat::Image& img, int x0, int y0, int size, uint32_t body);
// A cut stone seen from above in a size x size cell: an octagon of shaded
// facets in the colour round a lighter table, a glint, a dark outline.
void PaintStoneMark(plat::Image& img, int x0, int y0, int size, uint32_t body);
// The boss in a size x size cell: a large orb in the body colour under a
// crest and broad wings edged in the trim colour, a glowing core.
void PaintBoss(plat::Image& img, int x0, int y0, int size, uint32_t body, uint32_t trim);

// A menu panel (white, for the scripts to tint): rounded corners, a faint
// top-to-bottom shade, a light upper edge and a grey border.
plat::Image PanelImage(int width, int height);

// A character sheet laid out as CharSheetImage lays it (same cells, scale and
// placement), but the glyphs drawn as smooth strokes above scale 1 and each
// glyph ringed by a dark outline, so text reads on any background. A `scale`
// above 0 (it may be fractional) replaces the largest whole one that fits.
plat::Image SmoothCharSheetImage(int cols, int cellWidth, int cellHeight, const std::string& chars,
                                 uint32_t ink = 0xFFFFFFFFu, float scale = 0.0f);
// Text in the same glyphs at a whole scale, its top left at (x, y), laid over
// the image; each character advances (5 + 1) x scale pixels.
void DrawSmoothText(plat::Image& img, int x, int y, int scale, const std::string& text,
                    uint32_t argb);

// The demo's enemy colour (the playfield checks find enemies by it).
inline constexpr uint32_t kDemoEnemyRgb = 0xE05070;
// The enemies' sheet: four 32 x 32 cells, the drone facing, turning left,
// turning right, and the crystal.
plat::Image DemoEnemyImage();
// The boss's 64 x 64 picture.
plat::Image DemoBossImage();

// A round glow in a size x size picture: argb `inner` at the centre going
// over into `outer` at the rim, clear beyond it.
plat::Image GlowImage(int size, uint32_t inner, uint32_t outer);
