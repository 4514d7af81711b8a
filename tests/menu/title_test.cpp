/*
 * Drives the title screen one frame at a time with simulated keys and checks its states, cursors,
 * sounds, global run state and replay files. Start and AtMenu bring a title up, and RunTo waits
 * for a state and sub-state pair. RankingTest enters another way, by setting up a finished game
 * and entry mode 3 before the title is created. Loading and the replay scan run on a worker, so
 * tests wait for Ready or Finished while frames go on. Choices and results pass through globals
 * such as g_titleRun, g_gameState and g_replay, which must be set before Start and are cleared in
 * TearDown.
 */
#include "menu/title.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include "core/mother.h"
#include "core/rand.h"
#include "core/soundmgr.h"
#include "game/record_format.h"
#include "game/replay.h"
#include "menu_fixture.h"
#include "platform/cp932.h"
#include "platform/null/null_font.h"
#include "sprite/ascii.h"
#include "sprite/grpfont.h"
#include "support/sound_fixture.h"
#include "support/worker_wait.h"
#include "tools/demo/demo_text.h"
#include "tools/demo/demo_title_panels.h"
#include "tools/format/record_builder.h"

namespace {

// Every plain text the title printed in its last drawing (style 0, left and
// top aligned) lies on the demo's framed panel carried by `header`, clear of
// its rim and its rounded corners.
void ExpectTextsOnPanel(const AsciiInf& printer, int header) {
    const DemoTitlePanel* panel = nullptr;
    for (const DemoTitlePanel& p : DemoTitlePanels())
        if (p.header == header) panel = &p;
    // A fatal assertion leaves only this helper; the calling test runs on with the failure
    // recorded.
    ASSERT_NE(panel, nullptr);
    // Queued positions are divided by the render scale to bring them into the panel's units.
    const float scale = g_app.GetRenderScale();
    int texts = 0;
    for (int i = 0; i < printer.QueuedCount(); ++i) {
        const AsciiEntryInf& e = printer.Entry(i);
        ASSERT_EQ(e.style, 0) << e.text;
        const float left = e.x / scale, top = e.y / scale;
        // The width is the byte count times the character spacing, which fits text of one byte per
        // character.
        const float right =
            left + printer.Style().charSpacing * e.scaleX * static_cast<float>(std::strlen(e.text));
        // A line is 14 units high before its own scale: at render scale 2, an entry with y 200 and
        // scaleY 1 spans 100 to 114.
        const float bottom = top + 14.0f * e.scaleY;
        EXPECT_TRUE(DemoTitlePanelHolds(*panel, {left, top, right, bottom}))
            << "\"" << e.text << "\" at " << left << "," << top << " - " << right << "," << bottom;
        ++texts;
    }
    // With an empty queue the loop checks nothing, so a drawing that printed no text has to fail
    // here.
    EXPECT_GT(texts, 0);
}

class TitleTest : public MenuTest {
  protected:
    void SetUp() override {
        MenuTest::SetUp();
        // Cleared before a test body runs, so BackFromGame can still set its entry mode before the
        // title is created.
        g_titleRun = TitleRunInf();
        // Tests that wait for the title to leave loop while the next scene still equals this
        // value.
        g_mother.SetNextSceneRaw(kSceneTitle);
        // On the null audio device, so the title's music requests are kept.
        g_soundManager.Shutdown();
        AddFiles(EffectWaves());
        ASSERT_EQ(g_soundManager.Init(), 0);
    }
    void TearDown() override {
        // The title goes before the sound manager and the base fixture are torn down. The pointer
        // is null when the test has deleted the title itself.
        if (g_title != nullptr) taskDelete(g_title);
        g_gameState.credits = 0;
        // The replay, its play name and the run state are globals that would otherwise carry over
        // into the next test.
        ReplayInf::Delete();
        replaySetPlayName("");
        g_titleRun = TitleRunInf();
        g_soundManager.Shutdown();
        MenuTest::TearDown();
    }
    // The title of scene 4 with its loader done.
    TitleInf* Start() {
        TitleInf* title = TitleInf::Create();
        EXPECT_NE(title, nullptr);
        // EXPECT is used because a fatal assertion cannot stand in a function that returns a
        // value. The null check keeps the wait from calling Ready on no title.
        EXPECT_TRUE(title != nullptr &&
                    WaitForWorker([&] { return title->Ready(); }, [&] { TickUntilLoaded(); }));
        return title;
    }
    // The main menu, taking keys.
    TitleInf* AtMenu() {
        TitleInf* title = Start();
        // Sub-state 2 is where the menu takes keys. The limit of 200 frames turns a title that
        // never gets there into a failed check instead of a hang.
        for (int i = 0; i < 200 && title->GetSubState() != 2; ++i) Idle(1);
        EXPECT_EQ(title->GetState(), TitleInf::kMainMenu);
        EXPECT_EQ(title->GetSubState(), 2);
        // Drops the sounds made on the way in, so a test can compare the whole list with its own
        // key presses.
        sounds.clear();
        return title;
    }
    // Frames until the sub-state is reached (at most `limit`).
    void RunTo(TitleInf* title, int state, int subState, int limit = 200) {
        // The condition is tested before each frame, so a title already in the wanted state runs
        // no frame at all.
        for (int i = 0;
             i < limit && !(title->GetState() == state && title->GetSubState() == subState); ++i)
            Idle(1);
        ASSERT_EQ(title->GetState(), state);
        ASSERT_EQ(title->GetSubState(), subState);
    }
    // The scan runs on the title's worker; the frames go on meanwhile.
    void WaitForScan(TitleInf* title) {
        // Until the scan has finished, a null entry may only mean that its file has not been read
        // yet.
        ASSERT_TRUE(WaitForWorker([&] { return title->replays.Finished(); }, [&] { Idle(1); }));
    }
    // `slowRate`: a percentage of 10 or more widens the row by a character.
    void WriteReplay(const char* name, int stages, float slowRate = 0.0f) {
        std::vector<uint8_t> body = rpyDemoBody(stages, 10);
        // The rate is patched into the plain body before rpyPackFile builds the file from it.
        // Copying bytes avoids writing a float through a pointer that may not be aligned.
        std::memcpy(body.data() + offsetof(rpyfmt::DataHeader, slowRate), &slowRate,
                    sizeof slowRate);
        const std::vector<uint8_t> file = rpyPackFile(body);
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before a title scans the folder.
        std::ofstream(data / "replay" / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()),
                   static_cast<std::streamsize>(file.size()));
    }
    bool TitleMusicQueued() const {
        for (int i = 0; i < g_soundManager.QueuedCommands(); ++i) {
            const CSoundManager::QueueEntry e = g_soundManager.Queued(i);
            // The name is compared only for preload commands; other queued commands are passed
            // over.
            if (e.command == CSoundManager::kCmdPreload && std::strcmp(e.name, "qelo_01.wav") == 0)
                return true;
        }
        return false;
    }
};

