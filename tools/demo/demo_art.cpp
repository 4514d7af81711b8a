/*
 * Paints demo artwork in code: bullets, ships, portraits, enemies, panels, glows and smooth text.
 * Most painters describe a layer as a shape test plus a colour function, both in pixels from the
 * cell's top left, and pass them to ArtFill from back to front. Outline reads the alpha those
 * layers left, so it has to run after them. Text takes another path: font bits become strokes,
 * strokes become a cover mask, and DrawGlyph blends the mask in. The masks sit in a cache shared
 * by all callers behind a mutex.
 */
#include "tools/demo/demo_art.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <vector>

#include "tools/format/image_builder.h"

namespace {

constexpr int kSub = kArtSubsamples;
constexpr uint32_t kWhite = 0xFFFFFF;

struct Pt {
    float x;
    float y;
};

uint32_t RgbChannel(uint32_t rgb, int shift) {
    return (rgb >> shift) & 0xFFu;
}

// Even-odd test: each edge that crosses the horizontal line to the right of the point flips the
// answer, so an odd number of crossings means inside. The winding direction of the points doesn't
// matter.
bool InPolygon(const std::vector<Pt>& poly, float x, float y) {
    bool in = false;
    // j trails i by one and starts at the last point, which closes the polygon. With no points the
    // loop body never runs and the answer is false.
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Pt& a = poly[i];
        const Pt& b = poly[j];
        // Comparing both ends with the same strict > counts a corner shared by two edges once. It
        // also skips level edges, so b.y - a.y is never zero in the division.
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

// The returned test owns its points, so it can outlive the temporary list a painter builds in the
// call.
auto PolygonShape(std::vector<Pt> poly) {
    return [poly = std::move(poly)](float x, float y) { return InPolygon(poly, x, y); };
}

// Captures by value for the same reason. Both radii must be non-zero, as they are divisors.
auto EllipseShape(float cx, float cy, float rx, float ry) {
    return [=](float x, float y) { return std::hypot((x - cx) / rx, (y - cy) / ry) <= 1.0f; };
}

// Light from the upper left onto a surface of normal (nx, ny, nz): shadow
// towards `dark`, a highlight towards white.
uint32_t Lit(uint32_t base, uint32_t dark, float nx, float ny, float highlight = 0.6f) {
    // Rebuilds the part of the normal facing the viewer from unit length. The max keeps rounding,
    // or an nx and ny that are too long together, from giving sqrt a negative number.
    const float nz = std::sqrt(std::max(0.0f, 1.0f - nx * nx - ny * ny));
    // The light direction is close to unit length, so d is roughly the cosine of the angle to the
    // light. A surface facing the viewer squarely gets 0.70, just under the highlight threshold.
    const float d = -0.45f * nx - 0.55f * ny + 0.70f * nz;
    // The highlight grows from nothing at d = 0.75 to its full share at d = 1. A d of 0.875 with
    // the default 0.6 mixes in 30% white.
    if (d > 0.75f) return ArtMix(base, kWhite, (d - 0.75f) / 0.25f * highlight);
    return ArtMix(base, dark, std::clamp((0.75f - d) / 1.2f, 0.0f, 1.0f));
}

// A sphere shader about (cx, cy) of radii rx, ry.
auto SphereShader(float cx, float cy, float rx, float ry, uint32_t base, uint32_t dark,
                  float highlight = 0.6f) {
    return [=](float x, float y) {
        float nx = (x - cx) / rx, ny = (y - cy) / ry;
        const float len = std::hypot(nx, ny);
        // Points on or past the rim are pulled in to 0.98 of the radius with their direction kept.
        // Soft edges sample there, and this leaves nz at about 0.2 instead of zero.
        if (len > 0.98f) nx *= 0.98f / len, ny *= 0.98f / len;
        return Lit(base, dark, nx, ny, highlight);
    };
}

// Lighter left of the axis, darker right of it, flat in between.
auto SideShader(float axis, float half, uint32_t base, uint32_t light, uint32_t dark) {
    return [=](float x, float) {
        const float t = (x - axis) / half;
        // The tint starts at 0.35 of the half width and is complete at 0.85, since (0.85 - 0.35) *
        // 2 = 1. The right side mirrors this.
        if (t < -0.35f) return ArtMix(base, light, std::min(1.0f, (-t - 0.35f) * 2.0f));
        if (t > 0.35f) return ArtMix(base, dark, std::min(1.0f, (t - 0.35f) * 2.0f));
        return base;
    };
}

auto Flat(uint32_t rgb) {
    return [rgb](float, float) { return rgb; };
}

// Lays a dark line under the shape's edge: each clear pixel of the cell next
// to a solid one.
void Outline(plat::Image& img, int x0, int y0, int w, int h, float alpha = 0.8f) {
    // Solid pixels are recorded before anything is drawn. Testing the image during the drawing
    // pass would count fresh line pixels as solid and let the line spread across the cell.
    std::vector<uint8_t> solid(static_cast<size_t>(w * h), 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int ix = x0 + x, iy = y0 + y;
            if (ix < 0 || iy < 0 || ix >= img.width || iy >= img.height) continue;
            // Solid means an alpha of at least 160 of 255, so the faint pixels of a soft edge
            // count as clear and can take the line.
            solid[static_cast<size_t>(y * w + x)] = (img.At(ix, iy) >> 24) >= 0xA0 ? 1 : 0;
        }
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (solid[static_cast<size_t>(y * w + x)]) continue;
            bool edge = false;
            for (auto [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
                const int nx = x + dx, ny = y + dy;
                // Neighbours are looked up only inside the cell, so art in the next cell of a
                // sheet does not cause a line here.
                if (nx >= 0 && ny >= 0 && nx < w && ny < h &&
                    solid[static_cast<size_t>(ny * w + nx)])
                    edge = true;
            }
            const int ix = x0 + x, iy = y0 + y;
            // The image bounds are checked again because pixels off the image were left marked
            // clear in the first pass and may lie next to a solid one.
            if (!edge || ix < 0 || iy < 0 || ix >= img.width || iy >= img.height) continue;
            // Under what is there (a soft edge keeps its colour over the line).
            const uint32_t over = img.At(ix, iy);
            img.Row(iy)[ix] = ArtArgb(alpha, kArtInk);
            ArtBlend(img, ix, iy, over);
        }
    }
}

// ---------------------------------------------------------------------------
// Bullets

// 0 at a shape's centre, 1 on its edge, over the cell's units (-1..1, y down).
float ShapeMeasure(BulletShape shape, float x, float y) {
    // Far above both the edge at 1 and the glow limit of 1.3 in PaintBullet, so nothing is painted
    // where this is returned.
    constexpr float kHuge = 9.0f;
    switch (shape) {
        case BulletShape::Ball:
        case BulletShape::Ring:
            return std::hypot(x, y) / 0.9f;
        case BulletShape::Rice:
            return std::hypot(x / 0.5f, y / 0.95f);
        case BulletShape::Bean:
            return std::hypot(x / 0.68f, y / 0.9f);
        case BulletShape::Shard:
            return std::abs(x) / 0.55f + std::abs(y) / 0.95f;
        case BulletShape::Kunai: {
            // Pointed nose, widest a third of the way down, a narrow tail.
            if (y < -0.95f || y > 0.9f) return kHuge;
            // Half the width at height y. It grows from 0 at the nose to 0.55 at y = -0.15,
            // narrows to 0.22 at y = 0.45 and stays there to the tail.
            const float w = y < -0.15f  ? 0.55f * (y + 0.95f) / 0.8f
                            : y < 0.45f ? 0.55f - 0.33f * (y + 0.15f) / 0.6f
                                        : 0.22f;
            // The larger of the sideways and lengthwise measures wins. The 0.8 keeps the
            // lengthwise one at 0.8 or less, so the nose and tail ends don't take the dark edge
            // colour from length alone. The 0.01 floor avoids dividing by zero at the tip.
            return std::max(std::abs(x) / std::max(w, 0.01f), std::abs(y) / 0.95f * 0.8f);
        }
        case BulletShape::Drop: {
            // A circle centred a little below the middle forms the drop's round end.
            const float round = std::hypot(x, y - 0.15f) / 0.62f;
            if (y < -0.95f || y > 0.15f) return round;
            const float w = 0.62f * (y + 0.95f) / 1.1f;
            // Taking the smaller measure joins circle and cone into one shape. The cone is 0.62
            // wide on each side at y = 0.15, the circle's own radius at its centre line, so the
            // two meet without a step.
            return std::min(round, std::abs(x) / std::max(w, 0.01f));
        }
        case BulletShape::Star: {
            // The angle is measured from straight up, because y runs down, so one of the five
            // points faces upwards.
            const float a = std::atan2(x, -y);
            const float spike = std::pow(0.5f + 0.5f * std::cos(5.0f * a), 1.5f);
            // The edge radius swings between 0.5 in the notches and 0.95 at the points, where
            // spike reaches 1.
            return std::hypot(x, y) / (0.5f + 0.45f * spike);
        }
    }
    return kHuge;
}

// The colour at measure m: white core, blending into the rim, a deeper edge.
uint32_t BulletColour(BulletShape shape, float m, uint32_t rgb) {
    // The ring has a white centre up to 0.35, a blend to the bullet colour by 0.5, a pale band
    // from 0.68 to 0.76 and a darker edge beyond 0.9.
    if (shape == BulletShape::Ring) {
        if (m < 0.35f) return kWhite;
        if (m < 0.5f) return ArtMix(kWhite, rgb, (m - 0.35f) / 0.15f);
        if (m > 0.68f && m < 0.76f) return ArtMix(rgb, kWhite, 0.6f);
        return m > 0.9f ? ArtMix(rgb, 0x000000, 0.25f) : rgb;
    }
    if (m < 0.3f) return kWhite;
    // Halfway through the blend, at m = 0.425, the result is half white and half rgb.
    if (m < 0.55f) return ArtMix(kWhite, rgb, (m - 0.3f) / 0.25f);
    if (m > 0.88f) return ArtMix(rgb, 0x000000, 0.25f);
    return rgb;
}

// ---------------------------------------------------------------------------
// Glyphs

// A glyph's strokes at one scale, in quarter steps of cover: the ink and its
// outline. Built once per character and scale; sheets and pages repeat them.
struct GlyphMask {
    int ring = 0;  // outline width in pixels
    int width = 0, height = 0;
    std::vector<uint8_t> ink, out;  // 0..4 per pixel
};

// A line from (ax, ay) along (vx, vy), in font pixels. Storing the inverse squared length saves a
// division for every sample taken.
struct Segment {
    float ax, ay, vx, vy, inverseLength2;  // inverseLength2 0 for a point
};

// The glyph's strokes: its pixels joined to their neighbours across and down,
// and diagonally where no square corner joins them already (pixel centres on
// whole numbers).
std::vector<Segment> GlyphStrokes(char c) {
    const auto on = [c](int x, int y) {
        if (x < 0 || x >= kFontWidth || y < 0 || y >= kFontHeight) return false;
        // The leftmost font pixel is the highest of the row's kFontWidth bits, so x = 0 shifts by
        // kFontWidth - 1.
        return ((FontRow(c, y) >> (kFontWidth - 1 - x)) & 1u) != 0;
    };
    std::vector<Segment> strokes;
    for (int y = 0; y < kFontHeight; ++y) {
        for (int x = 0; x < kFontWidth; ++x) {
            if (!on(x, y)) continue;
            const float fx = static_cast<float>(x), fy = static_cast<float>(y);
            // Every set pixel gets a point of its own, so one without neighbours still leaves a
            // dot.
            strokes.push_back({fx, fy, 0.0f, 0.0f, 0.0f});
            const auto link = [&](int dx, int dy) {
                strokes.push_back({fx, fy, static_cast<float>(dx), static_cast<float>(dy),
                                   1.0f / static_cast<float>(dx * dx + dy * dy)});
            };
            // Links go only right and downwards, so a pair of pixels is joined once, by whichever
            // is met first in the scan.
            if (on(x + 1, y)) link(1, 0);
            if (on(x, y + 1)) link(0, 1);
            if (on(x + 1, y + 1) && !on(x + 1, y) && !on(x, y + 1)) link(1, 1);
            if (on(x - 1, y + 1) && !on(x - 1, y) && !on(x, y + 1)) link(-1, 1);
        }
    }
    return strokes;
}

// Works with squared distances to spare a square root per segment; callers compare against a
// squared radius. Without strokes the result stays at 1e9, so a blank character gets no ink and no
// outline.
float StrokeDistance2(const std::vector<Segment>& strokes, float px, float py) {
    float best = 1e9f;
    for (const Segment& s : strokes) {
        // Projects the point onto the line and clamps to its ends. For a lone point the inverse
        // length is 0, so t is 0 and the distance is to the point itself.
        const float t =
            std::clamp(((px - s.ax) * s.vx + (py - s.ay) * s.vy) * s.inverseLength2, 0.0f, 1.0f);
        const float dx = px - s.ax - t * s.vx, dy = py - s.ay - t * s.vy;
        best = std::min(best, dx * dx + dy * dy);
    }
    return best;
}

// k may be fractional: the strokes are sampled, not magnified.
GlyphMask BuildGlyphMask(char c, float k) {
    GlyphMask mask;
    // The outline thickens with the scale but never falls below one pixel: scale 3 gives 1, scale
    // 6 gives 3.
    mask.ring = k == 1.0f ? 1 : std::max(1, static_cast<int>(k / 2.0f));
    // Rounding up leaves room for a fractional scale, and the ring is added on both sides so the
    // outline fits in the mask.
    mask.width = static_cast<int>(std::ceil(kFontWidth * k)) + 2 * mask.ring;
    mask.height = static_cast<int>(std::ceil(kFontHeight * k)) + 2 * mask.ring;
    mask.ink.assign(static_cast<size_t>(mask.width * mask.height), 0);
    mask.out.assign(mask.ink.size(), 0);
    const auto on = [c](int x, int y) {
        if (x < 0 || x >= kFontWidth || y < 0 || y >= kFontHeight) return false;
        return ((FontRow(c, y) >> (kFontWidth - 1 - x)) & 1u) != 0;
    };
    const std::vector<Segment> strokes = GlyphStrokes(c);
    const float pen = 0.55f;
    // The pen is a radius in font pixels. The ring is in image pixels, so it is divided by k
    // before the two are added.
    const float edge = pen + static_cast<float>(mask.ring) / k;
    for (int my = 0; my < mask.height; ++my) {
        for (int mx = 0; mx < mask.width; ++mx) {
            const int x = mx - mask.ring, y = my - mask.ring;  // from the glyph's top left
            const size_t i = static_cast<size_t>(my * mask.width + mx);
            if (k == 1.0f) {
                // At its own size the bitmap stays crisp.
                mask.ink[i] = on(x, y) ? 4 : 0;
                // A pixel takes the outline if it or any of its eight neighbours is set, so the
                // outline lies beneath the ink as well as around it.
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (on(x + dx, y + dy)) mask.out[i] = 4;
                continue;
            }
            int nInk = 0, nOut = 0;
            for (int sy = 0; sy < kSub; ++sy) {
                for (int sx = 0; sx < kSub; ++sx) {
                    // Maps a sub-sample back to font units. The final 0.5 is taken off because
                    // strokes run through whole numbers: at k = 4, image pixels 0 to 3 span -0.5
                    // to 0.5, which is font pixel 0.
                    const float gx = (static_cast<float>(x) + (sx + 0.5f) / kSub) / k - 0.5f;
                    const float gy = (static_cast<float>(y) + (sy + 0.5f) / kSub) / k - 0.5f;
                    const float d2 = StrokeDistance2(strokes, gx, gy);
                    nInk += d2 <= pen * pen ? 1 : 0;
                    nOut += d2 <= edge * edge ? 1 : 0;
                }
            }
            // Edges in quarter steps: a few distinct pixels keep the large
            // sheets small in the archive.
            mask.ink[i] = static_cast<uint8_t>(std::lround(nInk * 4.0f / (kSub * kSub)));
            // Both counts are scaled from the number of sub-samples to 0..4. DrawGlyph divides by
            // 4 again, so the two places must agree on the range.
            mask.out[i] = static_cast<uint8_t>(std::lround(nOut * 4.0f / (kSub * kSub)));
        }
    }
    return mask;
}

// Returns the cached mask, building it on first use. The key holds the exact float, so two scales
// that differ slightly get separate masks.
const GlyphMask& GlyphMaskFor(char c, float k) {
    static std::mutex lock;
    static std::map<std::pair<char, float>, GlyphMask> masks;
    // Held during the build too, so two threads never build the same mask at once. The reference
    // is read after the lock is released, which works because entries are never changed or erased.
    const std::scoped_lock hold(lock);
    auto it = masks.find({c, k});
    if (it == masks.end()) it = masks.emplace(std::pair{c, k}, BuildGlyphMask(c, k)).first;
    return it->second;  // map nodes stay put
}

struct Clip {
    int left, top, right, bottom;  // right and bottom exclusive
};

// Character c at scale k with its top left at (left, top), laid over the
// image inside the clip: the outline first, then the ink.
void DrawGlyph(plat::Image& img, char c, int left, int top, float k, uint32_t argb, Clip clip) {
    // The colour's alpha fades ink and outline together, so half-transparent text keeps its
    // balance between the two.
    const float inkAlpha = static_cast<float>(argb >> 24) / 255.0f;
    const GlyphMask& mask = GlyphMaskFor(c, k);
    for (int my = 0; my < mask.height; ++my) {
        // The mask begins ring pixels above and to the left of the glyph, so (left, top) refers to
        // the glyph and not its outline.
        const int y = top - mask.ring + my;
        if (y < clip.top || y >= clip.bottom) continue;
        for (int mx = 0; mx < mask.width; ++mx) {
            const int x = left - mask.ring + mx;
            if (x < clip.left || x >= clip.right) continue;
            const size_t i = static_cast<size_t>(my * mask.width + mx);
            const float ink = mask.ink[i] / 4.0f, out = mask.out[i] / 4.0f;
            // Even at full cover the outline is only three quarters opaque and lets some
            // background through.
            if (out > 0.0f) ArtBlend(img, x, y, ArtArgb(out * 0.75f * inkAlpha, kArtInk));
            if (ink > 0.0f) ArtBlend(img, x, y, ArtArgb(ink * inkAlpha, argb));
        }
    }
}

}  // namespace

