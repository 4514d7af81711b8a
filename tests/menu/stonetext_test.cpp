/*
 * Feeds small hand-written stone texts through the parser and compares the names and lines it
 * stores, then checks how a position converts to its slot in each store and back. The parser cases
 * build a fresh table from a string in memory, so no data file is needed and no case depends on
 * another.
 */
#include "menu/stonetext.h"

#include <gtest/gtest.h>

#include <string>

#include "menu/stoneorder.h"

namespace {

StoneTextInf ParseText(const std::string& text) {
    StoneTextInf t;
    t.Parse(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    return t;
}

TEST(StoneText, KeysMapToTextIndices) {
    struct Case {
        const char* key;
        int index;
    };
    // Character, stone and position pack as 36 * character + 4 * stone + position:
    // VELKIN_SUB_COMMON is 36 + 4 * 8 + 3 = 71. Matching is exact, so lower case or a trailing
    // space gives -1.
    const Case cases[] = {
        {"AOZEL_MAIN_RED", 0},       {"VELKIN_SUB_COMMON", 71}, {"VELKIN_NARROW_BLUE2", 50},
        {"AOZEL_WIDE_GREEN2", 29},   {"AOZEL_MAIN_red", -1},    {"AOZEL_MAIN_RED ", -1},
        {"AOZEL_MIDDLE_RED", -1},    {"", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(StoneTextInf::KeyIndex(c.key), c.index) << c.key;
}

TEST(StoneText, EntriesTakeNamesAndFiveLines) {
    const StoneTextInf t = ParseText(
        "ignored before the first key\r\n"
        "@AOZEL_MAIN_RED\r\nRed\r\n#c\r\n\r\nl1\r\nl2\r\nl3\r\nl4\r\nl5\r\nl6\r\n"
        "@AOZEL_SUB_RED\r\ns1\f\r\n"
        "@AOZEL_MAIN_COMMON\r\nSame\r\nc1\r\n"
        "@VELKIN_MAIN_BOGUS\r\nlost\r\n"
        "@VELKIN_WIDE_BLUE\r\nw1\r\n"
        "\\\r\n@VELKIN_SUB_BLUE\r\nnever\r\n");
    // A MAIN entry's first line names the stone at all four positions; the comment and blank lines
    // after it take no line slot.
    for (int p = 0; p < 4; ++p) EXPECT_EQ(t.names[p], "Red");
    EXPECT_EQ(t.lines[0][0], "l1");
    EXPECT_EQ(t.lines[0][4], "l5");
    // A SUB entry has no name line, so its first line is already text, here without its form feed.
    EXPECT_EQ(t.lines[3][0], "s1");
    EXPECT_EQ(t.lines[3][1], "");
    EXPECT_EQ(t.names[StoneTextInf::Index(0, 8, 3)], "Same");
    EXPECT_EQ(t.lines[StoneTextInf::Index(0, 8, 0)][0], "c1");
    EXPECT_EQ(t.lines[StoneTextInf::Index(1, 2, 1)][0], "w1");
    // The lone backslash ended the parse before this entry.
    EXPECT_EQ(t.lines[StoneTextInf::Index(1, 2, 3)][0], "");
    EXPECT_EQ(t.GetName(0), "Red");
    // Index 9 is 4 * 2 + 1, a stone no entry named.
    EXPECT_EQ(t.GetName(9), "");
}

TEST(StoneText, LongLinesAreCutOnACharacterBoundary) {
    // 254 single bytes then a two-byte character: it does not fit whole.
    const std::string longLine = std::string(254, 'x') + "\x95\x5C" + "tail";
    const StoneTextInf t = ParseText("@AOZEL_MAIN_RED\n" + longLine + "\n" + longLine + "\n");
    // The cut drops the whole pair rather than leave its lead byte 0x95 alone at the end.
    EXPECT_EQ(t.names[0], std::string(254, 'x'));
    EXPECT_EQ(t.lines[0][0], std::string(254, 'x'));
    EXPECT_EQ(cp932Cut("ab\x95\x5C", 4), "ab\x95\x5C");
    EXPECT_EQ(cp932Cut("ab\x95", 4), "ab\x95");  // a lead byte at the very end stays
}

TEST(StoneText, EndOfFileRightAfterAKey) {
    const StoneTextInf t = ParseText("@AOZEL_MAIN_RED");
    EXPECT_EQ(t.names[0], "");
    EXPECT_EQ(t.lines[0][0], "");
}

TEST(StoneOrder, PositionsMapToEachStore) {
    struct Case {
        StoneStore store;
        int main, normal, slow, sub;
    };
    const Case cases[] = {
        {StoneStore::MenuItem, 1, 2, 3, 4},     {StoneStore::StatusRecord, 0, 2, 1, 3},
        {StoneStore::ScoreFile, 0, 1, 2, 3},    {StoneStore::ReplayHeader, 0, 1, 2, 3},
        {StoneStore::TextKey, 0, 1, 2, 3},
    };
    for (const Case& c : cases) {
        // Listed in position order, so p indexes it directly; StatusRecord is the one store that
        // swaps normal and slow.
        const int expected[4] = {c.main, c.normal, c.slow, c.sub};
        for (int p = 0; p < 4; ++p) {
            EXPECT_EQ(stoneStoreIndex(p, c.store), expected[p]);
            EXPECT_EQ(stonePositionAt(expected[p], c.store), p);
        }
        EXPECT_EQ(stoneStoreIndex(4, c.store), -1);
        EXPECT_EQ(stonePositionAt(9, c.store), -1);
    }
    EXPECT_EQ(stonePositionAt(0, StoneStore::MenuItem), -1);  // the centre
}

}  // namespace
