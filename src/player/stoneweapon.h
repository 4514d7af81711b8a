// The stone weapon manager of side 0: owns the four equipped stones, passes
// the player's firing, option and clearing requests to the stone of the right
// position, fills the stone charge and runs the main stone's attack (aura,
// cancel circle after it, absorbed hits, pause during dialogue), ripples the
// screen at an attack's start and end, and accumulates the item drops that
// grazes, damage and kills feed. Made once at start-up, it lives for the run.
#pragma once

#include <cstdint>

#include "core/func.h"
#include "core/mathutil.h"
#include "core/timer.h"
#include "game/status.h"
#include "player/player.h"
#include "player/stone.h"
#include "sprite/sprtlib.h"

class RenderMeshInf;
struct GameSideInf;
struct GameModuleRow;
struct GameCalls;
struct LoadingModuleRow;

class WeaponStoneInf : public TaskInf {
  public:
    static constexpr int kCalcPriority = 27;
    static constexpr int kDrawPriority = 55;
    static constexpr int kAuraSlot = 23;
    static constexpr int kAuraScript = 29;
    static constexpr const char* kAuraFile = "aura.anm";
    static constexpr int kSoundAttack = 28;
    static constexpr int kRippleFrames = 80;
    static constexpr int kRipplePoints = 12;
    static constexpr float kRippleRadius = 120.0f;
    // Cancel circles after an attack: a forced end, a natural end.
    static constexpr float kForcedEndRadius = 128.0f;
    static constexpr int kForcedEndFrames = 60;
    static constexpr float kNaturalEndRadius = 24.0f;
    static constexpr int kNaturalEndFrames = 4;
    static constexpr int kBurstLines = 24;
    static constexpr uint32_t kBurstColour = 0xFFFFC080u;
    static constexpr int kEffectLineStone = 5;
    static constexpr int kEffectLineStone2 = 6;
    static constexpr int kFullAttackFrames = 1200;

    enum AttackState : int { kIdle = 0, kRunning = 1, kPlayerHit = 2 };

    // Side 0's manager; null (after logging) when "aura.anm" cannot be had.
    static WeaponStoneInf* Create(int side);
    static void DeleteForSide(int side);

    WeaponStoneInf();
    ~WeaponStoneInf() override;

    int Init(int side);
    // Stage start and restart: rebuilt for the status record's character,
    // the replay's same-as-main flags, everything recomputed.
    void Enable() override;
    // A game ends: attack, aura and ripple gone, then disabled.
    void Stop();

    // The chosen stones of the four positions for the character; a chosen
    // id outside its position's range equips red (0).
    void RebuildStones(int chara);
    void SetMainStone(int chara, int id);
    void SetNormalStone(int chara, int id) { SetStone(kStoneNormal, chara, id); }
    void SetSlowStone(int chara, int id) { SetStone(kStoneSlow, chara, id); }
    void SetSubStone(int chara, int id) { SetStone(kStoneSub, chara, id); }
    void RecomputeShotStats();

    void Fire(int a, int b, int level);
    void ClearShots(bool all);
    void SetOptionHooks(PlayerOptionInf& option, int index);
    int GetOptionSpriteIndex();
    int GetShotGroup();
    // n stone items collected.
    void AddCharge(int n);
    void AccumulateItemDrop(const FVector& at, int32_t amount, int32_t kind) {
        dropCounter.Add(at, amount, kind);
    }
    StoneBaseInf* GetStone3() const { return stones_[kStoneSub]; }
    // The stone of a position 0..3 (main, normal, slow, sub); null outside.
    StoneBaseInf* StoneAt(int position) const;
    // Whether the stone of a position works now, each position asked its own
    // question (main: its attack; normal and slow: that shooting; sub: its
    // passive effect); false for a position without a stone.
    bool IsWorking(int position) const;
    bool IsMainActive() const { return attackState == kRunning; }
    int GetAttackState() const { return attackState; }
    void SetAttackState(int state) { attackState = state; }
    // The attack's length in frames: duration percent of 1200, lengthened
    // by the second green sub bonus.
    int GetAttackDuration();
    void StartAttack();
    // The yellow stones' shared orbs of a class: variant 0 yellow, 1 second
    // yellow.
    StoneOrbSetInf& OrbSet(int variant, int chara);
    PlayerStatusInf* Status() const;

    int Calc();
    int Draw();

    Timer frameTimer{};
    SprtID aura{};
    SprtGroupInf* auraGroup = nullptr;
    DropCounterInf dropCounter{};
    RenderMeshInf* ripple = nullptr;
    Timer rippleTimer{};
    int32_t attackState = kIdle;
    Timer cancelTimer{};
    float cancelRadius = 0.0f;
    uint8_t mainAttackFiring = 0;
    int32_t side = 0;
    GameSideInf* sideRecord = nullptr;

  private:
    void SetStone(int position, int chara, int id);
    // Both ends of an attack: ripple and 48 line effects at the centre.
    void Burst(bool start);
    // The attack's centre: the second green spark's, else the player's.
    FVector AttackCentre() const;
    void EndOfAttack();
    void MakeAura();
    void ReleaseRipple();
    void DrawRipple();
    FVector PlayerPos() const;
    // With a second yellow stone, the records a whole pool of converted
    // bullets takes are made ready (see the definition).
    void PrepareForConversions();
    // A replay's play back sets each position's follows-main flag from the
    // stage header of the stage being played.
    void CopyReplayFlags(PlayerStatusInf& status);

    StoneBaseInf* stones_[4] = {};  // by position
    StoneOrbSetInf orbSets_[2][kStoneCharas]{};
};

// The manager's entries in the program's tables: the start-up preload (made
// for side 0, deleted at the end), and the game's row (enable: rebuild and
// recompute; release: Stop; disable; destroy) with its rebuild call.
LoadingModuleRow weaponStoneLoadingRow();
void weaponStoneFillModuleRow(GameModuleRow& row, GameCalls& calls);
