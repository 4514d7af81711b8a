#include "tools/demo/demo_sig.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tools/demo/demo_art.h"
#include "tools/format/image_builder.h"

namespace {

constexpr uint32_t kStone = 0x1FA89A;  // the studio's blue-green
constexpr uint32_t kGold = 0xF0D890;
constexpr uint32_t kShadowArgb = 0xFF2A1808u;

// Text over its shadow, `shadow` pixels down and right.
void ShadowedText(plat::Image& img, int x, int y, int scale, int shadow, const std::string& text,
                  uint32_t argb) {
    DrawSmoothText(img, x + shadow, y + shadow, scale, text, kShadowArgb);
    DrawSmoothText(img, x, y, scale, text, argb);
}

// A soft round glow of the colour about (cx, cy), fading out by radius r.
void Glow(plat::Image& img, float cx, float cy, float r, uint32_t rgb, float alpha) {
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
            const float t =
                std::hypot(static_cast<float>(x) + 0.5f - cx, static_cast<float>(y) + 0.5f - cy) /
                r;
            if (t < 1.0f) ArtBlend(img, x, y, ArtArgb(alpha * (1.0f - t) * (1.0f - t), rgb));
        }
    }
}

// A thin gold rule from x0 to x1 at row y, brightest at the end nearest `bright`.
void Rule(plat::Image& img, int x0, int x1, int y, int bright) {
    for (int x = x0; x < x1; ++x) {
        const float t =
            1.0f - static_cast<float>(std::abs(x - bright)) / static_cast<float>(x1 - x0);
        ArtBlend(img, x, y, ArtArgb(t, kGold));
    }
}

// The logo's lettering: capitals drawn as strokes on a grid 4 units wide and
// 6 high (y down), which the small font's 5 x 7 cells are too coarse for.
struct Stroke {
    float x0, y0, x1, y1;
};

std::vector<Stroke> Letter(char c) {
    switch (c) {
        case 'A':
            return {{0, 6, 2, 0}, {2, 0, 4, 6}, {0.8f, 3.9f, 3.2f, 3.9f}};
        case 'E':
            return {{0, 0, 0, 6}, {0, 0, 3.8f, 0}, {0, 3, 3, 3}, {0, 6, 3.8f, 6}};
        case 'I':
            return {{2, 0, 2, 6}, {1, 0, 3, 0}, {1, 6, 3, 6}};
        case 'L':
            return {{0, 0, 0, 6}, {0, 6, 3.8f, 6}};
        case 'N':
            return {{0, 6, 0, 0}, {0, 0, 4, 6}, {4, 6, 4, 0}};
        case 'R':
            return {{0, 0, 0, 6},          {0, 0, 2.6f, 0},       {2.6f, 0, 3.6f, 0.5f},
                    {3.6f, 0.5f, 4, 1.5f}, {4, 1.5f, 3.6f, 2.5f}, {3.6f, 2.5f, 2.6f, 3},
                    {2.6f, 3, 0, 3},       {1.9f, 3, 4, 6}};
        case 'T':
            return {{0, 0, 4, 0}, {2, 0, 2, 6}};
        case 'V':
            return {{0, 0, 2, 6}, {2, 6, 4, 0}};
        default:
            return {};
    }
}

float SegmentDistance(const Stroke& s, float x, float y) {
    const float dx = s.x1 - s.x0, dy = s.y1 - s.y0;
    const float len2 = dx * dx + dy * dy;
    const float t =
        len2 > 0.0f ? std::clamp(((x - s.x0) * dx + (y - s.y0) * dy) / len2, 0.0f, 1.0f) : 0.0f;
    return std::hypot(x - (s.x0 + t * dx), y - (s.y0 + t * dy));
}

constexpr float kLetterAdvance = 5.6f;  // units from one letter to the next
constexpr float kPen = 0.5f;

float LetteringWidth(const std::string& text, float unit) {
    return ((static_cast<float>(text.size()) - 1.0f) * kLetterAdvance + 4.0f + 2.0f * kPen) * unit;
}

// The word in strokes `unit` pixels to a grid step, its top left at (x, y):
// a dark rim, then the ink shading from `top` down to `bottom`.
void Lettering(plat::Image& img, float x, float y, float unit, const std::string& text,
               uint32_t top, uint32_t bottom) {
    std::vector<Stroke> strokes;
    for (size_t i = 0; i < text.size(); ++i) {
        const float left = static_cast<float>(i) * kLetterAdvance + kPen;
        for (Stroke s : Letter(text[i])) {
            strokes.push_back({left + s.x0, kPen + s.y0, left + s.x1, kPen + s.y1});
        }
    }
    const auto within = [&](float pen) {
        return [&strokes, x, y, unit, pen](float px, float py) {
            const float gx = (px - x) / unit, gy = (py - y) / unit;
            for (const Stroke& s : strokes)
                if (SegmentDistance(s, gx, gy) <= pen) return true;
            return false;
        };
    };
    const int w = img.width, h = img.height;
    ArtFill(
        img, 0, 0, w, h, within(kPen + 0.35f), [](float, float) { return 0x1A0C04u; }, 0.85f);
    ArtFill(img, 0, 0, w, h, within(kPen), [&](float, float py) {
        return ArtMix(top, bottom, (py - y) / (unit * (6.0f + 2.0f * kPen)));
    });
}

}  // namespace

plat::Image DemoSigImage() {
    plat::Image img = SolidImage(kDemoSigWidth, kDemoSigHeight, 0);
    constexpr int kMark = 72;
    constexpr float kCx = kDemoSigWidth / 2.0f, kCy = 46.0f;
    Glow(img, kCx, kCy, 60.0f, 0x40E0C8, 0.45f);
    PaintStoneMark(img, static_cast<int>(kCx) - kMark / 2, static_cast<int>(kCy) - kMark / 2, kMark,
                   kStone);
    // Rules either side of the stone, fading away from it.
    Rule(img, 16, 86, static_cast<int>(kCy), 86);
    Rule(img, 170, 240, static_cast<int>(kCy), 170);
    const std::string name = "TAVRINELLE";
    constexpr float kUnit = 3.6f;
    Lettering(img, (kDemoSigWidth - LetteringWidth(name, kUnit)) / 2.0f, 90.0f, kUnit, name,
              0xFFF4C0, 0xC89040);
    return img;
}

plat::Image DemoLoadingMarkImage(float scale) {
    const int w = static_cast<int>(std::lround(kDemoLoadingMarkWidth * scale));
    const int h = static_cast<int>(std::lround(kDemoLoadingMarkHeight * scale));
    plat::Image img = SolidImage(w, h, 0);
    const auto px = [scale](float logical) {
        return static_cast<int>(std::lround(logical * scale));
    };
    PaintStoneMark(img, 0, px(1.0f), px(18.0f), kStone);
    // Twice the font's size in logical pixels, a whole factor at every scale.
    const int k = px(2.0f);
    ShadowedText(img, px(22.0f), (h - kFontHeight * k) / 2, k, std::max(1, px(1.0f)), "NOW LOADING",
                 0xFFFFFFFFu);
    return img;
}
