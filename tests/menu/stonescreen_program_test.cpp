// The stone screen as the program shows it on the demo data, reached from the
// title through Game Start, the difficulty and the character, in the 640 x 480
// window and in the borderless dot-by-dot mode on a 1920 x 1080 desktop
// (render scale 2, chosen in the options), with the desktop's own fonts: each
// chosen stone's name stands by its gem, those beside and below the pyramid
// clear of its faces; each position's card holds the
// texts it shows and would hold every text of the stone file; leaving for a
// game, the pyramid is clear of the loading mark, which is as large and
// stands where it does at both scales, and nothing of the pyramid stays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/pad.h"
#include "game/status.h"
#include "menu/options.h"
#include "menu/stonemenu.h"
#include "menu/stonetext.h"
#include "platform/cp932.h"
#include "platform/font.h"
#include "sprite/ascii.h"
#include "sprite/effects/effects.h"
#include "sprite/grpfont.h"
#include "support/program_run_fixture.h"
#include "tools/demo/demo_sig.h"

namespace {

struct StoneScreenMode {
    const char* name;
    bool dotByDot;  // chosen in the options, from the window
    float scale;
};

// A rectangle on the logical screen.
struct ShownBox {
    float left = 0, top = 0, right = 0, bottom = 0;

    bool Overlaps(const ShownBox& o) const {
        return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }
    ShownBox Grown(float by) const { return {left - by, top - by, right + by, bottom + by}; }
    // The distance from the nearest point of the box to (x, y).
    float Gap(float x, float y) const {
        const float dx = std::max({left - x, 0.0f, x - right});
        const float dy = std::max({top - y, 0.0f, y - bottom});
        return std::hypot(dx, dy);
    }
};

std::ostream& operator<<(std::ostream& os, const ShownBox& b) {
    return os << "(" << b.left << ", " << b.top << ")-(" << b.right << ", " << b.bottom << ")";
}

// Where a sprite's quad is drawn, on the logical screen.
bool ShownAt(SprtInf& sprite, ShownBox& out) {
    FVector c[4];
    if (!g_sprtCtrl->CalcQuadCorners(&sprite, c)) return false;
    const float s = g_app.GetRenderScale();
    out = {std::min({c[0].x, c[1].x, c[2].x, c[3].x}) / s,
           std::min({c[0].y, c[1].y, c[2].y, c[3].y}) / s,
           std::max({c[0].x, c[1].x, c[2].x, c[3].x}) / s,
           std::max({c[0].y, c[1].y, c[2].y, c[3].y}) / s};
    return true;
}

// A printed string as the printer last drew it (after a frame the printer
// keeps only the strings printed in it).
ShownBox ShownAt(const JapaneseStrInf& r) {
    SprtInf shown = r.sprite;
    ShownBox b;
    EXPECT_TRUE(ShownAt(shown, b)) << plat::Cp932ToUtf8(r.text);
    return b;
}

class StoneScreenTest : public ProgramRunTest, public testing::WithParamInterface<StoneScreenMode> {
  protected:
    void SetUp() override {
        ProgramRunTest::SetUp();
        fonts_ = plat::MakeSystemFontRasterizer();
        const auto gothic = fonts_->Find({"IPAGothic"});
        if (!gothic || !gothic->requested) GTEST_SKIP() << "IPA fonts not installed";
        // As the program's start does, on the desktop's fonts.
        ASSERT_TRUE(grpInitFonts(*fonts_));
        g_app.desktopWidth = 1920;
        g_app.desktopHeight = 1080;
    }
    void TearDown() override {
        ProgramRunTest::TearDown();
        grpDeleteFonts();
    }

    static bool MainMenuTakesKeys() {
        return g_title != nullptr && g_title->GetState() == TitleInf::kMainMenu &&
               g_title->GetSubState() == 2;
    }
    static bool OptionsTakeKeys() {
        const OptionTaskInf* o = OptionTaskInf::GetInstance();
        return o != nullptr && o->GetState() == OptionTaskInf::kMenu;
    }
    void MoveTo(int item) {
        for (int i = 0; i < 12 && g_title->mainCursor.GetCurrent() != item; ++i)
            Press(item == TitleInf::kOption ? kButtonDown : kButtonUp);
        ASSERT_EQ(g_title->mainCursor.GetCurrent(), item);
    }

