// Text drawn with system fonts into a bitmap of its own, then copied into a
// rectangle of a sprite texture on the main thread (one copy per frame).
// Texts are code page 932 bytes, as the game data holds them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx.h"

namespace plat {
class Font;
class FontRasterizer;
}  // namespace plat

// An extent in pixels.
struct GrpSize {
    int cx = 0;
    int cy = 0;
    friend bool operator==(const GrpSize&, const GrpSize&) = default;
};

constexpr int kGrpFontCount = 22;
// Longest text drawn, in characters; the rest is cut off.
constexpr int kGrpPrintMaxChars = 256;
// Widest part of a bitmap copied into a texture.
constexpr int kGrpCopyMaxWidth = 1024;
// Rows a bitmap has beyond the text rectangle; with the Meiryo heights the copy
// skips as many at the top.
constexpr int kGrpExtraRows = 6;

// ---------------------------------------------------------------------------
// Font set

// One face of the set; fonts 0, 1 and 12 are never created (font is null).
struct GrpFontInf {
    std::unique_ptr<plat::Font> font;
    int height = 0;  // cell height in pixels
    int weight = 0;  // 400 normal, 600 semi-bold, 700 bold
};

// The family names asked for, best first: "メイリオ" (presence only), the
// gothic face, "游明朝" (presence only), the mincho face.
const std::vector<std::string>& grpMeiryoFamilies();
const std::vector<std::string>& grpGothicFamilies();
const std::vector<std::string>& grpYuMinchoFamilies();
const std::vector<std::string>& grpMinchoFamilies();

// Fills the font set from the rasteriser; faces are looked up once here.
// Logs each face chosen. False when no face
// at all could be opened (text then draws nothing).
bool grpInitFonts(plat::FontRasterizer& fonts);
// The same with the platform's rasteriser.
bool grpInitFonts();
// Frees the set and discards every queued copy (no copy; done flags and
// callbacks are left alone, their owners may be gone at exit).
void grpDeleteFonts();

// Introspection of the set.
bool grpMeiryoSet();     // "メイリオ" was found: the larger heights, 6-row shift
bool grpYuMinchoFace();  // "游明朝" was found
const GrpFontInf* grpGetFont(int font);  // null outside 0..21
float grpNominalSize(int font);          // 0 outside 0..21
// Vertical text offset and outline radius of a font index.
struct GrpOutlineInf {
    int offset;
    float radius;
};
GrpOutlineInf grpOutlineOf(int font);

// ---------------------------------------------------------------------------
// Bitmaps

// Pixel formats, with Direct3D's numbers.
enum AflFormat : int {
    kAflNone = -1,
    kAflA8R8G8B8 = 21,
    kAflX8R8G8B8 = 22,
    kAflR5G6B5 = 23,
    kAflX1R5G5B5 = 24,
    kAflA1R5G5B5 = 25,
    kAflA4R4G4B4 = 26,
};

struct AflFormatDesc {
    int format;
    int bits;
    uint32_t alpha, red, green, blue;  // masks
};
// The known formats; null for any other.
const AflFormatDesc* aflFindFormat(int format);

// A CPU bitmap, rows top-down.
struct AflDIB {
    static constexpr int kMaxSide = 4096;

    int format = kAflNone;
    int width = 0;
    int height = 0;
    int size = 0;    // bytes
    int stride = 0;  // bytes per row, a multiple of 4
    std::vector<uint8_t> bits;

    // Every pixel black with alpha 255 (32-bit formats) or 0 (16-bit ones).
    // False, and empty, for an unknown format or a side outside 1..kMaxSide.
    bool Create(int w, int h, int fmt);
    void Release();
    bool Empty() const { return format == kAflNone; }

    uint32_t* Row32(int y) { return reinterpret_cast<uint32_t*>(bits.data() + size_t(y) * stride); }
    const uint32_t* Row32(int y) const {
        return reinterpret_cast<const uint32_t*>(bits.data() + size_t(y) * stride);
    }
    uint32_t At(int x, int y) const { return Row32(y)[x]; }

    // A8R8G8B8 only. Rows 0..rows-1, columns first..last (inclusive). A pixel
    // with a text pixel (alpha not 255) within the radius gets the colour
    // with its alpha inverted; any other pixel takes the colour's RGB and
    // keeps its alpha.
    void MakeOutline(int rows, int firstColumn, int lastColumn, uint32_t colour, float radius);
    // Inverts the alpha byte of the same area.
    void InvertAlpha(int rows, int firstColumn, int lastColumn);
};

// ---------------------------------------------------------------------------
// Drawing text

// Draws the text (code page 932) with the font index into a bitmap of the
// rectangle's size and queues its copy into the rectangle of the texture.
// spacing 0 draws the text in one piece at x + 2, else character k at
// x + k * spacing; a nonzero outline adds the outline pass. Once the texture
// holds the text (or the copy was given up), *done (when given) turns true
// and the callback runs, both on the main thread. Any thread may call it.
// Returns the text's extent. With no rectangle, or one no bitmap can be made
// for, it returns {0, 0} and queues a job that only signals (done, callback).
GrpSize grpPrint(const plat::Rect* rect, int x, uint32_t colour, uint32_t outlineColour,
                 const char* text, plat::TextureId texture, int font, int spacing, int outline,
                 bool* done, std::function<void()> callback);

// Main thread, once per frame: runs the oldest queued copy. Takes the text
// locks itself; the callback runs after they are released, so call it without
// holding them. False when the queue was empty.
bool grpRunTextJob();

// Drops the queued copies into a texture (no copy, done flags and callbacks
// left alone); their number.
int grpDiscardTextJobs(plat::TextureId texture);
size_t grpPendingTextJobs();

// Extent of a text (code page 932) in a font, plus 4 on each axis.
GrpSize grpGetTextSize(const char* text, int font);
