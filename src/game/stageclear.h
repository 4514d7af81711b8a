// The stage clear screen: opened by the stage's closing dialogue, it pays the
// clear bonus into the score at once, shows the result panel (the four
// incident levels and the bonus) until the confirm key or a time-out, fades
// the music and ends the stage through the game task.
#pragma once

#include <cstdint>
#include <functional>

#include "core/func.h"
#include "core/timer.h"
#include "sprite/sprtlib.h"

struct GameModuleRow;
struct PlayerStatusInf;

// The calls the screen makes outside its own sprites; the defaults reach the
// game task, the screen task and the music.
struct StageClearHooks {
    std::function<void()> beginStageClear;
    std::function<void()> clearScreenHold;
    std::function<void(float seconds)> bgmFadeOut;
    std::function<void()> stageEnd;
    std::function<bool()> isPaused;
    // The confirm buttons pressed this frame in the game words.
    std::function<uint32_t()> pressed;
};
StageClearHooks& stageClearHooks();
StageClearHooks StageClearProgramHooks();

class StageClearInf : public TaskInf {
  public:
    static constexpr int kCalcPriority = 45;
    static constexpr int kDrawPriority = 86;
    static constexpr int kBannerScript = 111;
    static constexpr uint32_t kConfirm = 0x80001;
    static constexpr int kMinFrames = 120;
    static constexpr int kMaxFrames = 300;
    static constexpr int kCloseFrames = 10;
    enum : int { kStart = 1, kPassing = 2, kShowing = 4, kClosing = 6 };

    // Replaces the running screen, if any; null without the panel's sprite group.
    static StageClearInf* Create(void* arg = nullptr);
    static StageClearInf* GetInstance();
    static void Destroy();

    // The clear bonus of a status record at a stage index: whole tens, within
    // the 32-bit range.
    static int32_t ComputeBonus(PlayerStatusInf& status, int stage);

    StageClearInf();
    ~StageClearInf() override;
    int Init(void* arg);
    int Calc();
    int Draw();

    SprtGroupInf* group = nullptr;
    SprtID banner{};
    void* arg = nullptr;
    int state = kStart;
    int32_t bonus = 0;
    Timer timer{};
};

// The game task's row: its destroy ends a screen still running.
void stageClearFillModuleRow(GameModuleRow& row);
