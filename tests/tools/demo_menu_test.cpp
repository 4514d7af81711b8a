// The demo's menu pictures as the menus show them: the stone pyramid where
// the stone menu puts it, with nothing stray on screen.
#include "tools/lib/demo_menu.h"

#include <gtest/gtest.h>

#include "menu/menu_fixture.h"
#include "menu/stonemenu.h"
#include "sprite/effect.h"
#include "sprite/effects/effects.h"
#include "tools/lib/demo_effect.h"

namespace {

// The menus with side 0's effect spawner, which shows the pyramid.
class DemoMenuTest : public MenuTest {
  protected:
    void SetUp() override {
        MenuTest::SetUp();
        for (const ArcSource& f : DemoEffectFiles()) AddFile(f.name, f.data);
        ASSERT_NE(EffectInf::Create(0), nullptr);
        TickUntilLoaded();
    }
    void TearDown() override {
        EffectInf::DeleteForSide(0);
        MenuTest::TearDown();
    }
};

// The pyramid's main stone steers it from the origin and draws nothing: the
// pyramid stays where the menu spawns it, in the menu and beside the panel.
TEST_F(DemoMenuTest, ThePyramidsMainStoneStaysUnseenAtTheOrigin) {
    struct Case {
        int mode;
        int frames;
        int script;
    } cases[] = {
        {0, 21, kDemoPyramidMainScript},   // the equipment menu
        {1, 22, kDemoPyramidBurstScript},  // the gauge panel in play
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        stones->SetMode(c.mode);
        Idle(c.frames);
        SprtInf* host = stones->pyramid.GetSprt();
        ASSERT_NE(host, nullptr);
        auto* pyramid = dynamic_cast<EffectPyramidInf*>(host->effect);
        ASSERT_NE(pyramid, nullptr);
        SprtInf* main = pyramid->mainStone.GetSprt();
        ASSERT_NE(main, nullptr);
        EXPECT_EQ(main->scriptNo, c.script);
        FVector at;
        main->GetWorldPos(at);
        EXPECT_EQ(at.x, 0.0f);
        EXPECT_EQ(at.y, 0.0f);
        EXPECT_EQ(main->GetSprtData(), nullptr) << "the main stone shows a picture";
        EXPECT_EQ(main->color & 0xFFFFFFu, 0xFFFFFFu) << "the main stone tints the pyramid";
        if (c.mode == 0) {
            stones->Close();
        } else {
            stones->ReleaseSprites();
        }
        Idle(30);
    }
}

}  // namespace
