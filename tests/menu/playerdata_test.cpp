/*
 * Checks the player data screens at two levels. The first tests call the grid and card arithmetic
 * directly, with no title running. The fixture tests fill in score or status records, then go
 * through the title with key presses and look at the printed text, the cursors, the sounds and the
 * live sprites. Records are written before the menu item is opened, and RunTo brings the title to
 * a given state and sub-state before a test reads that screen.
 */
#include "menu/playerdata.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>

#include "core/locktable.h"
#include "title_screen_fixture.h"
#include "tools/demo/demo_title_panels.h"

namespace {

// The cases describe 24 cells in rows of ten, with 20 to 23 as the short last row. Left and right
// wrap inside the row, so 20 goes left to 23. Up and down step by ten and wrap over all 24 cells,
// so the column can change: 15 down is 25, less 24 gives 1, and 5 up is -5, plus 24 gives 19.
TEST(AchievementGrid, RowsWrapForLeftAndRightAndTheGridForUpAndDown) {
    const struct {
        int at, dx, dy, expected;
    } cases[] = {
        {3, 1, 0, 4},   {0, -1, 0, 9},  {9, 1, 0, 0},   {19, 1, 0, 10},
        {20, -1, 0, 23}, {23, 1, 0, 20},  // the short last row
        {5, 0, -1, 19}, {19, 0, 1, 5},  {15, 0, 1, 1},  {23, 0, 1, 9}, {0, 0, 1, 10},
    };
    for (const auto& c : cases)
        EXPECT_EQ(playerdata::GridMove(c.at, c.dx, c.dy), c.expected)
            << c.at << " " << c.dx << " " << c.dy;
}

// Cards are dealt to the four difficulties in turn, so entry n of difficulty d is card 4 * n + d:
// entry 9 of difficulty 1 is 37. An entry past the last one gives -1, and difficulty 4 has no
// pages.
TEST(SpellCardPages, EachDifficultyPagesItsOwnCardsInOrder) {
    for (int d = 0; d < 4; ++d) EXPECT_EQ(playerdata::CardPages(d), 1);
    EXPECT_EQ(playerdata::CardPages(4), 0);
    EXPECT_EQ(playerdata::CardOfDifficulty(1, 0), 1);
    EXPECT_EQ(playerdata::CardOfDifficulty(1, 9), 37);
    EXPECT_EQ(playerdata::CardOfDifficulty(3, 2), 11);
    EXPECT_EQ(playerdata::CardOfDifficulty(1, 10), -1);
}

class PlayerDataTest : public TitleScreenTest {
  protected:
    // The player data menu, on item `item`, confirmed.
    TitleInf* OpenItem(int item) {
        TitleInf* title = AtMenu();
        Open(title, TitleInf::kPlayerData, TitleInf::kPlayerDataMenu, 2);
        for (int i = 0; i < item; ++i) Key(kButtonDown);
        // A helper that returns a value cannot use gtest's ASSERT macros, so a wrong cursor is
        // reported here and the test goes on.
        EXPECT_EQ(title->mainCursor.GetCurrent(), item);
        Key(kButtonShot);
        return title;
    }
    // The caller owns the returned lock and holds the score mutex until that object goes out of
    // scope. The tests keep it in an inner block, so it is released before OpenItem runs the
    // title.
    std::unique_lock<std::recursive_mutex> Lock() {
        return std::unique_lock<std::recursive_mutex>(g_lockTable.Get(kLockScore));
    }
    // The achievements' cursor bar stands under cell `n` once it has moved
    // there, showing.
    void ExpectCursorUnder(TitleInf* title, int n) {
        SCOPED_TRACE(n);
        Wait(kCursorSettles);
        SprtInf* bar = title->FindChild(kDemoAchievementsHeader, kDemoAchievementCursor).GetSprt();
        FVector corners[4];
        // The null test comes first so that CalcQuadCorners is not given a missing bar. A failure
        // leaves only this helper; the calling test carries on.
        ASSERT_TRUE(bar != nullptr && manager->CalcQuadCorners(bar, corners)) << "no cursor bar";
        EXPECT_GT(bar->GetAlpha(), 128.0f) << "the bar does not show";
        // The corners are in rendered pixels and the demo box is not scaled, so they are divided
        // by the render scale before comparing. Corner 0 is the top left, corner 3 the bottom
        // right.
        const float scale = g_app.GetRenderScale();
        const DemoBox want = DemoAchievementCursorBox(n);
        EXPECT_NEAR(corners[0].x / scale, want.left, 0.5f);
        EXPECT_NEAR(corners[0].y / scale, want.top, 0.5f);
        EXPECT_NEAR(corners[3].x / scale, want.right, 0.5f);
        EXPECT_NEAR(corners[3].y / scale, want.bottom, 0.5f);
    }
    static constexpr int kCursorSettles = 10;
};

TEST_F(PlayerDataTest, SpellCardRecordsShowChallengedCardsAndTheRecordsCounts) {
    {
        auto lock = Lock();
        // Card 5 is entry 1 of Normal (4 * 1 + 1) and is printed as No.006, since the numbers on
        // screen start at one. The name is put in the total record, the attempt figures below in
        // the record of one shot type.
        scorefmt::CardHistory& shared = g_score->GetTotalRecord()->history[5];
        std::strcpy(shared.name, plat::Utf8ToCp932("試符「デモ」").c_str());
        shared.counters[2] = 3;
        scorefmt::RecordChunk* own = g_score->GetCharaShotData(0, 1);
        own->history[5].counters[0] = 2;
        own->history[5].counters[2] = 3;
        own->playCount = 12;
        // Play time counts hundredths of a second: 372500 is 3725 seconds, shown as 1:02:05.
        own->playTime = 100 * (3600 + 2 * 60 + 5);
        own->clears[1] = 4;
    }
    TitleInf* title = OpenItem(1);
    RunTo(title, TitleInf::kRecords, 2);
    EXPECT_EQ(title->recordsMode, 1);
    EXPECT_EQ(title->difficultyCursor.GetCurrent(), 1);  // Normal: cards 1, 5, 9, ...
    Key(kButtonRight);  // the first character's second shot type
    Wait(12);
    EXPECT_TRUE(Shows("No.００２   ？？？？？？？？？？？？？？？？？？？？？"));
    EXPECT_TRUE(Shows("No.００６   試符「デモ」"));
    EXPECT_TRUE(ShowsPlain("   2/   3"));
    // Each row's counts stand clear of its text, the long unknown ones too.
    const float scale = g_app.GetRenderScale();
    // Counts the rows compared below. The texts and their counts are paired by equal y, so if
    // nothing matched the loop would check nothing; the total of ten rules that out.
    int rows = 0;
    for (const JapaneseStrInf& r : printer->JapaneseStrs()) {
        if (r.text.rfind("No.", 0) != 0) continue;
        for (int i = 0; i < printer->QueuedCount(); ++i) {
            const AsciiEntryInf& counts = printer->Entry(i);
            if (counts.y != r.y || std::strchr(counts.text, '/') == nullptr) continue;
            EXPECT_GE(counts.x, r.x + static_cast<float>(r.width) * scale / 2.0f)
                << plat::Cp932ToUtf8(r.text);
            ++rows;
        }
    }
    EXPECT_EQ(rows, 10);
    EXPECT_TRUE(ShowsPlain("       12"));
    EXPECT_TRUE(ShowsPlain("  1:02:05"));
    EXPECT_TRUE(ShowsPlain("        4"));
    Key(kButtonShot);  // the only page: back to page 0
    EXPECT_EQ(title->pageCursor.GetCurrent(), 0);
    Key(kButtonUp);  // Easy: cards 0, 4, 8, ...
    Wait(12);
    EXPECT_TRUE(Shows("No.００１"));
    // Normal's rows must be gone, not merely joined by Easy's.
    EXPECT_FALSE(Shows("No.００２"));
    Key(kButtonBomb);
    RunTo(title, TitleInf::kPlayerDataMenu, 2);
    EXPECT_EQ(title->mainCursor.GetCurrent(), 1);
    EXPECT_FALSE(stones->IsShown());
}

TEST_F(PlayerDataTest, RankingRecordsShowTheTableOfTheChosenDifficulty) {
    {
        auto lock = Lock();
        // The indices are difficulty and place. Eight presses of Right pass the first character's
        // shot types to reach this record, and one Down goes from Normal (1) to Hard (2).
        scorefmt::RankingRow& row = g_score->GetCharaShotData(1, 0)->ranking[2][0];
        // The name field takes eight characters padded with spaces; no terminator is copied.
        std::memcpy(row.name, "TESTER  ", 8);
        row.score = 1234567;
        row.date = 0;
    }
    TitleInf* title = OpenItem(0);
    RunTo(title, TitleInf::kRecords, 2);
    EXPECT_EQ(title->recordsMode, 0);
    for (int i = 0; i < 8; ++i) Key(kButtonRight);  // the second character
    Key(kButtonDown);                              // Hard
    Wait(12);
    EXPECT_TRUE(ShowsPlain(" 1  TESTER      1234567"));
    Key(kButtonBomb);
    RunTo(title, TitleInf::kPlayerDataMenu, 2);
    Key(kButtonBomb);
    RunTo(title, TitleInf::kMainMenu, 2);
    EXPECT_EQ(title->mainCursor.GetCurrent(), TitleInf::kPlayerData);
}

TEST_F(PlayerDataTest, AchievementsListShowsNumbersTitlesAndHintsAndKeepsItsPlace) {
    // Unlocks the achievement at index 2, which the list shows as number 3. Index 0 stays locked
    // and shows question marks with its hint.
    Status().counters[2] = 1;
    TitleInf* title = OpenItem(2);
    RunTo(title, TitleInf::kAchievementList, 1);
    // Drops the sounds made on the way in, so that the final check sees just the three cursor
    // moves.
    sounds.clear();
    Wait(1);
    EXPECT_TRUE(Shows("？？？？？？？？？？？？"));  // achievement 1 is locked
    EXPECT_TRUE(Shows("アオゼルと紅石でクリアする"));  // its hint
    // A bar marks the current cell, whose "--" alone hardly stands out.
    ExpectCursorUnder(title, 0);
    Key(kButtonRight);
    Key(kButtonRight);
    EXPECT_EQ(title->shownAchievement, 2);
    ExpectCursorUnder(title, 2);
    EXPECT_TRUE(Shows(" 3"));
    EXPECT_TRUE(Shows("アオゼルと蒼石の旅路"));
    EXPECT_TRUE(Shows("アオゼルと蒼石でゲームをクリアした"));
    EXPECT_FALSE(Shows("？？？？？？？？？？？？"));
    Key(kButtonDown);
    EXPECT_EQ(title->shownAchievement, 12);
    ExpectCursorUnder(title, 12);
    EXPECT_EQ(sounds, (std::vector<int>{10, 10, 10}));
    Key(kButtonBomb);
    RunTo(title, TitleInf::kPlayerDataMenu, 2);
    // mainCursor serves both the menu and the grid, so going back to the menu overwrites the
    // grid's place. It is kept in g_titleRun, and reopening the list must start from it.
    EXPECT_EQ(g_titleRun.lastAchievement, 12);
    Key(kButtonShot);
    RunTo(title, TitleInf::kAchievementList, 1);
    EXPECT_EQ(title->mainCursor.GetCurrent(), 12);
    ExpectCursorUnder(title, 12);
}

// The title's sprites of one script that are still alive.
int LiveTitleSprites(int script) {
    int n = 0;
    SprtListSetInf* set = g_sprtCtrl->ListSet();
    // The list is a ring whose head is a plain marker, so the walk ends on coming back to it.
    for (auto* node = set->main.next; node != &set->main; node = node->next) {
        const SprtInf* s = node->item;
        // A sprite marked for deletion may still be linked in the list, so it is left out of the
        // count.
        if (s->scriptSlot == TitleInf::kTitleSlot && s->scriptId == script && s->deleteMark == 0)
            ++n;
    }
    return n;
}

// The menu's cursor bar closes with the menu, whichever screen it led to:
// none stays behind on the title or the screens after it.
TEST_F(PlayerDataTest, TheMenusCursorBarGoesWithTheMenu) {
    constexpr int kCursorBar = 78;
    constexpr int kFadeFrames = 40;
    const struct {
        int item, state, subState;
    } screens[] = {
        {0, TitleInf::kRecords, 2},
        {1, TitleInf::kRecords, 2},
        {2, TitleInf::kAchievementList, 1},
    };
    // One title serves all the rounds, so a bar left over from one screen would also show up in
    // the counts of the next.
    TitleInf* title = AtMenu();
    for (const auto& screen : screens) {
        SCOPED_TRACE(screen.item);
        Open(title, TitleInf::kPlayerData, TitleInf::kPlayerDataMenu, 2);
        for (int i = 0; i < screen.item; ++i) Key(kButtonDown);
        Key(kButtonShot);
        RunTo(title, screen.state, screen.subState);
        Key(kButtonBomb);
        RunTo(title, TitleInf::kPlayerDataMenu, 2);
        // A closing bar needs time to fade; counting at once could take it for one that stayed
        // behind.
        Wait(kFadeFrames);
        EXPECT_EQ(LiveTitleSprites(kCursorBar), 1) << "the menu's own";
        Key(kButtonBomb);
        RunTo(title, TitleInf::kMainMenu, 2);
        Wait(kFadeFrames);
        EXPECT_EQ(LiveTitleSprites(kCursorBar), 0);
    }
}

}  // namespace