TEST_F(TitleTest, FirstTitleWaitsThirtyFramesForItsMusic) {
    Start();
    // Checks both sides of the limit: no request after 30 frames, and one in the queue after one
    // more.
    Idle(30);
    EXPECT_FALSE(TitleMusicQueued());
    Idle(1);
    EXPECT_TRUE(TitleMusicQueued());
}

TEST_F(TitleTest, EachTitleSeedsTheMenusGeneratorsFromTheClock) {
    // The old seeds 1 and 2 lie far below a clock based at 70000, so a generator left unseeded
    // falls outside the range checked below.
    clock.SetMillisecondsBase(70000);
    g_rand[kRandMenu].Seed(1);
    g_rand[kRandMenu2].Seed(2);
    // The exact moment of seeding is unknown, so the clock is read on both sides of Start and the
    // seed must lie between the two readings.
    const uint32_t before = clock.Milliseconds();
    Start();
    const uint32_t after = clock.Milliseconds();
    for (int n : {kRandMenu, kRandMenu2}) {
        EXPECT_GE(g_rand[n].GetSeed(), before) << n;
        EXPECT_LE(g_rand[n].GetSeed(), after) << n;
    }
}

TEST_F(TitleTest, DisabledItemsAreSkippedAndCancelGoesToQuitThenQuits) {
    TitleInf* title = AtMenu();
    struct Step {
        uint32_t key;
        int expected;
    };
    // From item 0, down skips 1 to 3 and lands on 4, and up returns to 0. Another up wraps to 9,
    // and down wraps back to 0.
    const Step steps[] = {{kButtonDown, 4}, {kButtonUp, 0}, {kButtonUp, 9}, {kButtonDown, 0}};
    for (const Step& s : steps) {
        Press(s.key);
        EXPECT_EQ(title->mainCursor.GetCurrent(), s.expected);
    }
    // The first cancel only moves the cursor and the menu stays open; the second, made on the quit
    // item, leaves.
    Press(kButtonBomb);
    EXPECT_EQ(title->mainCursor.GetCurrent(), TitleInf::kQuitItem);
    EXPECT_EQ(title->GetSubState(), 2);
    Press(kButtonBomb);
    Idle(21);
    EXPECT_EQ(g_mother.GetNextScene(), kSceneQuit);
    // Four cursor moves give sound 10 each and the two cancels give 9.
    EXPECT_EQ(sounds, (std::vector<int>{10, 10, 10, 10, 9, 9}));
}

