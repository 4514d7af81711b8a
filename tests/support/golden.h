// Pictures compared with what they should be, channel by channel within a
// tolerance. A failed comparison leaves the actual picture (and the expected
// one, when there is one) as PNG files in the failure folder, for a person to
// look at: $QELO_GOLDEN_DIR when set, else golden-failures/ in the current
// folder.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "platform/gfx.h"

namespace golden {

// Opaque colours (A8R8G8B8 words).
inline constexpr uint32_t kBlack = 0xFF000000u;
inline constexpr uint32_t kWhite = 0xFFFFFFFFu;
inline constexpr uint32_t kRed = 0xFFFF0000u;
inline constexpr uint32_t kGreen = 0xFF00FF00u;
inline constexpr uint32_t kBlue = 0xFF0000FFu;

// The channel of a colour at `shift`: 16 red, 8 green, 0 blue, 24 alpha.
inline int Channel(uint32_t argb, int shift) {
    return static_cast<int>((argb >> shift) & 0xFFu);
}

// The smallest box (inclusive) holding every pixel added; right is -1 while
// it holds none.
struct Bounds {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    void Add(int x, int y) {
        left = std::min(left, x), top = std::min(top, y);
        right = std::max(right, x), bottom = std::max(bottom, y);
    }
};
std::ostream& operator<<(std::ostream& os, const Bounds& b);

// One pixel that must hold a colour (an A8R8G8B8 word).
struct ExpectedPixel {
    int x = 0;
    int y = 0;
    uint32_t argb = 0;
};

// The largest difference of the four channels of two colours.
int ChannelDistance(uint32_t a, uint32_t b);

// Red, green and blue each within `tolerance` (alpha not compared).
::testing::AssertionResult RgbNear(uint32_t actual, uint32_t expected, int tolerance);

// Every pixel of `actual` within `tolerance` of the same pixel of `expected`,
// and both of one size. `name` names the files written on failure.
::testing::AssertionResult ImagesNear(const plat::Image& actual, const plat::Image& expected,
                                      int tolerance, const std::string& name);

// The listed pixels of `actual` within `tolerance` of their colours.
::testing::AssertionResult PixelsNear(const plat::Image& actual,
                                      const std::vector<ExpectedPixel>& expected, int tolerance,
                                      const std::string& name);

// Where failures are written; made on first use.
std::filesystem::path FailureDir();

// Writes the picture as a PNG file; false when it cannot.
bool WritePng(const plat::Image& image, const std::filesystem::path& path);

}  // namespace golden
