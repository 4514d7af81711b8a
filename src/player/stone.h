// The stones: the weapons a player equips in four positions (main, normal,
// slow, sub). Each stone fires its groups of the player's shot table, shapes
// the options, and as the main stone owns the attack the stone weapon manager
// starts when the charge is full; as the sub stone it sets one passive value
// of the status record. One class per colour and variant; the character picks
// the few values that differ.
#pragma once

#include <cstdint>

#include "bullet/hit.h"
#include "core/mathutil.h"
#include "core/timer.h"
#include "player/shottable.h"
#include "sprite/interp.h"
#include "sprite/sprtlib.h"

class WeaponStoneInf;
class PlayerInf;
struct PlayerOptionInf;
struct PlayerStatusInf;

// Stone ids (status record, factory rows).
enum StoneId : int {
    kStoneRed = 0,
    kStoneRed2 = 1,
    kStoneBlue = 2,
    kStoneBlue2 = 3,
    kStoneYellow = 4,
    kStoneYellow2 = 5,
    kStoneGreen = 6,
    kStoneGreen2 = 7,
    kStoneSameAsMain = 8,  // a chosen id of the normal, slow and sub positions only
};
inline constexpr int kStoneIds = 8;
inline constexpr int kStoneCharas = 2;

// Whether an id may stand in a position: 0..7 for the main position, 0..8
// for the others; the character 0..1.
bool stoneIdValid(int position, int id);
bool stoneCharaValid(int chara);
// An effect carrier of side 0's spawner at `at`; 0 without one.
SprtID stoneSpawnEffect(int kind, const FVector& at);
// The effect kinds the stones spawn.
inline constexpr int kEffectLineSpark = 7;
inline constexpr int kEffectFanSpark = 8;
inline constexpr int kEffectLineSpark2 = 9;

class StoneBaseInf {
  public:
    // Group offsets of the four kinds of group a stone fires.
    static constexpr int kGroupsPerStone = 20;
    static constexpr int kNormalGroups = 5;
    static constexpr int kSlowGroups = 10;
    static constexpr int kAttackGroups = 15;

    StoneBaseInf(WeaponStoneInf* owner, int chara) : owner_(owner), chara_(chara) {}
    virtual ~StoneBaseInf() = default;
    StoneBaseInf(const StoneBaseInf&) = delete;
    StoneBaseInf& operator=(const StoneBaseInf&) = delete;

    virtual void Reset();
    virtual void Setup() {}
    virtual void FireMain(int /*a*/, int /*b*/, int /*level*/) {}
    virtual void FireSlow(int /*a*/, int /*b*/, int /*level*/) {}
    virtual void FireNormal(int /*a*/, int /*b*/, int /*level*/) {}
    virtual void ClearShotsMain() {}
    virtual void ClearShotsSlow() {}
    virtual void ClearShotsNormal() {}
    virtual void SetOptionHookSlow(PlayerOptionInf& /*option*/, int /*index*/) {}
    virtual void SetOptionHookNormal(PlayerOptionInf& /*option*/, int /*index*/) {}
    virtual void ApplySub() {}
    virtual void CalcMain() {}
    virtual void CalcSlow() {}
    virtual void CalcNormal() {}
    virtual void CalcSub() { subLit = 0; }
    virtual int GetOptionSpriteIndex() const { return 0; }
    virtual void StartAttack() {}
    // 1 when the attack is over.
    virtual int OnStoneAttack() { return 0; }
    // Nonzero when the stone absorbed a hit and the attack goes on.
    virtual int EndAttack();
    virtual void PauseEffects() {}
    virtual const FVector* GetAttackPos() const { return nullptr; }
    virtual int IsSubActive() { return subLit; }
    int IsActive() const { return active; }

    // The formation offset of option `index` of `count` in this stone's
    // rows of the player's shot table (a count outside 1..4 gives the first
    // entry); null without a table or for an id outside it.
    const ShotOffsetInf* GetOptionPos(int count, int index) const;
    const ShotOffsetInf* GetSlowOptionPos(int count, int index) const;
    // The group the stone's position fires at this power level (0 for the sub).
    int GetShotGroup(int level) const;
    // The player shoots, the main stone fires no attack groups, and the
    // player is (or is not) focused.
    int IsSlowShooting() const;
    int IsNormalShooting() const;
    void SetSubFlag(int lit) { subLit = static_cast<uint8_t>(lit); }
    int GetChara() const { return chara_; }
    WeaponStoneInf* Owner() const { return owner_; }

    int32_t id = 0;
    int32_t position = 0;
    Timer attackTimer{};
    Timer auxTimer{};
    uint8_t active = 0;
    uint8_t subLit = 0;