TEST_F(TitleTest, StartScreensGoForwardAndBackKeepingTheirChoices) {
    TitleInf* title = AtMenu();
    Press(kButtonShot);
    Idle(20);
    ASSERT_EQ(title->GetState(), TitleInf::kDifficulty);
    Idle(8);
    EXPECT_EQ(title->mainCursor.GetCurrent(), 1);  // Normal at the first start
    Press(kButtonUp);
    Press(kButtonUp);  // no wrap on Easy
    EXPECT_EQ(title->mainCursor.GetCurrent(), 0);
    Press(kButtonDown);
    Press(kButtonDown);  // Hard
    Press(kButtonShot);
    Idle(14);
    ASSERT_EQ(title->GetState(), TitleInf::kCharacter);
    // The cursor's index on the difficulty screen becomes the rank: two steps down from Easy at 0
    // make 2.
    EXPECT_EQ(g_gameState.GetRank(), 2);
    Idle(8);
    Press(kButtonRight);
    EXPECT_EQ(title->mainCursor.GetCurrent(), 1);
    Press(kButtonBomb);
    Idle(6);
    ASSERT_EQ(title->GetState(), TitleInf::kDifficulty);
    // The screens share mainCursor, which held character 1 just before, so the 2 must come from a
    // kept choice.
    EXPECT_EQ(title->mainCursor.GetCurrent(), 2);  // popped back to Hard
    EXPECT_EQ(g_titleRun.lastCharacter, 1);
    Idle(8);
    Press(kButtonShot);
    Idle(14);
    Idle(8);
    // The shared cursor stood on 2 for Hard, so 1 is the remembered character and no leftover.
    EXPECT_EQ(title->mainCursor.GetCurrent(), 1);  // the second character again
    Press(kButtonShot);
    Idle(14);
    ASSERT_EQ(title->GetState(), TitleInf::kStones);
    EXPECT_EQ(g_gameState.GetChara(), 1);
    Idle(40);
    ASSERT_TRUE(stones->IsShown());
    Press(kButtonBomb);  // the stone menu left: back to the character screen
    Idle(8);
    EXPECT_EQ(title->GetState(), TitleInf::kCharacter);
}

TEST_F(TitleTest, StoneScreenConfirmStartsTheGameWithTheChosenStones) {
    g_gameState.credits = 0;  // what a game before left
    TitleInf* title = AtMenu();
    Press(kButtonShot);
    // Covers 20 frames to the difficulty screen and 8 more before the next key; the 22 below is 14
    // and 8 in the same way.
    Idle(28);
    Press(kButtonShot);  // Normal
    Idle(22);
    Press(kButtonShot);  // the first character
    Idle(14);
    ASSERT_EQ(title->GetState(), TitleInf::kStones);
    Idle(40);
    ASSERT_EQ(stones->state, StoneMenuInf::kPositions);
    // Up moves from the centre to the main stone, and confirming there opens its choice.
    Press(kButtonUp);
    Press(kButtonShot);
    Idle(1);
    Press(kButtonDown);  // main stone 0 -> 1
    Press(kButtonShot);
    // The chosen stone is already stored for character 0 when its choice is confirmed, before the
    // game is started.
    EXPECT_EQ(g_score->GetCharaCounter(kStoneMain, 0), 1);
    Idle(21);
    // The same confirm key starts the game when pressed on the centre, so the cursor must return
    // there first.
    Press(kButtonDown);  // back to the centre
    Press(kButtonShot);
    // The scene switch would delete the title before its quit state runs.
    for (int i = 0; i < 60 && g_mother.GetNextScene() == kSceneTitle; ++i) Idle(1);
    EXPECT_EQ(g_mother.GetNextScene(), kSceneGame);
    EXPECT_EQ(g_gameState.GetStage(), 1);
    // The difficulty cursor was never moved, so the rank is the default Normal, 1.
    EXPECT_EQ(g_gameState.GetRank(), 1);
    EXPECT_EQ(g_gameState.credits, GameStateInf::kNewGameCredits) << "a new game's";
}

