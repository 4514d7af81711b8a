#include "platform/cp932.h"

#include <gtest/gtest.h>

namespace plat {
namespace {

TEST(Cp932, ConvertsToUtf8AndReplacesWhatIsNotText) {
    const struct {
        std::string_view in;
        std::string_view out;
    } cases[] = {
        {"Play 123", "Play 123"},
        {"\x89\xBC", "仮"},
        {"\x83\x65\x83\x58\x83\x67", "テスト"},
        {"\xB1\xB2", "ｱｲ"},         // half-width katakana, one byte each
        {"\x87\x40", "①"},          // an extension of the Windows code page
        {"\x81\x60", "～"},         // the Windows mapping of the wave dash
        {"\\~", "\\~"},             // ASCII stays ASCII
        {"a\x80z", "a\uFFFDz"},     // not a character
        {"\x89\x20!", "\uFFFD !"},  // lead byte without a trail byte
        {"ok\x89", "ok\uFFFD"},     // cut off at the end
        {"\xFD\xFE\xFF", "\uFFFD\uFFFD\uFFFD"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Cp932ToUtf8(c.in), c.out) << c.in;
}

TEST(Cp932, ConvertsFromUtf8AndMarksWhatItCannotHold) {
    const struct {
        std::string_view in;
        std::string_view out;
    } cases[] = {
        {"仮", "\x89\xBC"},
        {"データが壊れています",
         "\x83\x66\x81\x5B\x83\x5E\x82\xAA\x89\xF3\x82\xEA\x82\xC4\x82\xA2"
         "\x82\xDC\x82\xB7"},
        {"ｱ", "\xB1"},
        {"a😀b", "a?b"},  // no such character in the code page
        {"a\xFF"
         "b",
         "a?b"},               // not UTF-8
        {"a\xE4\xBB", "a??"},  // cut off: each byte of it
    };
    for (const auto& c : cases) EXPECT_EQ(Utf8ToCp932(c.in), c.out) << c.in;
    // Back again without loss.
    const std::string text = "碧瑠 ver 0.01a ①～";
    EXPECT_EQ(Cp932ToUtf8(Utf8ToCp932(text)), text);
}

TEST(Cp932, TruncationNeverSplitsACharacter) {
    const std::string_view kana = "\x83\x65\x83\x58";  // two double-byte characters
    const struct {
        std::string_view text;
        size_t limit;
        size_t kept;
    } cases[] = {
        {kana, 4, 4},
        {kana, 3, 2},  // the second lead byte alone is dropped
        {kana, 1, 0},
        {"ab\x83\x65", 3, 2},
        {"\xB1\xB2\xB3", 2, 2},  // half-width katakana are single bytes
        {"abc", 10, 3},
        {"ab\x83", 10, 2},  // a lone lead byte at the very end goes too
        {"", 5, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Cp932Truncate(c.text, c.limit), c.kept) << c.text << " " << c.limit;
    }
}

}  // namespace
}  // namespace plat
