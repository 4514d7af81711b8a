#include "menu/replaylist.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

namespace {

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

TEST(ReplayListRows, PrintEachKindOfRow) {
    const ReplayEntryInf stored = Entry();
    ReplayEntryInf spell = Entry();
    spell.data.flags = rpyfmt::DataHeader::kFlagSpellPractice;
    spell.data.practiceCard = 11;
    ReplayEntryInf longName = Entry();
    std::memcpy(longName.data.name, "ABCDEFGHI", 9);  // no terminator in reach
    ReplayEntryInf badChara = Entry();
    badChara.data.chara = 2;
    ReplayEntryInf badShot = Entry();
    badShot.data.stones[0] = 8;
    ReplayEntryInf badStage = Entry();
    badStage.data.stage = 6;

    const std::string empty0 = "No.07 -------- --/--/-- --:-- ------ ------- ------- --- ---%";
    const std::string emptyUser = "User  -------- --/--/-- --:-- ------ ------- ------- --- ---%";
    struct Case {
        const ReplayEntryInf* entry;
        bool user;
        std::string expected;
    };
    const Case cases[] = {
        {nullptr, false, empty0},
        {nullptr, true, emptyUser},
        {&stored, false, "No.07 Tester   26/12/15 09:05 Velkin Blue2   Hard    All 1.2%"},
        {&stored, true, "qelo_ud0001.rpy  Tester   26/12/15 09:05 Velkin Blue2   Hard    All 1.2%"},
        {&spell, false, "No.07 Tester   26/12/15 09:05 Velkin Blue2   SpellPr  12 1.2%"},
        {&longName, false, "No.07 ABCDEFGH 26/12/15 09:05 Velkin Blue2   Hard    All 1.2%"},
        {&badChara, false, empty0},
        {&badShot, true, emptyUser},
        {&badStage, false, empty0},
    };
    for (const Case& c : cases) EXPECT_EQ(replaylist::Row(7, c.entry, c.user), c.expected);
}

TEST(ReplayListRows, SavingRowHasABlankNameAndTheLastStage) {
    ReplayEntryInf e = Entry();
    EXPECT_EQ(replaylist::SavingRow(3, e.data),
              "No.03          26/12/15 09:05 Velkin Blue2   Hard    St3 1.2%");
    e.data.rank = 9;
    EXPECT_EQ(replaylist::SavingRow(3, e.data),
              "No.03 -------- --/--/-- --:-- ------ ------- ------- --- ---%");
}

}  // namespace