TEST_F(TitleTest, ClearMarksShowOnlyForFullyClearedDifficulties) {
    {
        // The score lock is held for this block only and released before the title and its worker
        // start.
        auto lock = std::unique_lock<std::recursive_mutex>(g_lockTable.Get(kLockScore));
        // Two characters with eight shots each make 16 clears, which is the full set for
        // difficulty 0.
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < 8; ++s) g_score->GetCharaShotData(c, s)->clears[0] = 1;
        // Difficulty 1 gets one clear of the 16, so its mark must stay hidden.
        g_score->GetCharaShotData(1, 7)->clears[1] = 1;
    }
    TitleInf* title = AtMenu();
    Press(kButtonShot);
    Idle(21);
    ASSERT_EQ(title->GetState(), TitleInf::kDifficulty);
    // Both mark sprites exist whatever was cleared; only the visible flag tells them apart, hence
    // the null checks before the flags are read.
    SprtInf* easy = title->FindChild(58, 17).GetSprt();
    SprtInf* normal = title->FindChild(58, 18).GetSprt();
    ASSERT_NE(easy, nullptr);
    ASSERT_NE(normal, nullptr);
    EXPECT_TRUE(easy->flags & SprtInf::kFlagVisible);
    EXPECT_FALSE(normal->flags & SprtInf::kFlagVisible);
}

TEST_F(TitleTest, AnEmptyReplayListShowsItsRowsAndGoesBack) {
    TitleInf* title = AtMenu();
    Press(kButtonDown);  // Replay, past the disabled items
    ASSERT_EQ(title->mainCursor.GetCurrent(), TitleInf::kReplay);
    Press(kButtonShot);
    RunTo(title, TitleInf::kReplayList, 2);
    WaitForScan(title);
    for (int i = 0; i < replaylist::kEntries; ++i) EXPECT_EQ(title->replays.Get(i), nullptr);
    EXPECT_EQ(replaylist::Row(1, nullptr, replaylist::RowKind::kNumbered),
              "No.01 -------- --/--/-- --:-- ------ ------- ------- --- ---%");
    Press(kButtonShot);  // an empty row does nothing
    EXPECT_EQ(title->GetSubState(), 2);
    Press(kButtonRight);
    // Pages have a cursor of their own, apart from the one that picks the row.
    EXPECT_EQ(title->pageCursor.GetCurrent(), 1);
    Press(kButtonBomb);
    Idle(8);
    EXPECT_EQ(title->GetState(), TitleInf::kMainMenu);
    // Going back puts the main menu's cursor on the item the list was opened from.
    EXPECT_EQ(title->mainCursor.GetCurrent(), TitleInf::kReplay);
}

TEST_F(TitleTest, MissingStagesCannotBeChosenAndAStageStartsThePlayback) {
    WriteReplay("qelo_03.rpy", 2);  // rows 0 and 1: only stage 1 of the three
    WriteReplay("qelo_ud0001.rpy", 1);
    WriteReplay("qelo_udx.rpy", 1);  // not the pattern
    g_gameState.credits = 2;         // what a game before left
    TitleInf* title = AtMenu();
    Press(kButtonDown);
    Press(kButtonShot);
    RunTo(title, TitleInf::kReplayList, 2);
    WaitForScan(title);
    // Indexes count from 0: the file numbered 03 is entry 2, and the first user file follows the
    // 25 numbered slots as entry 25.
    ASSERT_NE(title->replays.Get(2), nullptr);
    ASSERT_NE(title->replays.Get(25), nullptr);
    // The third file's name does not match, so it takes no entry after the first user file.
    EXPECT_EQ(title->replays.Get(26), nullptr);
    Press(kButtonDown);
    Press(kButtonDown);
    Press(kButtonShot);
    // Sub-state 4 is the choice of a stage within the picked replay.
    ASSERT_EQ(title->GetSubState(), 4);
    EXPECT_TRUE(title->mainCursor.IsDisabled(1));
    EXPECT_TRUE(title->mainCursor.IsDisabled(2));
    EXPECT_EQ(title->mainCursor.GetCurrent(), 0);
    Idle(15);
    // The items below are disabled, so the cursor has nowhere to go and stays on 0.
    Press(kButtonDown);
    EXPECT_EQ(title->mainCursor.GetCurrent(), 0);
    Press(kButtonShot);
    for (int i = 0; i < 60 && g_mother.GetNextScene() == kSceneTitle; ++i) Idle(1);
    EXPECT_EQ(g_mother.GetNextScene(), kSceneReplayFromTitle);
    EXPECT_STREQ(replayPlayName(), "qelo_03.rpy");
    EXPECT_EQ(g_gameState.credits, 0) << "a playback has none";
    EXPECT_EQ(g_gameState.GetStage(), 1);
    EXPECT_EQ(g_titleRun.entryMode, 2);
    // The row of the played replay is remembered in the run state, which outlives the title.
    EXPECT_EQ(g_titleRun.lastReplay, 2);
}

