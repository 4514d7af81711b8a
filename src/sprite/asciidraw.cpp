// Drawing the printer's queue: one glyph sprite, its rectangle switched per
// character, laid out by the style table; and the five text-layer callbacks.
#include <cstring>

#include "core/main.h"
#include "core/mother.h"
#include "sprite/ascii.h"
#include "sprite/sprtlib.h"

namespace {

// ByScale turns point filtering on when the horizontal scale is anything but exactly 1, whereas
// the other two values fix the choice for a style.
enum class Filter : uint8_t { ByScale, Bilinear, Point };

// Lengths are logical pixels, before the text's own scale and the render scale are applied. For
// the letter and digit styles DrawEntry also holds the advances as literals (7 and 12, with 4 for
// narrow marks), so a changed advance must be changed there too.
struct AsciiStyleInf {
    float advance;  // proportional styles: the nominal advance
    float lineHeight;
    Filter filter;
};

// Indexed directly by style number. If kStyles is raised without adding a row, the new style gets
// zero advance and line height; it also needs a case in GlyphRect.
constexpr AsciiStyleInf kStyleTable[AsciiInf::kStyles] = {
    {9.0f, 14.0f, Filter::ByScale},    // 0: advance = the character spacing
    {6.0f, 9.0f, Filter::Bilinear},    // 1
    {7.0f, 10.0f, Filter::Bilinear},   // 2
    {7.0f, 10.0f, Filter::Point},      // 3
    {12.0f, 16.0f, Filter::Bilinear},  // 4
    {12.0f, 16.0f, Filter::Point},     // 5
    {12.0f, 16.0f, Filter::ByScale},   // 6
    {17.5f, 23.5f, Filter::ByScale},   // 7
    {12.0f, 16.0f, Filter::ByScale},   // 8
    {17.5f, 23.5f, Filter::ByScale},   // 9
    {12.0f, 16.0f, Filter::Bilinear},  // 10
    {12.0f, 16.0f, Filter::Bilinear},  // 11
    {7.0f, 11.5f, Filter::ByScale},    // 12
    {7.0f, 11.5f, Filter::ByScale},    // 13
};

bool IsDigitStyle(int style) {
    return style == 4 || style == 5 || style == 10 || style == 11;
}
bool IsLetterStyle(int style) {
    return style == 2 || style == 3;
}
bool IsProportional(int style) {
    return (style >= 6 && style <= 9) || style == 12 || style == 13;
}

// A digit set takes 15 consecutive rectangles: ten digits, then five marks. The bases 239, 254 and
// 269 are therefore 15 apart, and with base 239 '7' gives 246 and ',' gives 253.
int DigitGlyph(int base, int c) {
    switch (c) {
        case '/':
            return base + 10;
        case '.':
            return base + 11;
        case 's':
            return base + 12;
        case '*':
            return base + 13;
        case ',':
            return base + 14;
        default:
            return base + (c - '0');
    }
}

// Both cases share one alphabet: 'a' (97 + 116) and 'A' (65 + 148) both give 213. The digits take
// 196 to 205 through the default.
int LetterGlyph(int c) {
    if (c >= 'a' && c <= 'z') return c + 116;
    switch (c) {
        case '/':
            return 206;
        case ':':
            return 207;
        case '-':
            return 208;
        case '*':
            return 209;
        case '%':
            return 210;
        case '.':
            return 211;
        case '+':
            return 212;
        case '$':
            return 287;
        default:
            return c + 148;
    }
}

// The glyph rectangle of byte c (0..255) in a style; it may lie outside the
// glyph file, which then draws nothing for it.
int GlyphRect(int style, int c) {
    switch (style) {
        case 0:
            return c - 32;
        case 1:
            return c + 66;
        case 2:
        case 3:
            return LetterGlyph(c);
        case 4:
        case 5:
            return DigitGlyph(239, c);
        case 6:
            return c + 288;
        case 7:
            return c + 484;
        case 8:
            return c + 386;
        case 9:
            return c + 582;
        case 10:
            return DigitGlyph(269, c);
        case 11:
            return DigitGlyph(254, c);
        case 12:
            return c < 32 ? 841 - c : c + 680;
        case 13:
            return c < 32 ? 941 - c : c + 780;
        default:
            return -1;
    }
}

// The style whose glyph widths lay out a proportional style.
int WidthStyle(int style) {
    // A text and its backing copy (6 with 8, 7 with 9, 12 with 13) are measured from the same
    // rectangles, so an aligned pair starts at the same x.
    if (style == 6 || style == 8) return 6;
    if (style == 7 || style == 9) return 7;
    return 12;
}

// Clears both filter bits before setting one, leaving the rest of the byte alone: 0x0D becomes
// 0x05 with point filtering and 0x01 without.
void SetPointFilter(SprtInf& s, bool point) {
    s.renderFlags[0] = static_cast<uint8_t>((s.renderFlags[0] & ~0x0C) | (point ? 0x04 : 0));
}

int Draw(SprtCtrlInf& ctrl, SprtInf& s, bool rotated) {
    return rotated ? ctrl.DrawSprtQuadRotated(&s) : ctrl.DrawSprtQuad(&s);
}

}  // namespace

