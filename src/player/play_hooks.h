// The player's hooks as the game installs them: the calls into the side's hit
// objects, bullets, lasers, items, bombs, stone weapons, spell card, side
// panel (a running dialogue) and replay, and the stone weapons' plain firing
// while there is no stone weapon manager.
#pragma once

#include "bullet/hit.h"
#include "player/bomb.h"
#include "player/player.h"

class PlayHooks : public PlayerHooks {
  public:
    int CreateHitCtrl(int side) override;
    void AddHitCircle(int side, const FVector& at, float radius, float growth, int duration,
                      int damage, bool reporting) override;
    // The side's bullets within the radius, cancel-proof ones spared.
    void CancelBullets(int side, const FVector& at, float radius) override;
    void CancelBulletsInRotRect(int side, const FVector& at, const FVector& size,
                                float angle) override;
    // The side's lasers touching the circle.
    void CancelLasers(int side, const FVector& at, float radius, bool honourProof) override;
    // The side's lasers touching the rectangle (the slash shot's cut), if
    // calculated once, cancel-proof ones spared.
    void CancelLasersInRotRect(int side, const FVector& at, const FVector& size,
                               float angle) override;
    void SpawnItem(int kind, const FVector& at, uint32_t colour, float angle, float speed,
                   int delay, int unused, int appearSound) override;
    // Side 0's stone weapon manager fires, clears and shapes the options;
    // without one, plain firing: the main stone's group (equipped main id x
    // 20 + level), then the slow stone's (+ 10) when focused or the normal
    // stone's (+ 5). Small shots off either way.
    void FireStones(PlayerInf& player, int a, int b, int level) override;
    int StoneShotGroup(PlayerInf& player) override;
    void ClearStoneShots(PlayerInf& player, bool all) override;
    bool MainAttackFiring(int side) override;
    int OptionSpriteIndex() override;
    void SetOptionHooks(PlayerOptionInf& option, int index) override;
    int StoneAttackState(int side) override;
    void SetStoneAttackState(int side, int state) override;
    bool IsStoneEnemyActive() override;
    // The stone menu's "stone" group (the kill chain's gauge).
    SprtGroupInf* StoneMenuGroup() override;
    // The side's bomb task.
    bool CanBomb(int side) override;
    void StartBomb(int side) override;
    // Side 0's spell card.
    void LoseCardBonus(int side) override;
    // A dialogue runs on the side panel.
    bool IsMsgActive() override;
    // The game's replay plays back; the pause task's game-over menu.
    bool IsReplayPlaying() override;
    void OpenGameOverMenu() override;
};

// The game's hooks object (one for the program).
PlayHooks& playHooks();

// The hit objects' hooks as the game installs them: an owner shot's hit runs
// that shot's hit behaviour (or its default hit); the direct bomb damage asks
// the side's bomb.
class PlayHitHooks : public HitCtrlHooks {
  public:
    int32_t OwnerShotDamage(int32_t shotId, const FVector& pos, const FVector2* size, float angle,
                            float radius) override;
    int32_t BombDamage(int side, const FVector& pos, const FVector2* size) override;
};

PlayHitHooks& playHitHooks();

// The bombs' hooks as the game installs them: a bomb needs the side panel
// with no dialogue running, and its cancels reach the side's lasers
// (cancel-proof ones spared).
class PlayBombHooks : public BombHooks {
  public:
    bool PanelAllowsBomb(int side) override;
    void LoseCardBonus(int side) override;
    void CancelLasersInCircle(int side, const FVector& at, float radius, int itemMode) override;
    void CancelLasersInRotRect(int side, const FVector& centre, const FVector& size,
                               float angle) override;
};

PlayBombHooks& playBombHooks();
