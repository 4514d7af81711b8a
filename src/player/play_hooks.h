// The player's hooks as the game installs them: the calls into the modules
// that exist so far (the side's hit objects, bullets, lasers and items). Everything
// else keeps the player's do-nothing defaults until its module joins.
#pragma once

#include "player/player.h"

class PlayHooks : public PlayerHooks {
  public:
    int CreateHitCtrl(int side) override;
    void AddHitCircle(int side, const FVector& at, float radius, float growth, int duration,
                      int damage, bool reporting) override;
    // The side's bullets within the radius, cancel-proof ones spared.
    void CancelBullets(int side, const FVector& at, float radius) override;
    // The side's lasers touching the circle.
    void CancelLasers(int side, const FVector& at, float radius, bool honourProof) override;
    // The side's lasers touching the rectangle (the slash shot's cut), if
    // calculated once, cancel-proof ones spared.
    void CancelLasersInRotRect(int side, const FVector& at, const FVector& size,
                               float angle) override;
    void SpawnItem(int kind, const FVector& at, uint32_t colour, float angle, float speed,
                   int delay, int unused, int appearSound) override;
};

// The game's hooks object (one for the program).
PlayHooks& playHooks();
