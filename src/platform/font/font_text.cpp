// The parts of the font interface that do not depend on the rasteriser.
#include <algorithm>

#include "platform/font.h"

namespace plat {

// The lead byte's high bits tell how many continuation bytes follow, and each of those adds six
// bits. E3 81 82 gives 3, then 1, then 2, which makes U+3042.
std::u32string DecodeUtf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int extra = 0;
        char32_t cp = 0;
        // The smallest value that needs this length: C0 80 decodes to 0, below 0x80, and is
        // refused.
        char32_t min = 0;
        if (lead < 0x80) {
            cp = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1, cp = lead & 0x1F, min = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, cp = lead & 0x0F, min = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, cp = lead & 0x07, min = 0x10000;
        } else {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // Tested before the continuation bytes are read, so a sequence cut off at the end is not
        // read past the text.
        bool ok = i + static_cast<size_t>(extra) < text.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const auto b = static_cast<unsigned char>(text[i + k]);
            if ((b & 0xC0) != 0x80) {
                ok = false;
            } else {
                cp = (cp << 6) | (b & 0x3F);
            }
        }
        // Overlong forms, surrogates and values past U+10FFFF are not text.
        if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += 1 + extra;
    }
    return out;
}

// Negative sizes count as 0, and rows are stored without padding.
void CoverageBitmap::Reset(int w, int h) {
    width = std::max(w, 0);
    height = std::max(h, 0);
    pitch = width;
    pixels.assign(static_cast<size_t>(width) * height, 0);
}

bool CoverageBitmap::Empty() const {
    return std::all_of(pixels.begin(), pixels.end(), [](uint8_t p) { return p == 0; });
}

TextExtent Font::Measure(std::string_view utf8) {
    TextExtent extent;
    for (int advance : Advances(utf8)) extent.width += advance;
    extent.height = LineHeight();
    return extent;
}

CoverageBitmap Font::Render(std::string_view utf8) {
    int left = 0;
    int right = 0;
    InkBounds(utf8, left, right);
    // Ink left of the pen start shifts the text right. With ink from -2 to 33 and advances of 30,
    // the origin is 2 and the width 2 + 33 = 35.
    const int originX = std::max(0, -left);
    const int width = originX + std::max(Measure(utf8).width, right);
    CoverageBitmap bitmap;
    bitmap.Reset(width, LineHeight());
    bitmap.baseline = Ascent();
    Draw(bitmap, originX, 0, utf8);
    return bitmap;
}

}  // namespace plat
