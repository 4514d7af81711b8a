// Small synthetic pictures for test and demo textures, and their PNG form.
// Colours are A8R8G8B8 words (0xAARRGGBB), as the graphics device uses them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx.h"

// Every pixel the same colour.
plat::Image SolidImage(int width, int height, uint32_t argb);

enum class GradientDir { Horizontal, Vertical };

// Each channel runs linearly (rounded) from `from` at the left or top edge to
// `to` at the right or bottom edge; a one-pixel run is `from`.
plat::Image GradientImage(int width, int height, uint32_t from, uint32_t to, GradientDir dir);

// Square cells of `cell` pixels; the top-left cell is colour a.
plat::Image CheckerImage(int width, int height, int cell, uint32_t a, uint32_t b);

// A sheet of cols x rows cells, numbered row by row from the top left. Inside a
// one-pixel margin each cell is split into 3 x 3 blocks; block j (row-major) is
// ink when bit j of GlyphCellBits(cell number) is set, paper otherwise. Every
// cell thus has a shape of its own and none is empty. Cells are at least 5 x 5
// pixels and a sheet has at most 511 cells.
plat::Image GlyphSheetImage(int cols, int rows, int cellWidth, int cellHeight,
                            uint32_t ink = 0xFFFFFFFF, uint32_t paper = 0x00000000);
uint32_t GlyphCellBits(int cell);
inline constexpr int kGlyphSheetMaxCells = 511;

// A small 5 x 7 bitmap font for the printable ASCII codes ' '..'~', and the
// name entry's three command marks at the codes the printer takes for them:
// back 127, end 128, blank 129.
inline constexpr int kFontWidth = 5;
inline constexpr int kFontHeight = 7;
inline constexpr int kFontBackCode = 127;
inline constexpr int kFontEndCode = 128;
inline constexpr int kFontBlankCode = 129;
// Row `row` (0 at the top) of character c: bit 4 is the leftmost pixel. Other
// codes and rows outside 0..6 are blank.
uint8_t FontRow(char c, int row);

// A sheet of `cols` columns and as many rows as `chars` needs, cell i showing
// chars[i] in the font, scaled by a whole factor to fit the cell with a pixel
// to spare where it can and centred in it; codes without a glyph leave their
// cell paper. Cells are at least 5 x 7 pixels.
plat::Image CharSheetImage(int cols, int cellWidth, int cellHeight, const std::string& chars,
                           uint32_t ink = 0xFFFFFFFF, uint32_t paper = 0x00000000);
// The whole factor CharSheetImage draws the font at in such a cell.
int CharSheetScale(int cellWidth, int cellHeight);

// PNG file bytes of the image (RGBA, 8 bits per channel). The same image always
// gives the same bytes.
std::vector<uint8_t> EncodePng(const plat::Image& image);

// Decodes any image file stb_image reads into A8R8G8B8 pixels; none when the
// bytes are not an image.
std::optional<plat::Image> DecodePng(const std::vector<uint8_t>& bytes);
