/*
 * Checks the achievement texts and the banner that announces an unlock, from the bytes of one
 * scrambled field up to the game's award call. The first tests work on memory alone, scrambling
 * single fields and parsing small tables written inline. The fixture tests load the demo table,
 * create the banner task and step it frame by frame, then read the outcome from sounds, sprites,
 * the frame trace and the log. TearDown() releases the table before the menu fixture goes.
 */
#include "menu/trophy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/frametrace.h"
#include "core/loading.h"
#include "core/log.h"
#include "game/game_modules.h"
#include "menu_fixture.h"
#include "platform/cp932.h"
#include "tools/demo/demo_menu.h"
#include "tools/demo/demo_records.h"

namespace {

std::string Sjis(const std::string& utf8) {
    return plat::Utf8ToCp932(utf8);
}

TEST(TrophyScramble, RoundTripsEveryTextWithItsTerminator) {
    const std::string cases[] = {
        "",
        "a",
        Sjis("『実績』の実績を手に入れた"),
        std::string(255, 'x'),
        std::string("\xFF\x01\x80", 3),
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text.size());
        // The zeroed field supplies the terminator, which is why text.size() + 1 bytes are
        // scrambled. The longest case, 255 bytes, takes 256 with it.
        uint8_t field[trophy::kFieldBytes] = {};
        std::memcpy(field, text.data(), text.size());
        trophy::Scramble(field, text.size() + 1);
        if (!text.empty()) {
            EXPECT_NE(std::memcmp(field, text.data(), text.size()), 0);
        }
        EXPECT_NE(field[text.size()], 0) << "the terminator is scrambled too";
        EXPECT_EQ(trophy::Unscramble(field, sizeof field), text);
    }
}

// The table parsed from a file into its own records.
struct Parsed {
    // Parse() writes into records that exist already, so the vector gets its trophy::kCount
    // entries before this body runs. A record that the text never defines is recognised by its id
    // of -1.
    explicit Parsed(const std::string& file) {
        TrophyMsgInf::Parse(records.data(), reinterpret_cast<const uint8_t*>(file.data()),
                            file.size());
    }
    std::string Title(int n) const {
        return trophy::Unscramble(records[n].title, trophy::kFieldBytes);
    }
    std::string Line(int n, int set, int line) const {
        return trophy::Unscramble(records[n].text[set][line], trophy::kFieldBytes);
    }
    std::vector<TrophyMsgInf> records = std::vector<TrophyMsgInf>(trophy::kCount);
};

TEST(TrophyTable, RecordsTakeTheirTitleAndSixLinesSkippingEmptyOnes) {
    // Record 3 shows what counts as a line: spaces before the number are skipped, the blank line
    // becomes an empty title, and later blank lines are passed over until six texts are found. The
    // form feed before "u2" is dropped, while "#u3" is kept because inside a record it is text,
    // not a comment. "@5x" reads as 5, and the lone backslash ends the table before record 7.
    const Parsed p(
        "# comment\r\n"
        "ignored line\r\n"
        "@  3\r\n"
        "\r\n"  // the title is the next line whatever it holds
        "h1\r\n\r\n\r\nh2\r\nh3\r\n"
        "u1\r\n\x0cu2\r\n#u3\r\n"
        "@5x\r\n"
        "Five\r\nA\r\nB\r\nC\r\nD\r\nE\r\n@F\r\n"
        "\\\r\n"
        "@7\r\nSeven\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n");
    EXPECT_EQ(p.records[3].id, 3);
    EXPECT_EQ(p.Title(3), "");
    const char* lines3[2][3] = {{"h1", "h2", "h3"}, {"u1", "u2", "#u3"}};
    for (int set = 0; set < 2; ++set)
        for (int line = 0; line < 3; ++line) EXPECT_EQ(p.Line(3, set, line), lines3[set][line]);
    EXPECT_EQ(p.records[5].id, 5);
    EXPECT_EQ(p.Title(5), "Five");
    EXPECT_EQ(p.Line(5, 1, 2), "@F");  // a text line, not a record
    // After the end mark, and never mentioned: undefined.
    EXPECT_EQ(p.records[7].id, -1);
    EXPECT_EQ(p.records[0].id, -1);
}