    // From the start to the stone screen's positions taking keys, the screen
    // mode chosen in the options first for the dot-by-dot mode.
    void ToStoneScreen() {
        ASSERT_TRUE(RunToTitle()) << g_log.Text();
        ASSERT_TRUE(FramesUntil(MainMenuTakesKeys, 600));
        if (GetParam().dotByDot) {
            ASSERT_NO_FATAL_FAILURE(MoveTo(TitleInf::kOption));
            Press(kButtonShot);
            ASSERT_TRUE(FramesUntil(OptionsTakeKeys, 120));
            Press(kButtonRight);
            ASSERT_TRUE(FramesUntil([] { return g_app.GetRenderScale() != 1.0f; }, 60));
            ASSERT_TRUE(FramesUntil(OptionsTakeKeys, 120));
            for (int i = 0; i < 300 && !MainMenuTakesKeys(); ++i) Press(kButtonBomb);
            ASSERT_TRUE(MainMenuTakesKeys());
        }
        ASSERT_EQ(g_app.GetRenderScale(), GetParam().scale);
        ASSERT_NO_FATAL_FAILURE(MoveTo(TitleInf::kGameStart));
        // The difficulty and the character as they stand.
        for (int i = 0; i < 600 && g_title->GetState() != TitleInf::kStones; ++i)
            Press(kButtonShot);
        ASSERT_EQ(g_title->GetState(), TitleInf::kStones);
        stones = StoneMenuInf::GetInstance();
        ASSERT_NE(stones, nullptr);
        ASSERT_TRUE(FramesUntil([this] { return stones->state == StoneMenuInf::kPositions; }, 120));
    }

    // Frames until the printed strings are drawn: their render jobs done.
    void UntilTextDrawn() {
        FramesUntil(
            [] {
                const auto& shown = g_ascii->JapaneseStrs();
                return !shown.empty() && std::all_of(shown.begin(), shown.end(),
                                                     [](const auto& r) { return r.IsReady(); });
            },
            60);
        Frame();
    }

    EffectPyramidInf* Pyramid() const {
        SprtInf* host = stones->pyramid.GetSprt();
        return host != nullptr ? dynamic_cast<EffectPyramidInf*>(host->effect.get()) : nullptr;
    }

    StoneMenuInf* stones = nullptr;

