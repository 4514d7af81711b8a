// The game's player hooks: the player's creation builds the side's hit-object
// manager, and the player's blasts become growing circles in side 0's manager
// that report their hits only when asked to.
#include "player/play_hooks.h"

#include <gtest/gtest.h>

#include "bullet/hit.h"
#include "core/func.h"
#include "enemy/enemy.h"
#include "game/gamestate.h"
#include "support/null_platform_test.h"

namespace {

class PlayHooksTest : public NullPlatformTest {
  protected:
    void SetUp() override {
        NullPlatformTest::SetUp();
        g_funcCtrl = &funcs;
        g_gameState = GameStateInf();
    }
    void TearDown() override {
        HitCtrlInf::DeleteForSide(0);
        HitCtrlInf::DeleteForSide(1);
        funcs.Shutdown();
        g_funcCtrl = nullptr;
        NullPlatformTest::TearDown();
    }

    FuncCtrlInf funcs;
};

TEST_F(PlayHooksTest, TheHitObjectManagerIsMadeForThePlayersSide) {
    EXPECT_EQ(playHooks().CreateHitCtrl(1), 0);
    ASSERT_NE(gameGetHitCtrl(1), nullptr);
    EXPECT_EQ(gameGetHitCtrl(1)->GetSide(), 1);
    EXPECT_EQ(gameGetHitCtrl(0), nullptr);
}

TEST_F(PlayHooksTest, BlastsGrowInSide0sManagerAndReportOnlyWhenAsked) {
    const FVector at{10.0f, 300.0f, 0.0f};
    // 40 away: out of reach of radius 32 (+ 4), within it once grown by 16.
    const FVector target{50.0f, 300.0f, 0.0f};
    for (bool reporting : {false, true}) {
        SCOPED_TRACE(reporting);
        ASSERT_EQ(playHooks().CreateHitCtrl(0), 0);
        HitCtrlInf* ctrl = gameGetHitCtrl(0);
        ASSERT_NE(ctrl, nullptr);
        // Whatever side the player asks for, the blast goes to side 0's manager.
        playHooks().AddHitCircle(1, at, 32.0f, 16.0f, 30, 150, reporting);
        EXPECT_EQ(ctrl->CountLive(), 1);
        int flag = -1;
        EXPECT_EQ(ctrl->CalcDamage(target, nullptr, 0.0f, 4.0f, &flag, nullptr, 0, EnemyID()), 0);
        ctrl->Calc();
        FVector where{};
        EXPECT_EQ(ctrl->CalcDamage(target, nullptr, 0.0f, 4.0f, &flag, &where, 0, EnemyID()), 150);
        EXPECT_EQ(flag, reporting ? 1 : 0);
        EXPECT_EQ(where.x, at.x);
        EXPECT_EQ(where.y, at.y);
        HitCtrlInf::DeleteForSide(0);
    }
    // Without a manager the blast is dropped.
    playHooks().AddHitCircle(0, at, 32.0f, 16.0f, 30, 150, true);
    EXPECT_EQ(gameGetHitCtrl(0), nullptr);
}

}  // namespace
