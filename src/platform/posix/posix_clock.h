// Clock of the desktop build: CLOCK_MONOTONIC for time, nanosleep for sleeping.
#pragma once

#include <ctime>

#include "platform/clock.h"

namespace plat {

class PosixClock : public Clock {
  public:
    PosixClock();
    double Seconds() override;
    uint32_t Milliseconds() override;
    void SleepMs(int ms) override;

  private:
    timespec start_{};
};

}  // namespace plat