// Blends each colour channel separately. t is clamped, so callers can pass a ratio that runs past
// either end. The alpha byte of the result is zero whatever the inputs held.
uint32_t ArtMix(uint32_t a, uint32_t b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const float ca = static_cast<float>(RgbChannel(a, shift));
        const float cb = static_cast<float>(RgbChannel(b, shift));
        // The added 0.5 rounds to nearest: halfway from 0 to 255 is 127.5, which becomes 128.
        out |= static_cast<uint32_t>(ca + (cb - ca) * t + 0.5f) << shift;
    }
    return out;
}

// Replaces whatever is in the top byte of rgb, so a full ARGB value can be passed where only its
// colour is wanted.
uint32_t ArtArgb(float a, uint32_t rgb) {
    const auto alpha = static_cast<uint32_t>(std::clamp(a, 0.0f, 1.0f) * 255.0f + 0.5f);
    return alpha << 24 | (rgb & 0xFFFFFFu);
}

// Gives the distance inside the edge of a rounded rectangle: positive inside, zero on the edge,
// negative outside, and at most round. With w = h = 16 and round = 3, the point (1, 8) gives 3 - 2
// = 1. Both sides must be at least twice round, since std::clamp needs its limits in order.
float ArtRoundedInside(float x, float y, float w, float h, float round) {
    const float cx = std::clamp(x, round, w - round);
    const float cy = std::clamp(y, round, h - round);
    return round - std::hypot(x - cx, y - cy);
}

