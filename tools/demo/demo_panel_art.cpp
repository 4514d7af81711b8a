/*
 * Paints two sheets of pictures in code: the side panel's icons, labels, badges, banners, gauge
 * frame and divider, and a digit set laid over a smoothed font sheet. For the panel, the band
 * constants and word tables feed the Rect functions, and DemoPanelSheet paints each picture into
 * the rectangle they return, so sprites cut by the same functions match what was painted. For the
 * digits, DemoDigitSheet has each character turned into line segments, and PaintDigit colours the
 * cell by the distance to the nearest one. The halves share no mutable state; each call builds and
 * returns a new image.
 */
#include "tools/demo/demo_panel_art.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <vector>

#include "core/mathutil.h"
#include "tools/demo/demo_art.h"
#include "tools/format/image_builder.h"

namespace {

// The first label row reaches furthest right, to 152 + 74 = 226, and the banners furthest down, to
// 170 + 5 * 22 = 280. A picture added or enlarged has to stay within 256 x 288.
constexpr int kSheetWidth = 256;
constexpr int kSheetHeight = 288;
constexpr int kTextScale = 2;
constexpr int kTextAdvance = 6 * kTextScale;
constexpr int kTextHeight = 16;
constexpr int kBadgeWidth = 112;
constexpr int kBadgeHeight = 20;

constexpr uint32_t kLifeRgb = 0xF06AA8;
constexpr uint32_t kBombRgb = 0x58B8F0;

// Top of each band of the sheet.
constexpr int kIconTop = 0;
constexpr int kGaugeTop = 24;
constexpr int kLabelTop = 46;
constexpr int kBadgeTop = 80;
// Five ranks and two pilots, two badges to a row, take four rows from 80 to 160. The 4 is fixed,
// so a ninth badge would run into the divider unless it is raised.
constexpr int kDividerTop = 82 + 4 * kBadgeHeight;
constexpr int kBannerTop = kDividerTop + 8;
constexpr int kBannerWidth = 168;
constexpr int kBannerHeight = 22;

// Indexed by PanelLabel's value, so the order must follow that enum. The word lengths also set the
// label rectangles: changing a word moves the labels after it in its row.
const char* const kRowLabels[] = {"HiScore", "Score", "Player", "Bomb", "Power", "Point"};
// A sized table accepts fewer words than its bound and fills the rest with null pointers, from
// which no std::string can be made. Raising kPanelRanks therefore needs a new word here and a new
// colour below.
const char* const kRankBadges[kPanelRanks] = {"Easy", "Normal", "Hard", "Lunatic", "Extra"};
const char* const kPilotBadges[kPanelPilots] = {"AOZEL", "VELKIN"};
// Badge colours: ranks from green to purple, the pilots' suit colours.
constexpr uint32_t kRankRgb[kPanelRanks] = {0x40A860, 0x3C78D0, 0xD08030, 0xC03050, 0x8048C0};
constexpr uint32_t kPilotRgb[kPanelPilots] = {0x3070C8, 0xC85838};
const char* const kBanners[kPanelBanners] = {"Card Bonus!", "Bonus Failed", "Full Power!",
                                             "Hi-Score!", "Extend!"};
constexpr uint32_t kBannerRgb[kPanelBanners] = {0xC89820, 0x806070, 0xC04040, 0x4070D0, 0xD05090};

using Shape = std::function<bool(float, float)>;
using Shader = std::function<uint32_t(float, float)>;

// Five points, one straight up: the ten corners alternate between the
// outer and inner radius.
bool InStar(float x, float y, float cx, float cy, float outer, float inner) {
    float px[10], py[10];
    for (int i = 0; i < 10; ++i) {
        const float r = i % 2 == 0 ? outer : inner;
        const float a = static_cast<float>(i) * kPi / 5.0f;
        // Sine for x and minus cosine for y start corner 0 straight up, at (cx, cy - outer), and
        // go round clockwise in steps of 36 degrees, since y grows downwards.
        px[i] = cx + r * std::sin(a);
        py[i] = cy - r * std::cos(a);
    }
    bool in = false;
    for (int i = 0, j = 9; i < 10; j = i++) {
        // Even-odd test: each edge crossed by a ray to the right of the point flips the answer.
        // The first condition also keeps the division sound, as an edge that passes it cannot be
        // level.
        if ((py[i] > y) != (py[j] > y) &&
            x < (px[j] - px[i]) * (y - py[i]) / (py[j] - py[i]) + px[i])
            in = !in;
    }
    return in;
}

// A life: a shaded star, its lower part filled up to `level` (0..1); the
// rest a dark hollow with a light rim.
void PaintLife(plat::Image& img, int x0, int y0, float level) {
    const float c = kPanelIconSize / 2.0f;
    const Shape outline = [=](float x, float y) { return InStar(x, y, c, c + 1.0f, 11.0f, 5.0f); };
    const Shape body = [=](float x, float y) { return InStar(x, y, c, c + 1.0f, 9.4f, 4.1f); };
    ArtFill(img, x0, y0, kPanelIconSize, kPanelIconSize, outline,
            [](float, float) { return kArtInk; });
    // Runs from 21 when empty to 2 when full. The body star spans about 3.6 to 20.6, so the ends
    // leave it wholly hollow or wholly filled; one third puts the edge near 14.7.
    const float fillTop = kPanelIconSize - 3.0f - level * (kPanelIconSize - 5.0f);
    ArtFill(img, x0, y0, kPanelIconSize, kPanelIconSize, body, [=](float x, float y) {
        if (y < fillTop) return ArtMix(0x3A3440, 0x6A6070, (y - 2.0f) / 20.0f);
        // Light falls from the upper left: positive there and mixed towards white, negative at the
        // lower right and mixed towards a dark red. At the icon's middle it is 0, the plain life
        // colour.
        const float lit = std::clamp((c - x) / 12.0f + (c - y) / 14.0f, -1.0f, 1.0f);
        return lit > 0.0f ? ArtMix(kLifeRgb, 0xFFFFFF, lit * 0.7f)
                          : ArtMix(kLifeRgb, 0x702040, -lit);
    });
}

// A bomb: a glass orb with a spark on top, filled from below up to `level`.
void PaintBomb(plat::Image& img, int x0, int y0, float level) {
    const float c = kPanelIconSize / 2.0f;
    const float cy = c + 1.5f;
    ArtFill(
        img, x0, y0, kPanelIconSize, kPanelIconSize,
        [=](float x, float y) { return std::hypot(x - c, y - cy) <= 10.0f; },
        [](float, float) { return kArtInk; });
    // The orb's inner disc has radius 8.5 round cy = 13.5, so the fill edge goes from 22, its
    // bottom, at level 0 to 5, its top, at level 1.
    const float fillTop = cy + 8.5f - level * 17.0f;
    ArtFill(
        img, x0, y0, kPanelIconSize, kPanelIconSize,
        [=](float x, float y) { return std::hypot(x - c, y - cy) <= 8.5f; },
        [=](float x, float y) {
            const float dx = (x - c) / 8.5f, dy = (y - cy) / 8.5f;
            const float glint = std::hypot(dx + 0.35f, dy + 0.4f);
            // Tested before the glint, so the highlight shows only where the orb is filled.
            if (y < fillTop) return ArtMix(0x6A6878, 0x34303C, std::hypot(dx, dy));
            if (glint < 0.3f) return ArtMix(0xFFFFFF, kBombRgb, glint / 0.3f);
            return ArtMix(kBombRgb, 0x183060, std::clamp(std::hypot(dx, dy) * 0.9f, 0.0f, 1.0f));
        });
    // The fuse's spark, gold when full, grey otherwise.
    const uint32_t spark = level >= 1.0f ? 0xFFD060 : 0x8A8290;
    ArtFill(
        img, x0, y0, kPanelIconSize, kPanelIconSize,
        [=](float x, float y) {
            // The spark is centred on (17, 3.5): a diamond joined with a thin upright and a thin
            // level bar, whose tips stand out 0.4 beyond it.
            const float dx = std::abs(x - (c + 5.0f)), dy = std::abs(y - 3.5f);
            return dx + dy <= 3.2f || (dx <= 0.7f && dy <= 3.6f) || (dy <= 0.7f && dx <= 3.6f);
        },
        [=](float, float) { return spark; });
}

// The mark: a cut gem, gold.
void PaintMark(plat::Image& img, int x0, int y0) {
    const float c = 6.0f;
    ArtFill(
        img, x0, y0, 12, 12,
        [=](float x, float y) { return std::abs(x - c) + std::abs(y - c) <= 5.8f; },
        [](float, float) { return kArtInk; });
    ArtFill(
        img, x0, y0, 12, 12,
        [=](float x, float y) { return std::abs(x - c) + std::abs(y - c) <= 4.6f; },
        [=](float x, float y) {
            // Four flat facets, split at the middle and lightest at the upper left. The larger
            // diamond painted before stays visible as the gem's edge.
            if (x < c && y < c) return 0xFFF4B0u;
            if (x >= c && y < c) return 0xF0C040u;
            if (x < c) return 0xD09820u;
            return 0x9A6810u;
        });
}

// A rounded box: a dark see-through inside, a light rim over a dark edge.
void PaintBox(plat::Image& img, int x0, int y0, int w, int h, uint32_t fill, float fillAlpha,
              uint32_t rim) {
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    // Each inset grows by one as the corner radius shrinks by one, which keeps the three outlines'
    // corners concentric.
    const auto rounded = [=](float inset, float round) {
        return [=](float x, float y) {
            return ArtRoundedInside(x - inset, y - inset, fw - 2.0f * inset, fh - 2.0f * inset,
                                    round) >= 0.0f;
        };
    };
    ArtFill(
        img, x0, y0, w, h, rounded(0.0f, 5.0f), [](float, float) { return kArtInk; }, 0.85f);
    // The rim is a whole box, not a ring. The fill painted next covers its middle, so the three
    // fills must stay in this order.
    ArtFill(img, x0, y0, w, h, rounded(1.0f, 4.0f), [=](float, float) { return rim; });
    ArtFill(
        img, x0, y0, w, h, rounded(2.0f, 3.0f),
        [=](float, float y) { return ArtMix(ArtMix(fill, 0xFFFFFF, 0.25f), fill, y / fh); },
        fillAlpha);
}

void PaintWord(plat::Image& img, const PanelArtRect& r, const std::string& text, uint32_t ink) {
    // The gap after the last letter is taken off before centring. "Bomb" is 4 * 12 - 2 = 46 wide,
    // so it starts 2 pixels into its 50 pixel label cell.
    const int width = static_cast<int>(text.size()) * kTextAdvance - kTextScale;
    DrawSmoothText(img, r.x + (r.width - width) / 2, r.y + (r.height - 7 * kTextScale) / 2,
                   kTextScale, text, 0xFF000000u | ink);
}

void PaintBadge(plat::Image& img, const PanelArtRect& r, const std::string& text, uint32_t rgb) {
    PaintBox(img, r.x, r.y, r.width, r.height, rgb, 0.95f, ArtMix(rgb, 0xFFFFFF, 0.6f));
    PaintWord(img, r, text, 0xFFFFFF);
}

int LabelLeft(int label) {
    // Two rows of three, each word in its own cell.
    int x = 0;
    // The integer division finds the first label of the row: for Power (4) it starts at 3 and adds
    // only "Bomb", giving 4 * 12 + 4 = 52. The cells are 2 wider than their words and the step 4,
    // so 2 pixels stay free between neighbours.
    for (int i = label / 3 * 3; i < label; ++i) {
        x += static_cast<int>(std::char_traits<char>::length(kRowLabels[i])) * kTextAdvance + 4;
    }
    return x;
}

}  // namespace