// Files named like replays that are none never stop the list: each shows
// as an empty row, and the list comes back.
TEST_F(TitleTest, OddFilesInTheReplayFolderShowAsEmptyRows) {
    WriteReplay("qelo_01.rpy", 2);
    const std::vector<OddReplayFile> odd = PlaceOddReplayFiles(data / "replay");
    // A user file larger than any replay, too.
    std::ofstream(data / "replay" / "qelo_ud0001.rpy", std::ios::binary).write("zv3z", 4);
    // Growing the file by its size alone avoids writing 3 GiB of data. The wide type is needed
    // because 3 shifted by 30 is 3221225472, more than a 32-bit int holds.
    std::filesystem::resize_file(data / "replay" / "qelo_ud0001.rpy", uintmax_t{3} << 30);
    TitleInf* title = AtMenu();
    Press(kButtonDown);
    Press(kButtonShot);
    RunTo(title, TitleInf::kReplayList, 2);
    WaitForScan(title);
    EXPECT_NE(title->replays.Get(0), nullptr) << "a real replay";
    for (const OddReplayFile& f : odd) {
        SCOPED_TRACE(f.what);
        // Slots are numbered from 1 and entries from 0, so slot 1 is entry 0.
        const auto entry = title->replays.Get(f.slot - 1);
        EXPECT_EQ(entry != nullptr, f.loads);
        if (!f.loads) {
            EXPECT_EQ(replaylist::Row(f.slot, entry.get(), replaylist::RowKind::kNumbered),
                      replaylist::Row(f.slot, nullptr, replaylist::RowKind::kNumbered));
        }
    }
    EXPECT_EQ(title->replays.Get(replaylist::kSlots), nullptr) << "the large user file";
    Press(kButtonBomb);
    RunTo(title, TitleInf::kMainMenu, 2);
}

// The list's rows, the widest a numbered replay prints among them, and the
// chosen replay's stage lines stay on their panel.
TEST_F(TitleTest, TheReplayListAndItsStageChoiceStayOnTheirPanel) {
    WriteReplay("qelo_01.rpy", 4, 99.9f);
    // The glyphs are loaded into the printer's slot before the printer is created.
    ASSERT_NE(LoadAnm(AsciiInf::kAnmSlot, "ascii.anm", DemoAsciiAnm(1.0f)), nullptr);
    AsciiInf* printer = AsciiInf::Create();
    ASSERT_NE(printer, nullptr);
    TitleInf* title = AtMenu();
    Press(kButtonDown);
    Press(kButtonShot);
    RunTo(title, TitleInf::kReplayList, 2);
    WaitForScan(title);
    ASSERT_NE(title->replays.Get(0), nullptr);
    Idle(1);
    // Draw is called directly so that the texts are still in the printer's queue when they are
    // measured.
    title->Draw();
    {
        SCOPED_TRACE("the list");
        ExpectTextsOnPanel(*printer, kDemoReplayListHeader);
    }
    Press(kButtonShot);
    ASSERT_EQ(title->GetSubState(), 4);
    Idle(12);
    title->Draw();
    {
        SCOPED_TRACE("the stage choice");
        // A minimum count keeps the panel check from passing when the stage lines were not
        // printed.
        EXPECT_GE(printer->QueuedCount(), 4);
        ExpectTextsOnPanel(*printer, kDemoReplayListHeader);
    }
    // The test made the printer and has to delete it; TearDown handles the title but not this.
    taskDelete(printer);
}