// Works in two passes: the first measures the text to find where the cursor starts, the second
// moves the cursor through the characters and draws each glyph. The cursor is an offset from the
// entry's position in frame pixels, while advances stay logical until multiplied by S.
void AsciiInf::DrawEntry(const AsciiEntryInf& e) {
    SprtCtrlInf* ctrl = g_sprtCtrl;
    // The group is null after a failed glyph file swap, and the style must be in range before it
    // indexes the table.
    if (ctrl == nullptr || group_ == nullptr || e.style < 0 || e.style >= kStyles) return;
    const float S = g_app.GetRenderScale();
    const float sx = e.scaleX;
    const float sy = e.scaleY;
    const int style = e.style;
    const AsciiStyleInf& info = kStyleTable[style];

    // One sprite serves every entry, so whatever an entry can change is set again here. The origin
    // mode is not, because OnDrawLayer1 sets it around its whole layer.
    SprtInf& g = glyph_;
    g.state |= SprtInf::kStateActive;
    g.resolutionMode = 0;
    g.anchorX = g.anchorY = 1;
    g.pos = {e.x, e.y, e.z};
    g.blendMode = static_cast<uint8_t>(e.blendMode);
    g.SetScale(sx, sy);
    g.SetRotateZ(e.rotation);

    float A = (style == 0 ? state_.charSpacing : info.advance) * sx;
    const float Hl = info.lineHeight * sy;
    SetPointFilter(g,
                   info.filter == Filter::Point || (info.filter == Filter::ByScale && sx != 1.0f));

    // The width the horizontal alignment takes off.
    const auto* text = reinterpret_cast<const unsigned char*>(e.text);
    const size_t length = strnlen(e.text, sizeof e.text);
    float width = 0.0f;
    if (IsProportional(style)) {
        const int widthStyle = WidthStyle(style);
        for (size_t i = 0; i < length; ++i) {
            const int n = GlyphRect(widthStyle, text[i]);
            if (n >= 0 && n < group_->spriteCount)
                width += group_->sprites[n].width / (3.0f - S) * sx;
        }
    } else if (IsLetterStyle(style) || IsDigitStyle(style)) {
        const int narrow = IsLetterStyle(style) ? '.' : ',';
        for (size_t i = 0; i < length; ++i) width += (text[i] == narrow ? 4.0f * sx : A) * S;
    } else {
        width = A * static_cast<float>(length) * S;
    }
    // Ten characters of style 0 at spacing 9, scale 1 and S = 1.5 are 135 wide, so centring starts
    // at -67.5 and right alignment at -135.
    const float startX = e.alignH == 0 ? -width / 2.0f : e.alignH == 2 ? -width : 0.0f;
    const float startY = e.alignV == 0 ? -Hl / 2.0f * S : e.alignV == 2 ? -Hl * S : 0.0f;

    const bool rotated = e.rotation != 0.0f;
    const float cosR = rotated ? mathCos(e.rotation) : 1.0f;
    const float sinR = rotated ? mathSin(e.rotation) : 0.0f;
    float cx = startX;
    float cy = startY;
    for (size_t i = 0; i < length; ++i) {
        const int c = text[i];
        if (c == '\n') {
            cx = startX;
            cy += Hl * S;
            continue;
        }
        // Styles 6 to 9 look the space up like any glyph, so its advance comes from its own
        // rectangle, as in the measuring pass.
        if (c == ' ' && !(style >= 6 && style <= 9)) {
            cx += A * S;
            continue;
        }
        if (IsLetterStyle(style)) {
            A = (c == '.' ? 4.0f : 7.0f) * sx;
        } else if (IsDigitStyle(style)) {
            A = (c == '.' || c == ',' ? 4.0f : 12.0f) * sx;
        }
        const int n = GlyphRect(style, c);
        // Must succeed before sprites[n] is read below, since n may lie outside the file.
        if (group_->ApplySprite(&g, n) != 0) {
            // A character the glyph file lacks: nothing drawn, the cursor moves on.
            cx += A * S;
            continue;
        }
        if (IsProportional(style)) {
            const SprtDataInf& r = group_->sprites[n];
            // A rectangle 20 wide is drawn 10 wide at S = 1 and 20 wide at S = 2; the logical
            // advance is 10 in both cases.
            g.size = {r.width / 2.0f * S, r.height / 2.0f * S};
            A = r.width / (3.0f - S) / S * sx;
        }
        const float ox = cx;
        const float oy = cy + (IsDigitStyle(style) && c == ',' ? 3.0f * S : 0.0f);
        // Turns the cursor offset about the entry's position, so the string rotates as a whole and
        // not just each glyph in place.
        const FVector at{e.x + (ox * cosR - oy * sinR), e.y + (ox * sinR + oy * cosR), e.z};
        if (e.shadow != 0) {
            SetPointFilter(g, sx == 1.0f);
            // The offset is added after the rotation, so the shadow falls in the same direction at
            // any angle. Its colour is black at half the text's alpha: 0xFF becomes 0x7F.
            g.pos = {at.x + 2.0f * S, at.y + 2.0f * S, at.z};
            g.color = ((e.color >> 24) / 2) << 24;
            Draw(*ctrl, g, rotated);
        }
        g.pos = at;
        g.color = e.color;
        Draw(*ctrl, g, rotated);
        cx += A * S;
    }
}

