// The player's hooks as the game installs them: the calls into the modules
// that exist so far (the side's hit objects). Everything else keeps the
// player's do-nothing defaults until its module joins.
#pragma once

#include "player/player.h"

class PlayHooks : public PlayerHooks {
  public:
    int CreateHitCtrl(int side) override;
    void AddHitCircle(int side, const FVector& at, float radius, float growth, int duration,
                      int damage, bool reporting) override;
};

// The game's hooks object (one for the program).
PlayHooks& playHooks();