// Lays a colour over a pixel using ordinary source-over blending with unmultiplied alpha.
// Positions off the image are ignored, so painters need not clip their own pixels.
void ArtBlend(plat::Image& img, int x, int y, uint32_t argb) {
    if (x < 0 || y < 0 || x >= img.width || y >= img.height) return;
    uint32_t& dst = img.Row(y)[x];
    const float sa = static_cast<float>(argb >> 24) / 255.0f;
    const float da = static_cast<float>(dst >> 24) / 255.0f;
    const float oa = sa + da * (1.0f - sa);
    // Both pixels are fully clear, so there is no colour to work out and the division by oa below
    // would be by zero.
    if (oa <= 0.0f) return;
    uint32_t rgb = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const float s = static_cast<float>(RgbChannel(argb, shift));
        const float d = static_cast<float>(RgbChannel(dst, shift));
        // Dividing by the combined alpha undoes the weighting. A half-opaque red over a clear
        // pixel therefore stays pure red and is not darkened by the empty background.
        const float c = (s * sa + d * da * (1.0f - sa)) / oa;
        rgb |= static_cast<uint32_t>(std::clamp(c + 0.5f, 0.0f, 255.0f)) << shift;
    }
    dst = ArtArgb(oa, rgb);
}

void PaintBullet(plat::Image& img, int x0, int y0, int size, uint32_t rgb, BulletShape shape) {
    const float half = static_cast<float>(size) / 2.0f;
    // Large bullets keep room for a glow around the shape.
    const float body = size >= 32 ? 0.8f : 1.0f;
    // Converts cell pixels to the -1..1 units of ShapeMeasure. Dividing by body shrinks the shape:
    // at 0.8, its edge falls at 80% of the distance it would otherwise have.
    const auto measure = [&](float x, float y) {
        return ShapeMeasure(shape, (x - half) / half / body, (y - half) / half / body);
    };
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            // Cover comes from testing the shape across the pixel, while the colour below is taken
            // from one measure at the pixel's centre.
            const float cover =
                ArtCoverage(px, py, [&](float x, float y) { return measure(x, y) < 1.0f; });
            const float m = measure(static_cast<float>(px) + 0.5f, static_cast<float>(py) + 0.5f);
            if (body < 1.0f && m < 1.3f) {
                // The glow is strongest inside the shape and fades to nothing at m = 1.3. At m =
                // 1.15 it is 0.5, giving an alpha of 0.25 * 0.45, about 0.11. It is blended first
                // so the body covers it.
                const float glow = (1.3f - std::max(m, 1.0f)) / 0.3f;
                ArtBlend(img, x0 + px, y0 + py, ArtArgb(glow * glow * 0.45f, rgb));
            }
            if (cover <= 0.0f) continue;
            ArtBlend(img, x0 + px, y0 + py,
                     ArtArgb(cover, BulletColour(shape, std::min(m, 0.99f), rgb)));
        }
    }
}