  private:
    std::unique_ptr<plat::FontRasterizer> fonts_;
};

TEST_P(StoneScreenTest, EachStonesNameStandsByItsGem) {
    ASSERT_NO_FATAL_FAILURE(ToStoneScreen());
    UntilTextDrawn();
    EffectPyramidInf* pyramid = Pyramid();
    ASSERT_NE(pyramid, nullptr);
    // The gems' centres: corner stone p holds position p.
    FVector gems[4];
    for (int p = 0; p < 4; ++p) {
        ShownBox gem;
        SprtInf* sprite = pyramid->stones[p].GetSprt();
        ASSERT_TRUE(sprite != nullptr && ShownAt(*sprite, gem)) << p;
        gems[p] = {(gem.left + gem.right) / 2, (gem.top + gem.bottom) / 2, 0.0f};
    }
    // Main up, normal left, slow right, sub down, at the same place at
    // every scale.
    EXPECT_NEAR(gems[0].x, 450.0f, 1.0f);
    EXPECT_NEAR(gems[0].y, 80.0f, 1.0f);
    EXPECT_NEAR(gems[3].y, 400.0f, 1.0f);
    // The pyramid's faces: the square between the gems.
    const float cx = (gems[1].x + gems[2].x) / 2, cy = (gems[0].y + gems[3].y) / 2;
    const float rx = (gems[2].x - gems[1].x) / 2, ry = (gems[3].y - gems[0].y) / 2;
    const auto onFaces = [&](float x, float y) {
        return std::abs(x - cx) / rx + std::abs(y - cy) / ry < 0.99f;
    };
    const int chara = g_gameState.MainStatus().GetChara() == 1 ? 1 : 0;
    for (int p = 0; p < 4; ++p) {
        SCOPED_TRACE(p);
        const std::string& name =
            stones->text.names[StoneTextInf::Index(chara, StoneMenuInf::Chosen(chara, p), p)];
        // Names alike (the same-as-main stone) are told apart by their place:
        // the one nearest to the gem.
        const ShownBox* nearest = nullptr;
        std::vector<ShownBox> boxes;
        for (const JapaneseStrInf& r : g_ascii->JapaneseStrs())
            if (r.text == name) boxes.push_back(ShownAt(r));
        for (const ShownBox& b : boxes)
            if (nearest == nullptr ||
                b.Gap(gems[p].x, gems[p].y) < nearest->Gap(gems[p].x, gems[p].y))
                nearest = &b;
        ASSERT_NE(nearest, nullptr) << "no name printed";
        const float own = nearest->Gap(gems[p].x, gems[p].y);
        EXPECT_LE(own, 48.0f) << "gem at " << gems[p].x << ", " << gems[p].y << "; name at "
                              << *nearest;
        for (int q = 0; q < 4; ++q) {
            if (q == p) continue;
            EXPECT_LT(own, nearest->Gap(gems[q].x, gems[q].y)) << "nearer to gem " << q;
        }
        EXPECT_GE(nearest->left, 0.0f);
        EXPECT_LE(nearest->right, 640.0f);
        // Beside and below the pyramid a name lies clear of its faces, not
        // across an edge between a face and the dark ground (the main one
        // stands under its gem, on the gem's halo).
        if (p == kStoneMain) continue;
        for (float x : {nearest->left, nearest->right})
            for (float y : {nearest->top, nearest->bottom})
                EXPECT_FALSE(onFaces(x, y)) << "name at " << *nearest << " on the pyramid";
    }
}

TEST_P(StoneScreenTest, EachCardHoldsItsTextsAndWouldHoldEveryTextOfTheFile) {
    ASSERT_NO_FATAL_FAILURE(ToStoneScreen());
    // Each position from the centre, and back.
    const struct {
        int position;
        uint32_t to, back;
    } positions[] = {{kStoneMain, kButtonUp, kButtonDown},
                     {kStoneNormal, kButtonLeft, kButtonRight},
                     {kStoneSlow, kButtonRight, kButtonLeft},
                     {kStoneSub, kButtonDown, kButtonUp}};
    float texelsToPixels = 0.0f;
    ShownBox card;
    float left = 0.0f;
    for (const auto& p : positions) {
        SCOPED_TRACE(p.position);
        Press(p.to);
        ASSERT_EQ(stones->positionCursor.GetCurrent(), p.position + 1);
        // The card faded in and every line shown.
        for (int i = 0; i < 20; ++i) Frame();
        UntilTextDrawn();
        SprtInf* sprite = stones->highlights[2].GetSprt();
        ASSERT_TRUE(sprite != nullptr && ShownAt(*sprite, card));
        // The name and the lines, all printed on the card.
        int shown = 0;
        left = card.right;
        for (const JapaneseStrInf& r : g_ascii->JapaneseStrs()) {
            // An empty line leaves its place empty.
            if (!r.IsReady() || r.text.empty()) continue;
            const ShownBox text = ShownAt(r);
            EXPECT_GE(text.left, card.left) << plat::Cp932ToUtf8(r.text) << " at " << text;
            EXPECT_LE(text.right, card.right)
                << plat::Cp932ToUtf8(r.text) << " at " << text << ", the card " << card;
            EXPECT_GE(text.top, card.top) << plat::Cp932ToUtf8(r.text);
            EXPECT_LE(text.bottom, card.bottom) << plat::Cp932ToUtf8(r.text);
            left = std::min(left, text.left);
            texelsToPixels = (text.right - text.left) / static_cast<float>(r.width);
            ++shown;
        }
        EXPECT_GE(shown, 3) << "the name and two lines";
        Press(p.back);
        ASSERT_EQ(stones->positionCursor.GetCurrent(), 0);
        for (int i = 0; i < 20; ++i) Frame();
    }
    // Every name and line of the file, measured as the printer measures it,
    // fits between the card's edges with the margin its left side has.
    ASSERT_GT(texelsToPixels, 0.0f);
    const float margin = left - card.left;
    EXPECT_GE(margin, 4.0f);
    const auto fits = [&](const std::string& text, int font) {
        const float width = static_cast<float>(grpGetTextSize(text.c_str(), font).cx);
        EXPECT_LE(left + width * texelsToPixels, card.right - margin)
            << "\"" << plat::Cp932ToUtf8(text) << "\" is " << width * texelsToPixels
            << " pixels wide";
    };
    for (int index = 0; index < StoneTextInf::kTexts; ++index) {
        fits(stones->text.names[index], 16);
        for (const std::string& line : stones->text.lines[index])
            if (!line.empty()) fits(line, 3);
    }
}

// Each list (the main position's, shorter, and a position's with "same as
// main") stands on its window: the rows' names and counts printed within the
// panel the window draws once it has opened (the count's header stands on a
// ground of its own, above the rows' right end).
TEST_P(StoneScreenTest, EachStoneListStandsOnItsWindow) {
    ASSERT_NO_FATAL_FAILURE(ToStoneScreen());
    const struct {
        int position;
        uint32_t to, back;
        int rows;
    } positions[] = {{kStoneMain, kButtonUp, kButtonDown, 8},
                     {kStoneNormal, kButtonLeft, kButtonRight, 9}};
    const float s = g_app.GetRenderScale();
    for (const auto& p : positions) {
        SCOPED_TRACE(p.position);
        Press(p.to);
        ASSERT_TRUE(FramesUntil([this] { return stones->state == StoneMenuInf::kPositions; }, 60));
        Press(kButtonShot);
        ASSERT_EQ(stones->state, StoneMenuInf::kStoneList);
        // The window grown and the rows shown.
        for (int i = 0; i < 20; ++i) Frame();
        UntilTextDrawn();
        device->draws.clear();
        Frame();
        // The panel: the window's fill, a fan in its colour, on the screen.
        ShownBox panel{1e9f, 1e9f, -1e9f, -1e9f};
        for (const auto& d : device->draws) {
            if (d.format != plat::VertexFormat::D || d.vertexCount < 3 ||
                d.Vertex<plat::VertexD>(0).color != 0x80202020u)
                continue;
            for (int i = 0; i < d.vertexCount; ++i) {
                const plat::VertexD v = d.Vertex<plat::VertexD>(i);
                const float x = (v.x - g_sprtCtrl->viewOriginX) / s;
                const float y = (v.y - g_sprtCtrl->viewOriginY) / s;
                panel = {std::min(panel.left, x), std::min(panel.top, y), std::max(panel.right, x),
                         std::max(panel.bottom, y)};
            }
        }
        ASSERT_LT(panel.left, panel.right) << "no window drawn";
        EXPECT_GE(panel.left, 0.0f) << panel;
        EXPECT_LE(panel.right, 640.0f) << panel;
        static const std::string header = plat::Utf8ToCp932("所持数");
        int names = 0;
        for (const JapaneseStrInf& r : g_ascii->JapaneseStrs()) {
            if (!r.IsReady() || r.text.empty() || r.text == header) continue;
            const ShownBox text = ShownAt(r);
            EXPECT_TRUE(text.left >= panel.left && text.right <= panel.right &&
                        text.top >= panel.top && text.bottom <= panel.bottom)
                << plat::Cp932ToUtf8(r.text) << " at " << text << ", the window " << panel;
            ++names;
        }
        EXPECT_GE(names, 2 * p.rows) << "a name and a count a row";
        Press(kButtonBomb);
        ASSERT_TRUE(FramesUntil([this] { return stones->state == StoneMenuInf::kPositions; }, 60));
        Press(p.back);
        ASSERT_EQ(stones->positionCursor.GetCurrent(), 0);
    }
}

TEST_P(StoneScreenTest, LeavingForAGameThePyramidIsClearOfTheLoadingMark) {
    ASSERT_NO_FATAL_FAILURE(ToStoneScreen());
    ASSERT_EQ(stones->positionCursor.GetCurrent(), 0);
    Press(kButtonShot);
    ASSERT_TRUE(FramesUntil([] { return g_ascii->IsLoadingShown(); }, 120));
    // The mark as large, and where it is, at every scale.
    ShownBox mark;
    SprtInf* sprite = g_ascii->LoadingMark().GetSprt();
    ASSERT_TRUE(sprite != nullptr && ShownAt(*sprite, mark));
    EXPECT_NEAR(mark.right - mark.left, static_cast<float>(kDemoLoadingMarkWidth), 0.5f) << mark;
    EXPECT_NEAR(mark.bottom - mark.top, static_cast<float>(kDemoLoadingMarkHeight), 0.5f) << mark;
    EXPECT_NEAR((mark.left + mark.right) / 2, 480.0f, 0.5f) << mark;
    EXPECT_NEAR((mark.top + mark.bottom) / 2, 392.0f, 0.5f) << mark;
    // Until the pyramid has gone, its gems and their halos keep off the mark;
    // its carrier, which the pyramid colours, draws nothing of its own (a dot
    // of the pyramid's colour stayed at its centre once it had drawn in).
    int frames = 0;
    for (; frames < 120 && Pyramid() != nullptr && g_ascii->IsLoadingShown(); ++frames) {
        EffectPyramidInf* pyramid = Pyramid();
        ShownBox carrier;
        SprtInf* host = stones->pyramid.GetSprt();
        EXPECT_FALSE(host->GetAlpha() > 0 && ShownAt(*host, carrier) &&
                     carrier.right > carrier.left && carrier.bottom > carrier.top)
            << "frame " << frames << ": the carrier at " << carrier;
        for (int p = 0; p < 4; ++p) {
            ShownBox gem;
            SprtInf* s = pyramid->stones[p].GetSprt();
            if (s == nullptr || s->GetAlpha() == 0 || !ShownAt(*s, gem)) continue;
            if (gem.right - gem.left <= 0.0f) continue;
            EXPECT_FALSE(gem.Grown(16.0f).Overlaps(mark))
                << "frame " << frames << ": gem " << p << " at " << gem << ", the mark at " << mark;
        }
        Frame();
    }
    EXPECT_GT(frames, 0);
}

INSTANTIATE_TEST_SUITE_P(Screens, StoneScreenTest,
                         testing::Values(StoneScreenMode{"Window640", false, 1.0f},
                                         StoneScreenMode{"DotByDot1920x1080", true, 2.0f}),
                         [](const testing::TestParamInfo<StoneScreenMode>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