// Entries are drawn in queue order, which keeps a backing copy under its text. View 2 is selected
// on return, whatever view the caller chose.
void AsciiInf::DrawLayer(int layer) {
    for (int i = 0; i < count_; ++i) {
        const AsciiEntryInf& e = queue_[static_cast<size_t>(i)];
        if (e.layer == layer) DrawEntry(e);
    }
    DrawJapaneseStrs(layer);
    if (g_sprtCtrl != nullptr) g_sprtCtrl->Flush();
    g_mother.SelectView(2);
}

// Layer numbers do not follow the chain priorities: Init registers layer 0 with 102, 1 with 61, 2
// with 84, 3 with 75 and 4 with 85.
int AsciiInf::OnDrawLayer0() {
    DrawLayer(0);
    return kFuncNext;
}

int AsciiInf::OnDrawLayer1() {
    g_mother.SelectView(0);
    if (g_sprtCtrl != nullptr) g_sprtCtrl->Flush();
    glyph_.SetOriginMode(2);
    DrawLayer(1);
    // The glyph sprite is shared with the other layers, so the mode has to be put back before they
    // draw.
    glyph_.SetOriginMode(0);
    if (g_sprtCtrl != nullptr) g_sprtCtrl->Flush();
    return kFuncNext;
}

int AsciiInf::OnDrawLayer2() {
    g_mother.SetCamera(2);
    DrawLayer(2);
    return kFuncNext;
}

int AsciiInf::OnDrawLayer3() {
    g_mother.SelectView(2);
    DrawLayer(3);
    return kFuncNext;
}

int AsciiInf::OnDrawLayer4() {
    g_mother.SelectView(2);
    DrawLayer(4);
    return kFuncNext;
}