void PaintShip(plat::Image& img, int x0, int y0, int lean, uint32_t body, uint32_t trim) {
    constexpr int kW = 32, kH = 48;
    // The lean is the sideways shift in pixels at the very top of the cell. With a lean of 4, a
    // point at y = 12 moves by 4 * (1 - 12 / 48) = 3.
    const float l = static_cast<float>(lean);
    // The nose leans; the tail stays.
    const auto at = [&](float x, float y) { return Pt{x + l * (1.0f - y / kH), y}; };
    const uint32_t light = ArtMix(body, kWhite, 0.22f);
    const uint32_t dark = ArtMix(body, 0x000000, 0.22f);
    const uint32_t deep = ArtMix(body, 0x000000, 0.45f);
    // Wings and fins are mirrored about x = 16 and painted before the fuselage, which then hides
    // their inner ends.
    for (float side : {-1.0f, 1.0f}) {
        // The wing on the side it turns away from folds in.
        const float span = (lean < 0 && side > 0) || (lean > 0 && side < 0) ? 0.7f : 1.0f;
        // The fold scales the distance from the axis before the lean is applied: at 0.7, a tip 15
        // pixels out ends up 10.5 out.
        const auto w = [&](float dx, float y) { return at(16.0f + side * dx * span, y); };
        ArtFill(img, x0, y0, kW, kH, PolygonShape({w(2, 15), w(15, 31), w(15, 36), w(2, 33)}),
                SideShader(16.0f, 14.0f, body, light, dark));
        // Wing-tip stripe in the trim colour.
        ArtFill(img, x0, y0, kW, kH, PolygonShape({w(11, 27), w(15, 31), w(15, 34), w(11, 31)}),
                Flat(trim));
        // Tail fins.
        ArtFill(img, x0, y0, kW, kH, PolygonShape({w(3, 34), w(8, 43), w(8, 45), w(3, 42)}),
                Flat(side < 0 ? body : dark));
    }
    // The fuselage, rounded across.
    ArtFill(img, x0, y0, kW, kH,
            PolygonShape({at(16, 2), at(19, 10), at(20, 28), at(19, 42), at(13, 42), at(12, 28),
                          at(13, 10)}),
            [&](float x, float y) {
                // The axis is worked out again for each height, so the shading follows the slanted
                // hull and not the cell's middle.
                const float axis = 16.0f + l * (1.0f - y / kH);
                return Lit(body, deep, std::clamp((x - axis) / 4.5f, -0.95f, 0.95f), -0.1f, 0.5f);
            });
    // Canopy.
    const Pt canopy = at(16.0f, 17.0f);
    // Only the canopy's centre goes through the lean; the ellipse itself stays upright.
    ArtFill(img, x0, y0, kW, kH, EllipseShape(canopy.x, canopy.y, 2.3f, 5.0f),
            SphereShader(canopy.x, canopy.y, 2.3f, 5.0f, trim, ArtMix(trim, 0x000000, 0.5f), 1.0f));
    // Runs before the engine glow is added, so the glow gets no dark line and lies over the one
    // round the tail.
    Outline(img, x0, y0, kW, kH);
    // Engine glow below the tail.
    ArtFill(
        img, x0, y0, kW, kH, EllipseShape(16.0f, 44.5f, 3.0f, 3.2f),
        [&](float x, float y) {
            return ArtMix(kWhite, trim, std::hypot(x - 16.0f, y - 44.5f) / 3.0f);
        },
        0.9f);
}

