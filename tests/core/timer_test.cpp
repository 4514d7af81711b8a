/*
 * Pins down the arithmetic of Timer, which keeps a float count, its truncated integer in current,
 * and the integer from before the last step in previous. Steps are scaled by a factor read through
 * the global timerSpeedFactors table, so the tests steer them by writing gameSpeed before calling
 * the timer. Ticked and Every depend on current differing from previous, which is why many tests
 * check both integers after an operation. The flags hold an initialised bit and a speed slot
 * selector, and the first scaled operation on an uninitialised timer clears the counts before it
 * steps.
 */
#include "core/timer.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <climits>
#include <cstddef>
#include <functional>
#include <vector>

namespace {

// Restores the global speed between tests.
class TimerTest : public ::testing::Test {
  protected:
    // Both globals outlive a test, and one test sets the table entry to null, so the pointer is
    // restored as well as the value.
    void TearDown() override {
        gameSpeed = 1.0f;
        timerSpeedFactors[0] = &gameSpeed;
    }

    // A timer as it lies in freshly zeroed memory.
    static Timer ZeroFilled() { return std::bit_cast<Timer>(std::array<std::byte, 16>{}); }
};

TEST_F(TimerTest, ZeroFilledTimerInitialisesOnFirstTick) {
    Timer t = ZeroFilled();
    t.Tick();
    EXPECT_EQ(t.current, 1);
    EXPECT_EQ(t.previous, 0);
    EXPECT_EQ(t.GetFloat(), 1.0f);
    EXPECT_EQ(t.flags & Timer::kInitialised, Timer::kInitialised);
    EXPECT_TRUE(t.Ticked());
}

TEST_F(TimerTest, InitialisingOperationsClearFirst) {
    struct Case {
        const char* name;
        std::function<void(Timer&)> op;
        int32_t current;
        int32_t previous;
    };
    // Each result is counted from 0, not from the garbage 77. Set(5) stores 4 as previous while
    // the rest leave 0 there, and Add(2.5f) gives 2 because the integer drops the fraction.
    const std::vector<Case> cases = {
        {"Set", [](Timer& t) { t.Set(5); }, 5, 4},
        {"Tick", [](Timer& t) { t.Tick(); }, 1, 0},
        {"Inc", [](Timer& t) { EXPECT_EQ(t.Inc(), 1); }, 1, 0},
        {"Add", [](Timer& t) { t.Add(2.5f); }, 2, 0},
        {"AddInt", [](Timer& t) { t.AddInt(3); }, 3, 0},
        {"SubInt", [](Timer& t) { t.SubInt(3); }, -3, 0},
        {"Dec", [](Timer& t) { t.Dec(); }, -1, 0},
    };
    for (const Case& c : cases) {
        // Garbage in the counts but not initialised: the operation must clear first.
        Timer t = ZeroFilled();
        t.current = 77;
        t.previous = 66;
        t.floatCount = 77.0f;
        // A nonzero selector makes the flags check below show that clearing also resets the slot.
        t.SetSpeedSlot(2);
        c.op(t);
        EXPECT_EQ(t.current, c.current) << c.name;
        EXPECT_EQ(t.previous, c.previous) << c.name;
        EXPECT_EQ(t.flags, Timer::kInitialised) << c.name;  // selector back to 0
    }
}

// At speed 0.5 a scaled 2.5 would be 1.25 and give 1, so a current of 2 shows the raw amount was
// added. The flags stay 0, which means a later Tick or Add would still clear this count first.
TEST_F(TimerTest, AddRawAndClearDoNotInitialise) {
    Timer t = ZeroFilled();
    gameSpeed = 0.5f;
    t.AddRaw(2.5f);  // unscaled
    EXPECT_EQ(t.current, 2);
    EXPECT_EQ(t.previous, 0);
    EXPECT_EQ(t.flags, 0u);

    t.SetSpeedSlot(1);
    t.Clear();
    EXPECT_EQ(t.current, 0);
    // The marker differs from the count of 0, so a cleared timer reads as just changed.
    EXPECT_EQ(t.previous, Timer::kCleared);
    EXPECT_EQ(t.GetFloat(), 0.0f);
    EXPECT_EQ(t.SpeedSlot(), 1);  // flags untouched
    EXPECT_TRUE(t.Ticked());
}

TEST_F(TimerTest, SetCountsAsAChange) {
    Timer t;
    t.Set(10);
    EXPECT_EQ(t.current, 10);
    // Storing one less than the new value makes Set register as a change whatever the count was
    // before. Every(5) therefore holds at once for 10, while Every(3) fails because 10 % 3 is 1.
    EXPECT_EQ(t.previous, 9);
    EXPECT_EQ(t.GetFloat(), 10.0f);
    EXPECT_TRUE(t.Ticked());
    EXPECT_TRUE(t.Every(5));
    EXPECT_FALSE(t.Every(3));

    Timer u;
    u.SetFrom(t);
    EXPECT_EQ(u.current, 10);
    EXPECT_EQ(u.previous, 9);

    t.Set(INT32_MIN);  // previous wraps rather than overflowing
    EXPECT_EQ(t.previous, INT32_MAX);
}

TEST_F(TimerTest, TickStepsExactlyInsideTheWindow) {
    struct Case {
        float speed;
        float floatAfter;
        int32_t currentAfter;
    };
    // The window (0.99, 1.01) is open at both ends.
    const Case cases[] = {{1.0f, 1.0f, 1},   {1.005f, 1.0f, 1}, {0.995f, 1.0f, 1},
                          {1.01f, 1.01f, 1}, {0.99f, 0.99f, 0}, {2.0f, 2.0f, 2},
                          {0.0f, 0.0f, 0}};
    // Inside the window the factor is replaced by an exact 1, so 1.005 still yields 1.0. At the
    // edge it applies as it is: 0.99 leaves the float at 0.99 and current at 0.
    for (const Case& c : cases) {
        gameSpeed = c.speed;
        Timer t;
        t.Tick();
        EXPECT_EQ(t.GetFloat(), c.floatAfter) << "speed " << c.speed;
        EXPECT_EQ(t.current, c.currentAfter) << "speed " << c.speed;
    }
}

TEST_F(TimerTest, HalfSpeedTicksEverySecondFrame) {
    gameSpeed = 0.5f;
    Timer t;
    // Halves are exact in binary, so the floats can be compared for equality. Ticked holds only in
    // frames where the truncated count moves, as from 0.5 to 1.0 but not from 1.0 to 1.5.
    const int32_t currents[] = {0, 1, 1, 2};
    const float floats[] = {0.5f, 1.0f, 1.5f, 2.0f};
    const bool ticked[] = {false, true, false, true};
    for (int i = 0; i < 4; ++i) {
        t.Tick();
        EXPECT_EQ(t.current, currents[i]) << i;
        EXPECT_EQ(t.GetFloat(), floats[i]) << i;
        EXPECT_EQ(t.Ticked(), ticked[i]) << i;
    }
}

TEST_F(TimerTest, EveryFiresOncePerMultipleWhileSlowed) {
    gameSpeed = 0.25f;
    Timer t;
    // Set leaves previous at -1, but the first Tick moves it to 0 before Every is asked, so the
    // multiple 0 is not counted. The count then stays on each integer for four frames, and
    // Every(2) must hold only in the first of them.
    t.Set(0);
    int fired = 0;
    for (int frame = 0; frame < 40; ++frame) {  // the count reaches 10
        t.Tick();
        if (t.Every(2)) ++fired;
    }
    EXPECT_EQ(t.current, 10);
    EXPECT_EQ(fired, 5);  // at 2, 4, 6, 8 and 10
}

TEST_F(TimerTest, AddScalesTheStepAndTruncates) {
    Timer t;
    gameSpeed = 0.5f;
    t.Add(2.0f);
    EXPECT_EQ(t.GetFloat(), 1.0f);
    EXPECT_EQ(t.current, 1);

    gameSpeed = 1.005f;  // inside the window: unscaled
    t.Add(2.0f);
    EXPECT_EQ(t.GetFloat(), 3.0f);

    gameSpeed = 1.0f;
    // The float keeps what the integer drops: the first 0.5 leaves current at 0, and the second
    // brings it to 1.
    t.Set(0);
    t.Add(0.5f);
    EXPECT_EQ(t.current, 0);
    EXPECT_FALSE(t.Ticked());
    t.Add(0.5f);
    EXPECT_EQ(t.current, 1);

    t.Set(10);
    t.SubInt(3);
    EXPECT_EQ(t.current, 7);
    t.AddStep(2);
    EXPECT_EQ(t.current, 9);

    gameSpeed = 0.5f;
    t.Set(0);
    t.Dec();  // -0.5 truncates toward zero
    EXPECT_EQ(t.GetFloat(), -0.5f);
    EXPECT_EQ(t.current, 0);
}

TEST_F(TimerTest, NullFactorMeansNoScaling) {
    gameSpeed = 0.5f;
    timerSpeedFactors[0] = nullptr;
    Timer t;
    t.Tick();
    t.Add(2.0f);
    // 1 from the tick plus 2 from Add; scaling by gameSpeed would have given 1.5 and a current of
    // 1.
    EXPECT_EQ(t.current, 3);
    EXPECT_EQ(t.GetSpeed(), 1.0f);
}

TEST_F(TimerTest, SpeedSelectorOutsideTheTableReadsTheFirstEntry) {
    gameSpeed = 0.5f;
    Timer t;
    // Initialises the timer first, so the selector's return to 0 below comes from the tick itself
    // and not from a first-use clear.
    t.Set(0);
    t.SetSpeedSlot(7);  // & 3
    EXPECT_EQ(t.SpeedSlot(), 3);
    EXPECT_EQ(t.flags & Timer::kInitialised, Timer::kInitialised);
    EXPECT_EQ(t.GetSpeed(), 0.5f);
    t.Tick();
    EXPECT_EQ(t.SpeedSlot(), 0);
    EXPECT_EQ(t.GetFloat(), 0.5f);
}

TEST_F(TimerTest, AddRawOutOfRangeGivesIntMin) {
    Timer t;
    t.Set(0);
    // 3e9 is above INT32_MAX, about 2.147e9, and a plain C++ cast of it would be undefined, so the
    // test fixes one result.
    t.AddRaw(3e9f);
    EXPECT_EQ(t.current, INT32_MIN);
    EXPECT_EQ(t.previous, 0);
}

TEST_F(TimerTest, ModAndEveryWithZeroDoNotTrap) {
    struct Case {
        int32_t current;
        int32_t n;
        int32_t mod;
    };
    // The remainder takes the sign of the count, so -4 and 3 give -1. A divisor of 0 gives 0, yet
    // Every must stay false for it. INT32_MIN with -1 needs its own handling because the quotient
    // does not fit in an int32_t.
    const Case cases[] = {{-4, 3, -1}, {7, 3, 1}, {6, 3, 0}, {5, 0, 0}, {INT32_MIN, -1, 0}};
    for (const Case& c : cases) {
        Timer t;
        t.Set(c.current);
        EXPECT_EQ(t.Mod(c.n), c.mod) << c.current << " % " << c.n;
        EXPECT_EQ(t.Every(c.n), c.n != 0 && c.mod == 0) << c.current << " every " << c.n;
    }
}

// Compares at the count itself and next to it, so a strict test swapped for an inclusive one would
// show up.
TEST_F(TimerTest, Comparisons) {
    Timer t;
    t.Set(5);
    EXPECT_TRUE(t.Equals(5));
    EXPECT_FALSE(t.IsNotAt(5));
    EXPECT_FALSE(t.IsBefore(5));
    EXPECT_TRUE(t.IsAtMost(5));
    EXPECT_TRUE(t.IsAtLeast(5));
    EXPECT_FALSE(t.IsAfter(5));
    EXPECT_TRUE(t.IsAfter(4));
    EXPECT_TRUE(t.IsBefore(6));
    EXPECT_EQ(t.MulInt(-3), -15);
}

}  // namespace
