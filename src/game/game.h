// The game task: builds a stage's modules and runs the stage.
#pragma once

#include <cstdint>

#include "core/func.h"

class GameInf : public TaskInf {
  public:
    enum : uint32_t {
        kLoading = 0x4,  // the modules are still being built
        kSetupFailed = 0x8,
        kPaused = 0x10,      // a pause menu is open
        kStageClear = 0x40,  // the stage clear screen runs
        kEnding = 0x80,      // the ending countdown runs
        kLoadingFrameSeen = 0x100,
        kRestartAt30 = 0x1000,
    };

    bool IsLoading() const { return gameFlags & kLoading; }
    bool IsPaused() const { return gameFlags & kPaused; }

    uint32_t gameFlags = 0;
    int replayMode = 0;  // 0 normal play, 1 replay playback
};

// The running game task, null outside the game.
extern GameInf* g_gameTask;
