// System fonts through fontconfig (finding) and FreeType (rasterising).
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <unordered_map>

#include "platform/font.h"

namespace plat {

// A face opened with a FreeType library of its own, so that fonts never share
// state; glyphs are cached per code point.
class FreeTypeFont : public Font {
  public:
    ~FreeTypeFont() override;
    FreeTypeFont(const FreeTypeFont&) = delete;
    FreeTypeFont& operator=(const FreeTypeFont&) = delete;

    // Opens the matched face at the size `spec` asks for; null with a reason on failure.
    static std::unique_ptr<FreeTypeFont> Open(const FontMatch& match, const FontSpec& spec,
                                              std::string* error);

    const FontMatch& Match() const override { return match_; }
    int Ascent() const override { return ascent_; }
    int Descent() const override { return descent_; }
    std::vector<int> Advances(std::string_view utf8) override;
    void Draw(CoverageBitmap& target, int x, int y, std::string_view utf8,
              int spacing = 0) override;

  protected:
    void InkBounds(std::string_view utf8, int& left, int& right) override;

  private:
    struct Glyph {
        int left = 0;  // ink offset from the pen
        int top = 0;   // ink rows above the baseline
        int width = 0;
        int height = 0;
        int advance = 0;
        std::vector<uint8_t> coverage;  // width x height
    };

    FreeTypeFont(FT_Library library, FT_Face face, FontMatch match, int emboldenStrength);
    const Glyph& GlyphOf(char32_t codePoint);

    FT_Library library_;
    FT_Face face_;
    FontMatch match_;
    int ascent_ = 0;
    int descent_ = 0;
    FT_Pos embolden_;  // 26.6 outline growth for a synthetic bold; 0 for none
    std::unordered_map<char32_t, Glyph> glyphs_;
};

class FreeTypeRasterizer : public FontRasterizer {
  public:
    std::optional<FontMatch> Find(const std::vector<std::string>& families,
                                  int weight = 400) override;
    std::unique_ptr<Font> Open(const FontSpec& spec, std::string* error = nullptr) override;
};

}  // namespace plat
