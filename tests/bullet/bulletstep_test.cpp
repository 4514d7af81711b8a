// Bullet transform steps: when steps wait for each other, the timed motions,
// and step lists that would never hand the frame back.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bullet/bullet.h"
#include "bullet/bullet_fixture.h"

namespace {

using Steps = std::vector<EtamaTransformInf>;

class BulletStepTest : public BulletTest {
  protected:
    BulletDataInf* Fire(Steps steps, float angle = 0.0f, float speed = 1.0f,
                        FVector at = {0.0f, 100.0f, 0.0f}) {
        steps.push_back({});
        BulletDataInf* b = ShootSingle(Pattern(1, std::move(steps)), angle, speed, at);
        EXPECT_NE(b, nullptr);
        return b;
    }
};

// ---------------------------------------------------------------------------
// Waiting

TEST_F(BulletStepTest, TimedStepHoldsTheNextUntilItEnds) {
    // Accelerate by 0.1 for 30 frames along the bullet's own direction, then
    // set the direction and speed.
    const Steps steps = {StepOf(2, {0.1f, kEtamaKeep}, {30}), StepOf(18, {1.0f, 5.0f})};
    BulletDataInf* b = Fire(steps);
    EXPECT_EQ(b->step, 1);
    Frames(30);
    EXPECT_NEAR(b->speed, 4.0f, 1e-4f);
    EXPECT_TRUE(SameAngle(b->angle, 0.0f));
    Frames(1);  // the acceleration ends and the next step runs in this frame
    EXPECT_FLOAT_EQ(b->speed, 5.0f);
    EXPECT_TRUE(SameAngle(b->angle, 1.0f));
    EXPECT_FALSE(b->IsActiveKind(2));
}

TEST_F(BulletStepTest, WhichStepsWaitForWhich) {
    struct Case {
        const char* name;
        EtamaTransformInf first, second;
        int stepAfterSpawn;
    };
    const Case cases[] = {
        {"NoWaitStartsAtOnce", StepOf(2, {0.1f, kEtamaKeep}, {30}), StepOf(18, {1.0f, 5.0f}, {}, 1),
         2},
        {"KeepOnScreenHoldsNothing", StepOf(8, {}, {100}), StepOf(18, {1.0f, 5.0f}), 2},
        {"SameKindReplacesTheSlot", StepOf(2, {0.1f, kEtamaKeep}, {30}),
         StepOf(2, {0.5f, kEtamaKeep}, {10}), 2},
        {"FactorWaitsForAcceleration", StepOf(2, {0.1f, kEtamaKeep}, {30}),
         StepOf(32, {2.0f, kEtamaKeep}, {10}), 1},
        {"AccelerationIgnoresFactor", StepOf(32, {2.0f, kEtamaKeep}, {10}),
         StepOf(2, {0.5f, kEtamaKeep}, {10}), 2},
        {"WaitHolds", StepOf(30, {}, {5}), StepOf(18, {1.0f, 5.0f}), 1},
    };
    for (const Case& c : cases) {
        bullets->Reset();
        BulletDataInf* b = Fire({c.first, c.second});
        EXPECT_EQ(b->step, c.stepAfterSpawn) << c.name;
    }
    bullets->Reset();
    BulletDataInf* b =
        Fire({StepOf(2, {0.1f, kEtamaKeep}, {30}), StepOf(2, {0.5f, kEtamaKeep}, {10})});
    EXPECT_FLOAT_EQ(b->slots[1].fa, 0.5f);
    EXPECT_EQ(b->slots[1].n[0], 10);
}

TEST_F(BulletStepTest, LoopRunsItsBodyOnceMoreThanItsCount) {
    // Each pass adds 1 to the speed over one frame.
    BulletDataInf* b =
        Fire({StepOf(2, {1.0f, kEtamaKeep}, {1}), StepOf(16, {}, {0, 2})}, 0.0f, 1.0f);
    Frames(10);
    EXPECT_NEAR(b->speed, 4.0f, 1e-4f);
    EXPECT_EQ(b->step, 2);
    EXPECT_EQ(b->loopCount, 0);
}

TEST_F(BulletStepTest, StepListsThatNeverWaitStillEndTheFrame) {
    // An endless loop of instant steps, an unknown laser kind that used to
    // repeat in place, and a pair step whose second entry is past the list.
    BulletDataInf* loop = Fire({StepOf(15, {}, {7}), StepOf(16, {}, {0, 0})});
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->tag, 7);
    Frames(2);
    EXPECT_EQ(loop->state, BulletDataInf::kFlying);

