// The player task of one play side: loads the character's sprites and shot
// table, moves the character by the buttons in 1/128-pixel steps, runs its
// life cycle (entering, alive, hit window, dying) and keeps its invincibility,
// and draws it. Shots, options, the kill chain, bombs, hit objects, items,
// stones, spell cards and menus are reached through PlayerHooks until those
// modules exist.
#pragma once

#include <cstdint>

#include "core/func.h"
#include "core/mathutil.h"
#include "core/timer.h"
#include "player/shottable.h"
#include "sprite/sprtlib.h"

class PlayerInf;
class EnemyCtrlInf;
class EffectInf;
struct GameSideInf;
struct GameModuleRow;
struct GameCalls;

// One option slot: the parts the player itself touches; the option machinery
// fills the rest of its life.
struct PlayerOptionInf {
    IVector2 pos{};     // current position, 1/128 pixel
    int32_t state = 0;  // 0 off
    int32_t snap = 0;   // nonzero: jumps to its target on the next update
    SprtID sprite{};
    SprtID glow{};
    int32_t side = 0;
};

// The player's calls into modules built later. Every default does nothing and
// answers the neutral value, so the player runs alone.
class PlayerHooks {
  public:
    virtual ~PlayerHooks() = default;
    // The side's hit-object manager, created after a successful load: 0 or -1.
    virtual int CreateHitCtrl(int /*side*/) { return 0; }
    // Shot holder and kill chain.
    virtual void InitShots(PlayerInf& /*player*/) {}
    virtual void CalcShots(PlayerInf& /*player*/) {}
    virtual void ClearShots(PlayerInf& /*player*/) {}
    virtual void InitKillChain(PlayerInf& /*player*/) {}
    virtual void CalcKillChain(PlayerInf& /*player*/) {}
    // Options.
    virtual void SetupOptions(PlayerInf& /*player*/) {}
    virtual void RestoreOptions(PlayerInf& /*player*/) {}
    virtual void UpdateOptions(PlayerInf& /*player*/) {}
    // Bombs: the side has a bomb task that may start now; start it.
    virtual bool CanBomb(int /*side*/) { return false; }
    virtual void StartBomb(int /*side*/) {}
    // Cancels: bullets (no items, at most 99999, effect kind 0) and lasers.
    virtual void CancelBullets(int /*side*/, const FVector& /*at*/, float /*radius*/) {}
    virtual void CancelLasers(int /*side*/, const FVector& /*at*/, float /*radius*/,
                              bool /*honourProof*/) {}
    // A circular hit object of the player's.
    virtual void AddHitCircle(int /*side*/, const FVector& /*at*/, float /*radius*/,
                              float /*growth*/, int /*duration*/, int /*damage*/,
                              bool /*reporting*/) {}
    // Side 0's item manager: one item of `kind` at `at`, the colour tinting an
    // ordinary item's sprite, launched along `angle` at `speed`, entering play
    // after `delay` frames; a negative appear sound plays none.
    virtual void SpawnItem(int /*kind*/, const FVector& /*at*/, uint32_t /*colour*/,
                           float /*angle*/, float /*speed*/, int /*delay*/, int /*unused*/,
                           int /*appearSound*/) {}
    // The stone weapons' main attack state (1 running).
    virtual int StoneAttackState(int /*side*/) { return 0; }
    virtual void SetStoneAttackState(int /*side*/, int /*state*/) {}
    virtual void LoseCardBonus(int /*side*/) {}
    virtual bool IsReplayPlaying() { return false; }
    virtual void OpenGameOverMenu() {}
};

// The hooks in force (never null); null installs the do-nothing defaults.
PlayerHooks& playerHooks();
void playerSetHooks(PlayerHooks* hooks);

class PlayerInf : public TaskInf {
  public:
    static constexpr int kCalcPriority = 29;
    static constexpr int kDrawPriority = 30;
    static constexpr int kAnmSlot = 9;  // + side; 10 + side is cleared with it
    static constexpr int kOptionSlots = 10;
    static constexpr int kSpareOptionSlots = 12;
    static constexpr int kHistory = 33;
    static constexpr int kDrawLayer = 12;
    // Playfield limits of the fixed position (±184, 32..432 pixels).
    static constexpr int32_t kMinX = -23552;
    static constexpr int32_t kMaxX = 23552;
    static constexpr int32_t kMinY = 4096;
    static constexpr int32_t kMaxY = 55296;

    enum State : int32_t { kEntering = 0, kAlive = 1, kDying = 2, kHitWindow = 4 };
    enum : uint32_t {
        kFlagOptionsReleased = 1u << 1,
        kFlagSecondBomb = 1u << 2,  // the second character's bomb runs: no shots
        kFlagHighlight = 1u << 5,   // rewritten every frame by the enemy controller
    };

