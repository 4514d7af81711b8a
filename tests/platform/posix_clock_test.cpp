/*
 * Checks that the clock starts near zero, does not run backwards and sleeps at least as long as
 * asked.
 */
#include "platform/posix/posix_clock.h"

#include <gtest/gtest.h>

#include <chrono>

namespace plat {
namespace {

TEST(PosixClock, SecondsStartNearZeroAndNeverGoBack) {
    PosixClock clock;
    double last = clock.Seconds();
    EXPECT_GE(last, 0.0);
    // Leaves room for a slow machine, yet rules out seconds counted since 1970.
    EXPECT_LT(last, 5.0);
    for (int i = 0; i < 1000; ++i) {
        const double now = clock.Seconds();
        ASSERT_GE(now, last);
        last = now;
    }
}

TEST(PosixClock, SleepLastsAtLeastTheRequestedTime) {
    PosixClock clock;
    for (int ms : {0, 1, 25}) {
        // Read before the other clocks, so this interval encloses the whole sleep.
        const auto wallBefore = std::chrono::steady_clock::now();
        const double before = clock.Seconds();
        const uint32_t tickBefore = clock.Milliseconds();
        clock.SleepMs(ms);
        const auto wall = std::chrono::steady_clock::now() - wallBefore;
        EXPECT_GE(wall, std::chrono::milliseconds(ms)) << ms;
        EXPECT_GE(clock.Seconds() - before, ms / 1000.0) << ms;
        // The tick follows the system clock, which may be slewed slightly.
        EXPECT_GE(clock.Milliseconds() - tickBefore, static_cast<uint32_t>(ms * 4 / 5)) << ms;
    }
}

}  // namespace
}  // namespace plat