// The value is not clamped, unlike the ranks and pilots below, so it must be a real row and not
// Count.
PanelArtRect PanelLabelRect(PanelLabel label) {
    const int n = static_cast<int>(label);
    const int width =
        static_cast<int>(std::char_traits<char>::length(kRowLabels[n])) * kTextAdvance;
    return {LabelLeft(n), kLabelTop + n / 3 * kTextHeight, width + 2, kTextHeight};
}

PanelArtRect PanelRankRect(int rank) {
    const int n = std::clamp(rank, 0, kPanelRanks - 1);
    return {n % 2 * kBadgeWidth, kBadgeTop + n / 2 * kBadgeHeight, kBadgeWidth, kBadgeHeight};
}

// The pilots go on in the ranks' grid: pilot 0 is badge 5, beside the last rank at (112, 120), and
// pilot 1 is badge 6 at (0, 140). Changing the number of ranks moves both.
PanelArtRect PanelPilotRect(int chara) {
    const int n = kPanelRanks + std::clamp(chara, 0, kPanelPilots - 1);
    return {n % 2 * kBadgeWidth, kBadgeTop + n / 2 * kBadgeHeight, kBadgeWidth, kBadgeHeight};
}

PanelArtRect PanelLifeRect(int fill) {
    return {std::clamp(fill, 0, kPanelIconFills - 1) * kPanelIconSize, kIconTop, kPanelIconSize,
            kPanelIconSize};
}

