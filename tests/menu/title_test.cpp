#include "menu/title.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "core/mother.h"
#include "core/soundmgr.h"
#include "menu_fixture.h"

namespace {

class TitleTest : public MenuTest {
  protected:
    void SetUp() override {
        MenuTest::SetUp();
        g_titleRun = TitleRunInf();
        g_mother.SetNextSceneRaw(kSceneTitle);
        g_soundManager.Shutdown();  // an empty command queue
    }
    void TearDown() override {
        if (g_title != nullptr) taskDelete(g_title);
        g_titleRun = TitleRunInf();
        g_soundManager.Shutdown();
        MenuTest::TearDown();
    }
    // The title of scene 4 with its loader done.
    TitleInf* Start() {
        TitleInf* title = TitleInf::Create();
        EXPECT_NE(title, nullptr);
        for (int i = 0; i < 5000 && title != nullptr && !title->Ready(); ++i) {
            TickUntilLoaded();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(title != nullptr && title->Ready());
        return title;
    }
    // The main menu, taking keys.
    TitleInf* AtMenu() {
        TitleInf* title = Start();
        for (int i = 0; i < 200 && title->GetSubState() != 2; ++i) Idle(1);
        EXPECT_EQ(title->GetState(), TitleInf::kMainMenu);
        EXPECT_EQ(title->GetSubState(), 2);
        sounds.clear();
        return title;
    }
    bool TitleMusicQueued() const {
        for (int i = 0; i < g_soundManager.QueuedCommands(); ++i) {
            const CSoundManager::QueueEntry e = g_soundManager.Queued(i);
            if (e.command == CSoundManager::kCmdPreload && std::strcmp(e.name, "qelo_01.wav") == 0)
                return true;
        }
        return false;
    }
};

TEST_F(TitleTest, FirstTitleWaitsThirtyFramesForItsMusic) {
    Start();
    Idle(30);
    EXPECT_FALSE(TitleMusicQueued());
    Idle(1);
    EXPECT_TRUE(TitleMusicQueued());
}

TEST_F(TitleTest, DisabledItemsAreSkippedAndCancelGoesToQuitThenQuits) {
    TitleInf* title = AtMenu();
    struct Step {
        uint32_t key;
        int expected;
    };
    const Step steps[] = {{kButtonDown, 4}, {kButtonUp, 0}, {kButtonUp, 9}, {kButtonDown, 0}};
    for (const Step& s : steps) {
        Press(s.key);
        EXPECT_EQ(title->mainCursor.GetCurrent(), s.expected);
    }
    Press(kButtonBomb);
    EXPECT_EQ(title->mainCursor.GetCurrent(), TitleInf::kQuitItem);
    EXPECT_EQ(title->GetSubState(), 2);
    Press(kButtonBomb);
    Idle(21);
    EXPECT_EQ(g_mother.GetNextScene(), kSceneQuit);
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
    EXPECT_EQ(g_gameState.GetRank(), 2);
    Idle(8);
    Press(kButtonRight);
    EXPECT_EQ(title->mainCursor.GetCurrent(), 1);
    Press(kButtonBomb);
    Idle(6);
    ASSERT_EQ(title->GetState(), TitleInf::kDifficulty);
    EXPECT_EQ(title->mainCursor.GetCurrent(), 2);  // popped back to Hard
    EXPECT_EQ(g_titleRun.lastCharacter, 1);
    Idle(8);
    Press(kButtonShot);
    Idle(14);
    Idle(8);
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
    TitleInf* title = AtMenu();
    Press(kButtonShot);
    Idle(28);
    Press(kButtonShot);  // Normal
    Idle(22);
    Press(kButtonShot);  // the first character
    Idle(14);
    ASSERT_EQ(title->GetState(), TitleInf::kStones);
    Idle(40);
    ASSERT_EQ(stones->state, StoneMenuInf::kPositions);
    Press(kButtonUp);
    Press(kButtonShot);
    Idle(1);
    Press(kButtonDown);  // main stone 0 -> 1
    Press(kButtonShot);
    EXPECT_EQ(g_score->GetCharaCounter(kStoneMain, 0), 1);
    Idle(21);
    Press(kButtonDown);  // back to the centre
    Press(kButtonShot);
    // The scene switch would delete the title before its quit state runs.
    for (int i = 0; i < 60 && g_mother.GetNextScene() == kSceneTitle; ++i) Idle(1);
    EXPECT_EQ(g_mother.GetNextScene(), kSceneGame);
    EXPECT_EQ(g_gameState.GetStage(), 1);
    EXPECT_EQ(g_gameState.GetRank(), 1);
}

TEST_F(TitleTest, ClearMarksShowOnlyForFullyClearedDifficulties) {
    {
        auto lock = std::unique_lock<std::recursive_mutex>(g_lockTable.Get(kLockScore));
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < 8; ++s) g_score->GetCharaShotData(c, s)->clears[0] = 1;
        g_score->GetCharaShotData(1, 7)->clears[1] = 1;
    }
    TitleInf* title = AtMenu();
    Press(kButtonShot);
    Idle(21);
    ASSERT_EQ(title->GetState(), TitleInf::kDifficulty);
    SprtInf* easy = title->FindChild(58, 17).GetSprt();
    SprtInf* normal = title->FindChild(58, 18).GetSprt();
    ASSERT_NE(easy, nullptr);
    ASSERT_NE(normal, nullptr);
    EXPECT_TRUE(easy->flags & SprtInf::kFlagVisible);
    EXPECT_FALSE(normal->flags & SprtInf::kFlagVisible);
}

}  // namespace
