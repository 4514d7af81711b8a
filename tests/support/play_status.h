// Player 0's status as a game start leaves it: fresh statistics, seven-piece
// limits, two lives, bound as the side's record.
#pragma once

#include "game/gamestate.h"
#include "game/status.h"

inline PlayerStatusInf& ResetPlayStatus() {
    g_gameState.stats = GameStatsInf{};
    PlayerStatusInf& status = g_gameState.stats.status[0];
    status.Reset(0);
    status.SetMaxLives(7);
    status.SetMaxBombs(7);
    status.SetLives(2);
    g_gameState.BindStatus(0);
    return status;
}