// Layers are painted back to front in a fixed 64 by 96 cell, and each covers part of the one
// before, so the order of the fills shapes the result.
void PaintPortrait(plat::Image& img, int x0, int y0, uint32_t body, uint32_t trim) {
    constexpr int kW = 64, kH = 96;
    constexpr uint32_t kSkin = 0xF6D2B4;
    const uint32_t skinDark = ArtMix(kSkin, 0x804030, 0.45f);
    const uint32_t hair = ArtMix(body, 0x000000, 0.45f);
    const uint32_t hairDark = ArtMix(body, 0x000000, 0.75f);
    // Suit and collar.
    ArtFill(
        img, x0, y0, kW, kH,
        PolygonShape({{3, 96}, {7, 72}, {20, 63}, {44, 63}, {57, 72}, {61, 96}}),
        SideShader(32.0f, 28.0f, body, ArtMix(body, kWhite, 0.25f), ArtMix(body, 0x000000, 0.3f)));
    ArtFill(img, x0, y0, kW, kH,
            PolygonShape({{22, 63}, {32, 80}, {42, 63}, {38, 62}, {32, 71}, {26, 62}}), Flat(trim));
    // Neck, the hair behind the face, the face.
    ArtFill(img, x0, y0, kW, kH, PolygonShape({{26, 50}, {38, 50}, {37, 66}, {27, 66}}),
            Flat(skinDark));
    // Wider and higher than the face painted next, so a border of hair stays visible above it and
    // at its sides.
    ArtFill(img, x0, y0, kW, kH, EllipseShape(32, 34, 20, 22),
            SphereShader(32, 28, 20, 22, hair, hairDark, 0.5f));
    // The shading is centred two pixels up and left of the face itself, which moves the highlight
    // the same way.
    ArtFill(img, x0, y0, kW, kH, EllipseShape(32, 40, 14, 17),
            SphereShader(30, 38, 15, 18, kSkin, skinDark, 0.3f));
    // Fringe: the hair over the forehead, cut in points.
    ArtFill(
        img, x0, y0, kW, kH,
        [](float x, float y) {
            // The lower limit moves between y = 29 and y = 33. The absolute sine repeats about
            // every 7 pixels, and that gives the points.
            return std::hypot((x - 32.0f) / 18.0f, (y - 27.0f) / 13.0f) <= 1.0f &&
                   y < 29.0f + 4.0f * std::abs(std::sin((x - 32.0f) * 0.45f));
        },
        SphereShader(32, 22, 18, 13, hair, hairDark, 0.7f));
    // A band in the trim colour across the hair.
    ArtFill(
        img, x0, y0, kW, kH,
        [](float x, float y) {
            // The band follows a shallow curve, 19 at the middle and slightly higher at the sides:
            // 14 pixels out it sits at about 18.2. The ellipse is one pixel larger than the
            // fringe's, so the band overlaps the hair's edge.
            return std::hypot((x - 32.0f) / 19.0f, (y - 27.0f) / 14.0f) <= 1.0f &&
                   std::abs(y - (19.0f - 0.004f * (x - 32.0f) * (x - 32.0f))) < 1.6f;
        },
        Flat(trim));
    // Eyes with a light in each, a mouth.
    for (float ex : {26.0f, 38.0f}) {
        // Runs from dark at the top towards the trim colour below. Above y = 38 the ratio is
        // negative and ArtMix clamps it to plain hairDark.
        ArtFill(img, x0, y0, kW, kH, EllipseShape(ex, 41.0f, 2.6f, 3.4f),
                [&](float, float y) { return ArtMix(hairDark, trim, (y - 38.0f) / 7.0f); });
        ArtFill(img, x0, y0, kW, kH, EllipseShape(ex - 0.8f, 39.8f, 0.9f, 0.9f), Flat(kWhite));
    }
    ArtFill(img, x0, y0, kW, kH, EllipseShape(32.0f, 49.5f, 2.5f, 0.8f), Flat(skinDark));
    Outline(img, x0, y0, kW, kH, 0.6f);
}

