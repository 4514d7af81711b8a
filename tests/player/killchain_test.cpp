// The kill chain: kills top the timer up to 30 frames, the gauge shows what
// is left, the banner holds the chain's highest count ("hit" or "hits") and
// blinks once the chain has ended, dimming while the player is under it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "menu/stonemenu.h"
#include "player/player_fixture.h"
#include "sprite/ascii.h"

namespace {

// The banner's colours as printed: opaque unless dimmed.
constexpr uint32_t kShownYellow = 0xFFFFFF00u;
constexpr uint32_t kShownGrey = 0xFF808080u;

class KillChainTest : public PlayerTest {
  protected:
    void SetUp() override {
        PlayerTest::SetUp();
        std::vector<AnmScript> scripts;
        for (int i = 0; i <= KillChainInf::kGaugeScript; ++i) scripts.push_back(ShowScript());
        hooks.stoneGroup =
            LoadAnm(StoneMenuInf::kAnmSlot, "stone.anm", PictureFile(std::move(scripts)));
        ASSERT_NE(hooks.stoneGroup, nullptr);
        player = Make();
        ASSERT_NE(player, nullptr);
        chain = player->GetKillChain();
        printer = std::make_unique<AsciiInf>();
    }
    void TearDown() override {
        printer.reset();
        PlayerTest::TearDown();
    }

    // The text entries the banner printed (backing copies left out).
    std::vector<AsciiEntryInf> Banner() {
        const int before = printer->QueuedCount();
        chain->DrawBanner();
        std::vector<AsciiEntryInf> out;
        for (int i = before; i < printer->QueuedCount(); ++i) {
            if (printer->Entry(i).style == 6) out.push_back(printer->Entry(i));
        }
        return out;
    }
    void Calcs(int n) {
        for (int i = 0; i < n; ++i) chain->Calc();
    }
    FVector2 GaugeScale() { return *chain->gauge.GetSprtOrDummy()->GetScale(); }

    PlayerInf* player = nullptr;
    KillChainInf* chain = nullptr;
    std::unique_ptr<AsciiInf> printer;
};

TEST_F(KillChainTest, KillsTopTheChainUpToThirtyFrames) {
    struct Case {
        const char* what;
        std::vector<int> kills;  // weights, in one frame
        int frames, count;
    };
    const Case cases[] = {
        {"one kill", {3}, 3, 1},
        {"two kills", {3, 3}, 6, 2},
        {"eleven kills", std::vector<int>(11, 3), 30, 11},
        {"a heavy kill", {45}, 30, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        chain->Init(0);
        for (int n : c.kills) chain->AddKill(n);
        EXPECT_EQ(chain->chainTimer.current, c.frames);
        EXPECT_EQ(chain->count, c.count);
        EXPECT_EQ(chain->shown, c.count);
        EXPECT_EQ(chain->maxCount, c.count);
    }
}

TEST_F(KillChainTest, TheGaugeShowsTheChainLeftAndTheChainEndsWhenItRunsOut) {
    ASSERT_TRUE(chain->gauge.IsAlive());
    EXPECT_EQ(GaugeScale(), FVector2(0.0f, 0.0f));
    chain->AddKill(3);
    chain->AddKill(3);
    chain->Calc();
    EXPECT_EQ(GaugeScale(), FVector2(5.0f / 30.0f, 1.0f));
    Calcs(4);
    EXPECT_EQ(chain->count, 2);
    chain->Calc();
    EXPECT_EQ(chain->chainTimer.current, 0);
    EXPECT_EQ(chain->count, 0);
    EXPECT_EQ(chain->maxCount, 2);
    EXPECT_EQ(GaugeScale(), FVector2(0.0f, 0.0f));
    // Without the stone menu's sprites there is no gauge, and the chain runs.
    hooks.stoneGroup = nullptr;
    chain->Init(0);
    EXPECT_EQ(chain->gauge.id, 0u);
    chain->AddKill(2);
    chain->Calc();
    EXPECT_EQ(chain->chainTimer.current, 1);
}

TEST_F(KillChainTest, TheBannerHoldsTheHighestCountThenBlinksAndGoes) {
    EXPECT_TRUE(Banner().empty());
    chain->AddKill(3);
    chain->AddKill(3);
    std::vector<AsciiEntryInf> printed = Banner();
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_STREQ(printed[0].text, "2");
    EXPECT_EQ(printed[0].color, kShownYellow);
    EXPECT_EQ(printed[0].alignH, 2);
    EXPECT_EQ(printed[0].alignV, 2);
    EXPECT_EQ(printed[0].scaleX, 1.0f);
    EXPECT_EQ(printed[0].x, 56.0f);
    EXPECT_EQ(printed[0].y, 72.0f);
    EXPECT_STREQ(printed[1].text, "hits");
    EXPECT_EQ(printed[1].alignH, 1);
    EXPECT_EQ(printed[1].alignV, 2);
    EXPECT_EQ(printed[1].scaleX, 0.8f);
    EXPECT_EQ(chain->bannerTimer.current, 120);
    // The printer is left as it was found.
    printer->PrintStr({}, "after");
    const AsciiEntryInf& after = printer->Entry(printer->QueuedCount() - 1);
    EXPECT_EQ(after.color, 0xFFFFFFFFu);
    EXPECT_EQ(after.style, 0);
    EXPECT_EQ(after.alignH, 1);
    EXPECT_EQ(after.alignV, 1);
    EXPECT_EQ(after.scaleX, 1.0f);

    // The chain ends; the banner blinks grey on counts whose remainder by 6
    // is above 2.
    Calcs(6);
    ASSERT_EQ(chain->count, 0);
    const int left = chain->bannerTimer.current;  // 114
    printed = Banner();
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_STREQ(printed[0].text, "2");
    EXPECT_EQ(printed[0].color, left % 6 > 2 ? kShownGrey : kShownYellow);
    chain->Calc();
    printed = Banner();
    EXPECT_EQ(printed[0].color, (left - 1) % 6 > 2 ? kShownGrey : kShownYellow);

    // A smaller new chain does not replace the banner while it lasts.
    chain->AddKill(1);
    printed = Banner();
    EXPECT_STREQ(printed[0].text, "2");
    Calcs(120);
    EXPECT_EQ(chain->bannerValue, 0);
    EXPECT_TRUE(Banner().empty());
    chain->AddKill(5);
    printed = Banner();
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_STREQ(printed[0].text, "1");
    EXPECT_STREQ(printed[1].text, "hit");
}

TEST_F(KillChainTest, TheBannerDimsWhileThePlayerIsUnderItWithHysteresis) {
    struct Step {
        float x, y;
        bool dim;
    };
    const Step steps[] = {
        {-130.0f, 70.0f, false},                          // not far enough in to dim
        {-150.0f, 70.0f, true},  {-130.0f, 90.0f, true},  // not far enough out to clear
        {-110.0f, 90.0f, false}, {-150.0f, 85.0f, false},
        {-150.0f, 79.0f, true},  {-150.0f, 100.0f, false},
    };
    for (const Step& s : steps) {
        player->SetPos(s.x, s.y);
        chain->Calc();
        EXPECT_EQ(chain->dim, s.dim) << s.x << ", " << s.y;
    }
    chain->dim = true;
    chain->AddKill(3);
    const std::vector<AsciiEntryInf> printed = Banner();
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_EQ(printed[0].color >> 24, 64u);
    // The backing copy in the second colour dims as well.
    const AsciiEntryInf& backing = printer->Entry(printer->QueuedCount() - 4);
    EXPECT_NE(backing.style, 6);
    EXPECT_EQ(backing.color >> 24, 64u);
}

}  // namespace