// The bombs follow the four life fills in the same band, from x 96 to 192, where the mark begins.
PanelArtRect PanelBombRect(int fill) {
    return {(kPanelIconFills + std::clamp(fill, 0, kPanelIconFills - 1)) * kPanelIconSize, kIconTop,
            kPanelIconSize, kPanelIconSize};
}

PanelArtRect PanelMarkRect() {
    return {2 * kPanelIconFills * kPanelIconSize, kIconTop, 12, 12};
}

PanelArtRect PanelGaugeFrameRect() {
    return {0, kGaugeTop, kPanelMarkSlots * kPanelMarkPitch + 2 * kPanelGaugeMargin, 20};
}

PanelArtRect PanelDividerRect() {
    return {0, kDividerTop, 200, 4};
}

PanelArtRect PanelBannerRect(int banner) {
    const int n = std::clamp(banner, 0, kPanelBanners - 1);
    return {0, kBannerTop + n * kBannerHeight, kBannerWidth, kBannerHeight};
}

std::string PanelBannerText(int banner) {
    return kBanners[std::clamp(banner, 0, kPanelBanners - 1)];
}

std::string PanelLabelText(PanelLabel label) {
    return kRowLabels[static_cast<int>(label)];
}

std::string PanelRankText(int rank) {
    return kRankBadges[std::clamp(rank, 0, kPanelRanks - 1)];
}

