/*
 * Puts MotionInf through its velocity, polar, ellipse and weave modes and compares the outcome
 * with values worked out by hand. A test picks the mode in the flags, fills in speed, angle, rate
 * and radius, and then steps the record with Update, Move or CalcVelocity. Steps are scaled by the
 * global gameSpeed, which the fixture puts back to 1 after each test. Move floors positions to
 * hundredths, so results that aren't exact hundredths are compared with a tolerance of 0.011.
 */
#include "core/motion.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/timer.h"

namespace {

class MotionTest : public ::testing::Test {
  protected:
    // gameSpeed is a global, so a value left at 0.5 or 2 would scale the steps of whichever test
    // runs next.
    void TearDown() override { gameSpeed = 1.0f; }
};

TEST_F(MotionTest, VelocityModeStepIsScaledByGameSpeed) {
    struct Case {
        float speed;
        float stepX;
    };
    const Case cases[] = {{1.0f, 2.0f}, {0.5f, 1.0f}, {2.0f, 4.0f}};
    for (const Case& c : cases) {
        gameSpeed = c.speed;
        MotionInf m;
        m.SetModeVelocity();
        m.SetSpeed(2.0f);
        m.SetAngle(0.0f);
        m.Update();
        m.Update();
        // Two updates make two steps: at speed 0.5 a step is 2.0 * 0.5 = 1.0, so x ends at 2.0.
        EXPECT_FLOAT_EQ(m.position.x, 2.0f * c.stepX) << c.speed;
        EXPECT_EQ(m.position.y, 0.0f) << c.speed;
    }
}

TEST_F(MotionTest, DampingShrinksVelocityAndTurn) {
    MotionInf m;
    m.SetSpeed(2.0f);
    m.damping = 0.25f;
    m.SetRate(0.2f);
    m.flags |= MotionInf::kTurning;
    m.velocity.z = 4.0f;
    // A damping of 0.25 leaves three quarters: x is 2.0 * 0.75 = 1.5 and the turn is 0.2 * 0.75 =
    // 0.15.
    m.CalcVelocity();
    EXPECT_FLOAT_EQ(m.velocity.x, 1.5f);
    EXPECT_FLOAT_EQ(m.velocity.z, 3.0f);  // z is kept, then damped with the rest
    EXPECT_FLOAT_EQ(m.angle, 0.15f);

    m.CalcVelocity();  // velocity follows the new angle
    // Damping doesn't compound. Speed is still 2.0 and rate still 0.2, so the angle gains another
    // 0.15; a rate that shrank for good would give 0.2625 here instead of 0.3.
    EXPECT_FLOAT_EQ(m.velocity.x, mathCos(0.15f) * 2.0f * 0.75f);
    EXPECT_FLOAT_EQ(m.angle, 0.3f);
}

TEST_F(MotionTest, PolarModeGrowsRadiusBeforeMoving) {
    MotionInf m;
    m.SetModePolar();
    m.SetVelocity(FVector(100.0f, 100.0f, 0.0f));  // the origin
    m.SetRadius(10.0f);
    m.SetRate(1.0f);
    m.SetSpeed(0.0f);
    m.Update();
    EXPECT_EQ(m.radius, 11.0f);
    // The rate is added to the radius first, 10 + 1 = 11, so x is 100 + 11. Moving first would
    // give 110.
    EXPECT_EQ(m.position, FVector(111.0f, 100.0f, 0.0f));

    gameSpeed = 0.5f;
    // In polar mode speed is the turn per step, so half speed turns pi/4 and the radius grows by
    // 0.5.
    m.SetSpeed(kHalfPi);
    m.Update();  // radius 11.5, angle pi/4
    EXPECT_NEAR(m.position.x, 100.0f + 11.5f * 0.70710678f, 0.011f);
    EXPECT_NEAR(m.position.y, 100.0f + 11.5f * 0.70710678f, 0.011f);
}

TEST_F(MotionTest, EllipseModeTurnsByTheSecondAngle) {
    MotionInf m;
    m.SetMode(MotionInf::kModeEllipse);
    m.SetVelocity(FVector(50.0f, 50.0f, 0.0f));
    m.SetRadius(10.0f);
    m.scaleX = 2.0f;
    m.Move();
    // The scale stretches the long axis to 10 * 2 = 20, hence 50 + 20.
    EXPECT_EQ(m.position, FVector(70.0f, 50.0f, 0.0f));

    // Along the ellipse's long axis, turned a quarter: the long axis now points down.
    m.SetAngle(kHalfPi);
    // The point is found at angle minus secondAngle, here 0, and then turned by secondAngle: (20,
    // 0) becomes (0, 20).
    m.secondAngle = kHalfPi;
    m.Move();
    EXPECT_NEAR(m.position.x, 50.0f, 0.011f);
    EXPECT_NEAR(m.position.y, 70.0f, 0.011f);

    // A quarter turn along it from there reaches the short axis.
    m.SetAngle(kPi);
    // The difference is now pi/2, which gives (0, 10) on the short axis; the quarter turn makes
    // that (-10, 0).
    m.Move();
    EXPECT_NEAR(m.position.x, 40.0f, 0.011f);
    EXPECT_NEAR(m.position.y, 50.0f, 0.011f);
}

TEST_F(MotionTest, WeaveModeSwaysAcrossTheCentresPath) {
    MotionInf m;
    m.SetMode(MotionInf::kModeWeave);
    EXPECT_TRUE(m.IsWave());
    m.SetSpeed(1.0f);  // the centre moves along +x
    m.SetRadius(10.0f);
    m.SetRate(kHalfPi);
    // The phase advances by the rate to pi/2, where the sine is 1, so the sway is the full radius
    // of 10.
    m.Update();
    EXPECT_NEAR(m.centre.x, 1.0f, 1e-6f);
    EXPECT_NEAR(m.position.x, 1.0f, 0.011f);
    EXPECT_NEAR(m.position.y, 10.0f, 0.011f);              // sideways: +y
    EXPECT_NEAR(m.angle, std::atan2(10.0f, 1.0f), 1e-5f);  // taken before the floor

    m.Update();  // phase pi: back on the path
    EXPECT_NEAR(m.position.x, 2.0f, 0.011f);
    EXPECT_NEAR(m.position.y, 0.0f, 0.011f);
}

TEST_F(MotionTest, MoveKeepPrevWeavesFromTheCurrentPosition) {
    MotionInf m;
    m.SetMode(MotionInf::kModeWeave);
    m.position = FVector(50.0f, 60.0f, 0.0f);
    m.SetVelocity(FVector(1.0f, 0.0f, 0.0f));

    // A copy takes the plain Move, so both calls start from the same state. Move continues from
    // the centre, still at the origin, and drops the position set above.
    MotionInf plain = m;
    plain.Move();
    EXPECT_EQ(plain.position, FVector(1.0f, 0.0f, 0.0f));

    m.MoveKeepPrev();
    // The centre is first set to the current position, then moved: 50 + 1.
    EXPECT_EQ(m.position, FVector(51.0f, 60.0f, 0.0f));

    // Other modes are not affected.
    MotionInf v;
    v.position = FVector(5.0f, 5.0f, 0.0f);
    v.MoveKeepPrev();
    EXPECT_EQ(v.centre, FVector());
}

TEST_F(MotionTest, MoveFloorsToHundredthsUnlessFrozen) {
    struct Case {
        uint32_t flags;
        FVector start;
        FVector step;
        FVector expected;
    };
    // The floor goes towards minus infinity, so -0.004 becomes -0.01 and not 0. It also applies in
    // the mode without movement, while a frozen record keeps its 10.006.
    const Case cases[] = {
        {MotionInf::kModeVelocity,
         {10.0f, 0.0f, 0.0f},
         {0.006f, -0.004f, 0.0f},
         {10.0f, -0.01f, 0.0f}},
        {MotionInf::kModeNone, {1.239f, -1.231f, 0.0f}, {}, {1.23f, -1.24f, 0.0f}},
        {MotionInf::kModeVelocity | MotionInf::kFrozen,
         {10.006f, 0.0f, 0.0f},
         {1.0f, 1.0f, 1.0f},
         {10.006f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        MotionInf m;
        m.flags = c.flags;
        m.position = c.start;
        m.velocity = c.step;
        m.Move();
        EXPECT_FLOAT_EQ(m.position.x, c.expected.x) << c.flags;
        EXPECT_FLOAT_EQ(m.position.y, c.expected.y) << c.flags;
    }
}

TEST_F(MotionTest, FrozenRecordDoesNotStep) {
    MotionInf m;
    m.flags = MotionInf::kModePolar | MotionInf::kFrozen;
    m.SetRadius(5.0f);
    m.SetRate(1.0f);
    m.SetSpeed(1.0f);
    m.Update();
    // Radius and angle are checked as well as position, since Update would change them before it
    // moves the record.
    EXPECT_EQ(m.radius, 5.0f);
    EXPECT_EQ(m.angle, 0.0f);
    EXPECT_EQ(m.position, FVector());
}

TEST_F(MotionTest, ModeSettersKeepOtherFlags) {
    MotionInf m;
    m.flags = MotionInf::kModeWeave | MotionInf::kTurning | MotionInf::kFrozen;
    m.SetModePolar();
    EXPECT_EQ(m.flags, MotionInf::kModePolar | MotionInf::kTurning | MotionInf::kFrozen);
    m.SetModeVelocity();
    // Velocity mode has no bits of its own, so selecting it just clears the mode bits. This is
    // also why a cleared record, with flags 0, is in velocity mode.
    EXPECT_EQ(m.flags, MotionInf::kTurning | MotionInf::kFrozen);
    EXPECT_EQ(m.GetVelocity(), &m.velocity);

    m.SetAngle(7.0f);
    EXPECT_FLOAT_EQ(m.angle, 7.0f - kTwoPi);
    m.Clear();
    EXPECT_EQ(m.flags, 0u);
    EXPECT_EQ(m.angle, 0.0f);
    EXPECT_EQ(m.GetSpeed(), 0.0f);
}

}  // namespace
