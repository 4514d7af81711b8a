// The side panel on the demo panel file: the icons show their fill by
// picture, the frame carries the rows' labels and the marks' gauge, and
// the rank and pilot badges are the game's.
#include <gtest/gtest.h>

#include "bullet/item.h"
#include "enemy/card.h"
#include "enemy/enemyhooks.h"
#include "game/front.h"
#include "game/front_fixture.h"
#include "game/game_modules.h"
#include "game/gamestate.h"
#include "tools/demo/demo_front.h"
#include "tools/demo/demo_panel.h"

namespace {

class PanelArtTest : public FrontTest {
  protected:
    void SetUp() override {
        FrontTest::SetUp();
        g_gameState.modeBits = 0;
        ASSERT_NE(Panel({MsgScript().End()}), nullptr);
        front->Enable();
        // The art entry comes last in the panel file.
        const AnmFile file = DemoFrontAnm();
        art = file.SpriteNumber(static_cast<int>(file.entries.size()) - 1, 0);
    }
    void TearDown() override {
        // The card module's creation installs the program's hooks.
        CardInf::DeleteForSide(0);
        cardSetHooks(nullptr);
        enemySetHooks(nullptr);
        itemSetHooks(nullptr);
        FrontTest::TearDown();
    }
    // The picture a sprite shows after the sprites' next pass; -1 hidden or gone.
    static int Shown(SprtID id) {
        const SprtInf* s = id.GetSprt();
        if (s == nullptr || (s->flags & SprtInf::kFlagVisible) == 0) return -1;
        return s->spriteNo;
    }

    int art = 0;
};

TEST_F(PanelArtTest, IconsShowFullPartialEmptyAndHiddenByPicture) {
    struct Case {
        int count, pieces, max;
        int fills[FrontInf::kIcons];  // -1 hidden
    } cases[] = {
        {2, 1, 5, {3, 3, 1, 0, 0, -1, -1}},
        {0, 2, 7, {2, 0, 0, 0, 0, 0, 0}},
        {3, 0, 3, {3, 3, 3, -1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << "/" << c.pieces << "/" << c.max);
        front->UpdateLifeRow(c.count, c.pieces, c.max);
        front->UpdateBombRow(c.count, c.pieces, c.max);
        // The partial icon shows its pieces at once, the others on their next run.
        if (c.count < c.max) {
            const int f = c.fills[c.count];
            EXPECT_EQ(Shown(front->lifeIcons[c.count]), art + kArtLife + f);
            EXPECT_EQ(Shown(front->bombIcons[c.count]), art + kArtBomb + f);
        }
        RunFrame();
        for (int i = 0; i < FrontInf::kIcons; ++i) {
            SCOPED_TRACE(i);
            const int f = c.fills[i];
            EXPECT_EQ(Shown(front->lifeIcons[i]), f < 0 ? -1 : art + kArtLife + f);
            EXPECT_EQ(Shown(front->bombIcons[i]), f < 0 ? -1 : art + kArtBomb + f);
        }
    }
}

// Cards run by the program's own card module: its hooks light the two
// indicators as a card starts and put them out as it ends.
TEST_F(PanelArtTest, TheCardIndicatorsLightOverThePlayfieldsTopCornersWhileACardRuns) {
    const GameModuleRow cardRow = ProgramGameModules().rows[kGmCard];
    ASSERT_EQ(cardRow.create(GameBuildInf{}), 0);
    CardInf* card = gameGetCard(0);
    ASSERT_NE(card, nullptr);
    RunFrame();
    for (SprtID& s : front->cardIndicators) {
        ASSERT_NE(s.GetSprt(), nullptr);
        EXPECT_EQ(Shown(s), -1);
    }
    EXPECT_EQ(front->cardIndicators[0].GetSprt()->scriptId, FrontInf::kCardIndicatorScript);
    EXPECT_EQ(front->cardIndicators[1].GetSprt()->scriptId, FrontInf::kCardIndicatorScript + 1);
    for (const char* name : {"First Sign", "Second Sign"}) {
        SCOPED_TRACE(name);
        card->Start(3, name, 1800, -1);
        RunFrame();
        for (SprtID& s : front->cardIndicators) {
            EXPECT_EQ(Shown(s), art + kArtMark);
            // On the frame's band over the playfield (x 32..416, y 0..16).
            const FVector at = s.GetSprt()->pos;
            EXPECT_TRUE(at.x > 32.0f && at.x < 416.0f && at.y > 0.0f && at.y < 16.0f);
        }
        card->End();
        RunFrame();
        for (SprtID& s : front->cardIndicators) EXPECT_EQ(Shown(s), -1);
    }
    // Each indicator stands over its own corner.
    EXPECT_LT(front->cardIndicators[0].GetSprt()->pos.x, 224.0f);
    EXPECT_GT(front->cardIndicators[1].GetSprt()->pos.x, 224.0f);
    cardRow.destroy(0);
}

TEST_F(PanelArtTest, TheFrameCarriesTheLabelsAndTheBadgesNameRankAndPilot) {
    RunFrame();
    SprtInf* frame = front->panelFrame.GetSprt();
    ASSERT_NE(frame, nullptr);
    int labels = 0, gauges = 0;
    for (int script = kDemoFramePictureFirst; script < kDemoFrameBandFirst; ++script) {
        const SprtInf* child = frame->FindChild(script, 0);
        if (child == nullptr) continue;
        labels += child->spriteNo >= art + kArtLabel && child->spriteNo < art + kArtRank;
        gauges += child->spriteNo == art + kArtGauge;
    }
    EXPECT_EQ(labels, static_cast<int>(PanelLabel::Count));
    EXPECT_EQ(gauges, 1);
    EXPECT_EQ(Shown(front->rankLabel), art + kArtRank + g_gameState.GetRank());
    EXPECT_EQ(Shown(front->charaLabel), art + kArtPilot + g_gameState.GetChara());
    front->SetMarkCount(3);
    front->Calc();
    RunFrame();
    EXPECT_EQ(Shown(front->marks[2]), art + kArtMark);
}

}  // namespace
