// Text rasterising with system fonts: find a face by family (falling back to
// any Japanese-capable one), open it at a pixel height and turn UTF-8 text into
// 8-bit coverage. The FreeType/fontconfig implementation is in font/.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// Code points of a UTF-8 text; a malformed or truncated sequence gives U+FFFD
// for its first byte and decoding goes on at the next one.
std::u32string DecodeUtf8(std::string_view text);

// 8-bit coverage, rows top-down: 0 background, 255 fully inside a glyph.
struct CoverageBitmap {
    int width = 0;
    int height = 0;
    int pitch = 0;     // bytes per row
    int baseline = 0;  // row of the baseline, from the top
    std::vector<uint8_t> pixels;

    // Sets the size and clears every pixel.
    void Reset(int w, int h);
    uint8_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * pitch + x]; }
    bool Empty() const;  // true when no pixel is covered
};

// How the pixel height is read.
enum class FontHeight {
    Em,    // the em square is this tall (the usual "font size")
    Cell,  // ascent plus descent is this tall (a character cell, as GDI reads a positive height)
};

struct FontSpec {
    std::vector<std::string> families;  // wanted families, best first
    int pixelHeight = 16;
    FontHeight heightKind = FontHeight::Em;
    int weight = 400;  // 400 normal, 600 semi-bold, 700 bold
};

// The face a search settled on.
struct FontMatch {
    std::string family;  // first family name of the face
    std::string file;
    int index = 0;  // face index inside the file
    int weight = 400;
    bool japanese = false;   // the face covers Japanese
    bool requested = false;  // the family is one of those asked for (not a fallback)
};

struct TextExtent {
    int width = 0;   // sum of the pen advances
    int height = 0;  // line height
};

// A face opened at one size. Not thread-safe: use each object from one thread
// at a time (objects do not share state, so different ones may run in parallel).
class Font {
  public:
    virtual ~Font() = default;

    virtual const FontMatch& Match() const = 0;
    virtual int Ascent() const = 0;   // pixels above the baseline
    virtual int Descent() const = 0;  // pixels below the baseline (positive)
    int LineHeight() const { return Ascent() + Descent(); }

    // Pen advance of each code point of the text. No kerning is applied.
    virtual std::vector<int> Advances(std::string_view utf8) = 0;
    TextExtent Measure(std::string_view utf8);

    // Draws text into a bitmap with the top-left of its line at (x, y), so its
    // baseline is at y + Ascent(). spacing 0 advances by the glyphs' own
    // advances; otherwise code point k starts at x + k * spacing. Coverage is
    // combined by maximum and clipped to the bitmap.
    virtual void Draw(CoverageBitmap& target, int x, int y, std::string_view utf8,
                      int spacing = 0) = 0;

    // The text in a bitmap of its own, wide enough for both its advances and
    // any ink that overhangs them, one line high; baseline = Ascent().
    CoverageBitmap Render(std::string_view utf8);

  protected:
    // Horizontal ink bounds [left, right) of the text drawn at x = 0.
    virtual void InkBounds(std::string_view utf8, int& left, int& right) = 0;
};

// Finds and opens system fonts. Not thread-safe per object, like Font.
class FontRasterizer {
  public:
    virtual ~FontRasterizer() = default;
    // The first of the families that is installed; else the best
    // Japanese-capable face; else any scalable face. Nothing when the system
    // has no font at all.
    virtual std::optional<FontMatch> Find(const std::vector<std::string>& families,
                                          int weight = 400) = 0;
    // Finds and opens a face at the size `spec` asks for; null (with the reason in
    // error, when given) when no font can be found or opened.
    virtual std::unique_ptr<Font> Open(const FontSpec& spec, std::string* error = nullptr) = 0;
};

// The system rasteriser (fontconfig and FreeType).
std::unique_ptr<FontRasterizer> MakeSystemFontRasterizer();

}  // namespace plat
