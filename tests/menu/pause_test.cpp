// The in-game menu over a running game task: when the pause key opens it,
// how it resumes, the game-over menu's credits and continue, the save-replay
// item after continues, and the replay slot list.
#include "menu/pause.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/mother.h"
#include "game/front.h"
#include "game/game.h"
#include "game/game_modules.h"
#include "game/replay.h"
#include "game/status.h"
#include "menu/manual.h"
#include "menu_fixture.h"
#include "platform/null/null_font.h"
#include "sprite/ascii.h"
#include "sprite/grpfont.h"
#include "support/worker_wait.h"
#include "tools/demo/demo_front.h"
#include "tools/demo/demo_pause.h"
#include "tools/demo/demo_text.h"

namespace {

// The game task with its calculation running, as after its set-up.
class RunningGame : public GameInf {
  public:
    void Start() {
        AttachCalc(funcAddCalcEnabled(kCalcPriority, &FuncThunk<&GameInf::Calc>::Call, this));
    }
};

class PauseTest : public MenuTest {
  protected:
    void SetUp() override {
        MenuTest::SetUp();
        savedModules = g_gameModules;
        g_gameModules = GameModuleTable{};
        pauseFillModuleRow(g_gameModules.rows[kGmPause], g_gameModules.calls);
        StartGame();
    }
    void TearDown() override {
        if (HelpInf* help = HelpInf::GetInstance()) taskDelete(help);
        if (printer != nullptr) {
            taskDelete(printer);
            grpDeleteFonts();
        }
        EndGame();
        g_gameModules = savedModules;
        g_mother.SetNextSceneRaw(-1);
        g_gameState.credits = 0;
        g_gameState.SetStageCounter(0);
        MenuTest::TearDown();
    }
    // A fresh game task at stage clock 0 with its pause task.
    void StartGame() {
        g_gameState.SetMode(GameStateInf::kModeDemo, 0);
        g_gameState.SetStageCounter(0);
        g_gameState.credits = 3;
        g_mother.SetNextSceneRaw(-1);
        *g_inputState[InputInf::kRecordPlayer1] = InputStateInf();
        game = new RunningGame();
        g_gameTask = game;
        game->Start();
        ASSERT_EQ(gameModuleRun(kGmPause, kGmCreate), 0);
        pause = PauseInf::GetInstance();
        ASSERT_NE(pause, nullptr);
        gameModuleRun(kGmPause, kGmEnable);
    }
    void EndGame() {
        gameModuleRun(kGmPause, kGmDestroy);
        delete game;
        game = nullptr;
        g_gameTask = nullptr;
    }
    void RestartGame() {
        EndGame();
        StartGame();
    }
    // Past the stage's first frames, where pausing works.
    void IntoPlay() { Idle(PauseInf::kFirstFrames + 1); }
    // Idles until the menu takes input.
    void OpenPause() {
        Press(kButtonPause);
        Idle(12);
        ASSERT_EQ(pause->subState, PauseInf::kMenu);
    }
    // Down until the item is current (the cursor wraps).
    void SelectItem(int item) {
        for (int n = 0; n < 8 && pause->cursor.GetCurrent() != item; ++n) Press(kButtonDown);
        ASSERT_EQ(pause->cursor.GetCurrent(), item);
    }

    void SelectSlot(int slot) {
        Idle(10);
        for (int n = 0; n < slot; ++n) Press(kButtonDown);
        ASSERT_EQ(pause->cursor.GetCurrent(), slot);
    }

    // "AB" typed on the name grid, the cursor left on the end entry.
    void TypeAB() {
        Press(kButtonsConfirm);  // "A"
        Press(kButtonRight);
        Press(kButtonsConfirm);  // "B"
        Press(kButtonLeft);
        Press(kButtonLeft);  // the row's end
        Press(kButtonUp);    // the end entry
    }