TEST(TrophyTable, OutOfRangeRecordsAreDroppedWithTheirLinesAndLongLinesCut) {
    const std::string kanji = Sjis("実");  // two bytes
    // Two ASCII bytes and 150 two-byte characters make 302 bytes. A field holds 255 besides its
    // terminator, and 2 + 2 * 126 = 254 is the last character boundary within that.
    std::string longTitle = "ab";
    for (int i = 0; i < 150; ++i) longTitle += kanji;
    // A dropped record still takes its seven lines: the "@1" after "@128" is read as a title, so
    // record 1 stays undefined. The twenty-digit number must not wrap round to a valid index.
    const Parsed p(
        "@128\r\n@1\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n"
        "@99999999999999999999\r\n@2\r\nl\r\nl\r\nl\r\nl\r\nl\r\nl\r\n"
        "@127\r\n" +
        longTitle + "\r\nx\r\nx\r\nx\r\nx\r\nx\r\n" + std::string(300, 'y') + "\r\n");
    EXPECT_EQ(p.records[1].id, -1);
    EXPECT_EQ(p.records[2].id, -1);
    EXPECT_EQ(p.records[127].id, 127);
    const std::string title = p.Title(127);
    // 255 bytes would split a character: the cut keeps whole ones.
    EXPECT_EQ(title.size(), 254u);
    EXPECT_EQ(title, longTitle.substr(0, 254));
    EXPECT_EQ(p.Line(127, 1, 2), std::string(255, 'y'));
}

// The banner over the menu fixture, with the demo achievement files.
class TrophyTest : public MenuTest {
  protected:
    void SetUp() override {
        MenuTest::SetUp();
        AddFiles(BuiltOnce<DemoRecordsFiles>());
        g_log = LogInf();
    }
    void TearDown() override {
        TrophyInf::ReleaseTable();
        MenuTest::TearDown();
    }
    void Load() {
        ASSERT_EQ(TrophyMsgInf::LoadTable(), 0);
        TickUntilLoaded();
    }
    // Gives -1 when the handle leads to no sprite, so the comparison with a script constant fails
    // instead of reading through null.
    int Script(SprtID id) {
        SprtInf* s = id.GetSprt();
        return s != nullptr ? s->scriptNo : -1;
    }
};

TEST_F(TrophyTest, DemoTableReadsBackTwentyFourAchievements) {
    Load();
    for (int n = 0; n < 24; ++n) {
        ASSERT_NE(TrophyText::Title(n), nullptr) << n;
        for (int set = 0; set < 2; ++set)
            for (int line = 0; line < 3; ++line)
                EXPECT_GT(std::strlen(TrophyText::Line(n, set, line)), 0u) << n;
    }
    EXPECT_EQ(TrophyText::Title(24), nullptr);
    EXPECT_EQ(TrophyText::Line(0, 2, 0), nullptr);
    EXPECT_EQ(TrophyText::Title(-1), nullptr);
    EXPECT_EQ(std::string(TrophyText::Line(16, 0, 1)), Sjis("まだ達成していません"));
    // The empty line in the file was skipped.
    EXPECT_EQ(std::string(TrophyText::Line(16, 0, 2)), Sjis("がんばりましょう"));
}