    bullets->Reset();
    BulletDataInf* laser = Fire({StepOf(27, {}, {5}), {}, StepOf(15, {}, {9})});
    EXPECT_EQ(laser->tag, 9);

    bullets->Reset();
    EtamaArgRef p = Pattern(1, {StepOf(13, {0.0f, 0.0f, 2.0f, 2.0f}, {1, 5, 1, 1})});
    bullets->Shoot(Volley(1, 1), p);
    ASSERT_EQ(Live().size(), 2u);  // the child: type 0 colour 0 from a zero record
    EXPECT_EQ(Live()[1]->type, 0);

    // A zero-frame timed step inside an endless loop ends at once every pass.
    bullets->Reset();
    BulletDataInf* spin = Fire({StepOf(2, {0.0f, kEtamaKeep}, {0}), StepOf(16, {}, {0, 0})});
    Frames(3);
    EXPECT_EQ(spin->state, BulletDataInf::kFlying);
}

// ---------------------------------------------------------------------------
// The angle rule

TEST_F(BulletStepTest, AngleRule) {
    SetPlayer(0.0f, 300.0f);  // straight below: pi/2
    BulletDataInf* b = Fire({}, 0.25f);
    struct Case {
        float a, extra, expected;
    };
    const Case cases[] = {
        {kEtamaKeep, 0.0f, 0.25f},
        {-2000000.0f, 0.0f, 0.25f},
        {kEtamaAimPlayer, 0.5f, kHalfPi + 0.5f},
        {1500000.0f, kEtamaKeep, kHalfPi + kPi},
        {1.25f, 0.0f, 1.25f},
        {2000000.0f, 0.0f, 2000000.0f},  // between the ranges: taken as it is
        {kEtamaAimBoss, 0.0f, 0.25f},    // no boss: the direction is kept
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(b->DecodeAngle(c.a, c.extra), c.expected) << c.a;

    randGameplay().Seed(5);
    const float aimed = b->DecodeAngle(kEtamaAimPlayerRandom, 0.5f);
    const float around = b->DecodeAngle(kEtamaRandomAround, 0.5f);
    randGameplay().Seed(5);
    EXPECT_FLOAT_EQ(aimed, kHalfPi + randGameplay().GetSigned() * 0.5f);
    EXPECT_FLOAT_EQ(around, 0.25f + randGameplay().GetSigned() * 0.5f);
}

// ---------------------------------------------------------------------------
// Timed motions

TEST_F(BulletStepTest, StopAndRedirectThreeTimes) {
    // Turn by 0.5 every 20 frames, slowing to a stop in between.
    BulletDataInf* b = Fire({StepOf(4, {0.5f, kEtamaKeep}, {20, 3, 0})}, 0.0f, 2.0f);
    Frames(10);
    EXPECT_NEAR(vecLength(b->vel), 2.0f * (1.0f - 9.0f / 20.0f), 1e-4f);
    Frames(50);
    EXPECT_TRUE(SameAngle(b->angle, 1.0f));
    EXPECT_TRUE(b->IsActiveKind(4));
    Frames(1);
    EXPECT_TRUE(SameAngle(b->angle, 1.5f));
    EXPECT_FALSE(b->IsActiveKind(4));
    EXPECT_FLOAT_EQ(b->speed, 2.0f);
}

TEST_F(BulletStepTest, BounceReflectsOrOnlyCounts) {
    struct Case {
        int walls;
        float angleAfter;
    };
    for (const Case& c : {Case{0x3, kHalfPi}, Case{0x13, -kHalfPi}}) {
        bullets->Reset();
        BulletDataInf* b = Fire({StepOf(6, {-999.0f}, {2, c.walls})}, -kHalfPi, 10.0f, {0, 25, 0});
        Frames(3);  // at y = -5 after the third move; the bounce is seen next frame
        Frames(1);
        EXPECT_EQ(b->slots[4].n[0], 1) << c.walls;
        EXPECT_TRUE(SameAngle(b->angle, c.angleAfter)) << c.walls;
        if (c.walls == 0x3) {
            EXPECT_FLOAT_EQ(b->pos.y, 15.0f);  // mirrored to 5, moved 10
        }
    }
}

TEST_F(BulletStepTest, ManagerBounceAreaReplacesTheStepsArea) {
    bullets->SetBounceArea(100.0f, 448.0f);
    BulletDataInf* b = Fire({StepOf(6, {-999.0f}, {1, 0x8})}, 0.0f, 10.0f, {40, 200, 0});
    Frames(2);
    EXPECT_TRUE(SameAngle(b->angle, kPi));
    EXPECT_FLOAT_EQ(b->pos.x, 40.0f);  // turned at the wall (x = 50), then moved back
}

TEST_F(BulletStepTest, MoveToAPointEndsThere) {
    BulletDataInf* b = Fire({StepOf(17, {50.0f, 150.0f}, {10, 0})}, 0.0f, 3.0f);
    Frames(10);
    EXPECT_NEAR(b->pos.x, 50.0f, 1e-3f);
    EXPECT_NEAR(b->pos.y, 150.0f, 1e-3f);
    Frames(1);
    EXPECT_FALSE(b->IsActiveKind(17));
    EXPECT_FLOAT_EQ(b->speed, 3.0f);
}

TEST_F(BulletStepTest, HomingSteersTowardsThePlayer) {
    SetPlayer(0.0f, 300.0f);
    BulletDataInf* b = Fire({StepOf(31, {4.0f, 0.0f, 0.5f}, {20})}, 0.0f, 2.0f);
    Frames(20);
    EXPECT_NEAR(b->angle, kHalfPi, 0.2f);
    EXPECT_NEAR(b->speed, 4.0f, 0.1f);
}

TEST_F(BulletStepTest, HideStopsMovementAndDrawing) {
    BulletDataInf* b = Fire({StepOf(26, {}, {3})}, 0.0f, 2.0f);
    Frames(1);
    EXPECT_TRUE(b->IsHidden());
    EXPECT_FLOAT_EQ(b->pos.x, 0.0f);
    EXPECT_EQ(bullets->drawHead[5], nullptr);
    Frames(3);
    EXPECT_FALSE(b->IsHidden());
    EXPECT_GT(b->pos.x, 0.0f);
}

TEST_F(BulletStepTest, CancelledWhileHiddenIsReleasedAtItsNextUpdate) {
    BulletDataInf* b = Fire({StepOf(26, {}, {50})});
    Frames(1);
    ASSERT_TRUE(b->IsHidden());
    b->Cancel(0);
    EXPECT_EQ(b->state, BulletDataInf::kCancelled);
    Frames(1);
    EXPECT_EQ(b->state, BulletDataInf::kFree);
}

TEST_F(BulletStepTest, WrapCarriesTheBulletToTheOtherEdge) {
    BulletDataInf* b = Fire({StepOf(12, {}, {1, 0x8})}, 0.0f, 4.0f, {190, 100, 0});
    Frames(5);  // 202 is off by the image: wrapped to -198, then two more moves
    EXPECT_FLOAT_EQ(b->pos.x, -190.0f);
    EXPECT_FALSE(b->IsActiveKind(12));
}

TEST_F(BulletStepTest, DriftAndScaleRunForTheirFrames) {
    BulletDataInf* drift = Fire({StepOf(19, {kHalfPi, 1.0f}, {4})}, 0.0f, 0.0f);
    Frames(6);
    EXPECT_NEAR(drift->pos.y, 104.0f, 1e-4f);
    EXPECT_FALSE(drift->IsActiveKind(19));

    BulletDataInf* grow = Fire({StepOf(22, {1.0f, 2.0f}, {10, 0})}, 0.0f, 0.0f);
    EXPECT_TRUE(grow->flags & BulletDataInf::kFlagScaled);
    Frames(5);
    EXPECT_NEAR(grow->scale, 1.5f, 1e-4f);
    Frames(5);
    EXPECT_FLOAT_EQ(grow->scale, 2.0f);
    EXPECT_FALSE(grow->IsActiveKind(22));
}

TEST_F(BulletStepTest, KeepOnScreenEndsEarlyOnlyWhenHeadingAway) {
    struct Case {
        float angle;
        int removedInFrame;  // 0: still there after 30 frames
    };
    for (const Case& c : {Case{0.0f, 6}, Case{kPi, 0}, Case{kHalfPi, 6}, Case{2.5f, 0}}) {
        bullets->Reset();
        BulletDataInf* b = Fire({StepOf(8, {}, {100, 1})}, c.angle, 1.0f, {250, 100, 0});
        int removed = 0;
        for (int f = 1; f <= 30 && removed == 0; ++f) {
            bullets->CalcAll();
            if (b->state == BulletDataInf::kFree) removed = f;
        }
        EXPECT_EQ(removed, c.removedInFrame) << c.angle;
    }
}

TEST_F(BulletStepTest, InstantSteps) {
    BulletDataInf* b =
        Fire({StepOf(9, {}, {32, 2}), StepOf(7, {}, {30}), StepOf(15, {}, {4}), StepOf(25, {}, {3}),
              StepOf(29, {6.5f}), StepOf(20, {}, {2}), StepOf(23)},
             0.5f, 2.0f);
    EXPECT_EQ(b->type, 32);
    EXPECT_EQ(b->colour, 2);
    EXPECT_EQ(b->body->spriteNo, 434);
    EXPECT_EQ(b->cancelScript, 290);
    EXPECT_EQ(b->cancelProof, 30);
    EXPECT_EQ(b->tag, 4);
    EXPECT_EQ(b->sizeClass, 3);
    EXPECT_FLOAT_EQ(b->hitRadius, 6.5f);
    EXPECT_EQ(b->body->blendMode, 2);
    EXPECT_EQ(b->slots[12].point, b->pos);
    EXPECT_FLOAT_EQ(b->slots[12].fa, 2.0f);
    EXPECT_TRUE(SameAngle(b->slots[12].fb, 0.5f));

    // A new sprite takes the type's radius and draw list again.
    bullets->Reset();
    BulletDataInf* changed =
        Fire({StepOf(29, {6.5f}), StepOf(25, {}, {1}), StepOf(9, {}, {32, 2})});
    EXPECT_FLOAT_EQ(changed->hitRadius, 14.0f);
    EXPECT_EQ(changed->sizeClass, 0);

    // A size class beyond the draw lists still draws, in the last one.
    bullets->Reset();
    BulletDataInf* odd = Fire({StepOf(25, {}, {40})});
    Frames(1);
    EXPECT_EQ(bullets->drawHead[5], odd);

    // A sprite change to a type or colour outside the table changes nothing.
    bullets->Reset();
    BulletDataInf* kept = Fire({StepOf(9, {}, {60, 1}), StepOf(9, {}, {1, 0x7000})});
    EXPECT_EQ(kept->type, 0);
    EXPECT_EQ(kept->colour, 0);
}

}  // namespace
