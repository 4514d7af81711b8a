// Time source of the program: a monotonic clock, a millisecond tick and sleeping.
#pragma once

#include <cstdint>

namespace plat {

class Clock {
  public:
    virtual ~Clock() = default;
    // Monotonic seconds since an arbitrary start.
    virtual double Seconds() = 0;
    // System time in milliseconds (wraps); used as a random seed.
    virtual uint32_t Milliseconds() = 0;
    // Sleeps at least the given number of milliseconds (0 yields).
    virtual void SleepMs(int ms) = 0;
};

}  // namespace plat
