/*
 * Checks the music room at three levels: the comment file's parser on bytes built in the test, the
 * list's scroll rule as plain arithmetic, and the room run frame by frame inside a title screen.
 * The room tests press keys, wait for the text to come in, then read the texts printed in the last
 * frame and the commands waiting in the sound queue. The heard marks in the score's status chunk
 * decide whether a confirm plays a track or warns first. Replaced comment files are put in the
 * archive before the room is opened.
 */
#include "menu/musicroom.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/log.h"
#include "title_screen_fixture.h"
#include "tools/demo/demo_data.h"
#include "tools/demo/demo_title_panels.h"
#include "tools/format/wave_builder.h"

namespace {

MusicCommentTable Parse(const std::string& file) {
    MusicCommentTable t;
    t.Parse(reinterpret_cast<const uint8_t*>(file.data()), file.size());
    return t;
}

// One full record: the name line, then the nine lines that belong to it, a title and eight
// comments.
std::string CommentRecord(const std::string& name, int n) {
    std::string out = "@" + name + "\r\nTitle " + std::to_string(n) + "\r\n";
    for (int k = 0; k < 8; ++k) out += "c" + std::to_string(k) + "\r\n";
    return out;
}

// Once a name line opens a record, the next nine lines are taken by position, whatever they hold.
// So "#x" and "@y" end up as comments 2 and 3 of the first record and the blank line as comment 1,
// while the comment and stray lines before the first name are dropped. A record cut off by the end
// of the file still counts, with its remaining lines empty.
TEST(MusicCommentTable, RecordsTakeTheNineLinesAfterTheirNameAsTheyCome) {
    const MusicCommentTable t = Parse(
        "# comment\r\nstray line\r\n\r\n"
        "@first\r\nFirst\r\n1\r\n\r\n#x\r\n@y\r\n5\r\n6\r\n7\r\n8\r\n"
        "@second\r\nSecond\r\n1\r\n"  // the file ends inside the record
    );
    ASSERT_EQ(t.count, 2);
    EXPECT_EQ(t.files[0], "first");
    EXPECT_EQ(t.titles[0], "First");
    const char* comments[8] = {"1", "", "#x", "@y", "5", "6", "7", "8"};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(t.comments[0][k], comments[k]) << k;
    EXPECT_EQ(t.files[1], "second");
    EXPECT_EQ(t.comments[1][0], "1");
    EXPECT_EQ(t.comments[1][1], "");
}

TEST(MusicCommentTable, EndMarksLimitsAndCuts) {
    // The character takes two bytes in code page 932, so the title is 1 + 40 * 2 = 81 bytes. A cut
    // after 1 + 32 * 2 = 65 bytes ends on a whole character; one byte more would split the 33rd.
    const std::string kanji = plat::Utf8ToCp932("曲");
    std::string longTitle = "a";
    for (int i = 0; i < 40; ++i) longTitle += kanji;
    std::string many;
    for (int i = 0; i < 33; ++i) many += CommentRecord("t" + std::to_string(i), i);
    struct Case {
        const char* name;
        std::string file;
        int count;
    };
    // A backslash line ends the table, even when records follow it. Of 33 records the first 32 are
    // kept, so the last name is "t31". Form feeds around a name line do not hide it.
    const Case cases[] = {
        {"empty", "", 0},
        {"end mark first", "\\\r\n" + CommentRecord("a", 0), 0},
        {"end mark between", CommentRecord("a", 0) + "\\\r\n" + CommentRecord("b", 1), 1},
        {"33 records", many, 32},
        {"form feeds", "\x0c@a\x0c\r\nT\r\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Parse(c.file).count, c.count);
    }
    EXPECT_EQ(Parse(many).files[31], "t31");
    const MusicCommentTable t =
        Parse("@" + std::string(100, 'n') + "\r\n" + longTitle + "\r\n" + longTitle + "\r\n");
    EXPECT_EQ(t.files[0], std::string(63, 'n'));
    EXPECT_EQ(t.titles[0], longTitle.substr(0, 65));  // 'a' and 32 whole characters
    EXPECT_EQ(t.comments[0][0], longTitle.substr(0, 65));
}

TEST(MusicCommentTable, TheDemoTableListsEveryDemoTrackByItsNumber) {
    const std::vector<uint8_t> file = DemoMusicComments();
    MusicCommentTable t;
    t.Parse(file.data(), file.size());
    const std::vector<std::string>& rows = DemoMusicRoomTracks();
    ASSERT_EQ(t.count, static_cast<int>(rows.size()));
    std::set<std::string> inRoom, inArchive;
    for (int i = 0; i < t.count; ++i) {
        EXPECT_EQ(t.files[i], rows[static_cast<size_t>(i)]);
        EXPECT_FALSE(t.titles[i].empty());
        for (const std::string& c : t.comments[i]) EXPECT_FALSE(c.empty());
        inRoom.insert(t.files[i] + ".wav");
    }
    // The table names tracks without an extension and the archive with one. Comparing whole sets
    // catches both a listed track with no music and music that the room does not list.
    for (const MusicIndexRecord& r : DemoMusic().records) inArchive.insert(r.name);
    EXPECT_EQ(inRoom, inArchive);
}

// The top row moves only as far as it must. From top 0, cursor 31 needs 31 - 9 = 22; from top 3,
// rows 3 to 12 are visible, so cursor 12 leaves it alone; from top 5, cursor 4 pulls it up to 4.
TEST(MusicRoomScroll, TheListKeepsTheCursorInItsTenRows) {
    const struct {
        int top, cursor, expected;
    } cases[] = {
        {0, 9, 0}, {0, 10, 1}, {1, 0, 0}, {5, 4, 4}, {0, 31, 22}, {22, 0, 0}, {3, 12, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MusicRoomInf::ScrollTop(c.top, c.cursor), c.expected) << c.top << " " << c.cursor;
}

class MusicRoomTest : public TitleScreenTest {
  protected:
    static constexpr int kMusicRoomHeader = 40;
    // Looks through the commands still waiting in the queue without taking them out. A null name
    // matches the command with any name, as for a stop.
    bool Queued(int command, const char* name) const {
        for (int i = 0; i < g_soundManager.QueuedCommands(); ++i) {
            const CSoundManager::QueueEntry e = g_soundManager.Queued(i);
            if (e.command == command && (name == nullptr || std::strcmp(e.name, name) == 0))
                return true;
        }
        return false;
    }
    // The demo's panels of the room: the list's above y 300, the one under
    // the comments and the warning below it.
    static const DemoTitlePanel& Panel(bool comments) {
        for (const DemoTitlePanel& p : DemoTitlePanels())
            if (p.header == kMusicRoomHeader && (p.top > 300.0f) == comments) return p;
        // A failure is recorded, but a reference must still be returned, so the first panel stands
        // in and the test goes on to its own checks.
        ADD_FAILURE() << "no music room panel";
        return DemoTitlePanels().front();
    }
    // The texts printed last frame on one of the panels from the top down,
    // each checked to lie inside it.
    std::vector<std::string> TextsOnPanel(bool comments) {
        const DemoTitlePanel& panel = Panel(comments);
        // Positions are divided by the render scale and text sizes halved, which brings both to
        // the units the panel's edges are given in.
        const float scale = g_app.GetRenderScale();
        std::map<float, std::string> texts;
        for (const JapaneseStrInf& r : printer->JapaneseStrs()) {
            const float left = r.x / scale, top = r.y / scale;
            if ((top > 300.0f) != comments) continue;
            const float right = left + static_cast<float>(r.width) / 2.0f;
            const float bottom = top + static_cast<float>(r.height) / 2.0f;
            const std::string text = plat::Cp932ToUtf8(r.text);
            EXPECT_GE(left, panel.left) << text;
            EXPECT_GE(top, panel.top) << text;
            EXPECT_LE(right, panel.right) << text;
            EXPECT_LE(bottom, panel.bottom) << text;
            // The map sorts by height, which gives the order from the top down. Two texts at the
            // same height would overwrite each other on screen, so a failed insert is a test
            // failure too.
            EXPECT_TRUE(texts.emplace(top, text).second) << "two texts at " << top;
        }
        std::vector<std::string> out;
        for (const auto& [top, text] : texts) out.push_back(text);
        return out;
    }
    // The edges are checked while the texts are collected; the minimum count keeps a panel with
    // few or no lines from passing.
    void ExpectLinesInsideTheCommentPanel() { EXPECT_GE(TextsOnPanel(true).size(), 6u); }
    TitleInf* Room() {
        TitleInf* title = AtMenu();
        Open(title, TitleInf::kMusicRoom, TitleInf::kMusicRoomScreen, 2);
        FreshSound();
        return title;
    }
};

TEST_F(MusicRoomTest, UnheardTracksWarnFirstAndPlayOnASecondConfirm) {
    TitleInf* title = Room();
    MusicRoomInf& room = *title->musicRoom;
    ASSERT_EQ(room.table.count, static_cast<int>(DemoMusicRoomTracks().size()));
    // The mark is set with the room already open, so the list has to follow the status chunk while
    // it runs.
    Status().heard[0] = 1;
    Wait(12);
    EXPECT_TRUE(Shows("No. 1  碧瑠燐石郷"));              // heard: its title
    EXPECT_TRUE(Shows("No. 2  ？？？？？？？？？？？"));  // row 1: number 2
    EXPECT_FALSE(Shows("霧に沈む石の森"));

    Key(kButtonDown);
    Key(kButtonShot);
    EXPECT_EQ(room.warning, 1);
    // The first confirm on an unheard row stops the current music but does not load the new track;
    // that takes the second confirm, which also sets the heard mark.
    EXPECT_TRUE(Queued(CSoundManager::kCmdStop, nullptr));
    EXPECT_FALSE(Queued(CSoundManager::kCmdPreload, "qelo_02.wav"));
    Wait(9);
    EXPECT_TRUE(Shows("＊＊選択した曲はまだゲーム中で再生されていません＊＊"));
    EXPECT_TRUE(Shows("再生したくない方は、カーソルを移動してください。"));
    ExpectLinesInsideTheCommentPanel();

    Key(kButtonShot);
    EXPECT_EQ(room.warning, 0);
    EXPECT_TRUE(Queued(CSoundManager::kCmdPreload, "qelo_02.wav"));
    EXPECT_EQ(Status().heard[1], 1);  // row i is heard mark i
    Wait(9);
    EXPECT_TRUE(Shows("森の奥で、何かが待っているようです……"));  // its last line
    EXPECT_TRUE(Shows("No. 2  霧に沈む石の森"));
    ExpectLinesInsideTheCommentPanel();
}

// Every demo track, heard, lists its number and title on the list's panel
// and shows its eight comment lines on the panel below, none past its edges.
TEST_F(MusicRoomTest, EveryDemoTrackListsItsTitleAndShowsEightCommentLinesInsideThePanels) {
    const int tracks = static_cast<int>(DemoMusicRoomTracks().size());
    // With every track marked, one confirm plays at once and no title is masked, so the comment
    // panel holds the track's lines and not the warning.
    for (int t = 0; t < tracks; ++t) Status().heard[t] = 1;
    TitleInf* title = Room();
    const MusicCommentTable& table = title->musicRoom->table;
    ASSERT_EQ(table.count, tracks);
    for (int t = 0; t < tracks; ++t) {
        SCOPED_TRACE(t);
        if (t > 0) Key(kButtonDown);
        Key(kButtonShot);
        Wait(9);
        const std::vector<std::string> rows = TextsOnPanel(false);
        ASSERT_EQ(rows.size(), static_cast<size_t>(tracks));
        for (int r = 0; r < tracks; ++r) {
            char number[16];
            std::snprintf(number, sizeof number, "No.%2d  ", r + 1);
            const std::string& row = rows[static_cast<size_t>(r)];
            EXPECT_TRUE(row.starts_with(number)) << row;
            // A row longer than its number prefix has a title after it.
            EXPECT_GT(row.size(), std::strlen(number)) << row;
        }
        const std::vector<std::string> lines = TextsOnPanel(true);
        ASSERT_EQ(lines.size(), static_cast<size_t>(MusicCommentTable::kCommentLines));
        for (int k = 0; k < MusicCommentTable::kCommentLines; ++k)
            EXPECT_EQ(lines[static_cast<size_t>(k)], plat::Cp932ToUtf8(table.comments[t][k]));
    }
}

TEST_F(MusicRoomTest, MovingAfterTheWholeWarningClearsIt) {
    TitleInf* title = Room();
    MusicRoomInf& room = *title->musicRoom;
    Key(kButtonDown);
    Key(kButtonShot);  // row 1 unheard
    ASSERT_EQ(room.warning, 1);
    // A move counts as "do not play" only once the whole warning has been shown, so this one
    // leaves it up.
    Key(kButtonDown);  // the warning is still coming in
    EXPECT_EQ(room.warning, 1);
    Wait(8);
    Key(kButtonUp);
    EXPECT_EQ(room.warning, 0);
    // Clearing the warning also forgets the first confirm: the next one on an unheard row has to
    // warn again.
    Key(kButtonShot);  // unheard again: a warning, not the music
    EXPECT_EQ(room.warning, 1);
    EXPECT_FALSE(Queued(CSoundManager::kCmdPreload, "qelo_02.wav"));
}

TEST_F(MusicRoomTest, HeardTracksPlayAtOnceAndCancelBringsTheTitleMusicBack) {
    Status().heard[7] = 1;
    TitleInf* title = Room();
    Key(kButtonUp);  // wraps to the last row
    // The room moves the same cursor as the main menu. Up from row 0 wraps to row 7 here, and
    // after leaving, the cursor must be back on the menu's music room item.
    ASSERT_EQ(title->mainCursor.GetCurrent(), 7);
    Key(kButtonShot);
    EXPECT_TRUE(Queued(CSoundManager::kCmdPreload, "zobiq_08.wav"));
    EXPECT_EQ(title->musicRoom->warning, 0);
    Key(kButtonBomb);
    Wait(11);
    EXPECT_EQ(title->GetState(), TitleInf::kMainMenu);
    EXPECT_EQ(title->mainCursor.GetCurrent(), TitleInf::kMusicRoom);
    EXPECT_TRUE(Queued(CSoundManager::kCmdPreload, "qelo_01.wav"));
    // Starting a track makes no menu sound: only the move and the cancel are recorded.
    EXPECT_EQ(sounds, (std::vector<int>{menu::kSoundMove, menu::kSoundCancel}));
}

TEST_F(MusicRoomTest, ALongListScrollsWithTheCursor) {
    std::string file;
    // All twelve rows name the same track; rows are counted by record, not by name.
    for (int i = 0; i < 12; ++i) file += CommentRecord("qelo_01", i);
    AddFile("musiccmt_tr.txt", {file.begin(), file.end()});
    TitleInf* title = Room();
    MusicRoomInf& room = *title->musicRoom;
    for (int i = 0; i < 9; ++i) Key(kButtonDown);
    EXPECT_EQ(room.listTop, 0);
    Key(kButtonDown);  // row 10
    // Rows 1 to 10 are now visible, numbered 2 to 11, so "No.11" has come in and "No. 1" has gone.
    EXPECT_EQ(room.listTop, 1);
    Wait(10);
    EXPECT_TRUE(Shows("No.11"));
    EXPECT_FALSE(Shows("No. 1 "));
    for (int i = 0; i < 10; ++i) Key(kButtonUp);  // row 0, above the top
    EXPECT_EQ(room.listTop, 0);
}

TEST_F(MenuTest, AMissingCommentFileLeavesAnEmptyListAndALogLine) {
    // A fresh log, so the file name found below can only come from this load. A missing file is
    // reported there without counting as an error.
    g_log = LogInf();
    MusicCommentTable t;
    t.Load();
    EXPECT_EQ(t.count, 0);
    EXPECT_NE(g_log.Text().find("musiccmt_tr.txt"), std::string::npos);
    EXPECT_FALSE(g_log.HasError());
}

TEST_F(MusicRoomTest, AnEmptyRoomIgnoresConfirm) {
    AddFile("musiccmt_tr.txt", {});
    TitleInf* title = Room();
    EXPECT_EQ(title->musicRoom->table.count, 0);
    Key(kButtonDown);
    Key(kButtonShot);
    EXPECT_EQ(title->musicRoom->warning, 0);
    // With no rows, moving and confirming do nothing at all: no warning, no sound command, no menu
    // sound. Cancel still has to lead out of the room.
    EXPECT_EQ(g_soundManager.QueuedCommands(), 0);
    EXPECT_TRUE(sounds.empty());
    Key(kButtonBomb);
    Wait(11);
    EXPECT_EQ(title->GetState(), TitleInf::kMainMenu);
}

}  // namespace