    // The on-screen text printer over the demo glyph and text files, so that
    // what the menu prints can be read back.
    void StartPrinter() {
        fonts = plat::MakeNullFontRasterizer();
        ASSERT_TRUE(grpInitFonts(*fonts));
        ASSERT_NE(LoadAnm(AsciiInf::kAnmSlot, "ascii.anm", DemoAsciiAnm(1.0f)), nullptr);
        ASSERT_NE(LoadAnm(AsciiInf::kTextAnmSlot, "text.anm", DemoTextAnm()), nullptr);
        printer = AsciiInf::Create();
        ASSERT_NE(printer, nullptr);
    }
    // The ranking's row of a place as the menu draws it now ("" when none).
    std::string RankingRowPrinted(int place) {
        pause->Draw();
        char head[16];
        std::snprintf(head, sizeof head, "%2d ", place + 1);
        std::string row;
        for (int i = 0; i < printer->QueuedCount(); ++i) {
            const std::string text = printer->Entry(i).text;
            if (text.rfind(head, 0) == 0) row = text;
        }
        return row;
    }

    GameModuleTable savedModules;
    RunningGame* game = nullptr;
    PauseInf* pause = nullptr;
    std::unique_ptr<plat::FontRasterizer> fonts;
    AsciiInf* printer = nullptr;
};

TEST_F(PauseTest, ThePauseKeyOpensTheMenuOnlyWhenPlayAllowsIt) {
    struct Case {
        const char* what;
        int framesBefore;
        bool blocked;
        bool demo;
        bool windowRebuilt;  // instead of the pause key
        bool opens;
    } cases[] = {
        {"in the first 30 frames of the stage", 10, false, false, false, false},
        {"while the game task blocks pausing", 40, true, false, false, false},
        {"in demo play", 40, false, true, false, false},
        {"in play", 40, false, false, false, true},
        {"when the window was rebuilt in play", 40, false, false, true, true},
        {"when the window was rebuilt early", 10, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RestartGame();
        g_gameState.SetMode(GameStateInf::kModeDemo, c.demo ? 1 : 0);
        if (c.blocked) game->gameFlags |= GameInf::kPauseBlocked;
        Idle(c.framesBefore);
        if (c.windowRebuilt) {
            g_mother.flags |= MotherInf::kDeviceWasReset;
            Idle(1);
            g_mother.flags &= ~MotherInf::kDeviceWasReset;
            Idle(1);
        } else {
            Press(kButtonPause);
        }
        EXPECT_EQ(pause->IsOpen(), c.opens);
        EXPECT_EQ(game->IsPaused(), c.opens);
        if (c.opens) {
            // The stage clock stands still under the menu.
            const int clock = game->GetStageClock();
            Idle(20);
            EXPECT_EQ(game->GetStageClock(), clock);
        }
    }
    g_gameState.SetMode(GameStateInf::kModeDemo, 0);
}

TEST_F(PauseTest, ThePauseKeyResumesThePauseMenuButNotTheEndMenu) {
    IntoPlay();
    OpenPause();
    Press(kButtonPause);
    Idle(14);
    EXPECT_FALSE(pause->IsOpen());
    EXPECT_FALSE(game->IsPaused());
    const int clock = game->GetStageClock();
    Idle(5);
    EXPECT_EQ(game->GetStageClock(), clock + 5) << "play goes on";

    // A game always has its replay task, which keeps the end menu's flag.
    ASSERT_NE(ReplayInf::Create(ReplayInf::kModeRecord), nullptr);
    g_gameModules.calls.openEndMenu();
    Idle(12);
    ASSERT_EQ(pause->subState, PauseInf::kMenu);
    EXPECT_EQ(pause->cursor.GetCurrent(), PauseInf::kToTitle);
    for (int item :
         {PauseInf::kResume, PauseInf::kSaveReplay, PauseInf::kManual, PauseInf::kOptions})
        EXPECT_TRUE(pause->cursor.IsDisabled(item)) << item;
    Press(kButtonPause);
    Idle(20);
    EXPECT_TRUE(pause->IsOpen()) << "the end menu ignores the pause key";
    EXPECT_EQ(pause->subState, PauseInf::kMenu);
    // A second request while it is up changes nothing.
    g_gameModules.calls.openEndMenu();
    EXPECT_EQ(pause->subState, PauseInf::kMenu);
    ReplayInf::Delete();
}

// A replay played back to its end marker opens the end menu through the
// game's calls. The replay task's flag, which the menu sets, keeps every
// later request (the ending's countdown) out; the menu runs at present-sleep
// profile 0 and gives play's profile back as it closes.
TEST_F(PauseTest, AReplaysEndOpensTheEndMenuOnceAndItsPacingUntilItCloses) {
    IntoPlay();
    ASSERT_EQ(g_app.profileIndex, 2) << "play's pacing from the stage's fifth frame";
    ASSERT_NE(ReplayInf::Create(ReplayInf::kModeRecord), nullptr);
    g_replay->Enable();
    Idle(40);
    ASSERT_EQ(g_replay->Save("end.rpy", true), 0);
    ReplayInf::Delete();
    ASSERT_NE(ReplayInf::Create(ReplayInf::kModePlay, "end.rpy"), nullptr);
    g_replay->Enable();

    int frames = 0;
    while (!pause->IsOpen() && frames < 100) {
        Idle(1);
        ++frames;
    }
    ASSERT_TRUE(pause->IsOpen()) << "the end marker opened nothing";
    EXPECT_EQ(frames, 41) << "the frame after the last recorded one";
    EXPECT_EQ(pause->subState, PauseInf::kOpenEnd);
    EXPECT_TRUE(g_replay->EndMenuOpen());
    EXPECT_EQ(g_app.profileIndex, 0);
    Idle(12);
    ASSERT_EQ(pause->subState, PauseInf::kMenu);
    g_gameModules.calls.openEndMenu();
    EXPECT_EQ(pause->subState, PauseInf::kMenu) << "opened again";

    // Back to the title, the only way out.
    ASSERT_EQ(pause->cursor.GetCurrent(), PauseInf::kToTitle);
    Press(kButtonsConfirm);
    Idle(14);
    EXPECT_FALSE(pause->IsOpen());
    EXPECT_EQ(g_mother.GetNextScene(), kSceneTitle);
    EXPECT_EQ(g_app.profileIndex, 2);
    ReplayInf::Delete();
}

TEST_F(PauseTest, ReturningToTheTitleFromPlayAsksForConfirmation) {
    struct Case {
        const char* what;
        bool yes;
        int scene;
    } cases[] = {
        {"yes", true, kSceneTitle},
        {"no", false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RestartGame();
        IntoPlay();
        OpenPause();
        SelectItem(PauseInf::kToTitle);
        Press(kButtonsConfirm);
        Idle(31);
        ASSERT_EQ(pause->subState, PauseInf::kConfirm);
        EXPECT_EQ(pause->cursor.GetCurrent(), 1) << "no is offered first";
        if (c.yes) Press(kButtonUp);
        Press(kButtonsConfirm);
        Idle(40);
        EXPECT_EQ(g_mother.GetNextScene(), c.scene);
        if (!c.yes) {
            EXPECT_EQ(pause->subState, PauseInf::kMenu);
            EXPECT_EQ(pause->cursor.GetCurrent(), PauseInf::kToTitle);
            EXPECT_EQ(pause->cursor.GetCount(), PauseInf::kItems);
        }
    }
}

TEST_F(PauseTest, TheGameOverMenuOffersContinuesWhileCreditsLast) {
    struct Case {
        int credits;
        int current;
    } cases[] = {{2, PauseInf::kResume}, {0, PauseInf::kToTitle}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.credits);
        RestartGame();
        g_gameState.credits = c.credits;
        IntoPlay();
        pause->OpenGameOverMenu();
        EXPECT_TRUE(game->IsPaused());
        Idle(12);
        ASSERT_EQ(pause->subState, PauseInf::kMenu);
        EXPECT_EQ(pause->cursor.GetCurrent(), c.current);
        EXPECT_EQ(pause->cursor.IsDisabled(PauseInf::kResume), c.credits == 0);
        for (int n = 0; n < PauseInf::kItems; ++n) {
            Press(kButtonDown);
            EXPECT_TRUE(c.credits > 0 || pause->cursor.GetCurrent() != PauseInf::kResume);
        }
    }
}

TEST_F(PauseTest, AContinueRestoresThePlayerAndUsesACredit) {
    PlayerStatusInf& status = g_gameState.stats.status[0];
    status.SetMaxBombs(7);
    status.SetPowerPerLevel(100);
    status.SetPower(30);
    status.SetLives(-1);
    status.SetBombs(0);
    status.SetScore(123450);
    // Every ranking place held by a higher score: the menu opens at once.
    for (scorefmt::RankingRow& row : g_score->GetCurrentRecord()->ranking[g_gameState.GetRank()])
        row.score = 900000000;
    IntoPlay();
    pause->OpenGameOverMenu();
    Idle(12);
    Press(kButtonsConfirm);
    Idle(14);
    EXPECT_FALSE(pause->IsOpen());
    EXPECT_FALSE(game->IsPaused());
    EXPECT_EQ(status.GetLives(), 2);
    EXPECT_EQ(status.GetBombs(), 3);
    EXPECT_EQ(status.GetPower(), 400) << "four levels";
    EXPECT_EQ(status.GetScore(), 0u);
    EXPECT_EQ(g_gameState.credits, 2);
    EXPECT_EQ(g_gameState.GetStageCounter(), 1);
    EXPECT_EQ(g_mother.GetNextScene(), -1) << "the game goes on";
}

TEST_F(PauseTest, AfterContinuesTheReplayCannotBeSaved) {
    struct Case {
        const char* what;
        bool gameOver;
    } cases[] = {
        {"pause menu", false},
        {"game over", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RestartGame();
        g_gameState.SetStageCounter(1);
        IntoPlay();
        if (c.gameOver) {
            pause->OpenGameOverMenu();
            Idle(12);
        } else {
            OpenPause();
        }
        EXPECT_TRUE(pause->cursor.IsDisabled(PauseInf::kSaveReplay));
    }
}

TEST_F(PauseTest, LeavingTheSlotListOfThePauseMenuReturnsToTheTitle) {
    IntoPlay();
    OpenPause();
    SelectItem(PauseInf::kSaveReplay);
    Press(kButtonsConfirm);
    Idle(21);
    Press(kButtonUp);  // yes
    Press(kButtonsConfirm);
    Idle(22);
    ASSERT_EQ(pause->subState, PauseInf::kSlotList);
    EXPECT_EQ(pause->cursor.GetCount(), PauseInf::kSlots);
    Idle(10);
    Press(kButtonsCancel);
    Idle(14);
    EXPECT_EQ(g_mother.GetNextScene(), kSceneTitle);
}

// Files named like replays that are none: the slot list still opens, each
// of them an empty slot.
TEST_F(PauseTest, OddFilesInTheReplayFolderShowAsEmptySlots) {
    const std::vector<OddReplayFile> odd = PlaceOddReplayFiles(data / "replay");
    IntoPlay();
    pause->OpenGameOverMenu();
    Idle(12);
    SelectItem(PauseInf::kSaveReplay);
    Press(kButtonsConfirm);
    Idle(22);
    ASSERT_EQ(pause->subState, PauseInf::kSlotList);
    for (const OddReplayFile& f : odd) {
        SCOPED_TRACE(f.what);
        EXPECT_EQ(pause->slots[f.slot - 1] != nullptr, f.loads);
    }
    Idle(10);
    Press(kButtonsCancel);
    EXPECT_EQ(pause->subState, PauseInf::kMenu);
}

TEST_F(PauseTest, AReplayThatCannotBeWrittenKeepsItsSlotAndIsRefused) {
    // No replay task records here, so writing fails.
    const std::filesystem::path old = data / "replay" / "qelo_01.rpy";
    { std::ofstream(old) << "old"; }
    IntoPlay();
    pause->OpenGameOverMenu();
    Idle(12);
    SelectItem(PauseInf::kSaveReplay);
    Press(kButtonsConfirm);
    Idle(22);
    ASSERT_EQ(pause->subState, PauseInf::kSlotList);
    Idle(10);
    Press(kButtonsConfirm);
    ASSERT_EQ(pause->subState, PauseInf::kReplayName);
    Idle(10);
    Press(kButtonsConfirm);  // types "A"
    sounds.clear();
    Press(kButtonLeft);  // the row's end
    Press(kButtonUp);    // the last row's end: the end entry
    ASSERT_EQ(pause->names.Cursor(), NameEntryInf::kEndEntry);
    sounds.clear();
    Press(kButtonsConfirm);
    EXPECT_EQ(pause->subState, PauseInf::kSlotList);
    EXPECT_EQ(sounds, std::vector<int>{menu::kSoundRefused});
    std::ifstream in(old);
    std::string kept;
    in >> kept;
    EXPECT_EQ(kept, "old");
}

TEST_F(PauseTest, TheGameOverMenuSavesTheReplayUnderTheTypedName) {
    ASSERT_NE(ReplayInf::Create(ReplayInf::kModeRecord), nullptr);
    g_replay->BeginStage();
    IntoPlay();
    pause->OpenGameOverMenu();
    Idle(12);
    SelectItem(PauseInf::kSaveReplay);
    Press(kButtonsConfirm);
    Idle(22);
    SelectSlot(1);
    Press(kButtonsConfirm);
    ASSERT_EQ(pause->subState, PauseInf::kReplayName);
    Idle(10);
    TypeAB();
    sounds.clear();
    Press(kButtonsConfirm);
    ReplayInf::Delete();
    EXPECT_EQ(pause->subState, PauseInf::kSlotList);
    EXPECT_EQ(sounds, (std::vector<int>{menu::kSoundSaved, menu::kSoundConfirm}));
    ASSERT_NE(pause->slots[1], nullptr) << "the row is read back from the file";
    EXPECT_EQ(std::string(pause->slots[1]->data.name, 8), "AB      ");
    EXPECT_EQ(pause->slots[0], nullptr);
    EXPECT_EQ(std::string(Status().name, 8), "AB      ") << "the next entry starts on it";
    // Leaving the list of the game-over menu goes back to its items.
    Idle(10);
    Press(kButtonsCancel);
    EXPECT_EQ(pause->subState, PauseInf::kMenu);
    EXPECT_EQ(pause->cursor.GetCurrent(), PauseInf::kSaveReplay);
}

// The name is asked over the ranking, where the place won shows the score
// as the side panel does (kept in tens, the continues its last digit).
TEST_F(PauseTest, AGameOverWithARankingPlaceAsksForTheNameFirst) {
    ASSERT_NO_FATAL_FAILURE(StartPrinter());
    constexpr int kStagePractice = 1;
    struct Case {
        const char* what;
        bool practice;
        bool tableFull;
        bool asksName;
    } cases[] = {
        {"a place won", false, false, true},
        {"every place held by a higher score", false, true, false},
        {"a practice run", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RestartGame();
        g_gameState.SetGameMode(c.practice ? kStagePractice : GameStateInf::kGameNormal);
        g_gameState.SetRank(1);
        scorefmt::RecordChunk* record = g_score->GetCurrentRecord();
        ASSERT_NE(record, nullptr);
        for (scorefmt::RankingRow& row : record->ranking[1]) row = scorefmt::RankingRow{};
        if (c.tableFull) {
            for (scorefmt::RankingRow& row : record->ranking[1]) row.score = 900000000;
        }
        std::memcpy(Status().name, "OLD     ", 8);
        g_gameState.stats.status[0].SetScore(123450);
        IntoPlay();
        pause->OpenGameOverMenu();
        Idle(12);
        if (!c.asksName) {
            EXPECT_EQ(pause->subState, PauseInf::kMenu);
            EXPECT_EQ(pause->noRanking, 1);
            continue;
        }
        ASSERT_EQ(pause->subState, PauseInf::kRankingName);
        EXPECT_EQ(pause->noRanking, 0);
        EXPECT_EQ(pause->cursor.GetCurrent(), 0) << "the place";
        EXPECT_EQ(record->ranking[1][0].score, 123450u);
        // The panel shows 1,234,500 with no continue used.
        EXPECT_NE(RankingRowPrinted(0).find(" 1234500 "), std::string::npos)
            << RankingRowPrinted(0);
        // The last name is offered: the cursor waits on the end entry.
        EXPECT_EQ(pause->names.Cursor(), NameEntryInf::kEndEntry);
        Idle(10);
        sounds.clear();
        Press(kButtonsConfirm);
        EXPECT_EQ(sounds.front(), menu::kSoundConfirm);
        EXPECT_EQ(std::string(record->ranking[1][0].name, 8), "OLD     ");
        EXPECT_EQ(std::string(Status().name, 8), "OLD     ");
        EXPECT_EQ(pause->subState, PauseInf::kMenu) << "then the game-over menu";
        EXPECT_EQ(pause->cursor.GetCount(), PauseInf::kItems);
        EXPECT_EQ(pause->cursor.GetCurrent(), PauseInf::kResume);
    }
    g_gameState.SetGameMode(GameStateInf::kGameNormal);
}

// Both name entries of the in-game menu: Back erases with the cancel sound,
// and the mark stands right after the name typed, not after eight places;
// the ranking's rows print the scores as kept.
TEST_F(PauseTest, TheNameEntriesEraseWithTheCancelSoundAndMarkTheTypedName) {
    ASSERT_NO_FATAL_FAILURE(StartPrinter());
    struct Case {
        const char* what;
        bool ranking;
    } cases[] = {{"the replay's name", false}, {"a ranking place's name", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RestartGame();
        ASSERT_NE(ReplayInf::Create(ReplayInf::kModeRecord), nullptr);
        g_replay->BeginStage();
        std::memcpy(Status().name, "        ", 8);
        for (scorefmt::RankingRow& row :
             g_score->GetCurrentRecord()->ranking[g_gameState.GetRank()])
            row = scorefmt::RankingRow{};
        if (!c.ranking) {
            for (scorefmt::RankingRow& row :
                 g_score->GetCurrentRecord()->ranking[g_gameState.GetRank()])
                row.score = 900000000;
        }
        g_gameState.stats.status[0].SetScore(123450);
        IntoPlay();
        pause->OpenGameOverMenu();
        Idle(12);
        if (c.ranking) {
            ASSERT_EQ(pause->subState, PauseInf::kRankingName);
        } else {
            SelectItem(PauseInf::kSaveReplay);
            Press(kButtonsConfirm);
            Idle(22);
            SelectSlot(2);
            Press(kButtonsConfirm);
            ASSERT_EQ(pause->subState, PauseInf::kReplayName);
        }
        Idle(10);
        TypeAB();
        Press(kButtonLeft);  // the back entry
        ASSERT_EQ(pause->names.Cursor(), NameEntryInf::kBackEntry);
        sounds.clear();
        Press(kButtonsConfirm);
        EXPECT_EQ(std::string(pause->names.Name()), "A       ");
        EXPECT_EQ(sounds, std::vector<int>{menu::kSoundCancel});

        pause->Draw();
        const AsciiEntryInf* name = nullptr;
        for (int i = 0; i < printer->QueuedCount(); ++i) {
            if (std::string(printer->Entry(i).text) == "A       ") name = &printer->Entry(i);
        }
        ASSERT_NE(name, nullptr);
        // The grid has its own '_' further down.
        const AsciiEntryInf* mark = nullptr;
        for (int i = 0; i < printer->QueuedCount(); ++i) {
            const AsciiEntryInf& e = printer->Entry(i);
            if (std::string(e.text) == "_" && e.y == name->y) mark = &e;
        }
        ASSERT_NE(mark, nullptr);
        EXPECT_EQ(mark->x - name->x, 9.0f * g_app.GetRenderScale()) << "one character on";
        if (c.ranking) {
            // The place's score as the records print it: kept in tens, the
            // continues its last digit (the panel shows 1,234,500).
            bool shown = false;
            for (int i = 0; i < printer->QueuedCount(); ++i) {
                const std::string row = printer->Entry(i).text;
                shown = shown ||
                        (row.rfind(" 1 ", 0) == 0 && row.find(" 1234500 ") != std::string::npos);
            }
            EXPECT_TRUE(shown);
        }
        ReplayInf::Delete();
    }
}

TEST_F(PauseTest, TheManualOpensOverTheMenuAndGivesItBack) {
    IntoPlay();
    OpenPause();
    SelectItem(PauseInf::kManual);
    Press(kButtonsConfirm);
    WaitForWorker(
        [] {
            return HelpInf::GetInstance() != nullptr &&
                   HelpInf::GetInstance()->subState == HelpInf::kIndex;
        },
        [&] {
            TickUntilLoaded();
            Idle(1);
        });
    HelpInf* help = HelpInf::GetInstance();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->x, 32.0f);
    EXPECT_EQ(pause->subState, PauseInf::kManualOpen);
    Idle(HelpInf::kInputDelay);
    Press(kButtonsCancel);
    Idle(HelpInf::kCloseFrames + 2);
    EXPECT_EQ(HelpInf::GetInstance(), nullptr);
    EXPECT_EQ(pause->subState, PauseInf::kMenu);
    EXPECT_EQ(pause->cursor.GetCurrent(), PauseInf::kManual);
    EXPECT_TRUE(game->IsPaused()) << "still paused";
}

// The program's own menu files: the menu shows, its items light as the
// cursor moves while play stands still, and the playfield is captured.
TEST_F(PauseTest, TheDemoMenuFilesAnswerTheMenusInterrupts) {
    ASSERT_NE(LoadAnm(FrontInf::kPanelSlot, "fronttr.anm", DemoFrontAnm()), nullptr);
    ASSERT_NE(LoadAnm(AsciiInf::kTextAnmSlot, "text.anm", DemoTextAnm()), nullptr);
    RestartGame();
    IntoPlay();
    OpenPause();
    ASSERT_TRUE(pause->menuSprite.IsAlive());
    ASSERT_TRUE(pause->backdrop.IsAlive());
    auto alpha = [this](int child) {
        SprtInf* s = pause->menuSprite.FindChildID(child, 0).GetSprt();
        return s != nullptr ? static_cast<int>(s->color >> 24) : -1;
    };
    struct Step {
        uint32_t button;
        int lit;
        int dim;
    } steps[] = {{0, 125, 120}, {kButtonDown, 120, 125}, {kButtonDown, 121, 120}};
    for (const Step& st : steps) {
        SCOPED_TRACE(st.lit);
        if (st.button != 0) Press(st.button);
        Idle(1);
        EXPECT_EQ(alpha(st.lit), 255);
        EXPECT_LT(alpha(st.dim), 255);
    }
    Press(kButtonPause);
    Idle(14);
    EXPECT_FALSE(pause->IsOpen());
    manager->ReleaseAnim(FrontInf::kPanelSlot);
    manager->ReleaseAnim(AsciiInf::kTextAnmSlot);
    TickUntilLoaded();
}

// The program's own menu files again: each menu's disabled rows show grey
// as it opens and stay grey while the cursor moves over the others, the
// enabled rows do not; what each menu disables comes from the game's state.
TEST_F(PauseTest, TheDemoMenusShowTheirDisabledRowsGrey) {
    ASSERT_NE(LoadAnm(FrontInf::kPanelSlot, "fronttr.anm", DemoFrontAnm()), nullptr);
    ASSERT_NE(LoadAnm(AsciiInf::kTextAnmSlot, "text.anm", DemoTextAnm()), nullptr);
    // No ranking place for the game-over and clear menus to ask a name for.
    for (scorefmt::RankingRow& row : g_score->GetCurrentRecord()->ranking[g_gameState.GetRank()])
        row.score = 900000000;
    enum class Open { Pause, End, GameOver, Clear };
    struct Case {
        const char* what;
        Open open;
        int credits;
        int continues;
        std::vector<int> grey;  // the menu's rows, by script
        std::vector<int> plain;
    } cases[] = {
        {"pause menu", Open::Pause, 3, 0, {}, {125, 120, 121, 122, 123, 124}},
        {"pause menu after a continue", Open::Pause, 2, 1, {121}, {125, 120, 122, 123, 124}},
        {"replay end menu", Open::End, 0, 0, {125, 121, 122, 123}, {132, 124}},
        {"game over with credits", Open::GameOver, 2, 0, {}, {136, 135, 138, 122, 123, 124}},
        {"game over without credits", Open::GameOver, 0, 0, {136}, {135, 138, 122, 123, 124}},
        {"game over after continues", Open::GameOver, 0, 3, {136, 138}, {135, 122, 123, 124}},
        {"clear", Open::Clear, 0, 0, {136, 122}, {137, 138, 123, 124}},
    };
    auto colourOf = [this](int child) -> uint32_t {
        SprtInf* s = pause->menuSprite.FindChildID(child, 0).GetSprt();
        return s != nullptr ? s->color : 0;
    };
    constexpr uint32_t kGreyRgb = 0x787878;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RestartGame();
        g_gameState.credits = c.credits;
        g_gameState.SetStageCounter(c.continues);
        IntoPlay();
        switch (c.open) {
            case Open::Pause:
                Press(kButtonPause);
                break;
            case Open::End:
                g_gameModules.calls.openEndMenu();
                break;
            case Open::GameOver:
                pause->OpenGameOverMenu();
                break;
            case Open::Clear:
                pause->OpenClearMenu();
                break;
        }
        Idle(12);
        ASSERT_EQ(pause->subState, PauseInf::kMenu);
        ASSERT_TRUE(pause->menuSprite.IsAlive());
        // Once round the menu, looking after each move.
        for (int move = 0; move <= PauseInf::kItems; ++move) {
            if (move > 0) Press(kButtonDown);
            Idle(1);
            for (int child : c.grey) {
                EXPECT_EQ(colourOf(child) & 0xFFFFFFu, kGreyRgb) << child << " after " << move;
            }
            for (int child : c.plain) {
                ASSERT_NE(colourOf(child), 0u) << child << " is not in the menu";
                EXPECT_NE(colourOf(child) & 0xFFFFFFu, kGreyRgb) << child << " after " << move;
            }
        }
    }
    g_gameState.SetStageCounter(0);
    manager->ReleaseAnim(FrontInf::kPanelSlot);
    manager->ReleaseAnim(AsciiInf::kTextAnmSlot);
    TickUntilLoaded();
}

// The program's own menu files: the cursor bar, on each item and on either
// answer of the question, lies on the panel's ground, clear of its rim.
TEST_F(PauseTest, TheCursorBarStaysOnTheMenusPanel) {
    ASSERT_NE(LoadAnm(FrontInf::kPanelSlot, "fronttr.anm", DemoFrontAnm()), nullptr);
    ASSERT_NE(LoadAnm(AsciiInf::kTextAnmSlot, "text.anm", DemoTextAnm()), nullptr);
    RestartGame();
    IntoPlay();
    OpenPause();
    auto box = [this](int child) {
        DemoBox b{};
        SprtInf* s = pause->menuSprite.FindChildID(child, 0).GetSprt();
        FVector corners[4];
        if (s == nullptr || !manager->CalcQuadCorners(s, corners)) return b;
        const float scale = g_app.GetRenderScale();
        return DemoBox{corners[0].x / scale, corners[0].y / scale, corners[3].x / scale,
                       corners[3].y / scale};
    };
    constexpr int kPanel = 149, kBar = 139;
    auto expectBarOnPanel = [&](const char* where) {
        Idle(8);  // the panel and the bar settle
        const DemoBox panel = box(kPanel), bar = box(kBar);
        ASSERT_GT(panel.right, panel.left) << where;
        ASSERT_GT(bar.right, bar.left) << where;
        EXPECT_TRUE(DemoPausePanelHolds(panel, bar))
            << where << ": the bar " << bar.left << "," << bar.top << " - " << bar.right << ","
            << bar.bottom << " on the panel " << panel.left << "," << panel.top << " - "
            << panel.right << "," << panel.bottom;
    };
    for (int item = 0; item < PauseInf::kItems; ++item) {
        SelectItem(item);
        expectBarOnPanel(("item " + std::to_string(item)).c_str());
    }
    SelectItem(PauseInf::kToTitle);
    Press(kButtonsConfirm);
    Idle(32);
    ASSERT_EQ(pause->subState, PauseInf::kConfirm);
    ASSERT_EQ(pause->cursor.GetCurrent(), 1);
    expectBarOnPanel("no");
    Press(kButtonUp);
    ASSERT_EQ(pause->cursor.GetCurrent(), 0);
    expectBarOnPanel("yes");
    manager->ReleaseAnim(FrontInf::kPanelSlot);
    manager->ReleaseAnim(AsciiInf::kTextAnmSlot);
    TickUntilLoaded();
}

TEST(PauseWiringTest, TheProgramsGameTableHasThePauseTask) {
    const GameModuleTable table = ProgramGameModules();
    EXPECT_TRUE(table.rows[kGmPause].create);
    EXPECT_TRUE(table.rows[kGmPause].destroy);
    EXPECT_TRUE(table.calls.openEndMenu);
    EXPECT_TRUE(table.calls.openPracticeEndMenu);
}

}  // namespace