void PaintEnemy(plat::Image& img, int x0, int y0, int size, int lean, uint32_t body) {
    // All measures are given on a 32-unit grid and multiplied by s, so the same figure fits any
    // cell size.
    const float s = static_cast<float>(size) / 32.0f;
    // A lean of 1 moves the body two units to the right, and the wings follow because they are
    // placed from cx.
    const float cx = (16.0f + 2.0f * static_cast<float>(lean)) * s;
    const float cy = 16.0f * s;
    constexpr uint32_t kWing = 0xE8F0FF;
    for (float side : {-1.0f, 1.0f}) {
        // The product is negative for the wing on the side away from the lean, which is drawn at
        // 65% of its span.
        const float span = lean * side < 0 ? 0.65f : 1.0f;
        const auto w = [&](float dx, float y) { return Pt{cx + side * dx * span * s, y * s}; };
        ArtFill(
            img, x0, y0, size, size,
            PolygonShape({w(4, 13), w(13, 4), w(16, 7), w(15, 13), w(11, 20), w(4, 19)}),
            [&](float, float y) { return ArtMix(kWhite, kWing, y / (20.0f * s)); }, 0.7f);
        ArtFill(img, x0, y0, size, size,
                PolygonShape({w(4, 18), w(12, 21), w(13, 25), w(9, 25), w(4, 21)}), Flat(kWing),
                0.6f);
    }
    const float r = 8.5f * s;
    // Painted after the wings so that it hides their roots, which start 4 units from the centre,
    // well inside the radius of 8.5.
    ArtFill(img, x0, y0, size, size, EllipseShape(cx, cy, r, r),
            SphereShader(cx, cy, r, r, body, ArtMix(body, 0x400010, 0.25f), 0.45f));
    // The eye: bright, with a dark pupil looking the way it turns.
    const float ex = cx + 1.2f * static_cast<float>(lean) * s;
    // The eye moves a further 1.2 units on top of the body's 2, so at a lean of 1 it sits 3.2
    // units from the cell's middle.
    ArtFill(img, x0, y0, size, size, EllipseShape(ex, cy - 0.5f * s, 3.2f * s, 3.6f * s),
            [&](float x, float y) {
                return ArtMix(kWhite, 0xFFE080, std::hypot(x - ex, y - cy) / (3.6f * s));
            });
    ArtFill(img, x0, y0, size, size, EllipseShape(ex, cy, 1.4f * s, 1.8f * s), Flat(0x301020));
    Outline(img, x0, y0, size, size, 0.7f);
}

void PaintCrystal(plat::Image& img, int x0, int y0, int size, uint32_t body) {
    const float s = static_cast<float>(size) / 32.0f;
    const auto p = [&](float x, float y) { return Pt{x * s, y * s}; };
    // All four facets are triangles that meet at this point, so together they fill the outline
    // without gaps.
    const Pt c = p(16, 16);
    const Pt top = p(16, 2), right = p(28, 15), bottom = p(16, 30), left = p(4, 15);
    const struct {
        Pt a, b;
        float shade;  // < 0 lighter, > 0 darker
    } facets[] = {
        {left, top, -0.35f}, {top, right, 0.0f}, {left, bottom, 0.2f}, {bottom, right, 0.45f}};
    for (const auto& f : facets) {
        const uint32_t rgb =
            f.shade < 0 ? ArtMix(body, kWhite, -f.shade) : ArtMix(body, 0x200010, f.shade);
        ArtFill(img, x0, y0, size, size, PolygonShape({f.a, f.b, c}), Flat(rgb));
    }
    // Covers the spot where the facets meet with a bright centre.
    ArtFill(img, x0, y0, size, size, EllipseShape(c.x, c.y, 2.5f * s, 2.5f * s), Flat(kWhite),
            0.9f);
    Outline(img, x0, y0, size, size, 0.7f);
}

