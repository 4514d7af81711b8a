// What enemies ask of the modules built after them (bombs, spell cards,
// dialogue, stone enemies and weapons, the side panel) and the sounds they
// play. The defaults answer none, false or 0 and show nothing, so enemies run
// alone; the sounds go to the sound manager.
#pragma once

#include <cstdint>

#include "core/mathutil.h"

class EnemyHooks {
  public:
    // Spell-card flags the damage step reads.
    enum : uint32_t {
        kCardSurvival = 0x8,     // time runs out instead of life
        kCardSoftDamage = 0x20,  // damage counts one thirtieth
    };

    virtual ~EnemyHooks() = default;
    // A bomb of the side runs.
    virtual bool IsBombActive(int /*side*/) { return false; }
    // A dialogue runs.
    virtual bool IsMsgActive() { return false; }
    // The side's spell card: whether one runs, and its flags (kept while none runs).
    virtual bool IsCardActive(int /*side*/) { return false; }
    virtual uint32_t CardFlags(int /*side*/) { return 0; }
    // A boss's time ran out during a card that is not a survival card: the
    // card is marked timed out and loses its bonus.
    virtual void CardTimedOut(int /*side*/) {}
    // A stone enemy is on the playfield (the stone-enemy controller).
    virtual bool IsStoneEnemyActive();
    // Side 0's sub stone lights up (a damage bonus against a stone enemy);
    // by default through the stone weapon manager, when there is one.
    virtual void LightSubStone();
    // The side panel: a boss's remaining time, and a mark on a boss's life gauge.
    virtual void ShowBossClock(int /*side*/, int /*seconds*/, int /*hundredths*/) {}
    virtual void SetGaugeMark(int /*bossSlot*/, int /*mark*/, float /*fraction*/, int /*kind*/) {}
    // The side panel's row of marks (0..10), and a score pop-up.
    virtual void SetMarkCount(int /*count*/) {}
    virtual void ShowScorePopup(int /*side*/, const FVector& /*at*/, int /*points*/) {}
    // Sound effect `id` panned to playfield x.
    virtual void PlaySound(int id, float x);
};

// The hooks in force (never null); null installs the defaults.
EnemyHooks& enemyHooks();
void enemySetHooks(EnemyHooks* hooks);
