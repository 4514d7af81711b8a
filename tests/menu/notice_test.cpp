// The notice pages: their texts by id, how long a page shows before confirm
// closes it, a missing sprite file, and the title's gate that opens pending
// notices one after another before the main menu takes keys.
#include "menu/notice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/log.h"
#include "core/mother.h"
#include "core/soundmgr.h"
#include "menu/manual.h"
#include "menu/title.h"
#include "menu_fixture.h"
#include "platform/cp932.h"
#include "support/worker_wait.h"

namespace {

// Runs notice pages on the menu fixture, either opened directly or, in the gate tests, by the
// title. Tests may end with a page or the title still alive; the tear-down removes them.
class NoticeTest : public MenuTest {
  protected:
    void TearDown() override {
        // The title and the pages go first, while the score, the stone menu and the sprite manager
        // that the base tear-down removes still exist.
        if (g_title != nullptr) taskDelete(g_title);
        pageScreensDelete();
        g_titleRun = TitleRunInf();
        g_soundManager.Shutdown();
        MenuTest::TearDown();
    }
    template <class Done>
    void WaitFor(Done done) {
        // Each turn runs the loading ticks and one idle frame, so the number of frames spent here
        // varies. A timeout returns from this helper only; the calling test goes on.
        ASSERT_TRUE(WaitForWorker(done, [&] {
            TickUntilLoaded();
            Idle(1);
        }));
    }
    // The page of the id, shown.
    NoticeInf* Open(int id) {
        NoticeInf* notice = NoticeInf::Create(id);
        EXPECT_NE(notice, nullptr);
        if (notice == nullptr) return nullptr;
        // A page that cannot load never reaches the waiting sub-state, so a finished one ends the
        // wait too.
        WaitFor([notice] { return notice->subState == NoticeInf::kWaiting || notice->Finished(); });
        return notice;
    }
};

TEST_F(NoticeTest, EachIdHasItsLinesAndUnknownIdsAnEmptyPage) {
    // The spaces at both ends are part of the stored text. Texts are compared as code page 932
    // bytes, hence the conversion.
    const std::string description = plat::Utf8ToCp932(" 拡散石、集中石、支援石に装備可能 ");
    struct Case {
        int id;
        std::string title;
        std::string text;
    } cases[] = {
        {0, "no notice", "no notice"},
        {1, plat::Utf8ToCp932("追加の『紅石』を入手した"), description},
        {8, plat::Utf8ToCp932("追加の『翠石・改』を入手した"), description},
        {9, "", ""},
        {98, "", ""},
        {-1, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const NoticeInf::Texts texts = NoticeInf::TextsOf(c.id);
        EXPECT_EQ(texts.title, c.title);
        EXPECT_EQ(texts.text, c.text);
    }
}

TEST_F(NoticeTest, APageShowsTwentyFramesAndClosesOnConfirmOnly) {
    // 42 has no texts of its own, yet its page must show all four sprites and keep the same timing
    // as a known one.
    for (int id : {1, 42}) {
        SCOPED_TRACE(id);
        sounds.clear();
        NoticeInf* notice = Open(id);
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(sounds, std::vector<int>{NoticeInf::kSoundOpen});
        for (int n : {NoticeInf::kPanelSprite, NoticeInf::kFrameSprite, NoticeInf::kTitleSprite,
                      NoticeInf::kTextSprite})
            EXPECT_TRUE(notice->sprites[n].IsAlive()) << n;
        Press(kButtonsConfirm);
        // The early confirm is dropped, not stored: once the input wait has passed, the page is
        // still open.
        Idle(NoticeInf::kInputDelay);
        EXPECT_EQ(notice->state, NoticeInf::kShown) << "confirm came too early";
        Press(kButtonsCancel);
        EXPECT_EQ(notice->state, NoticeInf::kShown) << "cancel does nothing";
        sounds.clear();
        // One frame and not a full press: the released frame of a press would already count as a
        // closing frame, and the check one frame before the end would be off by one.
        Frame(kButtonsConfirm);
        EXPECT_EQ(notice->state, NoticeInf::kClosing);
        EXPECT_EQ(sounds, std::vector<int>{menu::kSoundConfirm});
        Idle(NoticeInf::kCloseFrames - 1);
        EXPECT_FALSE(notice->Finished());
        Idle(1);
        EXPECT_TRUE(notice->Finished());
        taskDelete(notice);
    }
}

TEST_F(NoticeTest, AMissingSpriteFileClosesThePageAtOnce) {
    // Replaced before the page is created, since that starts the load. Creation still succeeds;
    // the failure shows only in the page finishing by itself and in the log.
    AddFile(NoticeInf::kFile, {});
    NoticeInf* notice = NoticeInf::Create(1);
    ASSERT_NE(notice, nullptr);
    WaitFor([notice] { return notice->Finished(); });
    EXPECT_NE(g_log.Text().find("画面構成データが見つかりません"), std::string::npos);
}

class NoticeGateTest : public NoticeTest {
  protected:
    // The title at its main menu (its first frame of sub-state 2 run).
    TitleInf* AtMenu() {
        g_titleRun = TitleRunInf();
        g_mother.SetNextSceneRaw(kSceneTitle);
        g_soundManager.Shutdown();
        TitleInf* title = TitleInf::Create();
        EXPECT_NE(title, nullptr);
        if (title == nullptr) return nullptr;
        WaitFor([title] { return title->Ready(); });
        // Ready comes before the menu's opening is done. The limit of 200 frames turns a title
        // that gets stuck into a failed check instead of an endless loop.
        for (int i = 0; i < 200 && title->GetSubState() != 2; ++i) Idle(1);
        EXPECT_EQ(title->GetSubState(), 2);
        return title;
    }
};

// The title opens the notices itself and stays in its main menu state, sub-state 2, all the while,
// so the state alone does not tell that a page is up. What shows it is the cursor: keys must not
// move it until the last page is gone. The ids are unlocked as 3, 5 and shown as 5, 3.
TEST_F(NoticeGateTest, PendingNoticesOpenNewestFirstOneAfterAnotherBeforeTheMenuTakesKeys) {
    g_score->Unlock(3);
    g_score->Unlock(5);
    TitleInf* title = AtMenu();
    ASSERT_NE(title, nullptr);
    for (int id : {5, 3}) {
        SCOPED_TRACE(id);
        // The page may not exist yet, so the instance is checked before its sub-state is read.
        WaitFor([] {
            return NoticeInf::GetInstance() != nullptr &&
                   NoticeInf::GetInstance()->subState == NoticeInf::kWaiting;
        });
        NoticeInf* notice = NoticeInf::GetInstance();
        EXPECT_EQ(notice->noticeId, id);
        const int item = title->mainCursor.GetCurrent();
        Idle(NoticeInf::kInputDelay);
        // The input wait is over, so these keys would count if anything took them: the page
        // ignores both, and the menu below must not see them.
        Press(kButtonDown);
        Press(kButtonsCancel);
        EXPECT_EQ(title->mainCursor.GetCurrent(), item) << "the menu waits";
        Press(kButtonsConfirm);
        // The press has already run the first closing frame, so this leaves two frames beyond the
        // page's end for the title to go on to the next notice.
        Idle(NoticeInf::kCloseFrames + 1);
        EXPECT_EQ(title->GetState(), TitleInf::kMainMenu);
        EXPECT_EQ(title->GetSubState(), 2);
    }
    Idle(1);
    EXPECT_EQ(NoticeInf::GetInstance(), nullptr) << "none left";
    const int item = title->mainCursor.GetCurrent();
    Press(kButtonDown);
    EXPECT_NE(title->mainCursor.GetCurrent(), item) << "the menu takes keys again";
}

TEST_F(NoticeGateTest, AMissingSpriteFileDoesNotHoldTheTitle) {
    AddFile(NoticeInf::kFile, {});
    g_score->Unlock(2);
    TitleInf* title = AtMenu();
    ASSERT_NE(title, nullptr);
    Idle(1);
    ASSERT_NE(NoticeInf::GetInstance(), nullptr);
    // Nobody presses a key here: the page finishes without its sprites and the title has to remove
    // it by itself.
    WaitFor([] { return NoticeInf::GetInstance() == nullptr; });
    const int item = title->mainCursor.GetCurrent();
    Press(kButtonDown);
    EXPECT_NE(title->mainCursor.GetCurrent(), item);
}

TEST_F(NoticeGateTest, TheManualItemOpensTheManualAndComesBackToTheMenu) {
    TitleInf* title = AtMenu();
    ASSERT_NE(title, nullptr);
    // Steps down until the item is reached, at most 12 times, so the test depends neither on the
    // starting item nor on how many lie between.
    for (int n = 0; n < 12 && title->mainCursor.GetCurrent() != TitleInf::kManual; ++n)
        Press(kButtonDown);
    ASSERT_EQ(title->mainCursor.GetCurrent(), TitleInf::kManual);
    Press(kButtonsConfirm);
    WaitFor([] {
        return HelpInf::GetInstance() != nullptr &&
               HelpInf::GetInstance()->subState == HelpInf::kIndex;
    });
    EXPECT_EQ(title->GetState(), TitleInf::kManualState);
    // The title places the manual; it is at 192 without the test setting it.
    EXPECT_EQ(HelpInf::GetInstance()->x, 192.0f);
    EXPECT_TRUE(title->sprites[45].IsAlive()) << "the manual's frame";
    Idle(HelpInf::kInputDelay);
    Press(kButtonsCancel);
    // The wait covers the manual's closing frames. By the time the title is back in its main menu
    // state it must have deleted the manual and its frame sprite.
    WaitFor([title] { return title->GetState() == TitleInf::kMainMenu; });
    EXPECT_EQ(HelpInf::GetInstance(), nullptr);
    EXPECT_FALSE(title->sprites[45].IsAlive());
    // The menu has to come in again before its cursor is read, and it must still be on the item
    // that was left.
    for (int i = 0; i < 200 && title->GetSubState() != 2; ++i) Idle(1);
    EXPECT_EQ(title->mainCursor.GetCurrent(), TitleInf::kManual);
}

}  // namespace
