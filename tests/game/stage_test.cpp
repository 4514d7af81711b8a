/*
 * Checks the stage table and the calls that pick a row from it. Tests declared with plain TEST
 * only read the table or build paths; those on the fixture move the stage through g_gameState and
 * then compare the current row with the row the table returns for the expected number. The
 * contents are held against literal copies, so a change to a table entry has to be repeated here.
 * Lookups by row, slot, character or stone answer null outside their range, while stage changes
 * clamp to the first or last row instead.
 */
#include "game/stage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>

#include "game/gamestate.h"

namespace {

// Copies the whole game state before a test and puts it back afterwards. The current row gets its
// own call in TearDown and ends on row 0, whatever it was before the test.
class StageTableTest : public ::testing::Test {
  protected:
    void SetUp() override { saved = g_gameState; }
    void TearDown() override {
        g_gameState = saved;
        stageSetCurrentRow(0);
    }
    GameStateInf saved;
};

// Turns a null name into readable text, because building a std::string from a null pointer is
// undefined; a missing entry then fails as an ordinary mismatch.
std::string Str(const char* s) {
    return s ? s : "(null)";
}

TEST(StageTable, RowsNameTheirFilesAndMusic) {
    const struct {
        const char *background, *script, *stageMusic, *bossMusic, *logo;
        // Row 0 borrows the background, logo and music numbers of row 1 but has its own script,
        // and plays one track for both stage and boss. From row 1 on, the numbers are 2n-1 and 2n,
        // so row 3 has 5 and 6.
        int stageNumber, bossNumber;
    } rows[kStageCount] = {
        {"st01.std", "st00.ecl", "qelo_02", "qelo_02", "st01logo.anm", 1, 2},
        {"st01.std", "st01.ecl", "qelo_02", "qelo_03", "st01logo.anm", 1, 2},
        {"st02.std", "st02.ecl", "qelo_04", "qelo_05", "st02logo.anm", 3, 4},
        {"st03.std", "st03.ecl", "qelo_06", "qelo_07", "st03logo.anm", 5, 6},
    };
    for (int n = 0; n < kStageCount; ++n) {
        SCOPED_TRACE(n);
        const StageRowInf* row = stageGetRow(n);
        // Stops here on null, since the checks below dereference the row.
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->number, n);
        EXPECT_EQ(Str(row->background), rows[n].background);
        EXPECT_EQ(Str(row->script), rows[n].script);
        EXPECT_EQ(Str(row->stageMusic), rows[n].stageMusic);
        EXPECT_EQ(Str(row->bossMusic), rows[n].bossMusic);
        EXPECT_EQ(Str(row->logo), rows[n].logo);
        EXPECT_EQ(row->stageMusicNumber, rows[n].stageNumber);
        EXPECT_EQ(row->bossMusicNumber, rows[n].bossNumber);
        EXPECT_EQ(row->spare, 0);
    }
    // The indexes just outside both ends of the table give null and are not clamped.
    EXPECT_EQ(stageGetRow(-1), nullptr);
    EXPECT_EQ(stageGetRow(kStageCount), nullptr);
}

TEST(StageTable, FirstRowHasDialogueOnlyForTheFirstFourSlots) {
    const StageRowInf* row = stageGetRow(0);
    const char* names[] = {"st01a.msg", "st01b.msg", "st01c.msg", "st01d.msg"};
    for (int stone = 0; stone < 4; ++stone) {
        EXPECT_EQ(Str(row->GetDialogue(0, stone)), names[stone]);
    }
    for (int slot = 4; slot < StageRowInf::kDialogueSlots; ++slot) {
        EXPECT_EQ(row->GetDialogueSlot(slot), nullptr) << slot;
    }
    // The same gaps seen through the character and stone lookup: the fifth stone of character 0
    // and the first stone of character 1 have no file in this row.
    EXPECT_EQ(row->GetDialogue(0, 4), nullptr);
    EXPECT_EQ(row->GetDialogue(1, 0), nullptr);
}

TEST(StageTable, LaterRowsShareOneDialoguePerStoneColour) {
    for (int n = 1; n < kStageCount; ++n) {
        const StageRowInf* row = stageGetRow(n);
        for (int chara = 0; chara < 2; ++chara) {
            for (int stone = 0; stone < 8; ++stone) {
                char want[32];
                // Two neighbouring stones share a file through the integer division: row 2,
                // character 1, stone 5 gives 5 / 2 = 2 and so "st02v2.msg".
                std::snprintf(want, sizeof want, "st0%d%c%d.msg", n, chara ? 'v' : 'a', stone / 2);
                EXPECT_EQ(Str(row->GetDialogue(chara, stone)), want)
                    << "row " << n << " chara " << chara << " stone " << stone;
            }
        }
    }
    // Two names spelled out, so that the format above is itself checked; stone 1 still maps to
    // file 0.
    EXPECT_EQ(Str(stageGetRow(1)->GetDialogue(0, 1)), "st01a0.msg");
    EXPECT_EQ(Str(stageGetRow(1)->GetDialogue(1, 0)), "st01v0.msg");
}

TEST(StageTable, DialogueLookupRefusesOutOfRangeChoices) {
    const StageRowInf* row = stageGetRow(1);
    // Character and stone are limited separately: {0, 8} must be refused for its stone alone,
    // although the character is valid.
    const struct {
        int chara, stone;
    } cases[] = {{-1, 0}, {2, 0}, {0, -1}, {0, 8}, {1, 8}, {100, 100}};
    for (const auto& c : cases) {
        EXPECT_EQ(row->GetDialogue(c.chara, c.stone), nullptr) << c.chara << " " << c.stone;
    }
    EXPECT_EQ(row->GetDialogueSlot(-1), nullptr);
    EXPECT_EQ(row->GetDialogueSlot(16), nullptr);
}