  protected:
    PlayerInf* Player() const;
    PlayerStatusInf* Status() const;
    // The stone's group id x 20 + level + offset, fired with the counters.
    void FireGroup(int a, int b, int level, int offset) const;
    // The slow or normal groups unless the main stone fires its attack.
    void FireOptionGroups(int a, int b, int level, int offset) const;
    // The attack's common start: its length and the stone active.
    void StartTimer();
    // The charge drains with the attack: maximum x timer / duration.
    void DrainCharge() const;
    bool MainAttackFiring() const;
    void SetMainAttackFiring(bool on) const;
    bool SameAsMainSub() const;
    // The player's position, or the origin without a player.
    FVector PlayerPos() const;
    int PowerLevel() const;

    WeaponStoneInf* owner_;
    int chara_;
};

// Red, second red and blue: the attack fires the attack groups, and its time
// runs out more slowly once the shot button has been let go.
class StoneDrainInf : public StoneBaseInf {
  public:
    static constexpr int kIdleGrace = 30;  // idle frames that still drain fully
    static constexpr int kIdleStep = 4;    // then one count in four frames

    using StoneBaseInf::StoneBaseInf;
    void FireMain(int a, int b, int level) override;
    void FireSlow(int a, int b, int level) override { FireOptionGroups(a, b, level, kSlowGroups); }
    void FireNormal(int a, int b, int level) override {
        FireOptionGroups(a, b, level, kNormalGroups);
    }
    void StartAttack() override;
    int OnStoneAttack() override;
};

class StoneRedInf : public StoneDrainInf {
  public:
    using StoneDrainInf::StoneDrainInf;
    void ApplySub() override;
    int IsSubActive() override { return IsSlowShooting(); }
};

class StoneRed2Inf : public StoneDrainInf {
  public:
    using StoneDrainInf::StoneDrainInf;
    void ApplySub() override;
    // The second character's second red stone shares the first red's looks.
    int GetOptionSpriteIndex() const override { return chara_ == 0 ? 1 : 0; }
};

// Blue: the options circle the player.
class StoneBlueInf : public StoneDrainInf {
  public:
    using StoneDrainInf::StoneDrainInf;
    void ApplySub() override;
    int GetOptionSpriteIndex() const override { return 2; }
    int IsSubActive() override { return IsNormalShooting(); }
    void SetOptionHookSlow(PlayerOptionInf& option, int index) override;
    void SetOptionHookNormal(PlayerOptionInf& option, int index) override;
};

// Second blue: a band that rises from the bottom (first character) or comes
// down from the top and cancels everything inside it.
class StoneBlue2Inf : public StoneBaseInf {
  public:
    static constexpr float kBandHeight = 224.0f;
    static constexpr float kBandWidth = 384.0f;
    static constexpr float kHighestTop = 224.0f;
    static constexpr float kEase = 0.04f;

    using StoneBaseInf::StoneBaseInf;
    void Reset() override;
    void FireMain(int a, int b, int level) override;
    void FireSlow(int a, int b, int level) override { FireOptionGroups(a, b, level, kSlowGroups); }
    void FireNormal(int a, int b, int level) override {
        FireOptionGroups(a, b, level, kNormalGroups);
    }
    void ApplySub() override;
    int GetOptionSpriteIndex() const override { return 3; }
    void StartAttack() override;
    int OnStoneAttack() override;
    int EndAttack() override;
    void PauseEffects() override;

    SprtID band{};
    float bandY = 0.0f;
};

// Green: a fan of sparks that shrinks with the attack and leaves a bomb
// piece; focused options stay where focusing began.
class StoneGreenInf : public StoneBaseInf {
  public:
    static constexpr float kFanScale = 160.0f;

    using StoneBaseInf::StoneBaseInf;
    void Reset() override;
    void FireMain(int a, int b, int level) override { FireGroup(a, b, level, 0); }
    void FireSlow(int a, int b, int level) override { FireOptionGroups(a, b, level, kSlowGroups); }
    void FireNormal(int a, int b, int level) override {
        FireOptionGroups(a, b, level, kNormalGroups);
    }
    void SetOptionHookSlow(PlayerOptionInf& option, int index) override;
    void ApplySub() override;
    int GetOptionSpriteIndex() const override { return 6; }
    void StartAttack() override;
    int OnStoneAttack() override;
    int EndAttack() override;
    void PauseEffects() override;

    SprtID fan{};
};

// Second green: a spark that rises 280 pixels over the attack, cancelling
// and hurting within its growing radius.
class StoneGreen2Inf : public StoneBaseInf {
  public:
    static constexpr float kRise = 280.0f;
    static constexpr float kStartRadius = 16.0f;
    static constexpr float kEndRadius = 96.0f;
    static constexpr int kGrowFrames = 20;
    static constexpr int kDamage = 20;

