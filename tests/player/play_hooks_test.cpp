// The game's player hooks: the player's creation builds the side's hit-object
// manager, and the player's blasts become growing circles in side 0's manager
// that report their hits only when asked to. In a game on the demo data, a
// running dialogue keeps the player from being struck and from firing, and
// ends its beams.
#include "player/play_hooks.h"

#include <gtest/gtest.h>

#include "bullet/bullet.h"
#include "bullet/hit.h"
#include "core/func.h"
#include "enemy/enemy.h"
#include "enemy/enemyctl.h"
#include "game/front.h"
#include "game/gamestate.h"
#include "support/bullet_probe.h"
#include "support/null_platform_test.h"
#include "tools/demo_run_fixture.h"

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

// A game started as the program starts one, the player firing focused with
// its options' linked beams out.
class PlayHooksGameTest : public DemoRunTest {};

TEST_F(PlayHooksGameTest, ADialogueKeepsThePlayerFromBeingStruckAndFromFiringAndEndsItsBeams) {
    constexpr uint32_t kKeys = kButtonShot | kButtonSlow;
    constexpr int kDialogueFrames = 30;
    auto beams = [] {
        int n = 0;
        for (int slot = 0; slot < ShotCtrlInf::kLinkSlots; ++slot)
            n += gameGetPlayer(0)->shots.LinkedBeam(slot) != nullptr ? 1 : 0;
        return n;
    };
    for (bool dialogue : {false, true}) {
        SCOPED_TRACE(dialogue ? "dialogue" : "play");
        ASSERT_TRUE(StartPlay());
        Status().SetPower(400);
        Player()->SetupOptions(-1);
        ASSERT_TRUE(FramesUntil([&] { return beams() > 0; }, 600, kKeys)) << "no beam";
        FrontInf* front = FrontInf::GetInstance();
        ASSERT_NE(front, nullptr);
        if (dialogue) {
            front->StartMsg(0);
            ASSERT_TRUE(front->IsMsgActive());
        }
        // A bullet right on the player, once the dialogue's start has cleared
        // the field.
        StandBullet(*Player()->GetPos());
        const int lives = Status().GetLives();
        const uint32_t stamp = Player()->shots.stamp;
        int struck = 0;
        for (int f = 0; f < kDialogueFrames; ++f) {
            run.Frame(kKeys);
            ASSERT_EQ(front->IsMsgActive(), dialogue) << f;
            ASSERT_GT(gameGetEnemyCtrl(0)->GetEnemyCount(), 0) << "firing needs an enemy";
            struck += Player()->state != PlayerInf::kAlive ? 1 : 0;
        }
        if (dialogue) {
            EXPECT_EQ(struck, 0);
            EXPECT_EQ(Status().GetLives(), lives);
            EXPECT_EQ(UncancelledBullets(), 1) << "the bullet was used up";
            EXPECT_EQ(Player()->shots.stamp, stamp) << "shots were fired";
            EXPECT_FALSE(Player()->shots.IsCycleRunning());
            EXPECT_EQ(beams(), 0);
        } else {
            // Struck, the player loses its beams all the same.
            EXPECT_GT(struck, 0);
            EXPECT_NE(Player()->shots.stamp, stamp);
        }
        run.EndGame();
    }
}

}  // namespace
