// The manual: the index's timing and moves, pages loaded into the page
// texture and turned once per press, closing, and missing files.
#include "menu/manual.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "menu_fixture.h"
#include "platform/null/null_gfx.h"
#include "support/worker_wait.h"
#include "tools/demo/demo_pages.h"

namespace {

class ManualTest : public MenuTest {
  protected:
    void TearDown() override {
        if (HelpInf* help = HelpInf::GetInstance()) taskDelete(help);
        MenuTest::TearDown();
    }
    // Frames (with the loading ticks the sub thread waits for) until `done`.
    template <class Done>
    void WaitFor(Done done) {
        ASSERT_TRUE(WaitForWorker(done, [&] {
            TickUntilLoaded();
            Idle(1);
        }));
    }
    // The manual at its index, its first frame run.
    HelpInf* Open() {
        HelpInf* help = HelpInf::Create();
        EXPECT_NE(help, nullptr);
        if (help == nullptr) return nullptr;
        help->x = 192.0f;
        WaitFor([help] { return help->state == HelpInf::kRunning || help->Finished(); });
        Idle(1);
        EXPECT_EQ(help->subState, HelpInf::kIndex);
        sounds.clear();
        return help;
    }
    // From the index: the current page, shown.
    void ShowPage(HelpInf* help) {
        Idle(HelpInf::kInputDelay);
        Press(kButtonsConfirm);
        WaitFor([help] { return help->subState == HelpInf::kPage; });
    }
    // The page texture's texel (its own picture is the page's size).
    uint32_t PageTexel(int x, int y) {
        SprtGroupInf* group = manager->Group(HelpInf::kSlot);
        if (group == nullptr || group->entryCount <= HelpInf::kPageTexture) return 0xDEADBEEF;
        plat::LockedRect locked;
        const plat::TextureId t = group->textures[HelpInf::kPageTexture].texture;
        if (!device->LockRect(t, nullptr, locked)) return 0xDEADBEEF;
        const uint32_t texel = locked.Row(y)[x];
        device->UnlockRect(t);
        return texel;
    }
    static uint32_t PictureTexel(int page) { return DemoHelpPage(page).At(300, 300); }
};

TEST_F(ManualTest, TheIndexWaitsTwentyFramesThenMovesWrapping) {
    HelpInf* help = Open();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->sprites[0].IsAlive());
    EXPECT_TRUE(help->sprites[8].IsAlive());
    EXPECT_FALSE(help->sprites[HelpInf::kPageSprite].IsAlive());
    Press(kButtonDown);
    EXPECT_EQ(help->cursor.GetCurrent(), 0) << "too early";
    Idle(HelpInf::kInputDelay);
    struct Step {
        uint32_t button;
        int page;
    } steps[] = {{kButtonUp, 8}, {kButtonDown, 0}, {kButtonDown, 1}};
    for (const Step& s : steps) {
        Press(s.button);
        EXPECT_EQ(help->cursor.GetCurrent(), s.page);
    }
    EXPECT_EQ(sounds, (std::vector<int>{menu::kSoundMove, menu::kSoundMove, menu::kSoundMove}));
}

TEST_F(ManualTest, CancelOnTheIndexFinishesThirtyFramesLater) {
    HelpInf* help = Open();
    ASSERT_NE(help, nullptr);
    Idle(HelpInf::kInputDelay);
    Frame(kButtonsCancel);
    EXPECT_EQ(help->state, HelpInf::kClosing);
    EXPECT_EQ(sounds, std::vector<int>{menu::kSoundCancel});
    Idle(HelpInf::kCloseFrames - 1);
    EXPECT_FALSE(help->Finished());
    Idle(1);
    EXPECT_TRUE(help->Finished());
}