TEST(StageTable, BossRecords) {
    // Here -1 stands for an absent sprite or panel, so a cardAnm of 0, as row 0 has below, is a
    // real value.
    const StageBossInf& last = stageGetRow(3)->bosses[1];
    EXPECT_EQ(last.cardAnm, 3);
    EXPECT_EQ(last.cardScript, 10);
    // No second spell-card sprite and no dialogue sprites.
    for (int v : {last.cardAnm2, last.cardScript2, last.msgAnm, last.msgScript, last.msgAnm2,
                  last.msgScript2, last.namePanel}) {
        EXPECT_EQ(v, -1);
    }
    const StageBossInf& boss3 = stageGetRow(3)->bosses[0];
    EXPECT_EQ(boss3.msgScript, 14);
    EXPECT_EQ(boss3.namePanel, 2);
    EXPECT_EQ(stageGetRow(2)->bosses[0].namePanel, 1);
    EXPECT_EQ(stageGetRow(1)->bosses[1].msgAnm, -1);
    EXPECT_EQ(stageGetRow(0)->bosses[1].cardAnm, 0);
    // No boss keeps the stage background through its cards.
    for (int n = 0; n < kStageCount; ++n) {
        for (const StageBossInf& b : stageGetRow(n)->bosses) EXPECT_EQ(b.keepBackground, 0) << n;
    }

    // The mid-boss up to phase 40, the stage boss after.
    const StageRowInf* row = stageGetRow(1);
    // Addresses are compared, not contents, so two records with equal values could not hide a
    // wrong choice. 40 and 41 are the two sides of the switch.
    EXPECT_EQ(&row->BossForPhase(0), &row->bosses[1]);
    EXPECT_EQ(&row->BossForPhase(40), &row->bosses[1]);
    EXPECT_EQ(&row->BossForPhase(41), &row->bosses[0]);
}

TEST_F(StageTableTest, SetStageMovesIndexStartAndRowTogether) {
    // Out-of-range requests are clamped before they are stored: -1 becomes 0 and 9 becomes 3, in
    // the index, the start stage and the row alike.
    const struct { int n, want; } cases[] = {{0, 0}, {2, 2}, {3, 3}, {-1, 0}, {9, 3}};
    for (const auto& c : cases) {
        g_gameState.SetStage(c.n);
        EXPECT_EQ(g_gameState.GetStage(), c.want) << c.n;
        EXPECT_EQ(g_gameState.stats.GetStartStage(), c.want) << c.n;
        EXPECT_EQ(stageCurrentRow(), stageGetRow(c.want)) << c.n;
    }
}

TEST_F(StageTableTest, NextStageStopsOnTheLastRow) {
    g_gameState.SetStage(0);
    // The fourth call finds the last row already reached and stays on 3. The start stage is not
    // touched by any of these steps.
    for (int want : {1, 2, 3, 3}) {
        g_gameState.stats.NextStage();
        EXPECT_EQ(g_gameState.GetStage(), want);
        EXPECT_EQ(stageCurrentRow()->number, want);
    }
    EXPECT_EQ(g_gameState.stats.GetStartStage(), 0);

    // A stage index from a replay beyond the table still lands on a row.
    g_gameState.stats.stage = 500;
    g_gameState.stats.NextStage();
    EXPECT_EQ(stageCurrentRow(), stageGetRow(kLastStage));
}

TEST_F(StageTableTest, RestartGoesBackToTheStartStage) {
    // Sets both start and current stage to 1; the two advances then move only the current one, to
    // 3, so that going back has something to undo.
    g_gameState.SetStage(1);
    g_gameState.stats.NextStage();
    g_gameState.stats.NextStage();
    ASSERT_EQ(stageCurrentRow()->number, 3);
    g_gameState.stats.ReturnToStartStage();
    EXPECT_EQ(g_gameState.GetStage(), 1);
    EXPECT_EQ(stageCurrentRow(), stageGetRow(1));

    // Writes the field directly, past the clamping in SetStage, to show that the return path
    // limits a bad start stage by itself.
    g_gameState.stats.startStage = -7;
    g_gameState.stats.ReturnToStartStage();
    EXPECT_EQ(stageCurrentRow(), stageGetRow(0));
}

TEST(StagePath, NameAfterAnEmptyPrefixInABoundedBuffer) {
    EXPECT_STREQ(gameMakePath("st01a.msg"), "st01a.msg");
    EXPECT_STREQ(gameMakePath(nullptr), "");
    // Longer than the buffer, so the result is cut to kStagePathSize - 1 characters, which leaves
    // room for the terminator.
    const std::string longName(400, 'x');
    EXPECT_EQ(std::string(gameMakePath(longName.c_str())), longName.substr(0, kStagePathSize - 1));
}

TEST(StagePath, EachThreadHasItsOwnBuffer) {
    const char* mine = gameMakePath("st02.std");
    std::string other;
    // The result is copied into a string inside the thread, because that thread's buffer ends with
    // it. The pointer in mine stays valid and must still show the first name after the other call.
    std::thread([&] { other = gameMakePath("st03.std"); }).join();
    EXPECT_STREQ(mine, "st02.std");
    EXPECT_EQ(other, "st03.std");
}

}  // namespace