class RankingTest : public TitleTest {
  protected:
    // Back from a game that scored `score` with no continue.
    TitleInf* BackFromGame(uint64_t score) {
        // The rank, score and stage have to be in place before Start, because the title works out
        // the ranking from them.
        g_gameState.SetRank(1);
        g_gameState.stats.status[0].score = score;
        g_gameState.SetStage(1);
        // A recording replay must exist for the saving screen to have something to write.
        ReplayInf::Create(ReplayInf::kModeRecord);
        if (g_replay != nullptr) g_replay->Enable();
        g_titleRun.entryMode = 3;
        TitleInf* title = Start();
        Idle(1);
        EXPECT_EQ(title->GetState(), TitleInf::kRanking);
        // Entry mode 3 sends the title to the ranking once; it is used up on the way in and
        // becomes 1.
        EXPECT_EQ(g_titleRun.entryMode, 1);
        return title;
    }
    // Reads the table for character 0, shot 0 and difficulty 1, the same rank that BackFromGame
    // sets. Place 0 is the top, and the reference shows later changes to the table.
    const scorefmt::RankingRow& Row(int place) {
        return g_score->GetCharaShotData(0, 0)->ranking[1][place];
    }
};

TEST_F(RankingTest, ANewPlaceTakesTheTypedNameAndGoesOnToSaving) {
    TitleInf* title = BackFromGame(999'999'000);
    RunTo(title, TitleInf::kRanking, 2);
    EXPECT_EQ(title->noRank, 0);
    EXPECT_EQ(title->mainCursor.GetCurrent(), 0);
    Press(kButtonBomb);  // nothing to erase
    Press(kButtonShot);  // 'A'
    // Left from the first entry wraps to the end of its row, and up from the top row wraps to the
    // bottom one, where the end entry lies.
    Press(kButtonLeft);
    Press(kButtonUp);  // to end
    ASSERT_EQ(title->nameEntry.Cursor(), NameEntryInf::kEndEntry);
    Press(kButtonShot);
    // Names fill eight bytes padded with spaces, so the length is given instead of relying on a
    // terminator: one letter and seven spaces.
    EXPECT_EQ(std::string(Row(0).name, 8), "A       ");
    EXPECT_EQ(std::string(g_score->GetStatusChunk()->name, 8), "A       ");
    RunTo(title, TitleInf::kReplaySave, 2);
    // BackFromGame set stage 1, so the title itself has changed it to 3 on the way to the saving.
    EXPECT_EQ(g_gameState.GetStage(), 3);
}

TEST_F(RankingTest, NoPlaceFadesTheTableAndAnyKeyLeaves) {
    {
        auto lock = std::unique_lock<std::recursive_mutex>(g_lockTable.Get(kLockScore));
        // With 1,000,000 in every row, the score of 10 used below beats none of them.
        for (auto& row : g_score->GetCharaShotData(0, 0)->ranking[1]) row.score = 1'000'000;
    }
    g_gameState.SetStageCounter(1);  // a continue: no replay to save
    TitleInf* title = BackFromGame(10);
    RunTo(title, TitleInf::kRanking, 2);
    EXPECT_EQ(title->noRank, 1);
    sounds.clear();
    Press(kButtonBomb);
    // The cancel key gives the confirm sound here, since any key simply leaves the table.
    EXPECT_EQ(sounds, std::vector<int>{menu::kSoundConfirm});
    RunTo(title, TitleInf::kMainMenu, 0, 20);
    // The replay that cannot be saved is deleted, and the title goes to the main menu without the
    // saving screen.
    EXPECT_EQ(g_replay, nullptr);
    EXPECT_EQ(title->mainCursor.GetCurrent(), TitleInf::kGameStart);
}