std::string PanelPilotText(int chara) {
    return kPilotBadges[std::clamp(chara, 0, kPanelPilots - 1)];
}

plat::Image DemoPanelSheet() {
    plat::Image img = SolidImage(kSheetWidth, kSheetHeight, 0);
    for (int fill = 0; fill < kPanelIconFills; ++fill) {
        // Gives 0, 1/3, 2/3 and exactly 1 at the last fill; PaintBomb's gold spark depends on
        // reaching that 1.
        const float level = static_cast<float>(fill) / (kPanelIconFills - 1);
        const PanelArtRect life = PanelLifeRect(fill), bomb = PanelBombRect(fill);
        PaintLife(img, life.x, life.y, level);
        PaintBomb(img, bomb.x, bomb.y, level);
    }
    const PanelArtRect mark = PanelMarkRect();
    PaintMark(img, mark.x, mark.y);
    // The marks' frame: a dark trough with a slot under each mark.
    const PanelArtRect gauge = PanelGaugeFrameRect();
    PaintBox(img, gauge.x, gauge.y, gauge.width, gauge.height, 0x302838, 0.7f, 0xC8A860);
    for (int slot = 0; slot < kPanelMarkSlots; ++slot) {
        // The middle of a slot: 9 for the first and 135 for the last, 9 pixels from either end of
        // the 144 wide frame.
        const int cx = gauge.x + kPanelGaugeMargin + slot * kPanelMarkPitch + kPanelMarkPitch / 2;
        ArtFill(
            img, cx - 4, gauge.y + 6, 8, 8,
            [](float x, float y) { return std::abs(x - 4.0f) + std::abs(y - 4.0f) <= 3.0f; },
            [](float, float) { return 0x6A5878u; });
    }
    for (int n = 0; n < static_cast<int>(PanelLabel::Count); ++n) {
        const auto label = static_cast<PanelLabel>(n);
        PaintWord(img, PanelLabelRect(label), PanelLabelText(label), 0xFFFFFF);
    }
    for (int rank = 0; rank < kPanelRanks; ++rank)
        PaintBadge(img, PanelRankRect(rank), PanelRankText(rank), kRankRgb[rank]);
    for (int chara = 0; chara < kPanelPilots; ++chara)
        PaintBadge(img, PanelPilotRect(chara), PanelPilotText(chara), kPilotRgb[chara]);
    for (int banner = 0; banner < kPanelBanners; ++banner)
        PaintBadge(img, PanelBannerRect(banner), PanelBannerText(banner), kBannerRgb[banner]);
    // The divider: a dark line over a light one, fading at both ends.
    const PanelArtRect d = PanelDividerRect();
    for (int x = 0; x < d.width; ++x) {
        const float t = static_cast<float>(x) / static_cast<float>(d.width - 1);
        // The fade covers an eighth of the length at each end: 0 at the outermost pixels and full
        // from x = 25 to 174.
        const float fade = std::clamp(std::min(t, 1.0f - t) * 8.0f, 0.0f, 1.0f);
        ArtBlend(img, d.x + x, d.y + 1, ArtArgb(0.55f * fade, 0x503C20));
        ArtBlend(img, d.x + x, d.y + 2, ArtArgb(0.8f * fade, 0xFFF8E0));
    }
    return img;
}

