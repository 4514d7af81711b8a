/*
 * Checks UTF-8 decoding, then font lookup, metrics and drawing through FreeType with real font
 * files. A test typically asks the fixture's rasterizer for a font by family list, pixel height
 * and weight, draws text into a coverage bitmap, and judges sizes and ink instead of comparing
 * stored images. IPAGothic and IPAMincho must be installed, or the tests that name them fail.
 * Expectations on fallback fonts are ranges, since the face chosen depends on the machine.
 */
#include "platform/font.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>

#include "platform/font/freetype_font.h"

namespace plat {
namespace {

int InkSum(const CoverageBitmap& bitmap) {
    // The int seed makes the sum an int whatever the pixel type, so coverage values do not wrap
    // while adding up.
    return std::accumulate(bitmap.pixels.begin(), bitmap.pixels.end(), 0);
}

// Columns [first, last] that hold any ink; {-1, -1} when none do.
std::pair<int, int> InkColumns(const CoverageBitmap& bitmap) {
    int first = -1;
    int last = -1;
    for (int x = 0; x < bitmap.width; ++x) {
        for (int y = 0; y < bitmap.height; ++y) {
            if (bitmap.At(x, y) != 0) {
                if (first < 0) first = x;
                last = x;
                // Leaves only this column's scan; later columns are still visited, so last ends at
                // the rightmost inked one.
                break;
            }
        }
    }
    return {first, last};
}

// Malformed input yields one U+FFFD per byte, not per sequence: the three bytes of an encoded
// surrogate become three replacements, and the two of a truncated character become two.
TEST(DecodeUtf8, DecodesTextAndReplacesWhatIsNotText) {
    const struct {
        std::string_view in;
        std::u32string out;
    } cases[] = {
        {"Play", U"Play"},
        {"解像度", U"解像度"},
        {"×（）", U"×（）"},
        {"\xF0\x9F\x98\x80", U"\U0001F600"},
        {"a\x80z", U"a\uFFFDz"},                  // stray continuation byte
        {"\xE8\xA7", U"\uFFFD\uFFFD"},            // truncated sequence
        {"\xC0\xAF", U"\uFFFD\uFFFD"},            // overlong '/'
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},  // surrogate
        {"\xFF", U"\uFFFD"},
        {"", U""},
    };
    for (const auto& c : cases) EXPECT_EQ(DecodeUtf8(c.in), c.out) << c.in;
}

class FontTest : public ::testing::Test {
  protected:
    std::unique_ptr<Font> Open(std::vector<std::string> families, int px,
                               FontHeight kind = FontHeight::Em, int weight = 400) {
        FontSpec spec;
        spec.families = std::move(families);
        spec.pixelHeight = px;
        spec.heightKind = kind;
        spec.weight = weight;
        std::string error;
        auto font = rasterizer.Open(spec, &error);
        // A fatal assertion cannot be used in a function that returns a value, so a failure is
        // recorded with its reason and null is returned. Callers must assert the pointer before
        // using it.
        EXPECT_TRUE(font) << error;
        return font;
    }

