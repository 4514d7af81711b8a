// A font rasteriser for tests and headless runs: no system fonts, predictable
// metrics. With a cell height h: ascent h * 4 / 5, descent the rest; advance
// h / 2 for ASCII and half-width katakana, h for anything else.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/font.h"

namespace plat {

class NullFont : public Font {
  public:
    NullFont(FontMatch match, int pixelHeight, bool ink);

    const FontMatch& Match() const override { return match_; }
    int Ascent() const override { return ascent_; }
    int Descent() const override { return descent_; }
    std::vector<int> Advances(std::string_view utf8) override;
    // Nothing, or with ink a full box per character but a space: its
    // advance less one column wide, rows 1..ascent-1 of the line.
    void Draw(CoverageBitmap& target, int x, int y, std::string_view utf8,
              int spacing = 0) override;

    int AdvanceOf(char32_t codePoint) const;

  protected:
    void InkBounds(std::string_view utf8, int& left, int& right) override;

  private:
    FontMatch match_;
    int height_;
    int ascent_;
    int descent_;
    bool ink_;
};

class NullFontRasterizer : public FontRasterizer {
  public:
    NullFontRasterizer(std::vector<std::string> installed, bool ink)
        : installed_(std::move(installed)), ink_(ink) {}

    // The first wanted family that is installed (requested), else the face "null".
    std::optional<FontMatch> Find(const std::vector<std::string>& families,
                                  int weight = 400) override;
    std::unique_ptr<Font> Open(const FontSpec& spec, std::string* error = nullptr) override;

  private:
    std::vector<std::string> installed_;
    bool ink_;
};

// `installed` are the families the rasteriser pretends to have; with `ink`
// its fonts draw boxes instead of nothing.
std::unique_ptr<NullFontRasterizer> MakeNullFontRasterizer(std::vector<std::string> installed = {},
                                                           bool ink = false);

// The process-wide one (no families, no ink): the null services' rasteriser.
NullFontRasterizer& DefaultNullFontRasterizer();

}  // namespace plat