void PaintStoneMark(plat::Image& img, int x0, int y0, int size, uint32_t body) {
    const float s = static_cast<float>(size);
    const float cx = s / 2.0f, cy = s / 2.0f;
    constexpr float kPi = 3.14159265f;
    // An octagon with a flat top, its table half as wide.
    const auto corner = [&](int i, float r) {
        // Starting at 22.5 degrees puts the corners either side of the axes, which gives the level
        // top edge.
        const float a = kPi / 8.0f + static_cast<float>(i) * kPi / 4.0f;
        return Pt{cx + r * std::cos(a), cy + r * std::sin(a)};
    };
    const float outer = 0.46f * s, table = 0.25f * s;
    // The crown's facets, each lit by how far it faces the upper left.
    for (int i = 0; i < 8; ++i) {
        // The middle direction of facet i: halfway between corners at 22.5 + 45i and 67.5 + 45i
        // degrees, which is 45(i + 1).
        const float a = static_cast<float>(i + 1) * kPi / 4.0f;
        // The weights form a unit vector, so the result stays within -1..1. With y running down,
        // the facet at 225 degrees faces the upper left and gets about 0.99; the one at 45 degrees
        // gets about -0.99 and is the darkest.
        const float facing = -0.6f * std::cos(a) - 0.8f * std::sin(a);
        const uint32_t rgb = facing > 0.0f ? ArtMix(body, kWhite, 0.5f * facing)
                                           : ArtMix(body, 0x061822, -0.6f * facing);
        ArtFill(img, x0, y0, size, size,
                PolygonShape({corner(i, outer), corner(i + 1, outer), corner(i + 1, table),
                              corner(i, table)}),
                Flat(rgb));
    }
    std::vector<Pt> top;
    for (int i = 0; i < 8; ++i) top.push_back(corner(i, table));
    ArtFill(img, x0, y0, size, size, PolygonShape(top), [&](float x, float y) {
        // A shine across the table from its upper left.
        const float t = ((x - cx) + (y - cy)) / (2.0f * table);
        // The table goes from a lightened body colour at its upper left to the plain one at its
        // lower right, with an even mix at the centre where t is 0.
        return ArtMix(ArtMix(body, kWhite, 0.35f), body, std::clamp(t + 0.5f, 0.0f, 1.0f));
    });
    // A glint on the upper left facets: two thin crossed points.
    const float gx = cx - 0.2f * s, gy = cy - 0.2f * s, g = 0.13f * s, w = 0.025f * s;
    ArtFill(img, x0, y0, size, size,
            PolygonShape({{gx - g, gy}, {gx, gy - w}, {gx + g, gy}, {gx, gy + w}}), Flat(kWhite),
            0.9f);
    ArtFill(img, x0, y0, size, size,
            PolygonShape({{gx, gy - g}, {gx + w, gy}, {gx, gy + g}, {gx - w, gy}}), Flat(kWhite),
            0.9f);
    Outline(img, x0, y0, size, size, 0.75f);
}

void PaintBoss(plat::Image& img, int x0, int y0, int size, uint32_t body, uint32_t trim) {
    const float s = static_cast<float>(size) / 64.0f;
    const uint32_t wing = ArtMix(body, 0x300828, 0.55f);
    for (float side : {-1.0f, 1.0f}) {
        // Shrinks a wing point towards (6, 30), near the wing's root, before mirroring it. With in
        // = 0.85, a dx of 30 becomes 6 + 24 * 0.85 = 26.4.
        const auto w = [&](float dx, float y, float in = 1.0f) {
            return Pt{(32.0f + side * (6.0f + (dx - 6.0f) * in)) * s,
                      (30.0f + (y - 30.0f) * in) * s};
        };
        const auto wingShape = [&](float in) {
            return PolygonShape({w(6, 24, in), w(30, 6, in), w(29, 18, in), w(32, 30, in),
                                 w(25, 36, in), w(29, 48, in), w(10, 40, in)});
        };
        // The full wing in the trim colour comes first, and the smaller copy over it leaves a trim
        // border showing.
        ArtFill(img, x0, y0, size, size, wingShape(1.0f), Flat(trim));
        ArtFill(img, x0, y0, size, size, wingShape(0.85f),
                SideShader(32.0f * s, 26.0f * s, wing, ArtMix(wing, kWhite, 0.2f),
                           ArtMix(wing, 0x000000, 0.3f)));
    }
    // Crest above the orb.
    ArtFill(img, x0, y0, size, size,
            PolygonShape({{32 * s, 1 * s}, {40 * s, 20 * s}, {24 * s, 20 * s}}),
            SideShader(32.0f * s, 8.0f * s, trim, ArtMix(trim, kWhite, 0.4f),
                       ArtMix(trim, 0x000000, 0.35f)));
    const float r = 15.0f * s;
    const float cx = 32.0f * s, cy = 32.0f * s;
    // Covers the wing roots and the foot of the crest: the orb's top is at y = 17 and the crest
    // reaches down to 20.
    ArtFill(img, x0, y0, size, size, EllipseShape(cx, cy, r, r),
            SphereShader(cx, cy, r, r, body, ArtMix(body, 0x400010, 0.3f), 0.5f));
    // A band of the trim round the orb's lower half, and the glowing core.
    ArtFill(
        img, x0, y0, size, size,
        [&](float x, float y) {
            // A ring 2.4 units thick at radius 11, kept only from 2 units below the centre
            // downwards.
            return std::abs(std::hypot(x - cx, y - cy) - 11.0f * s) < 1.2f * s && y > cy + 2.0f * s;
        },
        Flat(trim));
    ArtFill(img, x0, y0, size, size, EllipseShape(cx, cy, 5.0f * s, 5.0f * s),
            [&](float x, float y) {
                return ArtMix(kWhite, 0xFFD060, std::hypot(x - cx, y - cy) / (5.0f * s));
            });
    Outline(img, x0, y0, size, size, 0.75f);
}