    FreeTypeRasterizer rasterizer;
};

TEST_F(FontTest, FindsTheFamilyAskedForOrFallsBackToAJapaneseFace) {
    // The missing first name must be skipped, and a match on the second still counts as requested.
    const auto gothic = rasterizer.Find({"No Such Family 7", "IPAGothic"});
    ASSERT_TRUE(gothic);
    EXPECT_EQ(gothic->family, "IPAGothic");
    EXPECT_TRUE(gothic->requested);
    EXPECT_TRUE(gothic->japanese);
    EXPECT_TRUE(std::filesystem::exists(gothic->file));

    // Blanks and ASCII case do not count in family names.
    const auto mincho = rasterizer.Find({"ipa mincho"});
    ASSERT_TRUE(mincho);
    EXPECT_EQ(mincho->family, "IPAMincho");

    for (const std::vector<std::string>& families :
         {std::vector<std::string>{"No Such Family 7"}, std::vector<std::string>{}}) {
        const auto fallback = rasterizer.Find(families);
        ASSERT_TRUE(fallback);
        EXPECT_FALSE(fallback->requested);
        EXPECT_TRUE(fallback->japanese) << fallback->family;
    }
}

TEST_F(FontTest, RendersJapaneseAndLatinTextAtAPlausibleSize) {
    // An unknown family forces the fallback face, so this covers text drawn when no requested font
    // exists.
    auto font = Open({"No Such Family 7"}, 24);
    ASSERT_TRUE(font);
    EXPECT_GE(font->LineHeight(), 24);
    EXPECT_LE(font->LineHeight(), 40);

    const CoverageBitmap kanji = font->Render("解像度");
    EXPECT_FALSE(kanji.Empty());
    EXPECT_EQ(kanji.height, font->LineHeight());
    EXPECT_EQ(kanji.baseline, font->Ascent());
    // Three full-width characters are about three ems wide.
    EXPECT_GE(kanji.width, 3 * 24 - 6);
    // With 24-pixel ems the accepted widths run from 66 to 78.
    EXPECT_LE(kanji.width, 3 * 24 + 6);
    // At a width of 72, ink must start by column 4 and reach column 67 or beyond. A blank bitmap
    // gives -1 for both and fails the second check.
    const auto [first, last] = InkColumns(kanji);
    EXPECT_LE(first, 4);
    EXPECT_GE(last, kanji.width - 5);

    const CoverageBitmap play = font->Render("Play");
    EXPECT_FALSE(play.Empty());
    EXPECT_GE(play.width, 24);
    EXPECT_LE(play.width, 3 * 24);
    // The lambda keeps one vector alive, so that begin and end come from the same container.
    EXPECT_EQ(font->Measure("Play").width, [&] {
        auto a = font->Advances("Play");
        return std::accumulate(a.begin(), a.end(), 0);
    }());
    // Advances count characters, not bytes: these three take nine bytes in UTF-8.
    EXPECT_EQ(font->Advances("解像度").size(), 3u);

    EXPECT_EQ(font->Render("").width, 0);
}

TEST_F(FontTest, CellHeightMakesTheLineExactlyThatTall) {
    for (int px : {15, 24, 48, 72}) {
        auto font = Open({"IPAGothic"}, px, FontHeight::Cell);
        ASSERT_TRUE(font);
        EXPECT_EQ(font->LineHeight(), px);
        EXPECT_GT(font->Ascent(), font->Descent());
    }
}

TEST_F(FontTest, BoldIsHeavierAndWider) {
    auto normal = Open({"IPAMincho"}, 32, FontHeight::Em, 400);
    auto semibold = Open({"IPAMincho"}, 32, FontHeight::Em, 600);
    auto bold = Open({"IPAMincho"}, 32, FontHeight::Em, 700);
    ASSERT_TRUE(normal && semibold && bold);
    // Face, size and text are the same, so weight alone accounts for the difference in ink.
    const int n = InkSum(normal->Render("起動時"));
    const int s = InkSum(semibold->Render("起動時"));
    const int b = InkSum(bold->Render("起動時"));
    EXPECT_LT(n, s);
    EXPECT_LT(s, b);
    EXPECT_GT(bold->Measure("起動時").width, normal->Measure("起動時").width);
}

TEST_F(FontTest, SpacingPlacesEachCharacterAtItsOwnColumn) {
    auto font = Open({"IPAGothic"}, 20);
    ASSERT_TRUE(font);
    CoverageBitmap spaced;
    spaced.Reset(120, font->LineHeight());
    // A spacing of 40 puts the characters at x = 3, 43 and 83, whatever their own advances.
    font->Draw(spaced, 3, 0, "亜iW", 40);
    CoverageBitmap apart;
    apart.Reset(120, font->LineHeight());
    font->Draw(apart, 3, 0, "亜");
    font->Draw(apart, 43, 0, "i");
    font->Draw(apart, 83, 0, "W");
    EXPECT_EQ(spaced.pixels, apart.pixels);
}

TEST_F(FontTest, DrawingIsClippedToTheBitmap) {
    auto font = Open({"IPAGothic"}, 32);
    ASSERT_TRUE(font);
    CoverageBitmap small;
    small.Reset(10, 8);
    // The positions start off the top left, across edges and wholly outside. The bitmap is not
    // reset between draws, so the final ink check needs just one of them to leave a mark.
    for (auto [x, y] : {std::pair{-20, -20}, {-5, 3}, {5, -10}, {8, 6}, {200, 200}}) {
        font->Draw(small, x, y, "解像度 Play");
    }
    EXPECT_EQ(small.pixels.size(), 80u);
    EXPECT_FALSE(small.Empty());
}

TEST_F(FontTest, AFontThatCannotBeOpenedFailsWithAReason) {
    FontMatch missing;
    missing.file = "/nonexistent/font.ttf";
    FontSpec spec;
    std::string error;
    EXPECT_EQ(FreeTypeFont::Open(missing, spec, &error), nullptr);
    EXPECT_NE(error.find("/nonexistent/font.ttf"), std::string::npos) << error;

    const auto gothic = rasterizer.Find({"IPAGothic"});
    ASSERT_TRUE(gothic);
    spec.pixelHeight = 0;
    // Without this, the message from the first failure would satisfy the last check.
    error.clear();
    EXPECT_EQ(FreeTypeFont::Open(*gothic, spec, &error), nullptr);
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace plat