    using StoneBaseInf::StoneBaseInf;
    void Reset() override;
    void FireMain(int a, int b, int level) override;
    void FireSlow(int a, int b, int level) override { FireOptionGroups(a, b, level, kSlowGroups); }
    void FireNormal(int a, int b, int level) override {
        FireOptionGroups(a, b, level, kNormalGroups);
    }
    void ApplySub() override;
    int GetOptionSpriteIndex() const override { return 7; }
    int IsSubActive() override;
    void StartAttack() override;
    int OnStoneAttack() override;
    int EndAttack() override;
    void PauseEffects() override;
    const FVector* GetAttackPos() const override { return &centre; }

    SprtID spark{};
    FVector centre{};
    float radius = 0.0f;
    Interp<float> radiusInterp{};
};

// The orbs a yellow class puts at the options, shared by every stone of that
// class (a stone equipped twice drives one set); kept by the manager.
struct StoneOrbSetInf {
    static constexpr int kOrbs = 4;
    SprtID orbs[kOrbs]{};
    SprtID attack{};  // the shield, or the closing ring
    HitID hits[kOrbs]{};
};

// Yellow: orbs that hurt enemies at the options; the attack is a shield that
// absorbs hits, each costing 200 frames of it.
class StoneYellowInf : public StoneBaseInf {
  public:
    static constexpr float kOrbRadius = 32.0f;
    static constexpr int kOrbDamage = 2;
    static constexpr int kOrbInterval = 3;
    static constexpr int kHitCost = 200;
    static constexpr float kShieldRadius = 32.0f;

    StoneYellowInf(WeaponStoneInf* owner, int chara);
    void Reset() override;
    void FireMain(int a, int b, int level) override { FireGroup(a, b, level, 0); }
    void FireSlow(int a, int b, int level) override;
    void FireNormal(int a, int b, int level) override;
    void ClearShotsMain() override { ClearOrbs(); }
    void ClearShotsSlow() override { ClearOrbs(); }
    void ClearShotsNormal() override { ClearOrbs(); }
    void ApplySub() override;
    int GetOptionSpriteIndex() const override { return 4; }
    void StartAttack() override;
    int OnStoneAttack() override;
    int EndAttack() override;
    void PauseEffects() override;

    StoneOrbSetInf& orbs;

  private:
    void PlaceOrbs(int level);
    void ClearOrbs();
    void PlaceShield();
};

// Second yellow: orbs that eat bullets at the options; the attack turns the
// bullets near the options into player shots and ends in a closing ring that
// does the same out to 590 pixels.
class StoneYellow2Inf : public StoneBaseInf {
  public:
    static constexpr float kEatRadius = 2.0f;
    static constexpr float kConvertRadius = 8.0f;
    static constexpr float kSubRadius = 3.0f;
    static constexpr int kRingFrames = 60;
    static constexpr float kRingGrowth = 10.0f;

    StoneYellow2Inf(WeaponStoneInf* owner, int chara);
    void Reset() override;
    void FireMain(int a, int b, int level) override { FireGroup(a, b, level, 0); }
    void FireSlow(int a, int b, int level) override;
    void FireNormal(int a, int b, int level) override;
    void ClearShotsMain() override;
    void ClearShotsSlow() override { ClearOptionOrbs(); }
    void ClearShotsNormal() override { ClearOptionOrbs(); }
    void SetOptionHookSlow(PlayerOptionInf& option, int index) override;
    void SetOptionHookNormal(PlayerOptionInf& option, int index) override;
    void ApplySub() override { subTimer.Set(0); }
    void CalcMain() override;
    void CalcSub() override;
    int GetOptionSpriteIndex() const override { return 5; }
    void StartAttack() override { StartTimer(); }
    int OnStoneAttack() override;
    int EndAttack() override;
    // The closing ring's radius this frame.
    float RingRadius() const;

    StoneOrbSetInf& orbs;
    Timer subTimer{};
    Timer ringTimer{};
    int32_t cancelThrottle = 0;

  private:
    void EatAtOptions(int level);
    void ClearOptionOrbs();
    void DeleteOrbsAndHits();
    // Cancels the bullets within `radius` of `at`, each fired back as the
    // stone's level-0 attack group; answers how many.
    int Convert(const FVector& at, float radius, bool light);
};

// A new stone of the id for the character (null for an id or character
// outside the table, or when memory runs out); id 8 makes a red stone.
StoneBaseInf* stoneCreate(WeaponStoneInf* owner, int chara, int id);
