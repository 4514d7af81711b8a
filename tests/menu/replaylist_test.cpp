/*
 * Compares whole replay list rows, character by character, with the text expected for each row
 * kind. Entry gives one valid replay, and each case changes the few fields it is about before Row
 * formats it. SavingRow is checked apart, since it takes the replay data without a stored entry
 * and leaves the name blank.
 */
#include "menu/replaylist.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

namespace {

// The baseline prints as Tester, 26/12/15 09:05, Velkin, Blue2, Hard, All. The year counts from
// 1900 and the month from zero, so 126 and 11 mean December 2026. The time is built as local time,
// with daylight saving left to mktime. A rate of 1.25 is an exact tie and is expected as 1.2.
ReplayEntryInf Entry() {
    ReplayEntryInf e;
    e.file = "qelo_ud0001.rpy";
    std::memcpy(e.data.name, "Tester  ", 9);
    std::tm t{};
    t.tm_year = 126, t.tm_mon = 11, t.tm_mday = 15, t.tm_hour = 9, t.tm_min = 5, t.tm_isdst = -1;
    e.data.date = static_cast<int64_t>(std::mktime(&t));
    e.data.chara = 1;
    e.data.stones[0] = 3;
    e.data.rank = 2;
    e.data.stage = 4;
    e.data.slowRate = 1.25f;
    e.data.practiceCard = -1;
    return e;
}

TEST(ReplayListRows, BothListsPrintEachKindOfRowFromTheDisplayTables) {
    using replaylist::RowKind;
    const ReplayEntryInf stored = Entry();
    ReplayEntryInf spell = Entry();
    // The flag replaces the difficulty with SpellPr (Sp in the pause layout), and the stage column
    // gives the card's number from one: 11 prints as 12.
    spell.data.flags = rpyfmt::DataHeader::kFlagSpellPractice;
    spell.data.practiceCard = 11;
    ReplayEntryInf stageOne = Entry();  // saved in stage 1, on Extra, by the first character
    stageOne.data.stage = 1;
    stageOne.data.rank = 4;
    stageOne.data.chara = 0;
    ReplayEntryInf longName = Entry();
    // Nine bytes overwrite the terminator too, so the row must stop by itself after eight
    // characters.
    std::memcpy(longName.data.name, "ABCDEFGHI", 9);  // no terminator in reach
    ReplayEntryInf badChara = Entry();
    // Characters 0 and 1 have names; 2 is the first without one. Such an entry must print as an
    // empty slot, as must the bad shot type and stage below.
    badChara.data.chara = 2;
    ReplayEntryInf badShot = Entry();
    badShot.data.stones[0] = 8;
    ReplayEntryInf badStage = Entry();
    badStage.data.stage = 6;

    const std::string empty0 = "No.07 -------- --/--/-- --:-- ------ ------- ------- --- ---%";
    const std::string emptyUser = "User  -------- --/--/-- --:-- ------ ------- ------- --- ---%";
    const std::string emptyPause = "No.07 -------- --/--/-- ------ -- St-";
    struct Case {
        // Points to the entries above, which outlive the table; null stands for an empty slot.
        const ReplayEntryInf* entry;
        RowKind kind;
        std::string expected;
    };
    const Case cases[] = {
        {nullptr, RowKind::kNumbered, empty0},
        {nullptr, RowKind::kUser, emptyUser},
        {nullptr, RowKind::kPause, emptyPause},
        {&stored, RowKind::kNumbered,
         "No.07 Tester   26/12/15 09:05 Velkin Blue2   Hard    All 1.2%"},
        {&stored, RowKind::kUser,
         "qelo_ud0001.rpy  Tester   26/12/15 09:05 Velkin Blue2   Hard    All 1.2%"},
        {&stored, RowKind::kPause, "No.07 Tester   26/12/15 Velkin H  All"},
        {&spell, RowKind::kNumbered,
         "No.07 Tester   26/12/15 09:05 Velkin Blue2   SpellPr  12 1.2%"},
        {&spell, RowKind::kPause, "No.07 Tester   26/12/15 Velkin Sp  12"},
        {&stageOne, RowKind::kNumbered,
         "No.07 Tester   26/12/15 09:05 Aozel  Blue2   Extra   St1 1.2%"},
        {&stageOne, RowKind::kPause, "No.07 Tester   26/12/15 Aozel  EX St1"},
        {&longName, RowKind::kNumbered,
         "No.07 ABCDEFGH 26/12/15 09:05 Velkin Blue2   Hard    All 1.2%"},
        {&longName, RowKind::kPause, "No.07 ABCDEFGH 26/12/15 Velkin H  All"},
        {&badChara, RowKind::kNumbered, empty0},
        {&badChara, RowKind::kPause, emptyPause},
        {&badShot, RowKind::kUser, emptyUser},
        {&badStage, RowKind::kNumbered, empty0},
        {&badStage, RowKind::kPause, emptyPause},
    };
    // Row number 7 shows in the numbered and pause layouts only. A user row starts with the file
    // name, or with "User" when it has no usable entry.
    for (const Case& c : cases) EXPECT_EQ(replaylist::Row(7, c.entry, c.kind), c.expected);
    EXPECT_EQ(replaylist::SlotFile(1), "qelo_01.rpy");
    EXPECT_EQ(replaylist::SlotFile(25), "qelo_25.rpy");
}

TEST(ReplayListRows, SavingRowHasABlankName) {
    using replaylist::RowKind;
    ReplayEntryInf e = Entry();
    e.data.stage = 1;
    // The title's saving follows a whole game: the stage shows as the last.
    EXPECT_EQ(replaylist::SavingRow(3, e.data, RowKind::kNumbered),
              "No.03          26/12/15 09:05 Velkin Blue2   Hard    St3 1.2%");
    // The pause layout keeps the stage in the data, so the same replay reads St1 here and St3
    // above.
    EXPECT_EQ(replaylist::SavingRow(3, e.data, RowKind::kPause),
              "No.03          26/12/15 Velkin H  St1");
    // A rank outside the table turns the row being saved into the empty one, dashes in place of
    // the blank name.
    e.data.rank = 9;
    EXPECT_EQ(replaylist::SavingRow(3, e.data, RowKind::kNumbered),
              "No.03 -------- --/--/-- --:-- ------ ------- ------- --- ---%");
    EXPECT_EQ(replaylist::SavingRow(3, e.data, RowKind::kPause),
              "No.03 -------- --/--/-- ------ -- St-");
}

}  // namespace