TEST_F(TrophyTest, UnlocksQueueBannersOfTwoHundredFortyFramesInOrder) {
    Load();
    TrophyInf* first = TrophyInf::Create(3);
    ASSERT_NE(first, nullptr);
    // Achievement 20 counts as unlocked at once, although its banner has to wait until that of 3
    // has finished.
    EXPECT_EQ(TrophyInf::Create(20), first);  // the running task takes it
    EXPECT_TRUE(trophy::IsUnlocked(3));
    EXPECT_TRUE(trophy::IsUnlocked(20));
    EXPECT_FALSE(trophy::IsUnlocked(4));
    RunFrame();
    EXPECT_EQ(sounds, std::vector<int>{TrophyInf::kSound});
    EXPECT_EQ(Script(first->banner), TrophyInf::kBannerScript);
    EXPECT_EQ(Script(first->title), TrophyInf::kTitleScript);
    EXPECT_EQ(Script(first->caption), TrophyInf::kCaptionScript);
    // Copied by value, because the task later puts the second banner's sprite into the same
    // member.
    const SprtID firstTitle = first->title;
    // The frame trace tells the end-to-end flows when a banner shows.
    EXPECT_NE(frameTraceLine(0).find(" trophy 1 trophyAge 1 "), std::string::npos);
    // One frame has run already, so this loop reaches kShowFrames with the first banner still up.
    // The next frame takes it down and the one after starts the second, which leaves one frame
    // between them where the trace reads "trophy 0".
    for (int i = 1; i < TrophyInf::kShowFrames; ++i) RunFrame();
    EXPECT_EQ(sounds.size(), 1u);
    RunFrame();  // the first banner's time is up
    EXPECT_NE(frameTraceLine(0).find(" trophy 0 "), std::string::npos);
    RunFrame();  // the second starts
    EXPECT_EQ(sounds.size(), 2u);
    EXPECT_NE(first->title.id, firstTitle.id);
    for (int i = 1; i < TrophyInf::kShowFrames; ++i) RunFrame();
    EXPECT_NE(TrophyInf::GetInstance(), nullptr);
    RunFrame();
    EXPECT_EQ(TrophyInf::GetInstance(), nullptr);
    EXPECT_NE(frameTraceLine(0).find(" trophy -1 trophyAge -1 "), std::string::npos);
    EXPECT_EQ(sounds.size(), 2u);
}

TEST_F(TrophyTest, EarnedOrOutOfRangeAchievementsShowNothing) {
    Load();
    // A nonzero counter marks achievement 5 as earned, so Create() turns it down like the numbers
    // outside the table.
    Status().counters[5] = 1;
    for (int n : {5, -1, trophy::kCount}) {
        EXPECT_EQ(TrophyInf::Create(n), nullptr) << n;
    }
    Idle(3);
    EXPECT_TRUE(sounds.empty());
    EXPECT_EQ(TrophyInf::GetInstance(), nullptr);
}

TEST_F(TrophyTest, WithoutItsSpritesTheUnlockIsStillRecorded) {
    Load();
    g_sprtCtrl->ReleaseAnim(TrophyInf::kAnmSlot);
    // Null here does not mean that the unlock was refused, as it does for an earned achievement:
    // no banner could be made, but the unlock stands.
    EXPECT_EQ(TrophyInf::Create(7), nullptr);
    EXPECT_TRUE(trophy::IsUnlocked(7));
    EXPECT_NE(g_log.Text().find("画面構成データが見つかりません"), std::string::npos);
}

// Through the program's own tables: the loading task preloads the table and
// the game's award call reaches the banner.
TEST_F(TrophyTest, TheProgramPreloadsTheTableAndTheGamesAwardShowsTheBanner) {
    const std::vector<LoadingModuleRow> rows = ProgramLoadingModules();
    const LoadingModuleRow* row = nullptr;
    for (const LoadingModuleRow& r : rows)
        if (std::string(r.name) == "trophy") row = &r;
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->preload(), 0);
    TickUntilLoaded();
    ASSERT_TRUE(g_gameModules.calls.award);
    g_gameModules.calls.award(18);
    RunFrame();
    TrophyInf* banner = TrophyInf::GetInstance();
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(Script(banner->title), TrophyInf::kTitleScript);
    EXPECT_TRUE(trophy::IsUnlocked(18));
    EXPECT_EQ(sounds, std::vector<int>{TrophyInf::kSound});
    // Unloading ends a banner that is still on show and also drops the table its texts come from.
    row->unload();
    EXPECT_EQ(TrophyInf::GetInstance(), nullptr);
    EXPECT_EQ(TrophyText::Title(18), nullptr);
}

}  // namespace