// Builds a pale panel with rounded corners. Each side has to be at least 6 pixels, twice the
// corner radius, for ArtRoundedInside to work.
plat::Image PanelImage(int width, int height) {
    plat::Image img;
    img.Reset(width, height, 0);
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    constexpr float kRound = 3.0f;
    // Inside the rectangle less its rounded corners.
    const auto inside = [&](float x, float y, float inset) {
        return ArtRoundedInside(x, y, w, h, kRound) >= inset;
    };
    ArtFill(
        img, 0, 0, width, height, [&](float x, float y) { return inside(x, y, 0.0f); },
        [&](float x, float y) {
            // Less than one pixel in from the edge, so the border also follows the round corners.
            if (!inside(x, y, 1.0f)) return 0xA8A8B0u;  // border
            // The border has already claimed the first row, so this leaves a white line along the
            // second.
            if (y < 2.0f) return kWhite;
            return ArtMix(kWhite, 0xEEEEF0, y / h);
        });
    return img;
}

plat::Image SmoothCharSheetImage(int cols, int cellWidth, int cellHeight, const std::string& chars,
                                 uint32_t ink, float scale) {
    // The plain sheet checks the arguments and gives the size.
    plat::Image sheet = CharSheetImage(cols, cellWidth, cellHeight, chars, ink, 0);
    // Only the sheet's size is wanted; its glyphs are wiped so the smooth ones don't land on top
    // of them.
    std::fill(sheet.pixels.begin(), sheet.pixels.end(), 0u);
    // A scale of zero or less means the one CharSheetScale picks for the cell.
    const float k =
        scale > 0.0f ? scale : static_cast<float>(CharSheetScale(cellWidth, cellHeight));
    const auto offset = [k](int cell, int font) {
        // Centres the glyph in the cell. floor matters when the glyph is larger than the cell: a
        // remainder of -1 gives an offset of -1, where the cast alone would give 0.
        return static_cast<int>(std::floor((static_cast<float>(cell) - font * k) / 2.0f));
    };
    const int offsetX = offset(cellWidth, kFontWidth);
    const int offsetY = offset(cellHeight, kFontHeight);
    for (int cell = 0; cell < static_cast<int>(chars.size()); ++cell) {
        const int left = (cell % cols) * cellWidth;
        const int top = (cell / cols) * cellHeight;
        // Clipping to the cell keeps an outline or an oversized glyph out of the neighbouring
        // characters.
        DrawGlyph(sheet, chars[static_cast<size_t>(cell)], left + offsetX, top + offsetY, k, ink,
                  {left, top, left + cellWidth, top + cellHeight});
    }
    return sheet;
}

void DrawSmoothText(plat::Image& img, int x, int y, int scale, const std::string& text,
                    uint32_t argb) {
    // Scales below 1 are drawn at 1, the size at which the mask is the crisp bitmap.
    const int k = std::max(1, scale);
    for (size_t i = 0; i < text.size(); ++i) {
        // Characters advance by the font width plus one font pixel of gap, both scaled. A line
        // break has no special meaning here, so the text stays on one row.
        const int left = x + static_cast<int>(i) * (kFontWidth + 1) * k;
        DrawGlyph(img, text[i], left, y, static_cast<float>(k), argb,
                  {0, 0, img.width, img.height});
    }
}

plat::Image DemoEnemyImage() {
    plat::Image img;
    // Four cells of 32 pixels: level, leaning left, leaning right, then the crystal. Their order
    // fixes where a user of the sheet must cut it.
    img.Reset(4 * 32, 32, 0);
    PaintEnemy(img, 0, 0, 32, 0, kDemoEnemyRgb);
    PaintEnemy(img, 32, 0, 32, -1, kDemoEnemyRgb);
    PaintEnemy(img, 64, 0, 32, 1, kDemoEnemyRgb);
    PaintCrystal(img, 96, 0, 32, kDemoEnemyRgb);
    return img;
}

plat::Image DemoBossImage() {
    plat::Image img;
    img.Reset(64, 64, 0);
    PaintBoss(img, 0, 0, 64, kDemoEnemyRgb, 0xFFD060);
    return img;
}

plat::Image GlowImage(int size, uint32_t inner, uint32_t outer) {
    plat::Image img;
    img.Reset(size, size, 0);
    const float c = static_cast<float>(size) / 2.0f;
    const float innerA = static_cast<float>(inner >> 24) / 255.0f;
    const float outerA = static_cast<float>(outer >> 24) / 255.0f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // The distance from the middle to the pixel's centre, as a share of the radius. Pixels
            // at 1 or more, such as the corners, are skipped.
            const float t =
                std::hypot(static_cast<float>(x) + 0.5f - c, static_cast<float>(y) + 0.5f - c) / c;
            if (t >= 1.0f) continue;
            // Soft to the rim: the alpha eases out over the last part.
            const float edge = std::clamp((1.0f - t) / 0.3f, 0.0f, 1.0f);
            // Alpha goes from the inner to the outer value with distance and is then faded over
            // the last 30% of the radius: at t = 0.85, edge is 0.5. The colour is mixed apart from
            // this, so it does not darken as it fades.
            const float a = (innerA + (outerA - innerA) * t) * edge;
            img.Row(y)[x] = ArtArgb(a, ArtMix(inner & 0xFFFFFFu, outer & 0xFFFFFFu, t));
        }
    }
    return img;
}
