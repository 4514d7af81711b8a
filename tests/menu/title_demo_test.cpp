// The title as the program runs it on the demo data: its version mark comes
// back with the main menu after every visit elsewhere, the first game's
// included.
#include <gtest/gtest.h>

#include <functional>

#include "core/pad.h"
#include "menu/title.h"
#include "support/title_keys.h"
#include "tools/demo_run_fixture.h"

namespace {

class TitleDemoTest : public DemoRunTest {
  protected:
    // Frames until the main menu takes keys.
    bool ToMainMenu() {
        return FramesUntil([] { return TitleTakesKeys(TitleInf::kMainMenu); }, 600);
    }
    void Press(uint32_t keys) {
        run.Frame(keys);
        run.Frame(0);
    }
    static bool VersionShown() { return g_title != nullptr && g_title->versionSprite.IsAlive(); }
};

TEST_F(TitleDemoTest, TheVersionMarkComesBackWithTheMainMenu) {
    ASSERT_TRUE(run.OpenTitle()) << run.error();
    ASSERT_TRUE(ToMainMenu());
    EXPECT_TRUE(VersionShown()) << "the first title";

    struct Visit {
        const char* what;
        std::function<void()> go;
    } visits[] = {
        {"the replay list",
         [this] {
             Press(kButtonDown);  // the disabled practice items are skipped
             ASSERT_EQ(g_title->mainCursor.GetCurrent(), TitleInf::kReplay);
             Press(kButtonShot);
             ASSERT_TRUE(
                 FramesUntil([] { return g_title->GetState() == TitleInf::kReplayList; }, 120));
             // Cancelled until the list lets go: it may still be reading the
             // replays when a busy machine gets here.
             for (int n = 0; n < 300 && g_title->GetState() == TitleInf::kReplayList; ++n)
                 Press(kButtonBomb);
         }},
        {"a game",
         [this] {
             Press(kButtonUp);
             ASSERT_EQ(g_title->mainCursor.GetCurrent(), TitleInf::kGameStart);
             // Game Start, the difficulty, the character and the stones as they stand.
             ASSERT_TRUE(run.ConfirmIntoGame()) << run.error();
             Frames(60);
             run.EndGame();
         }},
    };
    for (const Visit& v : visits) {
        SCOPED_TRACE(v.what);
        v.go();
        ASSERT_TRUE(ToMainMenu());
        EXPECT_TRUE(VersionShown());
        // Its fade-in ends on the mark fully shown.
        Frames(30);
        ASSERT_TRUE(VersionShown());
        EXPECT_EQ(g_title->versionSprite.GetSprt()->GetAlpha(), 255u);
    }
}

}  // namespace
