/*
 * Draws solid, gradient, checkered and glyph images in memory and converts images to and from PNG
 * bytes through the stb libraries. A pixel is one 32-bit word with alpha in the top byte, then
 * red, green and blue; the PNG functions reorder this to and from the R, G, B, A bytes stb works
 * with. Sizes are checked before pixels are allocated, and bad arguments throw
 * std::invalid_argument, while undecodable input gives an empty optional. No state is kept between
 * calls.
 */
#include "tools/lib/image_builder.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <climits>
#include <stdexcept>
#include <string>

namespace {

// Accepts 1 to 16384 on both sides. At the limit an RGBA buffer takes 16384 * 16384 * 4 =
// 1073741824 bytes, so the int products of callers still fit.
void CheckSize(int width, int height) {
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
        throw std::invalid_argument("image size " + std::to_string(width) + "x" +
                                    std::to_string(height) + " is out of range");
    }
}

uint32_t Channel(uint32_t argb, int shift) {
    return (argb >> shift) & 0xFF;
}

// Step i of n from `from` to `to`, channel by channel, rounded to nearest.
uint32_t Blend(uint32_t from, uint32_t to, int i, int n) {
    // A single step has no far end; returning here also keeps last from being 0 in the division
    // below.
    if (n <= 1) return from;
    const uint32_t last = static_cast<uint32_t>(n - 1);
    const uint32_t k = static_cast<uint32_t>(i);
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        // Adding last / 2 turns the truncating division into rounding: from 0 to 255 with n = 3,
        // the middle step is (0 * 1 + 255 * 1 + 1) / 2 = 128. The result stays within 255, so it
        // cannot spill into the next channel.
        const uint32_t c =
            (Channel(from, shift) * (last - k) + Channel(to, shift) * k + last / 2) / last;
        out |= c << shift;
    }
    return out;
}

}  // namespace

plat::Image SolidImage(int width, int height, uint32_t argb) {
    CheckSize(width, height);
    plat::Image image;
    image.Reset(width, height, argb);
    return image;
}

// Both ends are exact: the first column or row is `from` and the last is `to`. An image one pixel
// long in the chosen direction is all `from`.
plat::Image GradientImage(int width, int height, uint32_t from, uint32_t to, GradientDir dir) {
    CheckSize(width, height);
    plat::Image image;
    image.Reset(width, height);
    for (int y = 0; y < height; ++y) {
        uint32_t* row = image.Row(y);
        for (int x = 0; x < width; ++x) {
            row[x] = dir == GradientDir::Horizontal ? Blend(from, to, x, width)
                                                    : Blend(from, to, y, height);
        }
    }
    return image;
}

plat::Image CheckerImage(int width, int height, int cell, uint32_t a, uint32_t b) {
    CheckSize(width, height);
    if (cell <= 0) throw std::invalid_argument("checker cell size must be positive");
    plat::Image image;
    image.Reset(width, height);
    for (int y = 0; y < height; ++y) {
        uint32_t* row = image.Row(y);
        // With cell 8, pixel (9, 0) gives 1 + 0, odd, so b; pixel (9, 9) gives 1 + 1, even, so a.
        // The top left cell is a.
        for (int x = 0; x < width; ++x) row[x] = ((x / cell + y / cell) % 2 == 0) ? a : b;
    }
    return image;
}

uint32_t GlyphCellBits(int cell) {
    if (cell < 0 || cell >= kGlyphSheetMaxCells) {
        throw std::invalid_argument("glyph cell " + std::to_string(cell) + " is out of range");
    }
    // The added 1 keeps cell 0 from being blank. Cell 4 gives 5, bits 0 and 2, which
    // GlyphSheetImage draws as the top left and top right blocks.
    return static_cast<uint32_t>(cell) + 1;
}

plat::Image GlyphSheetImage(int cols, int rows, int cellWidth, int cellHeight, uint32_t ink,
                            uint32_t paper) {
    if (cols <= 0 || rows <= 0 || cols * rows > kGlyphSheetMaxCells) {
        throw std::invalid_argument("a glyph sheet has 1.." + std::to_string(kGlyphSheetMaxCells) +
                                    " cells");
    }
    // Five pixels less the border leave three, so each of the 3 x 3 blocks is at least one pixel
    // wide and high.
    if (cellWidth < 5 || cellHeight < 5) {
        throw std::invalid_argument("glyph cells are at least 5x5 pixels");
    }
    CheckSize(cols * cellWidth, rows * cellHeight);
    plat::Image image;
    image.Reset(cols * cellWidth, rows * cellHeight, paper);
    const int innerW = cellWidth - 2;
    const int innerH = cellHeight - 2;
    for (int cell = 0; cell < cols * rows; ++cell) {
        const uint32_t bits = GlyphCellBits(cell);
        // The 1 skips a border pixel that stays paper, so the glyphs of neighbouring cells do not
        // touch.
        const int left = (cell % cols) * cellWidth + 1;
        const int top = (cell / cols) * cellHeight + 1;
        for (int block = 0; block < 9; ++block) {
            if (!(bits & (1u << block))) continue;
            const int bx = block % 3;
            const int by = block / 3;
            // Multiplying before dividing spreads the remainder and leaves no gaps: an inner width
            // of 8 has its block edges at 0, 2, 5 and 8.
            const int x0 = left + innerW * bx / 3;
            const int x1 = left + innerW * (bx + 1) / 3;
            const int y0 = top + innerH * by / 3;
            const int y1 = top + innerH * (by + 1) / 3;
            for (int y = y0; y < y1; ++y) {
                for (int x = x0; x < x1; ++x) image.Row(y)[x] = ink;
            }
        }
    }
    return image;
}

std::vector<uint8_t> EncodePng(const plat::Image& image) {
    CheckSize(image.width, image.height);
    // stb reads width * height * 4 bytes by the stated size alone, so a shorter pixel vector would
    // be read past its end.
    if (image.pixels.size() != static_cast<size_t>(image.width) * image.height) {
        throw std::invalid_argument("image pixel count does not match its size");
    }
    std::vector<uint8_t> rgba;
    rgba.reserve(image.pixels.size() * 4);
    for (uint32_t p : image.pixels) {
        rgba.insert(rgba.end(), {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8),
                                 static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 24)});
    }
    std::vector<uint8_t> png;
    const int ok = stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            // The context is the png vector passed below. Appending keeps the output right however
            // many pieces it arrives in.
            auto* out = static_cast<std::vector<uint8_t>*>(context);
            const auto* bytes = static_cast<const uint8_t*>(data);
            out->insert(out->end(), bytes, bytes + size);
        },
        &png, image.width, image.height, 4, rgba.data(), image.width * 4);
    if (!ok) throw std::runtime_error("PNG encoding failed");
    return png;
}

std::optional<plat::Image> DecodePng(const std::vector<uint8_t>& bytes) {
    // stb takes the length as an int, so larger input is turned away before the cast.
    if (bytes.empty() || bytes.size() > static_cast<size_t>(INT_MAX)) return std::nullopt;
    int w = 0;
    int h = 0;
    int channels = 0;
    // The final 4 asks for RGBA whatever the file holds; channels receives the file's own count
    // and is not used. The buffer belongs to stb and must go back through stbi_image_free.
    stbi_uc* rgba =
        stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    if (!rgba) return std::nullopt;
    plat::Image image;
    image.Reset(w, h);
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        const stbi_uc* p = rgba + i * 4;
        image.pixels[i] = static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[0]) << 16 |
                          static_cast<uint32_t>(p[1]) << 8 | p[2];
    }
    stbi_image_free(rgba);
    return image;
}