namespace {

// In the digit box's own units, 6 wide and 10 high with y downwards; PaintDigit scales them to
// pixels.
struct Seg {
    float x0, y0, x1, y1;
};

// Strokes of a digit in a 6 x 10 box, arcs as short chords.
void Arc(std::vector<Seg>& out, float cx, float cy, float rx, float ry, float from, float to) {
    constexpr int kSteps = 20;
    // Degrees run clockwise from the right, as y points down: 90 is the bottom and -90 the top. An
    // end past 360 carries an arc on through the right-hand side.
    const float a0 = from * kPi / 180.0f, a1 = to * kPi / 180.0f;
    for (int i = 0; i < kSteps; ++i) {
        const float t0 = a0 + (a1 - a0) * static_cast<float>(i) / kSteps;
        const float t1 = a0 + (a1 - a0) * static_cast<float>(i + 1) / kSteps;
        out.push_back({cx + rx * std::cos(t0), cy + ry * std::sin(t0), cx + rx * std::cos(t1),
                       cy + ry * std::sin(t1)});
    }
}

// Takes x, y pairs and joins consecutive points, so three points give two segments and a single
// point none.
void Line(std::vector<Seg>& out, std::initializer_list<float> pts) {
    const std::vector<float> p(pts);
    for (size_t i = 0; i + 3 < p.size(); i += 2)
        out.push_back({p[i], p[i + 1], p[i + 2], p[i + 3]});
}

// False for a character the digit font does not draw.
bool DigitStrokes(char c, std::vector<Seg>& s) {
    switch (c) {
        case '0':
            Arc(s, 3.0f, 5.0f, 2.5f, 4.5f, 0.0f, 360.0f);
            break;
        case '1':
            Line(s, {1.4f, 2.2f, 3.3f, 0.5f, 3.3f, 9.5f});
            Line(s, {1.5f, 9.5f, 5.1f, 9.5f});
            break;
        case '2':
            Arc(s, 3.0f, 2.9f, 2.4f, 2.4f, 190.0f, 380.0f);
            Line(s, {5.25f, 3.7f, 0.6f, 9.5f, 5.6f, 9.5f});
            break;
        case '3':
            // Ends at the bottom, (3, 2.6 + 2.1 = 4.7), just where the lower arc starts at its
            // top, 7.1 - 2.4 = 4.7. Moving one arc without the other opens the joint.
            Arc(s, 3.0f, 2.6f, 2.2f, 2.1f, 200.0f, 450.0f);
            Arc(s, 3.0f, 7.1f, 2.5f, 2.4f, -90.0f, 160.0f);
            break;
        case '4':
            Line(s, {4.2f, 9.5f, 4.2f, 0.5f, 0.5f, 6.7f, 5.7f, 6.7f});
            break;
        case '5':
            Line(s, {5.3f, 0.5f, 1.2f, 0.5f, 0.9f, 4.6f, 1.6f, 4.8f});
            Arc(s, 3.0f, 6.9f, 2.6f, 2.6f, 235.0f, 520.0f);
            break;
        case '6':
            Arc(s, 3.0f, 7.0f, 2.5f, 2.5f, 0.0f, 360.0f);
            Line(s, {4.9f, 0.8f, 3.4f, 0.5f, 1.9f, 1.2f, 0.9f, 3.0f, 0.5f, 5.4f, 0.5f, 7.0f});
            break;
        case '7':
            Line(s, {0.5f, 0.5f, 5.6f, 0.5f, 2.3f, 9.5f});
            break;
        case '8':
            Arc(s, 3.0f, 2.6f, 2.1f, 2.1f, 0.0f, 360.0f);
            Arc(s, 3.0f, 7.2f, 2.5f, 2.3f, 0.0f, 360.0f);
            break;
        case '9':
            Arc(s, 3.0f, 3.0f, 2.5f, 2.5f, 0.0f, 360.0f);
            Line(s, {5.5f, 3.0f, 5.5f, 4.6f, 5.1f, 6.9f, 4.1f, 8.8f, 2.6f, 9.5f, 1.1f, 9.2f});
            break;
        case '/':
            Line(s, {5.2f, 0.5f, 0.8f, 9.5f});
            break;
        // The printer moves on 4 pixels after these: they sit at the cell's
        // left, clear of the next digit.
        case '.':
            // Almost a point: the stroke's radius in PaintDigit makes the dot.
            Line(s, {0.3f, 9.2f, 0.3f, 9.3f});
            break;
        case ',':
            Line(s, {0.6f, 8.7f, -0.2f, 10.4f});
            break;
        default:
            return false;
    }
    return true;
}

float SegDistance(const Seg& g, float x, float y) {
    const float dx = g.x1 - g.x0, dy = g.y1 - g.y0;
    const float len2 = dx * dx + dy * dy;
    // The nearest place along the segment, held between its ends, which gives strokes round caps.
    // A segment of no length counts as a point instead of dividing by zero.
    const float t =
        len2 > 0.0f ? std::clamp(((x - g.x0) * dx + (y - g.y0) * dy) / len2, 0.0f, 1.0f) : 0.0f;
    return std::hypot(x - (g.x0 + t * dx), y - (g.y0 + t * dy));
}

enum class DigitLook { Outlined, Halo, Ink };

void PaintDigit(plat::Image& img, const std::vector<Seg>& strokes, int left, int top, int w, int h,
                DigitLook look) {
    // The box fills the cell's height less a margin for the outline or halo.
    const float margin = std::max(1.5f, static_cast<float>(h) / 10.0f);
    // Pixels per digit unit. A cell 16 high has a margin of 1.6 and a unit of 1.28. The height
    // must be above 3, or the unit is no longer positive and the divisions below fail.
    const float unit = (static_cast<float>(h) - 2.0f * margin) / 10.0f;
    const float ox = (static_cast<float>(w) - 6.0f * unit) / 2.0f;
    const float radius = 0.62f * unit + 0.35f;  // half the stroke, pixels
    const float ring = std::max(1.0f, 0.5f * unit);
    const auto dist = [&](float x, float y) {
        const float ux = (x - ox) / unit, uy = (y - margin) / unit;
        float d = 1e9f;
        for (const Seg& g : strokes) d = std::min(d, SegDistance(g, ux, uy));
        // Measured in digit units, returned in pixels, because radius and ring are pixel sizes.
        return d * unit;
    };
    const Shape ink = [&](float x, float y) { return dist(x, y) <= radius; };
    const Shape wide = [&](float x, float y) { return dist(x, y) <= radius + ring; };
    const Shader white = [&](float, float y) {
        return ArtMix(0xFFFFFF, 0xC8C8D0, std::clamp((y - margin) / (10.0f * unit), 0.0f, 1.0f));
    };
    if (look == DigitLook::Halo) {
        ArtFill(img, left, top, w, h, wide, [](float, float) { return 0xFFFFFFu; });
        return;
    }
    if (look == DigitLook::Outlined)
        ArtFill(
            img, left, top, w, h, wide, [](float, float) { return kArtInk; }, 0.8f);
    ArtFill(img, left, top, w, h, ink, white);
}

}  // namespace

