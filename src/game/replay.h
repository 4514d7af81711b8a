// The replay task of a game. In record mode its step feeds player 0's game
// words from the live buttons every frame; the modules of play read only the
// game words, so this is what carries the player's input into the game.
// Recording the frames into stage blocks, saving, loading and playback are
// not built yet.
#pragma once

#include <cstdint>

#include "core/func.h"

struct GameModuleRow;

class ReplayInf : public TaskInf {
  public:
    static constexpr int kCalcPriority = 21;
    static constexpr int kModeRecord = 0;
    static constexpr int kModePlay = 1;
    // Focus is added when this option is on and shot has been held longer.
    static constexpr uint32_t kShotFocusFrames = 9;

    // The game's replay task (the global pointer); null when it cannot be made.
    static ReplayInf* Create(int mode);
    static void Delete();

    int Init(int mode);
    // Stage transition: the step runs, player 0's record starts afresh.
    void Enable() override;
    int Calc();

    int mode = kModeRecord;
    int32_t frameCounter = -1;
};

extern ReplayInf* g_replay;

// The game task's row: create (record mode for play; playback is refused
// until it exists), enable, disable, destroy.
void replayFillModuleRow(GameModuleRow& row);
