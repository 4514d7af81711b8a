// The demo's menu pictures as the menus show them: the start screens' rows
// under their cursor bars, the stone pyramid where the stone menu puts it,
// with nothing stray on screen.
#include "tools/lib/demo_menu.h"

#include <gtest/gtest.h>

#include <vector>

#include "menu/menu_fixture.h"
#include "menu/stonemenu.h"
#include "sprite/effect.h"
#include "sprite/effects/effects.h"
#include "tools/lib/demo_effect.h"
#include "tools/lib/demo_play.h"
#include "tools/lib/demo_title_art.h"

namespace {

// The menus with side 0's effect spawner, which shows the pyramid.
class DemoMenuTest : public MenuTest {
  protected:
    void SetUp() override {
        MenuTest::SetUp();
        for (const ArcSource& f : DemoEffectFiles()) AddFile(f.name, f.data);
        AddAnm("bullet.anm", DemoBulletAnm());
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
        auto* pyramid = dynamic_cast<EffectPyramidInf*>(host->effect.get());
        ASSERT_NE(pyramid, nullptr);
        SprtInf* main = pyramid->mainStone.GetSprt();
        ASSERT_NE(main, nullptr);
        EXPECT_EQ(main->scriptNo, c.script);
        FVector at;
        main->GetWorldPos(at);
        EXPECT_EQ(at.x, 0.0f);
        EXPECT_EQ(at.y, 0.0f);
        EXPECT_EQ(main->flags & SprtInf::kFlagVisible, 0u) << "the main stone shows itself";
        EXPECT_EQ(main->color & 0xFFFFFFu, 0xFFFFFFu) << "the main stone tints the pyramid";
        if (c.mode == 0) {
            stones->Close();
        } else {
            stones->ReleaseSprites();
        }
        Idle(30);
    }
}

// Each start screen's header carries its rows; the screen's cursor bar,
// drawn under them, moves to the row each interrupt names and carries the
// marks the screen looks up.
TEST_F(DemoMenuTest, TheStartScreensCursorBarsMoveUnderTheirRows) {
    constexpr int kTitleSlot = 11;
    SprtGroupInf* title = LoadAnm(kTitleSlot, "titletr.anm", DemoTitleAnm());
    ASSERT_NE(title, nullptr);
    struct Case {
        const char* screen;
        int header, bar, firstRow, rows;
        std::vector<int> interrupts;  // each moves the bar to row (n - base)
        int base;
        std::vector<int> marks;
    } cases[] = {
        {"difficulty", 34, 58, kDemoDifficultyRows, 4, {13, 14, 15, 16, 7, 8, 9, 10}, 7,
         {17, 18, 19, 20, 48, 49, 50, 51}},
        {"player data", 46, 78, kDemoPlayerDataRows, 3, {7, 8, 9, 7}, 7, {}},
        {"pilots", 35, 12, kDemoPilotRows, 2, {13, 14, 7, 8}, 7, {15, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        SprtID header, bar;
        ASSERT_NE(Create(title, c.header, &header), nullptr);
        ASSERT_NE(Create(title, c.bar, &bar), nullptr);
        RunFrame();
        std::vector<FVector> rows;
        for (int r = 0; r < c.rows; ++r) {
            SprtInf* row = header.FindChild(c.firstRow + r, 0);
            ASSERT_NE(row, nullptr) << r;
            EXPECT_GT(SprtCtrlInf::LayerDrawPriority(row->layer),
                      SprtCtrlInf::LayerDrawPriority(bar.GetSprt()->layer));
            rows.emplace_back();
            row->GetWorldPos(rows.back());
        }
        for (int mark : c.marks) EXPECT_NE(bar.FindChild(mark, 0), nullptr) << mark;
        for (int n : c.interrupts) {
            const int r = n >= 13 ? n - 13 : n - c.base;
            bar.Interrupt(n);
            for (int f = 0; f < 10; ++f) RunFrame();
            FVector at;
            bar.GetSprt()->GetWorldPos(at);
            EXPECT_FLOAT_EQ(at.x, rows[static_cast<size_t>(r)].x) << n;
            EXPECT_FLOAT_EQ(at.y, rows[static_cast<size_t>(r)].y) << n;
            EXPECT_GT(bar.GetSprt()->GetAlpha(), 0u) << n;
        }
        header.Delete();
        bar.Delete();
        RunFrame();
    }
}

}  // namespace
