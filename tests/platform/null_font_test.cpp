/*
 * Tests a font rasterizer whose metrics follow from the requested height, so text layout has
 * predictable numbers. The rasterizer is made from a list of family names to recognise and a flag
 * for ink; Find picks a family, and Open returns the font that measures and draws.
 */
#include "platform/null/null_font.h"

#include <gtest/gtest.h>

namespace plat {
namespace {

TEST(NullFont, FindsOnlyTheFamiliesItPretendsToHave) {
    auto fonts = MakeNullFontRasterizer({"IPAGothic"});
    const auto found = fonts->Find({"MS Gothic", "IPAGothic"});
    ASSERT_TRUE(found);
    EXPECT_EQ(found->family, "IPAGothic");
    EXPECT_TRUE(found->requested);
    // An unknown family is no failure: the result is named "null", is marked as not requested and
    // keeps the weight asked for.
    const auto fallback = fonts->Find({"Meiryo"}, 700);
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->family, "null");
    EXPECT_FALSE(fallback->requested);
    EXPECT_EQ(fallback->weight, 700);

    std::string error;
    // A height of 0 yields no font and fills in the error text.
    EXPECT_EQ(fonts->Open({{"IPAGothic"}, 0, FontHeight::Cell, 400}, &error), nullptr);
    EXPECT_FALSE(error.empty());
}

TEST(NullFont, ReportsCellMetricsAndNarrowAdvancesForAsciiAndHalfWidthKana) {
    auto fonts = MakeNullFontRasterizer();
    auto font = fonts->Open({{"x"}, 48, FontHeight::Cell, 400});
    ASSERT_NE(font, nullptr);
    // 48 * 4 / 5 is 38 in whole numbers, and the descent is the remaining 10.
    EXPECT_EQ(font->Ascent(), 38);
    EXPECT_EQ(font->Descent(), 10);
    EXPECT_EQ(font->Advances("aｱ仮 "), (std::vector<int>{24, 24, 48, 24}));
    EXPECT_EQ(font->Measure("a仮").width, 72);

    CoverageBitmap bitmap;
    bitmap.Reset(100, 48);
    font->Draw(bitmap, 0, 0, "a仮");
    EXPECT_TRUE(bitmap.Empty());  // no ink unless asked for
}

TEST(NullFont, WithInkDrawsABoxPerCharacterButSpaces) {
    auto fonts = MakeNullFontRasterizer({}, true);
    auto font = fonts->Open({{"x"}, 20, FontHeight::Cell, 400});  // ascent 16, narrow 10
    CoverageBitmap bitmap;
    bitmap.Reset(60, 20);
    // The last argument replaces the advance as the step between characters, but not the box
    // width: b starts at 2 + 2 * 15 = 32 and covers columns 32 to 40.
    font->Draw(bitmap, 2, 0, "a b", 15);  // at 2, 17, 32
    const struct {
        int x, y;
        uint8_t ink;
    } cases[] = {
        {2, 1, 255},  {10, 15, 255}, {11, 5, 0},  // box: advance - 1 wide, rows 1..ascent-1
        {2, 0, 0},    {2, 16, 0},                 // above and below it
        {17, 5, 0},   {25, 5, 0},                 // the space
        {32, 5, 255}, {40, 5, 255},  {41, 5, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(bitmap.At(c.x, c.y), c.ink) << c.x << "," << c.y;
}

}  // namespace
}  // namespace plat
