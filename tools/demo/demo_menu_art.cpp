/*
 * Paints a framed panel and a cursor bar pixel by pixel into a given image, and tests whether a
 * box fits a drawn panel. Painter and test share the corner radius and rim width, so they stay in
 * step.
 */
#include "tools/demo/demo_menu_art.h"

#include <algorithm>
#include <cmath>

#include "tools/demo/demo_art.h"

namespace {

constexpr float kRound = 6.0f;
constexpr float kRim = 1.0f;

}  // namespace

void PaintFramedPanel(plat::Image& img, int x0, int y0, int w, int h) {
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const float d = ArtRoundedInside(static_cast<float>(x) + 0.5f,
                                             static_cast<float>(y) + 0.5f, fw, fh, kRound);
            if (d <= 0.0f) continue;
            const float edge = std::min(1.0f, d);
            // The rim, then the ground a little lighter towards the top.
            const uint32_t ground =
                ArtMix(0x1E2A4C, kDemoPanelGroundRgb, static_cast<float>(y) / fh);
            // d is the depth in from the outline: below 1 the rim is partly transparent, from 1 to
            // 2 solid, then the ground starts.
            const uint32_t rgb = d < kRim + 1.0f ? kDemoPanelRimRgb : ground;
            ArtBlend(img, x0 + x, y0 + y, ArtArgb(edge, rgb));
        }
    }
}

bool FramedPanelHolds(int w, int h, const DemoBox& shown, const DemoBox& box) {
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    const float sx = (shown.right - shown.left) / fw, sy = (shown.bottom - shown.top) / fh;
    // Four corners are enough, as the ground is convex. With a 64-wide panel shown from 100 to
    // 228, sx is 2 and x = 110 becomes px = 5.
    for (float x : {box.left, box.right}) {
        for (float y : {box.top, box.bottom}) {
            const float px = (x - shown.left) / sx, py = (y - shown.top) / sy;
            if (ArtRoundedInside(px, py, fw, fh, kRound) < kRim + 1.0f) return false;
        }
    }
    return true;
}

void PaintCursorBar(plat::Image& img, int x0, int y0, int w, int h) {
    for (int y = 0; y < h; ++y) {
        const float v =
            1.0f - std::abs((static_cast<float>(y) + 0.5f) / static_cast<float>(h) * 2.0f - 1.0f);
        for (int x = 0; x < w; ++x) {
            const float u =
                1.0f -
                std::abs((static_cast<float>(x) + 0.5f) / static_cast<float>(w) * 2.0f - 1.0f);
            // Solid from u = 1/3 and v = 0.4: a 120 x 20 bar fades over 20 pixels at each end, 4
            // at top and bottom.
            const float a = std::min(1.0f, u * 3.0f) * std::min(1.0f, v * 2.5f);
            ArtBlend(img, x0 + x, y0 + y, ArtArgb(a, ArtMix(kDemoCursorRgb, 0xFFF0C0, v * 0.5f)));
        }
    }
}
