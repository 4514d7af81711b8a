/*
 * Seconds() counts from construction on the monotonic clock, untouched by changes of the system
 * date, while Milliseconds() follows the wall clock.
 */
#include "platform/posix/posix_clock.h"

#include <sched.h>

#include <cerrno>

namespace plat {

namespace {

timespec Now(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return ts;
}

}  // namespace

PosixClock::PosixClock() : start_(Now(CLOCK_MONOTONIC)) {}

double PosixClock::Seconds() {
    const timespec now = Now(CLOCK_MONOTONIC);
    // The nanosecond part may be negative and the sum still holds: from 1.9 to 3.1 it is 2 - 0.8 =
    // 1.2.
    return static_cast<double>(now.tv_sec - start_.tv_sec) +
           static_cast<double>(now.tv_nsec - start_.tv_nsec) / 1e9;
}

uint32_t PosixClock::Milliseconds() {
    const timespec now = Now(CLOCK_REALTIME);
    const uint64_t ms =
        static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    // Keeps the low 32 bits, so the value wraps about every 49.7 days.
    return static_cast<uint32_t>(ms);
}

void PosixClock::SleepMs(int ms) {
    if (ms <= 0) {
        sched_yield();
        return;
    }
    timespec left{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    // A signal cuts the sleep short; finish the remainder.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

}  // namespace plat
