/*
 * Checks the easing curves of easeValue and the update-by-update behaviour of Interp<T> for int,
 * float, vector and angle values. An interpolator is optionally given tangents or a velocity,
 * started with duration, mode, start and end, and then updated repeatedly while its results are
 * compared with values worked out by hand. Most durations are powers of two, so the fractions are
 * exact and can be compared for equality. The Interp tests share the global gameSpeed, which
 * scales how far one update moves the timer.
 */
#include "sprite/interp.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstddef>
#include <vector>

namespace {

class InterpTest : public ::testing::Test {
  protected:
    // One test halves gameSpeed; without this reset the tests that run after it would see twice as
    // many updates per run.
    void TearDown() override { gameSpeed = 1.0f; }

    // An interpolator as it lies in freshly zeroed memory.
    template <class T>
    static Interp<T> ZeroFilled() {
        // No constructor runs here. std::bit_cast compiles only if Interp<T> is trivially
        // copyable, so adding a user-written copy or destructor to it, or to T, breaks this
        // helper.
        return std::bit_cast<Interp<T>>(std::array<std::byte, sizeof(Interp<T>)>{});
    }

    // The values of n updates.
    template <class T>
    static std::vector<T> Run(Interp<T>& in, int n) {
        // The interpolator is taken by reference and keeps its state, so a test can go on to check
        // its timer, its duration and further updates.
        std::vector<T> out;
        for (int i = 0; i < n; ++i) out.push_back(in.Update());
        return out;
    }
};

// ---------------------------------------------------------------------------
// easeValue

TEST(EaseValueTest, CurvesAtChosenTimes) {
    struct Case {
        int mode;
        float time;
        float duration;
        float expected;
    };
    // Modes 1 to 3 are powers of x = time / duration and modes 4 to 6 their mirror images: at x =
    // 1/2, mode 2 gives 0.5^3 = 0.125 and mode 5 gives 1 - 0.125 = 0.875. The two-half modes
    // squeeze such curves into half the range: mode 9 at x = 1/4 gives 0.5^2 / 2 = 0.125, and mode
    // 12 gives (1 - 0.5^2) / 2 = 0.375.
    const Case cases[] = {
        {0, 1, 4, 0.25f},
        {1, 2, 4, 0.25f},
        {2, 2, 4, 0.125f},
        {3, 2, 4, 0.0625f},
        {4, 2, 4, 0.75f},
        {5, 2, 4, 0.875f},
        {6, 2, 4, 0.9375f},
        {7, 3, 4, 0.75f},
        {8, 3, 4, 0.75f},
        {17, 3, 4, 0.75f},
        // Two halves: in-out (9-11), out-in (12-14).
        {9, 1, 4, 0.125f},
        {9, 3, 4, 0.875f},
        {10, 1, 4, 0.0625f},
        {10, 3, 4, 0.9375f},
        {11, 1, 4, 0.03125f},
        {11, 3, 4, 0.96875f},
        {12, 1, 4, 0.375f},
        {12, 3, 4, 0.625f},
        {13, 1, 4, 0.4375f},
        {13, 3, 4, 0.5625f},
        {14, 1, 4, 0.46875f},
        {14, 3, 4, 0.53125f},
        {15, 2, 4, 0.0f},
        {16, 2, 4, 1.0f},
        // Sine curves.
        {18, 2, 4, 0.70710677f},
        {19, 2, 4, 0.29289323f},
        {20, 1, 4, 0.35355338f},
        {20, 3, 4, 0.64644661f},
        {21, 1, 4, 0.14644662f},
        {21, 3, 4, 0.85355339f},
        // Anticipation: the dip -k^2/(1 - 2k) at t = k.
        {22, 1, 4, -0.125f},
        {23, 30, 100, -0.225f},
        {24, 35, 100, -0.4083333f},
        {25, 38, 100, -0.6016667f},
        {26, 40, 100, -0.8f},
        {22, 3, 4, 0.375f},  // x(x - 2k)/(1 - 2k)
        // Mirrored: overshoot past 1.
        {27, 3, 4, 1.125f},
        {28, 70, 100, 1.225f},
        {31, 60, 100, 1.8f},
        // Unknown modes are linear; the fraction is not clamped.
        {32, 3, 4, 0.75f},
        {-1, 3, 4, 0.75f},
        {2, 8, 4, 8.0f},
        {0, -1, 4, -0.25f},
    };
    for (const Case& c : cases) {
        // A tolerance is needed because the sine values and fractions such as 35/100 have no exact
        // float form.
        EXPECT_NEAR(easeValue(c.mode, c.time, c.duration), c.expected, 1e-6f)
            << "mode " << c.mode << " at " << c.time << "/" << c.duration;
    }
}

TEST(EaseValueTest, EndpointsAndZeroDurationOverAllModes) {
    for (int mode = 0; mode < kEaseModeCount; ++mode) {
        SCOPED_TRACE(mode);
        // Modes 15 and 16 stay at 0 and 1 even at the endpoints, so they need their own
        // expectations.
        const float at0 = mode == 16 ? 1.0f : 0.0f;
        const float at1 = mode == 15 ? 0.0f : 1.0f;
        EXPECT_FLOAT_EQ(easeValue(mode, 0.0f, 8.0f), at0);
        EXPECT_FLOAT_EQ(easeValue(mode, 8.0f, 8.0f), at1);
        // A zero duration counts as finished and gives 1 in all modes, even in mode 15, which
        // otherwise answers 0. Negative zero compares equal to zero and must take the same way
        // instead of dividing.
        EXPECT_EQ(easeValue(mode, 3.0f, 0.0f), 1.0f);
        EXPECT_EQ(easeValue(mode, 3.0f, -0.0f), 1.0f);
    }
}

// Two-half curves meet at the middle, and the sine curves are monotonic.
TEST(EaseValueTest, HalvesMeetAtTheMiddle) {
    for (int mode : {9, 10, 11, 12, 13, 14, 20, 21}) {
        SCOPED_TRACE(mode);
        EXPECT_FLOAT_EQ(easeValue(mode, 50.0f, 100.0f), 0.5f);
        float previous = easeValue(mode, 0.0f, 100.0f);
        for (int i = 1; i <= 100; ++i) {
            const float e = easeValue(mode, static_cast<float>(i), 100.0f);
            // The check for never falling covers all the listed modes, not only the sine curves.
            // Equal neighbours are allowed, since a curve that is flat around the middle can round
            // to the same float twice.
            EXPECT_GE(e, previous) << i;
            previous = e;
        }
    }
}

// ---------------------------------------------------------------------------
// Update timeline

TEST_F(InterpTest, LinearTimelineEndsExactlyOnTheLastUpdate) {
    Interp<int> in;
    in.Start(4, 0, 0, 10);
    EXPECT_EQ(in.GetCurrent(), 0);
    // The raw values are 2.5, 5 and 7.5, cut to 2, 5 and 7. The fourth update reaches the
    // duration, returns the end itself and sets the duration to 0, which marks the interpolator as
    // stopped.
    EXPECT_EQ(Run(in, 4), (std::vector<int>{2, 5, 7, 10}));
    EXPECT_EQ(in.GetDuration(), 0);
    EXPECT_EQ(in.GetCurrent(), 7);  // the final update does not write current
    EXPECT_EQ(in.timer.current, 4);
    // Stopped: the end, without change.
    EXPECT_EQ(in.Update(), 10);
    EXPECT_EQ(in.timer.current, 4);
}

TEST_F(InterpTest, DurationOneReturnsTheEndAtOnce) {
    Interp<float> in;
    in.Start(1, 0, 3.0f, 9.0f);
    // The first update already moves the timer to 1, the whole duration, so no value in between is
    // computed and current keeps the start.
    EXPECT_EQ(in.Update(), 9.0f);
    EXPECT_EQ(in.GetDuration(), 0);
    EXPECT_EQ(in.GetCurrent(), 3.0f);
}

TEST_F(InterpTest, VelocityAndAccelerationMoveStartAndReturnIt) {
    Interp<int> vel;
    // In this mode the end operand is the amount added per update. The update that reaches the
    // duration adds nothing, so a duration of 3 gives two steps: 0 + 2 + 2 = 4.
    vel.Start(3, kInterpVelocity, 0, 2);
    EXPECT_EQ(Run(vel, 4), (std::vector<int>{2, 4, 4, 4}));

    Interp<int> acc;
    acc.SetBezier2(1);  // the velocity; Start leaves it alone
    acc.Start(5, kInterpAccel, 0, 1);
    // Each step adds the velocity to the start and then the acceleration to the velocity: 1, 1 +
    // 2, 3 + 3, 6 + 4. The fifth update only ends the run, which leaves the velocity in term2 at
    // 5.
    EXPECT_EQ(Run(acc, 6), (std::vector<int>{1, 3, 6, 10, 10, 10}));
    EXPECT_EQ(acc.term2, 5);
}

TEST_F(InterpTest, HermiteUsesTangentsAndEndsAtEnd) {
    // At t = 1/4: h00 = 0.84375, h01 = 0.15625, h10 = 0.140625, h11 = -0.046875.
    Interp<float> f;
    f.SetBezier1(4.0f);
    f.SetBezier2(-4.0f);
    f.Start(4, kInterpHermite, 0.0f, 16.0f);
    // 0.15625 x 16 + 0.140625 x 4 + 0.046875 x 4 = 2.5 + 0.5625 + 0.1875 = 3.25.
    EXPECT_FLOAT_EQ(f.Update(), 3.25f);
    EXPECT_FLOAT_EQ(f.Update(), 9.0f);  // 8 + 0.5 + 0.5
    f.Update();
    EXPECT_EQ(f.Update(), 16.0f);

    // int truncates the sum once; IVector truncates each product: 2 + 0 + 0.
    Interp<int> i;
    i.SetBezier1(4);
    i.SetBezier2(-4);
    i.Start(4, kInterpHermite, 0, 16);
    EXPECT_EQ(i.Update(), 3);

    Interp<IVector> v;
    v.SetBezier1(IVector(4, 4, 4));
    v.SetBezier2(IVector(-4, -4, -4));
    v.Start(4, kInterpHermite, IVector(), IVector(16, 16, 16));
    EXPECT_EQ(v.Update(), IVector(2, 2, 2));
}

TEST_F(InterpTest, StopAndEndlessDurations) {
    Interp<float> in;
    // A negative duration never runs out: the duration stays -1 and each update adds 1.5 until
    // Stop.
    in.Start(-1, kInterpVelocity, 0.0f, 1.5f);
    EXPECT_EQ(Run(in, 3), (std::vector<float>{1.5f, 3.0f, 4.5f}));
    EXPECT_EQ(in.timer.current, 0);  // an endless run does not advance the timer
    EXPECT_EQ(in.GetDuration(), -1);
    in.Stop();
    EXPECT_EQ(in.GetDuration(), 0);
    // A stopped velocity run answers the sum it has reached, not its end operand of 1.5.
    EXPECT_EQ(in.Update(), 4.5f);
    EXPECT_EQ(in.Update(), 4.5f);

    // Stopping mid-way answers the end; restarting the timer runs it again.
    Interp<float> eased;
    eased.Start(4, 0, 0.0f, 8.0f);
    eased.Update();
    eased.Stop();
    EXPECT_EQ(eased.Update(), 8.0f);
    eased.SetDuration(4);
    // Stop has set the duration to 0, and the timer still stands where the first update left it.
    // With both set again, the next update is at time 1 of 4: 8 / 4 = 2.
    eased.ResetTimer();
    EXPECT_EQ(eased.Update(), 2.0f);
}

TEST_F(InterpTest, HalfGameSpeedTakesTwiceTheFramesWithFractionalTime) {
    gameSpeed = 0.5f;
    Interp<float> in;
    in.Start(10, 0, 0.0f, 10.0f);
    for (int frame = 1; frame < 20; ++frame) {
        // Each update moves the time by 0.5, so frame 19 is at 9.5 and still running, and frame 20
        // reaches 10. A timer that counted whole frames only would repeat values here.
        ASSERT_FLOAT_EQ(in.Update(), 0.5f * static_cast<float>(frame)) << frame;
        ASSERT_NE(in.GetDuration(), 0) << frame;
    }
    EXPECT_EQ(in.Update(), 10.0f);
    EXPECT_EQ(in.GetDuration(), 0);
}

TEST_F(InterpTest, ZeroFilledIsStoppedAndRunsFromSetters) {
    Interp<FVector> in = ZeroFilled<FVector>();
    // Zeroed memory has duration 0, so the interpolator counts as stopped and answers its end, the
    // zero vector, with an ease of 1.
    EXPECT_EQ(in.Update(), FVector());
    EXPECT_EQ(in.GetEase(), 1.0f);

    // Setters only: the timer initialises itself and the first update is at time 1.
    in.SetEnd(FVector(8.0f, -4.0f, 2.0f));
    in.SetDuration(4);
    EXPECT_EQ(in.Update(), FVector(2.0f, -1.0f, 0.5f));
    EXPECT_EQ(in.GetEase(), 0.25f);

    Interp<Angle> a = ZeroFilled<Angle>();
    a.Start(2, 0, Angle(1.0f), Angle(2.0f));
    EXPECT_FLOAT_EQ(a.Update(), 1.5f);
}

// ---------------------------------------------------------------------------
// Per-type arithmetic

TEST_F(InterpTest, IntegerTypesTruncateTowardZero) {
    Interp<int> down;
    down.Start(4, 0, 10, 0);
    EXPECT_EQ(down.Update(), 7);  // trunc(7.5)

    Interp<int> negative;
    negative.Start(4, 0, 0, -10);
    // Truncation goes toward zero: -2.5 becomes -2 and -7.5 becomes -7, where rounding down would
    // give -3 and -8.
    EXPECT_EQ(Run(negative, 3), (std::vector<int>{-2, -5, -7}));

    // Each component on its own: 10 + trunc(-2.5), 0 + trunc(0.75), -3 + trunc(0.75).
    Interp<IVector> v;
    // IVector cuts the increment, not the sum as int does. From 10 toward 0 a quarter of the way,
    // int gives trunc(7.5) = 7 but IVector gives 10 - 2 = 8.
    v.Start(4, 0, IVector::FromXYZ(10, 0, -3), IVector::FromXYZ(0, 3, 0));
    EXPECT_EQ(v.Update(), IVector::FromXYZ(8, 0, -3));
}

TEST_F(InterpTest, FloatVectorsInterpolatePerComponent) {
    Interp<FVector2> v2;
    v2.Start(2, 1, FVector2(1.0f, 1.0f), FVector2(5.0f, -7.0f));
    EXPECT_EQ(v2.Update(), FVector2(2.0f, -1.0f));  // e = 1/4
    EXPECT_EQ(v2.Update(), FVector2(5.0f, -7.0f));
}

TEST_F(InterpTest, AngleTurnsTheShortWayAndStaysNormalised) {
    struct Case {
        float from, to;
    };
    // The plain difference from 3 to -3 is -6, which wraps to about 0.283. A run therefore moves
    // by about 0.071 per update across pi instead of sweeping back through 0.
    for (const Case c : {Case{3.0f, -3.0f}, Case{-3.0f, 3.0f}}) {
        SCOPED_TRACE(c.from);
        Interp<Angle> in;
        in.Start(4, 0, Angle(c.from), Angle(c.to));
        for (Angle a : Run(in, 4)) {
            EXPECT_GE(mathFabs(a), 3.0f);  // through pi, not through 0
            EXPECT_LE(mathFabs(a), kPi);
        }
    }
    // Mid-way from 3.0 to -3.0 the value has wrapped across pi.
    Interp<Angle> in;
    in.Start(4, 0, Angle(3.0f), Angle(-3.0f));
    Run(in, 3);
    // 3 + 3 x 0.0708 = 3.2124 lies beyond pi and wraps to about -3.0708.
    EXPECT_LT(in.GetCurrent(), -3.0f);

    // Velocity sums wrap as well.
    Interp<Angle> spin;
    spin.Start(-1, kInterpVelocity, Angle(3.0f), Angle(0.5f));
    EXPECT_FLOAT_EQ(spin.Update(), 3.5f - kTwoPi);
}

}  // namespace
