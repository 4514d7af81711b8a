/*
 * Drives the name entry grid through the real input record: buttons are pushed as a frame's input,
 * one step is run, and the result, cursor, name and menu sounds are checked. Each press is
 * followed by a step with nothing held, so that the next push counts as a new press. The grid has
 * 13 columns and 7 rows, entries 0 to 90, and its last three entries are blank, back and end.
 */
#include "menu/nameentry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/pad.h"
#include "menu/menuinput.h"

namespace {

class NameEntryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The sink captures this fixture, so the tear-down has to clear it before the fixture is
        // gone.
        menu::g_soundSink = [this](int id) { sounds.push_back(id); };
        *g_inputState[InputInf::kRecordPlayer1] = InputStateInf();
    }
    void TearDown() override {
        menu::g_soundSink = nullptr;
        *g_inputState[InputInf::kRecordPlayer1] = InputStateInf();
    }
    // One frame with `buttons` pressed, then one with nothing.
    NameEntryInf::Result Press(uint32_t buttons) {
        g_inputState[InputInf::kRecordPlayer1]->Push(buttons);
        const NameEntryInf::Result r = entry.Step();
        g_inputState[InputInf::kRecordPlayer1]->Push(0);
        entry.Step();
        // The result of the pressed step is returned; that of the released step is dropped.
        return r;
    }
    std::string Name() const { return entry.Name(); }

    NameEntryInf entry;
    std::vector<int> sounds;
};

TEST_F(NameEntryTest, StartsOnEndWhenANameIsKept) {
    entry.Begin("        ");
    EXPECT_EQ(entry.Cursor(), 0);
    EXPECT_EQ(entry.Length(), 0);
    // The length runs to the last character that is not a space, so the space inside the name
    // counts and the trailing ones do not: 4.
    entry.Begin("ab d    ");
    EXPECT_EQ(entry.Cursor(), NameEntryInf::kEndEntry);
    EXPECT_EQ(entry.Length(), 4);
}

TEST_F(NameEntryTest, GridMovesWrapRowsAndColumns) {
    struct Case {
        int from;
        uint32_t button;
        int expected;
    };
    // Up from 0 wraps to the bottom row, 6 * 13 = 78, and down from 80 returns to column 2 of the
    // top row. Left and right stay in their row: 90 goes to 78, not to 0.
    const Case cases[] = {
        {0, kButtonLeft, 12},  {12, kButtonRight, 0}, {13, kButtonLeft, 25}, {5, kButtonRight, 6},
        {0, kButtonUp, 78},    {80, kButtonDown, 2},  {90, kButtonRight, 78}, {78, kButtonLeft, 90},
    };
    for (const Case& c : cases) {
        entry.Begin("        ");
        // Walk there with the cursor's own moves.
        for (int i = 0; i < c.from % 13; ++i) entry.MoveHorizontal(1);
        // Entry 80 is reached by 80 % 13 = 2 moves right and 80 / 13 = 6 moves down.
        for (int i = 0; i < c.from / 13; ++i) entry.MoveVertical(1);
        ASSERT_EQ(entry.Cursor(), c.from);
        sounds.clear();
        EXPECT_EQ(Press(c.button), NameEntryInf::Result::Moved);
        EXPECT_EQ(entry.Cursor(), c.expected) << "from " << c.from;
        EXPECT_EQ(sounds, std::vector<int>{menu::kSoundMove});
    }
}

TEST_F(NameEntryTest, NinthCharacterReplacesTheEighth) {
    entry.Begin("        ");
    for (int i = 0; i < 7; ++i) EXPECT_EQ(Press(kButtonShot), NameEntryInf::Result::Typed);
    EXPECT_EQ(entry.Cursor(), 0);
    Press(kButtonRight);  // 'B'
    Press(kButtonShot);
    EXPECT_EQ(Name(), "AAAAAAAB");
    EXPECT_EQ(entry.Cursor(), NameEntryInf::kEndEntry);  // jumped after the eighth
    Press(kButtonLeft);                                  // to 89, back
    Press(kButtonLeft);                                  // to 88, blank
    // One row up is 13 entries back: 88 - 13 = 75.
    Press(kButtonUp);                                    // to 75, a sign
    const char typed = NameEntryInf::kCharset[entry.Cursor()];
    Press(kButtonShot);
    // The name is already full, so the new character takes the eighth place and the length stays
    // 8.
    EXPECT_EQ(entry.Length(), 8);
    EXPECT_EQ(Name(), std::string("AAAAAAA") + typed);
}

TEST_F(NameEntryTest, BackAndCancelEraseButNotOnEmpty) {
    entry.Begin("AB      ");
    Press(kButtonLeft);  // end -> back
    ASSERT_EQ(entry.Cursor(), NameEntryInf::kBackEntry);
    sounds.clear();
    EXPECT_EQ(Press(kButtonShot), NameEntryInf::Result::Erased);
    EXPECT_EQ(Name(), "A       ");
    EXPECT_EQ(Press(kButtonBomb), NameEntryInf::Result::Erased);
    EXPECT_EQ(entry.Length(), 0);
    // Both ways erase one character, but the back entry sounds like a confirm and the button like
    // a cancel.
    EXPECT_EQ(sounds, (std::vector<int>{menu::kSoundConfirm, menu::kSoundCancel}));

    sounds.clear();
    // The cursor is still on back. With nothing to erase, the two cases give separate results and
    // no sound, which leaves the reaction to the caller.
    EXPECT_EQ(Press(kButtonShot), NameEntryInf::Result::BackOnEmpty);
    EXPECT_EQ(Press(kButtonBomb), NameEntryInf::Result::CancelOnEmpty);
    EXPECT_TRUE(sounds.empty());
    Press(kButtonRight);
    // End is accepted with an empty name as well.
    EXPECT_EQ(Press(kButtonEnter), NameEntryInf::Result::Done);
}

TEST(NameEntryGlyphs, CommandsUseTheFontsCodes) {
    EXPECT_EQ(NameEntryInf::Glyph(0), 'A');
    EXPECT_EQ(NameEntryInf::Glyph(87), '*');
    // 129 and 128 do not fit a signed 8-bit char, so the code must not be narrowed to one on the
    // way.
    EXPECT_EQ(NameEntryInf::Glyph(88), 129);
    EXPECT_EQ(NameEntryInf::Glyph(89), 127);
    EXPECT_EQ(NameEntryInf::Glyph(90), 128);
}

}  // namespace