plat::Image DemoDigitSheet(int cols, int cellWidth, int cellHeight, const std::string& chars,
                           int firstRect) {
    // First rectangles of the three looks, 15 apart, so each run ends where the next begins.
    // Rectangles from 284 on match neither later run and keep the outlined look.
    constexpr int kOutlinedRun = 239, kHaloRun = 254, kInkRun = 269, kRunLength = 15;
    plat::Image sheet = SmoothCharSheetImage(cols, cellWidth, cellHeight, chars);
    for (int cell = 0; cell < static_cast<int>(chars.size()); ++cell) {
        std::vector<Seg> strokes;
        // The smoothed glyph already in the cell stays for characters without strokes.
        if (!DigitStrokes(chars[static_cast<size_t>(cell)], strokes)) continue;
        const int rect = firstRect + cell;
        DigitLook look = DigitLook::Outlined;
        if (rect >= kHaloRun && rect < kHaloRun + kRunLength) look = DigitLook::Halo;
        if (rect >= kInkRun && rect < kInkRun + kRunLength) look = DigitLook::Ink;
        // This must come before the cell is cleared, so that digits in earlier rectangles keep
        // their smoothed glyphs.
        if (rect < kOutlinedRun) continue;
        // Cells run row by row: with 16 columns, cell 24 is column 8 of the second row.
        const int left = cell % cols * cellWidth, top = cell / cols * cellHeight;
        // Wipes the smoothed glyph first; it would otherwise show round the new digit, which does
        // not cover the whole cell.
        for (int y = top; y < top + cellHeight; ++y)
            std::fill_n(sheet.Row(y) + left, cellWidth, 0u);
        PaintDigit(sheet, strokes, left, top, cellWidth, cellHeight, look);
    }
    return sheet;
}
