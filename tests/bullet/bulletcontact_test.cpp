// Bullets against the player: a hit uses the bullet up (it drifts on as its
// vanishing sprite), a graze counts on at most three frames of one contact
// and comes back after 60 frames without contact, an uncounted graze tints
// and jitters the bullet, and cancel-proof, hidden or harmless bullets pass.
// In a game on the demo data, an equipped yellow sub stone charges on grazes
// and uses a bullet up each time the charge passes 22.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "bullet/bullet_fixture.h"
#include "game/game_modules.h"
#include "player/stone.h"
#include "player/stoneweapon.h"
#include "support/bullet_probe.h"
#include "support/play_status.h"
#include "tools/demo_run_fixture.h"

namespace {

class BulletContactTest : public BulletTest {
  protected:
    void SetUp() override {
        BulletTest::SetUp();
        ResetPlayStatus();
        SetPlayer(0.0f, 400.0f);
        randPresentation() = RandInf(kRandPresentation);
        randPresentation().Seed(99);
        itemDropCounter().value = 0;
    }
    void TearDown() override {
        g_gameState.sides[0].status = nullptr;
        itemDropCounter().value = 0;
        BulletTest::TearDown();
    }
    int Grazes() { return g_gameState.stats.status[0].GetGrazeTotal(); }
    // A still bullet of type 0 (hit radius 2.4, an extra sprite) at (x, y).
    BulletDataInf* Still(float x, float y) {
        BulletDataInf* b = ShootSingle(Pattern(), 0.0f, 0.0f, {x, y, 0.0f});
        EXPECT_NE(b, nullptr);
        return b;
    }
    void Revive() {
        player->state = PlayerInf::kAlive;
        player->SetInvincible(0);
    }
};

TEST_F(BulletContactTest, WhatOneFrameOfContactDoes) {
    struct Case {
        const char* what;
        float dx;  // from the player
        void (*arrange)(BulletDataInf&);
        int32_t state;  // the bullet's afterwards
        bool struck;
        int grazes;
    };
    const Case cases[] = {
        {"over the player", 0.0f, [](BulletDataInf&) {}, BulletDataInf::kHit, true, 0},
        {"within its radius", 2.3f, [](BulletDataInf&) {}, BulletDataInf::kHit, true, 0},
        {"in the graze band", 20.0f, [](BulletDataInf&) {}, BulletDataInf::kFlying, false, 1},
        {"beyond it", 45.0f, [](BulletDataInf&) {}, BulletDataInf::kFlying, false, 0},
        // The test still strikes the player; the bullet flies on.
        {"cancel-proof", 0.0f, [](BulletDataInf& b) { b.cancelProof = 10; }, BulletDataInf::kFlying,
         true, 0},
        {"harmless", 0.0f, [](BulletDataInf& b) { b.flags &= ~BulletDataInf::kFlagCollide; },
         BulletDataInf::kFlying, false, 0},
        {"no radius", 0.0f, [](BulletDataInf& b) { b.hitRadius = 0.0f; }, BulletDataInf::kFlying,
         false, 0},
        {"hidden", 0.0f, [](BulletDataInf& b) { b.flags |= BulletDataInf::kFlagHidden; },
         BulletDataInf::kFlying, false, 0},
        // The scale counts only with the scaled flag: 2.4 x 3 reaches 7.
        {"scaled", 6.0f,
         [](BulletDataInf& b) {
             b.scale = 3.0f;
             b.flags |= BulletDataInf::kFlagScaled;
         },
         BulletDataInf::kHit, true, 0},
        {"scale without the flag", 6.0f, [](BulletDataInf& b) { b.scale = 3.0f; },
         BulletDataInf::kFlying, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bullets->Reset();
        Revive();
        BulletDataInf* b = Still(c.dx, 400.0f);
        ASSERT_NE(b, nullptr);
        c.arrange(*b);
        const int grazes = Grazes();
        Frames(1);
        EXPECT_EQ(b->state, c.state);
        EXPECT_EQ(player->state, c.struck ? PlayerInf::kHitWindow : PlayerInf::kAlive);
        EXPECT_EQ(Grazes() - grazes, c.grazes);
    }
}

TEST_F(BulletContactTest, AHitBulletVanishesDriftingOnAtHalfSpeed) {
    // Two pixels a frame to the right, over the player after its first move.
    BulletDataInf* b = ShootSingle(Pattern(), 0.0f, 2.0f, {-2.0f, 400.0f, 0.0f});
    ASSERT_NE(b, nullptr);
    Frames(1);
    ASSERT_EQ(b->state, BulletDataInf::kHit);
    EXPECT_EQ(b->body->pendingInterrupt, 1);
    EXPECT_EQ(player->state, PlayerInf::kHitWindow);
    // Still tested no more, it moves at half speed until its script ends.
    Frames(1);
    EXPECT_FLOAT_EQ(b->pos.x, 1.0f);
    EXPECT_EQ(player->state, PlayerInf::kHitWindow);
    for (int i = 0; i < 10 && b->state != BulletDataInf::kFree; ++i) Frames(1);
    EXPECT_EQ(b->state, BulletDataInf::kFree);

    // The vanishing sprite: the cancel script at the bullet, drifting ten
    // frames of flight over 30 frames, with the cancel effect's interrupt.
    b = ShootSingle(Pattern(), kHalfPi, 1.5f, {30.0f, 100.0f, 0.0f});
    ASSERT_NE(b, nullptr);
    b->flags |= 1u << 11;  // cancel effect kind 1
    SprtID id = b->Consume();
    EXPECT_EQ(b->state, BulletDataInf::kHit);
    SprtInf* vanish = id.GetSprt();
    ASSERT_NE(vanish, nullptr);
    EXPECT_EQ(vanish->scriptId, b->cancelScript);
    EXPECT_EQ(vanish->ownerOffset, b->pos);
    EXPECT_EQ(vanish->pendingInterrupt, 3);
    EXPECT_EQ(vanish->posInterp.GetDuration(), 30);
    EXPECT_EQ(vanish->posInterp.mode, 6);
    EXPECT_EQ(vanish->posInterp.start, FVector());
    EXPECT_NEAR(vanish->posInterp.end.y, 15.0f, 1e-5f);
    EXPECT_NEAR(vanish->posInterp.end.x, 0.0f, 1e-5f);
}

TEST_F(BulletContactTest, GrazesCountOnThreeFramesAndReturnAfterSixtyWithoutContact) {
    BulletDataInf* b = Still(20.0f, 400.0f);
    ASSERT_NE(b, nullptr);
    auto inside = [&] { b->pos = {20.0f, 400.0f, 0.0f}; };
    auto outside = [&] { b->pos = {100.0f, 400.0f, 0.0f}; };
    Frames(10);
    EXPECT_EQ(Grazes(), 3);
    EXPECT_EQ(b->grazeAllowance, 0);
    outside();
    Frames(59);
    inside();
    Frames(1);
    EXPECT_EQ(Grazes(), 3);  // 59 frames were not enough
    outside();
    Frames(60);
    EXPECT_EQ(b->grazeAllowance, 3);
    inside();
    Frames(5);
    EXPECT_EQ(Grazes(), 6);

    // Counted grazes leave the miss timer alone: after a long flight, three
    // frames of contact are made good on the first frame out.
    bullets->Reset();
    b = Still(100.0f, 400.0f);
    ASSERT_NE(b, nullptr);
    Frames(100);
    inside();
    Frames(3);
    EXPECT_EQ(Grazes(), 9);
    EXPECT_EQ(b->grazeAllowance, 0);
    outside();
    Frames(1);
    EXPECT_EQ(b->grazeAllowance, 3);
    inside();
    Frames(1);
    EXPECT_EQ(Grazes(), 10);
}

TEST_F(BulletContactTest, AnUncountedGrazeTintsAndJittersTheBulletUntilContactEnds) {
    BulletDataInf* b = Still(20.0f, 400.0f);
    ASSERT_NE(b, nullptr);
    Frames(3);  // the three counted grazes
    SprtInf& body = *b->body;
    EXPECT_EQ(body.ColorMode(), 0);
    RandInf jitter = randPresentation();
    Frames(1);
    EXPECT_EQ(b->nearTimer.current, 1);
    EXPECT_EQ(body.ColorMode(), 1);
    EXPECT_EQ(body.color2, 0xffffce80u);  // green 208 - 2
    const float y = jitter.GetSigned();
    const float x = jitter.GetSigned();
    EXPECT_EQ(body.pos, FVector(x, y, 0.0f));
    ASSERT_TRUE(b->extra.IsAlive());
    EXPECT_EQ(b->extra.GetSprt()->pendingInterrupt, 2);
    // Redder the longer it stays, down to green 96.
    Frames(59);
    EXPECT_EQ(body.color2, 0xffff6080u);
    EXPECT_LE(std::fabs(body.pos.x), 1.0f + 1e-5f);
    EXPECT_LE(std::fabs(body.pos.y), 1.0f + 1e-5f);
    // Out of contact: the look goes and the extra sprite hears of it.
    b->pos = {100.0f, 400.0f, 0.0f};
    Frames(1);
    EXPECT_EQ(body.ColorMode(), 0);
    EXPECT_EQ(body.pos, FVector());
    EXPECT_EQ(b->nearTimer.current, 0);
    ASSERT_TRUE(b->extra.IsAlive());
    EXPECT_EQ(b->extra.GetSprt()->pendingInterrupt, 3);
}

// An appearing bullet is tested once per frame whatever its age, so one
// frame of contact counts one graze at most.
TEST_F(BulletContactTest, AppearingBulletsAreTestedOncePerFrame) {
    BulletDataInf* b =
        ShootSingle(Pattern(1, {StepOf(1, {}, {1}), {}}), 0.0f, 0.0f, {100.0f, 400.0f, 0.0f});
    ASSERT_NE(b, nullptr);
    Frames(10);
    ASSERT_EQ(b->state, BulletDataInf::kAppearing);
    b->pos = {20.0f, 400.0f, 0.0f};
    for (int frame = 1; frame <= 3; ++frame) {
        Frames(1);
        EXPECT_EQ(Grazes(), frame);
    }
}

// A game whose score data equips the chosen stones.
class YellowGrazeGameTest : public DemoRunTest {
  protected:
    bool StartWith(std::array<int, 4> stones) {
        g_gameModules.calls.loadEquipment = [stones](int, int out[4]) {
            for (int p = 0; p < 4; ++p) out[p] = stones[static_cast<size_t>(p)];
            return true;
        };
        return StartPlay();
    }
};

// Twenty-eight bullets grazed in one frame: with the yellow sub stone the
// charge counts them; the 23rd is used up, lights the sub stone and starts
// the charge over at a roll below 10 (7 more while the green sub bonus
// holds), which the last five add to. Other sub stones leave it all alone.
TEST_F(YellowGrazeGameTest, TheYellowSubStoneChargesOnGrazesAndUsesTheTwentyThirdBulletUp) {
    constexpr int kBullets = 28;
    constexpr int kFull = 22;
    struct Case {
        const char* name;
        std::array<int, 4> stones;  // main, normal, slow, sub
        int greenBonus;             // the status record's green sub bonus
        bool charges;
    };
    const Case cases[] = {
        {"yellow sub", {0, 8, 8, 4}, 0, true},
        {"yellow main, sub the same", {4, 8, 8, 8}, 0, true},
        {"yellow sub, green bonus", {0, 8, 8, 4}, 30, true},
        {"second yellow sub", {0, 8, 8, 5}, 0, false},
        {"red sub", {4, 8, 8, 0}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(StartWith(c.stones));
        EXPECT_EQ(Status().GetYellowFlag(), c.charges ? 1 : 0);
        ASSERT_EQ(Status().GetRollValue(), 0);
        Status().SetGreenBonus(c.greenBonus);
        const FVector at = *Player()->GetPos();
        BulletInf* bullets = gameGetBullets(0);
        std::vector<BulletDataInf*> ours;
        for (int i = 0; i < kBullets; ++i) {
            const float a = kTwoPi * static_cast<float>(i) / kBullets;
            StandBullet({at.x + 20.0f * std::cos(a), at.y + 20.0f * std::sin(a), 0.0f});
            ours.push_back(bullets->LiveList().next->item);
        }
        const int grazes = Status().GetGrazeTotal();
        run.Frame(0);
        EXPECT_GE(Status().GetGrazeTotal() - grazes, kBullets);
        int usedUp = 0;
        for (const BulletDataInf* b : ours) usedUp += b->state == BulletDataInf::kHit ? 1 : 0;
        const int roll = Status().GetRollValue();
        const StoneBaseInf* sub = gameGetWeaponStone(0)->GetStone3();
        if (c.charges) {
            const int start = c.greenBonus != 0 ? 7 : 0;
            const int after = kBullets - (kFull + 1);
            EXPECT_EQ(usedUp, 1);
            EXPECT_GE(roll, start + after);
            EXPECT_LE(roll, start + 9 + after);
            EXPECT_EQ(sub->subLit, 1);
        } else {
            EXPECT_EQ(usedUp, 0);
            EXPECT_EQ(roll, 0);
            EXPECT_EQ(sub->subLit, 0);
        }
        run.EndGame();
    }
}

}  // namespace