// The character's full name over the table reaches the printer in code page
// 932, as every text it draws does, for each character.
TEST_F(RankingTest, TheCharactersNameIsPrintedReadably) {
    // The rasterizer is handed over by reference and must outlive the fonts, which are deleted at
    // the end of the test.
    const std::unique_ptr<plat::FontRasterizer> fonts = plat::MakeNullFontRasterizer();
    ASSERT_TRUE(grpInitFonts(*fonts));
    ASSERT_NE(LoadAnm(AsciiInf::kAnmSlot, "ascii.anm", DemoAsciiAnm(1.0f)), nullptr);
    manager->ReleaseAnim(AsciiInf::kTextAnmSlot);
    ASSERT_NE(LoadAnm(AsciiInf::kTextAnmSlot, "text.anm", DemoTextAnm()), nullptr);
    AsciiInf* printer = AsciiInf::Create();
    ASSERT_NE(printer, nullptr);
    for (int chara : {0, 1}) {
        SCOPED_TRACE(chara);
        // Set before the title is created, as BackFromGame does not choose a character itself.
        g_gameState.SetPlayerChara(chara);
        TitleInf* title = BackFromGame(999'999'000);
        RunTo(title, TitleInf::kRanking, 2);
        title->Draw();
        std::string texts;
        // The texts are converted to UTF-8 and each is closed with a bar. Searching for the name
        // with its bar means the name must stand at the end of a text, not merely be cut off
        // inside a longer one.
        for (const JapaneseStrInf& r : printer->JapaneseStrs())
            texts += plat::Cp932ToUtf8(r.text) + "|";
        EXPECT_NE(texts.find(std::string(replaylist::kCharaFullNames[chara]) + "|"),
                  std::string::npos)
            << texts;
        // The next pass creates a title and a replay again, so both have to go first.
        taskDelete(title);
        ReplayInf::Delete();
    }
    taskDelete(printer);
    grpDeleteFonts();
}

// The ranking with its name grid, then the slots and the name grid of the
// replay saving, stay on their panels.
TEST_F(RankingTest, TheRankingAndTheSavingStayOnTheirPanels) {
    WriteReplay("qelo_02.rpy", 4, 99.9f);  // the widest row of a slot
    ASSERT_NE(LoadAnm(AsciiInf::kAnmSlot, "ascii.anm", DemoAsciiAnm(1.0f)), nullptr);
    AsciiInf* printer = AsciiInf::Create();
    ASSERT_NE(printer, nullptr);
    TitleInf* title = BackFromGame(999'999'000);
    RunTo(title, TitleInf::kRanking, 2);
    ASSERT_EQ(title->noRank, 0);
    Idle(1);
    title->Draw();
    {
        SCOPED_TRACE("the ranking");
        // The name grid prints a text for each entry, and the table must add at least ten more.
        EXPECT_GE(printer->QueuedCount(), 10 + NameEntryInf::kEntries);
        ExpectTextsOnPanel(*printer, kDemoRankingHeader);
    }
    Press(kButtonLeft);
    Press(kButtonUp);
    Press(kButtonShot);  // end
    RunTo(title, TitleInf::kReplaySave, 2);
    Idle(1);
    title->Draw();
    {
        SCOPED_TRACE("the slots");
        ExpectTextsOnPanel(*printer, kDemoReplaySaveHeader);
    }
    Press(kButtonShot);
    // Sub-state 3 is the name grid for the chosen slot; sub-state 2 is the list of slots.
    ASSERT_EQ(title->GetSubState(), 3);
    Idle(12);
    title->Draw();
    {
        SCOPED_TRACE("the name");
        EXPECT_GE(printer->QueuedCount(), NameEntryInf::kEntries);
        ExpectTextsOnPanel(*printer, kDemoReplaySaveHeader);
    }
    taskDelete(printer);
}

