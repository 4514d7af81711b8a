// The player's hooks as the game installs them: the calls into the modules
// that exist so far (the side's hit objects, bullets, items and bombs).
// Everything else keeps the player's do-nothing defaults until its module
// joins. The hit objects' hooks as the game installs them ask the side's bomb
// for its direct damage.
#pragma once

#include "bullet/hit.h"
#include "player/player.h"

class PlayHooks : public PlayerHooks {
  public:
    int CreateHitCtrl(int side) override;
    void AddHitCircle(int side, const FVector& at, float radius, float growth, int duration,
                      int damage, bool reporting) override;
    // The side's bullets within the radius, cancel-proof ones spared.
    void CancelBullets(int side, const FVector& at, float radius) override;
    void SpawnItem(int kind, const FVector& at, uint32_t colour, float angle, float speed,
                   int delay, int unused, int appearSound) override;
    // The side's bomb task.
    bool CanBomb(int side) override;
    void StartBomb(int side) override;
};

class PlayHitHooks : public HitCtrlHooks {
  public:
    int32_t BombDamage(int side, const FVector& pos, const FVector2* size) override;
};

// The game's hooks object (one for the program).
PlayHooks& playHooks();
PlayHitHooks& playHitHooks();
