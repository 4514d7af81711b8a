/*
 * Answers font queries by arithmetic on the pixel height and, when ink is on, draws plain boxes
 * into a coverage bitmap. The rasteriser picks a family name first and hands that match to a new
 * font, which then works out advances, bounds and boxes from the same per-character advance.
 */
#include "platform/null/null_font.h"

#include <algorithm>

namespace plat {

// The descent takes what the rounding leaves, so both parts add up to the height: 16 gives 12 and
// 4.
NullFont::NullFont(FontMatch match, int pixelHeight, bool ink)
    : match_(std::move(match)),
      height_(pixelHeight),
      ascent_(pixelHeight * 4 / 5),
      descent_(pixelHeight - pixelHeight * 4 / 5),
      ink_(ink) {}

int NullFont::AdvanceOf(char32_t cp) const {
    const bool narrow = cp < 0x80 || (cp >= 0xFF61 && cp <= 0xFF9F);
    return narrow ? height_ / 2 : height_;
}

std::vector<int> NullFont::Advances(std::string_view utf8) {
    std::vector<int> advances;
    for (char32_t cp : DecodeUtf8(utf8)) advances.push_back(AdvanceOf(cp));
    return advances;
}

void NullFont::Draw(CoverageBitmap& target, int x, int y, std::string_view utf8, int spacing) {
    if (!ink_) return;
    int pen = x;
    int k = 0;
    for (char32_t cp : DecodeUtf8(utf8)) {
        // A nonzero spacing sets a fixed grid and ignores the advances: x 10 with spacing 20 puts
        // characters at 10, 30 and 50.
        const int left = spacing != 0 ? x + k * spacing : pen;
        const int advance = AdvanceOf(cp);
        if (cp != U' ') {
            // Clipped to the bitmap on all four sides. At height 16, an 'A' drawn at 0, 0 covers
            // rows 1 to 11 and columns 0 to 6.
            for (int row = std::max(y + 1, 0); row < std::min(y + ascent_, target.height); ++row) {
                for (int col = std::max(left, 0); col < std::min(left + advance - 1, target.width);
                     ++col) {
                    target.pixels[static_cast<size_t>(row) * target.pitch + col] = 255;
                }
            }
        }
        pen += advance;
        ++k;
    }
}

void NullFont::InkBounds(std::string_view utf8, int& left, int& right) {
    left = 0;
    right = 0;
    for (int advance : Advances(utf8)) right += advance;
}

std::optional<FontMatch> NullFontRasterizer::Find(const std::vector<std::string>& families,
                                                  int weight) {
    FontMatch match;
    match.family = "null";
    match.weight = weight;
    match.japanese = true;
    // The caller's order decides, not the order of the installed list.
    for (const auto& family : families) {
        if (std::find(installed_.begin(), installed_.end(), family) != installed_.end()) {
            match.family = family;
            match.requested = true;
            break;
        }
    }
    match.file = "null:" + match.family;
    return match;
}

std::unique_ptr<Font> NullFontRasterizer::Open(const FontSpec& spec, std::string* error) {
    if (spec.pixelHeight <= 0) {
        if (error != nullptr) *error = "pixel height must be positive";
        return nullptr;
    }
    // Find always returns a match, falling back to "null", so it is dereferenced without a check.
    return std::make_unique<NullFont>(*Find(spec.families, spec.weight), spec.pixelHeight, ink_);
}

std::unique_ptr<NullFontRasterizer> MakeNullFontRasterizer(std::vector<std::string> installed,
                                                           bool ink) {
    return std::make_unique<NullFontRasterizer>(std::move(installed), ink);
}

NullFontRasterizer& DefaultNullFontRasterizer() {
    static NullFontRasterizer rasterizer({}, false);
    return rasterizer;
}

}  // namespace plat
