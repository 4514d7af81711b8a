// The game task: owns the game in progress from the moment the game scene
// starts until it is left. It builds the game's modules on the supervisor's
// sub thread, keeps the stage clock, starts and restarts the stage and decides
// what happens when a stage ends. Game-wide numbers live in the game state,
// so that they survive the task's replacement between stages.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/config.h"
#include "core/func.h"
#include "core/timer.h"

class GameInf : public TaskInf {
  public:
    enum : uint32_t {
        kLoading = 0x4,  // the modules are still being built
        kSetupFailed = 0x8,
        kPaused = 0x10,      // a pause menu is open
        kStageClear = 0x40,  // the stage clear screen runs
        kEnding = 0x80,      // the ending countdown runs
        kLoadingFrameSeen = 0x100,
        kRestartAt30 = 0x1000,  // a seamless next stage starts at clock 30
        // Bits this task never sets; the play modules test them before their
        // frame, so they stay clear until a module raises them.
        kHoldModules = 0x1,
        kLasersStill = 0x2,  // the lasers run at game speed 0
        kCalcHeld = 0x800,   // module callbacks skip their work
        kPauseBlocked = 0x10000,
        kShotsBlocked = 0x80000,  // bombs and shots refused
    };
    static constexpr int kCalcPriority = 19;
    static constexpr int kDrawPriority = 2;
    // Ending countdown: replay end menu, fade, back to the title menu.
    static constexpr int kEndMenuFrame = 120;
    static constexpr int kEndFadeFrame = 180;
    static constexpr int kEndTitleFrame = 240;
    static constexpr int kRestartClock = 30;

    // Makes the task (the global pointer) and starts building the modules on
    // the sub thread; a failure there shows as kSetupFailed. Null only when
    // memory runs out.
    static GameInf* Create(int replayMode);
    static void Delete(GameInf* task);

    GameInf();
    ~GameInf() override;

    // The set-up (sub thread): 0, or -1 after the failure path.
    int Init();
    int Calc();
    int Draw();
    // At clock 0: nonzero when the frame must not go on (the set-up failed).
    int StageStart();
    // At clock 30 while kRestartAt30 is set; otherwise nothing.
    void StageRestart();
    // The stage's last dialogue or the stage clear screen has ended.
    void StageEnd();
    // The stage clear screen opens: the flag, and no ending countdown.
    void BeginStageClear() {
        gameFlags |= kStageClear;
        endCountdown = 0;
    }

    bool TestFlags0or2() const { return gameFlags & (kHoldModules | kLoading); }
    bool TestFlag1() const { return gameFlags & kLasersStill; }
    bool TestFlag2() const { return gameFlags & kLoading; }
    bool TestFlag6() const { return gameFlags & kStageClear; }
    bool TestFlag7() const { return gameFlags & kEnding; }
    bool TestFlag19() const { return gameFlags & kShotsBlocked; }
    bool IsCalcHeld() const { return gameFlags & kCalcHeld; }
    bool IsCalcEnabled() const { return IsRunning(); }

    bool IsLoading() const { return gameFlags & kLoading; }
    bool IsPaused() const { return gameFlags & kPaused; }
    bool IsStageClear() const { return gameFlags & kStageClear; }
    bool IsEnding() const { return gameFlags & kEnding; }
    bool IsSetupFailed() const { return gameFlags & kSetupFailed; }
    int GetReplayMode() const { return replayMode; }
    bool IsReplay() const { return replayMode == 1; }
    int GetStageClock() const { return stageClock_.current; }
    int GetFrameCount() const { return frameCount_; }
    // The calculation entry exists and runs: the set-up has ended.
    bool IsRunning() const;
    // 1 unless side 0's enemy controller has its action flag set.
    int IsEnemyCtrlIdle() const;
    // The stage phase, into the statistics and into the task's copy.
    void SetPhase(int n);
    int GetPhase() const { return phase_; }
    const ConfigInf& Config() const { return config_; }
    // A replay plays with the configuration it was recorded with.
    void SetConfig(const ConfigInf& config) { config_ = config; }

    std::atomic<uint32_t> gameFlags{0};
    int replayMode = 0;    // 0 normal play, 1 replay playback
    int endCountdown = 0;  // frames of the ending countdown

  private:
    void AddFuncs();
    // Flag 0x8, and the scene the next stage start asks for.
    int Fail(int scene);
    void EnableFromSubThread();
    bool SubThreadStopped() const;
    // Every wait of the set-up ends on a quit request (the close box, a
    // signal) as on a stop of its thread: the quit waits for the set-up.
    bool SetUpGivenUp() const;

    Timer stageClock_{};
    Timer spareTimer_{};
    int frameCount_ = 0;
    int phase_ = 0;
    ConfigInf config_{};
    std::atomic<int> failScene_{0};
    std::atomic<bool> setupEnded_{false};
};

// The running game task, null outside the game.
extern GameInf* g_gameTask;