TEST_F(ManualTest, PagesLoadIntoThePageTextureAndTurnOncePerPress) {
    HelpInf* help = Open();
    ASSERT_NE(help, nullptr);
    Idle(HelpInf::kInputDelay);
    Press(kButtonDown);  // page 2
    ShowPage(help);
    EXPECT_TRUE(help->sprites[HelpInf::kPageSprite].IsAlive());
    EXPECT_EQ(PageTexel(300, 300), PictureTexel(1));

    // Held down: one page, however long — held until the next page shows
    // (its load takes frames the machine decides) and well past its input
    // wait.
    Idle(HelpInf::kInputDelay);
    for (int i = 0; i < 5000 && help->subState != HelpInf::kTurning; ++i) Frame(kButtonDown);
    ASSERT_EQ(help->subState, HelpInf::kTurning);
    // The page's picture loads on a worker.
    ASSERT_TRUE(WaitForWorker([&] { return help->subState == HelpInf::kPage; },
                              [&] {
                                  TickUntilLoaded();
                                  Frame(kButtonDown);
                              }));
    for (int n = 0; n < 2 * HelpInf::kInputDelay; ++n) Frame(kButtonDown);
    Frame(0);
    EXPECT_EQ(help->cursor.GetCurrent(), 2);
    EXPECT_EQ(PageTexel(300, 300), PictureTexel(2));

    // Input waits 20 frames after a page shows.
    Press(kButtonUp);
    EXPECT_EQ(help->cursor.GetCurrent(), 1);
    WaitFor([help] { return help->subState == HelpInf::kPage; });
    EXPECT_EQ(PageTexel(300, 300), PictureTexel(1));
    Press(kButtonDown);
    EXPECT_EQ(help->cursor.GetCurrent(), 1);
    Idle(HelpInf::kInputDelay);
    Press(kButtonDown);
    EXPECT_EQ(help->cursor.GetCurrent(), 2);
}

TEST_F(ManualTest, PagesDoNotWrapAndConfirmOrCancelReturnToTheIndex) {
    struct Case {
        const char* what;
        int page;
        uint32_t button;
    } cases[] = {
        {"up on the first page", 0, kButtonUp},
        {"down on the last page", 8, kButtonDown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HelpInf* help = Open();
        ASSERT_NE(help, nullptr);
        Idle(HelpInf::kInputDelay);
        if (c.page != 0) Press(kButtonUp);  // wraps to the last
        ShowPage(help);
        Idle(HelpInf::kInputDelay);
        Press(c.button);
        EXPECT_EQ(help->subState, HelpInf::kPage);
        EXPECT_EQ(help->cursor.GetCurrent(), c.page);
        taskDelete(help);
    }
    for (uint32_t button : {kButtonsConfirm, kButtonsCancel}) {
        SCOPED_TRACE(button);
        HelpInf* help = Open();
        ASSERT_NE(help, nullptr);
        ShowPage(help);
        Idle(HelpInf::kInputDelay);
        sounds.clear();
        Press(button);
        EXPECT_EQ(help->state, HelpInf::kRunning) << "still in the manual";
        EXPECT_EQ(help->subState, HelpInf::kIndex);
        EXPECT_EQ(sounds, std::vector<int>{menu::kSoundCancel});
        EXPECT_TRUE(help->sprites[0].IsAlive()) << "the index is back";
        Idle(HelpInf::kCloseFrames + 5);
        EXPECT_FALSE(help->Finished());
        taskDelete(help);
    }
}

TEST_F(ManualTest, MissingFilesNeverLeaveTheOwnerWaiting) {
    // A missing page shows empty.
    AddFile("help_03.png", {});
    HelpInf* help = Open();
    ASSERT_NE(help, nullptr);
    Idle(HelpInf::kInputDelay);
    Press(kButtonDown);
    ShowPage(help);  // page 2 first, so the texture holds a picture
    Idle(HelpInf::kInputDelay);
    Press(kButtonDown);
    WaitFor([help] { return help->subState == HelpInf::kPage; });
    EXPECT_EQ(help->cursor.GetCurrent(), 2);
    EXPECT_EQ(PageTexel(300, 300), 0u) << "an empty page";
    taskDelete(help);

    // Without the sprite file the manual closes at once.
    AddFile(HelpInf::kFile, {});
    help = HelpInf::Create();
    ASSERT_NE(help, nullptr);
    WaitFor([help] { return help->Finished(); });
}

}  // namespace
