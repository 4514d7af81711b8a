// The demo's menu pictures as the menus show them: the start screens' rows
// under their cursor bars, the stone pyramid where the stone menu puts it,
// with nothing stray on screen.
#include "tools/demo/demo_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "menu/menu_fixture.h"
#include "menu/stonemenu.h"
#include "menu/stonetext.h"
#include "platform/null/null_font.h"
#include "sprite/ascii.h"
#include "sprite/effect.h"
#include "sprite/effects/effects.h"
#include "sprite/grpfont.h"
#include "tools/demo/demo_effect.h"
#include "tools/demo/demo_play.h"
#include "tools/demo/demo_text.h"
#include "tools/demo/demo_title_art.h"
#include "tools/format/image_builder.h"

namespace {

// The menus with side 0's effect spawner, which shows the pyramid.
class DemoMenuTest : public MenuTest {
  protected:
    void SetUp() override {
        MenuTest::SetUp();
        AddFiles(BuiltOnce<DemoEffectFiles>());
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

// The stone screen with the on-screen printer, as the loading scene makes
// it, with the null platform's fonts.
class DemoStoneScreenTest : public DemoMenuTest {
  protected:
    void SetUp() override {
        DemoMenuTest::SetUp();
        StartPrinter();
    }
    void TearDown() override {
        StopPrinter();
        DemoMenuTest::TearDown();
    }
};

// Each chosen stone's name stands by its corner of the pyramid (the stone
// there, main up, normal left, slow right, sub down), nearer to it than to
// any other corner and on the screen.
TEST_F(DemoStoneScreenTest, EachStonesNameStandsByItsCorner) {
    g_gameState.SetPlayerChara(0);
    stones->SetMode(0);
    Idle(21);
    ASSERT_EQ(stones->state, StoneMenuInf::kPositions);
    SprtInf* host = stones->pyramid.GetSprt();
    ASSERT_NE(host, nullptr);
    auto* pyramid = dynamic_cast<EffectPyramidInf*>(host->effect.get());
    ASSERT_NE(pyramid, nullptr);
    chains.RunDraw();  // the pyramid sets its stones at its corners, the menu prints
    const float scale = g_app.GetRenderScale() > 0.0f ? g_app.GetRenderScale() : 1.0f;
    FVector corners[4];
    for (int p = 0; p < 4; ++p) {
        // Corner stone p holds position p.
        SprtInf* gem = pyramid->stones[p].GetSprt();
        ASSERT_NE(gem, nullptr) << p;
        gem->GetWorldPos(corners[p]);
        corners[p].x /= scale;
        corners[p].y /= scale;
    }
    for (int p = 0; p < 4; ++p) {
        SCOPED_TRACE(p);
        const int id = StoneMenuInf::Chosen(0, p);
        const std::string& name = stones->text.names[StoneTextInf::Index(0, id, p)];
        // Names alike (the same-as-main stone) are told apart by their place.
        const FVector at = StoneMenuInf::NameAt(
            p, static_cast<float>(grpGetTextSize(name.c_str(), 12).cx) / scale);
        const JapaneseStrInf* label = nullptr;
        for (const JapaneseStrInf& r : printer->JapaneseStrs())
            if (r.text == name && r.x == at.x * scale && r.y == at.y * scale) label = &r;
        ASSERT_NE(label, nullptr) << "no name printed for the position";
        const float x = label->x / scale, y = label->y / scale;
        const float w = static_cast<float>(label->width) / scale,
                    h = static_cast<float>(label->height) / scale;
        EXPECT_GE(x, 0.0f);
        EXPECT_LE(x + w, 640.0f);
        // The name's nearest point to each corner.
        auto gap = [&](const FVector& c) {
            const float dx = std::max({x - c.x, 0.0f, c.x - (x + w)});
            const float dy = std::max({y - c.y, 0.0f, c.y - (y + h)});
            return std::hypot(dx, dy);
        };
        const float own = gap(corners[p]);
        EXPECT_LE(own, 48.0f) << "corner at " << corners[p].x << "," << corners[p].y << ", name at "
                              << x << "," << y << " " << w << "x" << h;
        for (int q = 0; q < 4; ++q) {
            if (q == p) continue;
            EXPECT_LT(own, gap(corners[q])) << "nearer to corner " << q;
        }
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
        {"difficulty",
         34,
         58,
         kDemoDifficultyRows,
         4,
         {13, 14, 15, 16, 7, 8, 9, 10},
         7,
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

// The stone screen's pictures, drawn scaled and filtered, take no texels of
// their neighbours on the sheet: each is ringed by clear texels, save the
// card, cut from inside the white square on purpose.
TEST(DemoStoneSheetTest, EachPictureIsRingedByClearTexels) {
    const AnmFile file = DemoStoneMenuAnm();
    const AnmEntry& art = file.entries.back();
    const std::optional<plat::Image> sheet = DecodePng(art.image);
    ASSERT_TRUE(sheet.has_value());
    const auto inside = [](const AnmSprite& a, const AnmSprite& b) {
        return &a != &b && a.x >= b.x && a.y >= b.y && a.x + a.w <= b.x + b.w &&
               a.y + a.h <= b.y + b.h;
    };
    for (size_t n = 0; n < art.sprites.size(); ++n) {
        const AnmSprite& r = art.sprites[n];
        if (std::any_of(art.sprites.begin(), art.sprites.end(),
                        [&](const AnmSprite& o) { return inside(r, o); }))
            continue;
        const int x0 = static_cast<int>(r.x) - 1, y0 = static_cast<int>(r.y) - 1;
        const int x1 = static_cast<int>(r.x + r.w), y1 = static_cast<int>(r.y + r.h);
        int inked = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const bool ring = x == x0 || x == x1 || y == y0 || y == y1;
                if (ring && x >= 0 && y >= 0 && x < sheet->width && y < sheet->height)
                    inked += (sheet->At(x, y) >> 24) != 0;
            }
        EXPECT_EQ(inked, 0) << "sprite " << n;
    }
}