    // Builds side n's player: its sprites, its shot table and the side's hit
    // objects. Null (nothing kept) when a file is missing or damaged.
    static PlayerInf* Create(int side);
    // Deletes the side's hit objects, then the player.
    static void DeleteForSide(int side);

    PlayerInf();
    ~PlayerInf() override;

    // The creation protocol's Init: Load.
    int Init(int side) { return Load(side); }
    // 0, or -1 after logging the damaged data.
    int Load(int side);
    // Loads a shot table by name into `out`: 0 or -1.
    static int LoadShotTable(ShotTableInf* out, const char* name);

    int Calc();
    int Draw();
    void Enable() override;
    void ResetForStage();

    void Move();
    // Adds the step (times the game speed), clamped to the playfield.
    void ApplyStep(int32_t dx, int32_t dy);
    void Hit();
    void Die();

    FVector* GetPos() { return &pos; }
    IVector2* RefFixedPos() { return &fixedPos; }
    bool IsFocused() const { return focused; }
    PlayerOptionInf* OptionAt(int i) { return i >= 0 && i < kOptionSlots ? &options[i] : nullptr; }
    float GetCollectLineY() const { return collectLineY; }
    void SetPos(float x, float y);
    // Angle from the point to the player, and from the player to the point;
    // pi/2 when the two coincide.
    float AngleFrom(const FVector& point) const;
    float AngleTo(const FVector& point) const;
    void SetInvincible(int frames) { invincible.Set(frames); }
    bool IsInvincible() const { return invincible.current > 0; }
    // The damage cap of the player's hit objects for the stones and focus.
    int GetShotSet() const;
    const ShotTableInf* GetShotTable() const { return &sht; }
    const ShotRecordInf* GetShotRecord(int32_t id) const { return sht.Record(id); }
    int GetSide() const { return side; }
    GameSideInf* GetSideRec() const { return sideRec; }
    SprtGroupInf* GetAnm() const { return anm; }

    int32_t state = kAlive;
    uint32_t playerFlags = 0;
    SprtGroupInf* anm = nullptr;
    SprtInf sprite{};
    SprtID focusMarker{};
    FVector pos{0.0f, 400.0f, 0.0f};
    IVector2 fixedPos{0, 400 * 128};
    IVector2 focusSwitchPos{};
    FVector deathPos{};
    Timer stateTimer{};
    Timer frameTimer{};
    int32_t lastStep[2] = {};
    int32_t direction = 0;
    int32_t optionCount = 0;
    PlayerOptionInf options[kOptionSlots]{};
    PlayerOptionInf spareOptions[kSpareOptionSlots]{};
    bool focused = false;
    Timer invincible{};
    float collectSpeed = 5.0f;
    float pickupRadius = 30.0f;
    float attractRadius = 70.0f;
    float collectLineY = 128.0f;
    float hitRadius = 3.0f;
    float hitRadiusFocused = 3.0f;
    int32_t speeds[4] = {};  // 1/128 pixel per frame
    FVector stepF{};
    int32_t optionSmoothing = 30;
    int32_t optionReleaseCount = 0;
    float speedFactor = 1.0f;
    IVector2 history[kHistory]{};
    int32_t deathbombWindow = 8;
    ShotTableInf sht;
    float damageMultiplier = 1.0f;
    int32_t scripts[5] = {0, 1, 2, 3, 4};
    int32_t side = 0;
    GameSideInf* sideRec = nullptr;

  private:
    // Buttons held and pressed this frame on the side's input device.
    void ReadInput();
    bool Held(uint32_t mask) const { return (held_ & mask) != 0; }
    bool Pressed(uint32_t mask) const { return (pressed_ & mask) != 0; }
    void SetupSprite(int script);
    void LoadSpeeds();
    void ResetItemAndHitParams();
    void CalcEntering();
    void CalcDying();
    void Respawn();
    void FlashInvincible();
    template <class F>
    void ForEachOption(F f) {
        for (PlayerOptionInf& o : options) f(o);
        for (PlayerOptionInf& o : spareOptions) f(o);
    }

    uint32_t held_ = 0;
    uint32_t pressed_ = 0;
    bool loaded_ = false;  // the sprite was set up from the animation
};

// Sets the caught-by-a-miss-or-bomb flag on every enemy of the controller
// (null does nothing).
void enemyCtrlMarkPlayerMiss(EnemyCtrlInf* ctrl);
// An effect sprite of the spawner's group `anm` kept in a free tracking slot:
// slot | 0x80000000, or 0 without a spawner, a free slot or a sprite.
uint32_t effectSpawnTrackedSprite(EffectInf* effect, int anm, int script, const FVector& at,
                                  float angle);

// The player's row of the game task's module table (create, reset, enable,
// disable, destroy) and the option calls.
void playerFillModuleRow(GameModuleRow& row, GameCalls& calls);