// The name grids light their end entry as any other, on the demo glyphs:
// the ranking's once the cursor is moved there, the replay saving's as it
// opens with the name just typed.
TEST_F(RankingTest, TheNameGridsLightTheirEndEntry) {
    ASSERT_NE(LoadAnm(AsciiInf::kAnmSlot, "ascii.anm", DemoAsciiAnm(1.0f)), nullptr);
    AsciiInf* printer = AsciiInf::Create();
    ASSERT_NE(printer, nullptr);
    constexpr uint32_t kLit = 0xFFFFFF00u;
    // Lit texts higher up, outside the grid, are left out by this limit in unscaled units.
    constexpr float kGridTop = 360.0f;
    auto expectEndLit = [&](TitleInf* title) {
        ASSERT_EQ(title->nameEntry.Cursor(), NameEntryInf::kEndEntry);
        Idle(1);
        title->Draw();
        const float scale = g_app.GetRenderScale();
        // The lit grid entries, once each (a frame's drawing may be queued too).
        std::vector<const AsciiEntryInf*> lit;
        for (int i = 0; i < printer->QueuedCount(); ++i) {
            const AsciiEntryInf& e = printer->Entry(i);
            if (e.color != kLit || e.y / scale < kGridTop) continue;
            // Two drawings of one frame put the same entry at the same place twice; comparing
            // positions counts it once, so exactly one lit entry can be demanded.
            if (std::none_of(lit.begin(), lit.end(),
                             [&e](const AsciiEntryInf* o) { return o->x == e.x && o->y == e.y; }))
                lit.push_back(&e);
        }
        ASSERT_EQ(lit.size(), 1u);
        ASSERT_EQ(lit[0]->style, 0);
        // Without the unsigned cast, a glyph code above 127 could turn negative and give a wrong
        // sprite index.
        const int code = static_cast<unsigned char>(lit[0]->text[0]);
        ASSERT_EQ(code, NameEntryInf::kEndGlyph);
        // The plain style's rectangle of the code, and its texels' ink.
        const SprtDataInf& glyph = printer->GetAnmGroup()->sprites[code - ' '];
        const plat::Image& sheet = device->Find(manager->GetTexture(glyph.textureId))->pixels;
        int ink = 0;
        for (int y = static_cast<int>(glyph.y0); y < static_cast<int>(glyph.y1); ++y)
            for (int x = static_cast<int>(glyph.x0); x < static_cast<int>(glyph.x1); ++x)
                ink += (sheet.At(x, y) >> 24) >= 128;
        EXPECT_GT(ink, 0) << "the lit end entry shows nothing";
    };
    TitleInf* title = BackFromGame(999'999'000);
    RunTo(title, TitleInf::kRanking, 2);
    Press(kButtonShot);  // 'A'
    Press(kButtonLeft);
    Press(kButtonUp);
    {
        SCOPED_TRACE("the ranking");
        expectEndLit(title);
    }
    Press(kButtonShot);
    RunTo(title, TitleInf::kReplaySave, 2);
    // No cursor moves are needed after this: a name was typed in the ranking, so the grid opens on
    // its end entry.
    Press(kButtonShot);
    ASSERT_EQ(title->GetSubState(), 3);
    Idle(12);
    {
        SCOPED_TRACE("the replay saving");
        expectEndLit(title);
    }
    taskDelete(printer);
}

TEST_F(RankingTest, TheSavedReplayReadsBackAndAFailedWriteKeepsTheSlot) {
    TitleInf* title = BackFromGame(999'999'000);
    RunTo(title, TitleInf::kRanking, 2);
    Press(kButtonLeft);
    Press(kButtonUp);
    // The empty name matters later: the saving's grid then opens on its first entry instead of the
    // end.
    Press(kButtonShot);  // end with an empty name
    RunTo(title, TitleInf::kReplaySave, 2);
    ASSERT_NE(g_replay, nullptr);

    // Slot 2's file cannot be replaced: a folder stands in its way.
    std::filesystem::create_directory(data / "replay" / "qelo_02.rpy");
    Press(kButtonDown);
    Press(kButtonShot);
    ASSERT_EQ(title->GetSubState(), 3);
    Press(kButtonRight);  // 'B'
    Press(kButtonShot);
    // The cursor stands on the second entry after 'B', so it takes one left to reach the first and
    // another to wrap.
    Press(kButtonLeft);
    Press(kButtonLeft);
    Press(kButtonUp);  // end
    sounds.clear();
    Press(kButtonShot);
    EXPECT_EQ(sounds, std::vector<int>{menu::kSoundRefused});
    // A refused write leaves the list in memory as it was, and the grid stays open with the typed
    // name.
    EXPECT_EQ(title->replays.Get(1), nullptr);
    EXPECT_EQ(title->GetSubState(), 3);

    Press(kButtonBomb);  // erase 'B'
    Press(kButtonBomb);  // empty: back to the slots
    ASSERT_EQ(title->GetSubState(), 2);
    // The slot cursor is still on slot 2 from the failed attempt.
    Press(kButtonUp);
    Press(kButtonShot);  // slot 1
    Press(kButtonShot);  // 'A' (the cursor starts on the first entry)
    Press(kButtonLeft);
    Press(kButtonUp);
    sounds.clear();
    Press(kButtonShot);
    EXPECT_EQ(sounds, std::vector<int>{menu::kSoundSaved});
    const auto saved = title->replays.Get(0);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(std::string(saved->data.name, 8), "A       ");
    // The check above reads the list in memory; this one loads the file again to show that the
    // name reached the disk.
    EXPECT_EQ(replaylist::Load("qelo_01.rpy")->data.name[0], 'A');
    Press(kButtonBomb);
    RunTo(title, TitleInf::kMainMenu, 0, 20);
    // Leaving the saving screen deletes the recording, whose saved copy now lies in the file.
    EXPECT_EQ(g_replay, nullptr);
}

}  // namespace
