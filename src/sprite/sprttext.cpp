// Text printed into sprite textures: the sprite-level front of grpPrint.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/locktable.h"
#include "core/mathutil.h"
#include "platform/cp932.h"
#include "sprite/grpfont.h"
#include "sprite/sprtlib.h"

namespace {

constexpr size_t kFormatBuffer = 1280;

float Ratio(float a, float b) {
    return b != 0.0f ? a / b : 0.0f;
}

// printf into the buffer; a text too long is cut at a character boundary.
void Format(char (&buffer)[kFormatBuffer], const char* format, va_list args) {
    const int n = std::vsnprintf(buffer, sizeof buffer, format != nullptr ? format : "", args);
    if (n < 0) {
        buffer[0] = '\0';
        return;
    }
    buffer[plat::Cp932Truncate(buffer, std::strlen(buffer))] = '\0';
}

// Width of the sprite's rectangle in declared units; 0 without one.
float RectWidth(const SprtInf* sprite) {
    const SprtDataInf* r = sprite != nullptr ? sprite->GetSprtData() : nullptr;
    return r != nullptr ? r->width : 0.0f;
}

// Estimated width of a text in the font, in the sprite's declared units: a
// quarter of (nominal size x 2 - 1) per byte, doubled for the right edge.
float HalfTextWidth(const char* text, int font) {
    const float cw = grpNominalSize(font) * 2.0f - 1.0f;
    return static_cast<float>(std::strlen(text)) * cw / 4.0f;
}

}  // namespace

void SprtInf::SetTexRectPixels(int x, int y, int width, int height) {
    const SprtDataInf* r = GetSprtData();
    if (r == nullptr) return;
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    const float fw = static_cast<float>(width), fh = static_cast<float>(height);
    const float left = Ratio(fx, r->realWidth);
    const float right = Ratio(fx + fw, r->realWidth);
    const float top = Ratio(fy, r->realHeight);
    const float bottom = Ratio(fy + fh, r->realHeight);
    ShowTexWindow(*r, left, top, right, bottom, fw, fh);
    texelRect[0] = x;
    texelRect[1] = y;
    texelRect[2] = x + width;
    texelRect[3] = y + height;
}

GrpSize SprtCtrlInf::PrintToSprt(SprtInf* sprite, uint32_t colour, uint32_t outlineColour, int font,
                                 int x, int spacing, bool* done, std::function<void()> callback,
                                 const char* text) {
    auto guard = LockSlotGuard(kLockSprite);
    const SprtDataInf* r = sprite != nullptr ? sprite->GetSprtData() : nullptr;
    if (r == nullptr) {
        // Nowhere to print: the caller is still told, as for any failed print.
        return grpPrint(nullptr, x, colour, outlineColour, text, {}, font, spacing, 1, done,
                        std::move(callback));
    }
    const plat::Rect dst{sprite->texelRect[0], sprite->texelRect[1], sprite->texelRect[2],
                         sprite->texelRect[3]};
    sprite->state |= SprtInf::kStateActive;
    return grpPrint(&dst, x, colour, outlineColour, text, GetTexture(r->textureId), font, spacing,
                    1, done, std::move(callback));
}

void SprtCtrlInf::TextPrintf(GrpSize* out, SprtInf* sprite, uint32_t colour, uint32_t outlineColour,
                             int font, int x, int spacing, bool* done,
                             std::function<void()> callback, const char* format, ...) {
    va_list args;
    va_start(args, format);
    PrintFormatted(out, sprite, colour, outlineColour, font, TextAlign::Left, x, spacing, done,
                   std::move(callback), format, args);
    va_end(args);
}

void SprtCtrlInf::TextPrintfCenter(GrpSize* out, SprtInf* sprite, uint32_t colour,
                                   uint32_t outlineColour, int font, int spacing, bool* done,
                                   std::function<void()> callback, const char* format, ...) {
    va_list args;
    va_start(args, format);
    PrintFormatted(out, sprite, colour, outlineColour, font, TextAlign::Center, 0, spacing, done,
                   std::move(callback), format, args);
    va_end(args);
}

void SprtCtrlInf::TextPrintfRight(GrpSize* out, SprtInf* sprite, uint32_t colour,
                                  uint32_t outlineColour, int font, int spacing, bool* done,
                                  std::function<void()> callback, const char* format, ...) {
    va_list args;
    va_start(args, format);
    PrintFormatted(out, sprite, colour, outlineColour, font, TextAlign::Right, 0, spacing, done,
                   std::move(callback), format, args);
    va_end(args);
}

void SprtCtrlInf::PrintFormatted(GrpSize* out, SprtInf* sprite, uint32_t colour,
                                 uint32_t outlineColour, int font, TextAlign align, int x,
                                 int spacing, bool* done, std::function<void()> callback,
                                 const char* format, va_list args) {
    auto guard = LockSlotGuard(kLockSprite);
    char text[kFormatBuffer];
    Format(text, format, args);
    // A left-aligned x is in declared units like the spacing; the aligned ones
    // come out in texels already.
    switch (align) {
        case TextAlign::Left:
            x *= 2;
            break;
        case TextAlign::Center:
            x = static_cast<int>(RectWidth(sprite) / 2.0f - HalfTextWidth(text, font));
            break;
        case TextAlign::Right: {
            const float width = RectWidth(sprite);
            x = static_cast<int>(width - 2.0f * HalfTextWidth(text, font));
            // The estimate falls short where the face is wider than its
            // nominal size: the text, drawn 2 in with its outline, would run
            // past the rectangle and lose its end. It ends at the edge instead.
            if (spacing == 0) {
                const int drawn = grpGetTextSize(text, font).cx - 4;
                const int outline = static_cast<int>(std::ceil(grpOutlineOf(font).radius));
                const int over = x + 2 + drawn + outline - static_cast<int>(width);
                if (over > 0) x -= over;
            }
            break;
        }
    }
    const GrpSize size = PrintToSprt(sprite, colour, outlineColour, font, x, spacing * 2, done,
                                     std::move(callback), text);
    if (out != nullptr) *out = size;
}
