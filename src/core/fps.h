// The frame-rate meter: the frames calculated per second of wall-clock time,
// shown in the bottom-right corner, the tallies of the game's slowdown, and a
// few wall-clock stamps other modules time their work with.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>

#include "core/func.h"

class FPSInf : public TaskInf {
  public:
    static constexpr int kStampCount = 8;

    static FPSInf* Create();
    FPSInf();
    ~FPSInf() override;
    int Init();

    // After every present; always 1.
    int Measure();
    int Draw();

    float GetFps() const { return fps_; }
    // Percentage of frames the game fell behind: 100 - achieved / ideal x 100;
    // 0 while nothing was measured.
    float GetSlowdownRate() const;
    void SetAchieved(double value) { achieved_ = value; }
    void SetIdeal(double value) { ideal_ = value; }
    double GetAchieved() const { return achieved_; }
    double GetIdeal() const { return ideal_; }

    void ResetTimeStamp(int slot);
    void SetTimeStamp(int slot);
    double GetElapsedSec(int slot) const;

  private:
    using Clock = std::chrono::steady_clock;

    double last_ = 0.0;
    uint32_t frames_ = 0;
    double achieved_ = 0.0;
    double ideal_ = 0.0;
    float fps_ = 0.0f;
    std::array<Clock::time_point, kStampCount> starts_{};
    std::array<Clock::time_point, kStampCount> stamps_{};
};

extern FPSInf* g_fps;
