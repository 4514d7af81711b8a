// The player task of one play side: loads the character's sprites and shot
// table, moves the character by the buttons in 1/128-pixel steps, runs its
// life cycle (entering, alive, hit window, dying) and keeps its invincibility,
// answers the hit and graze tests of bullets, lasers and enemies, runs its
// options, shots and kill chain, and draws it. Bombs, hit objects, items,
// stones, dialogue, spell cards and menus are reached through PlayerHooks
// until those modules exist.
#pragma once

#include <cstdint>

#include "core/func.h"
#include "core/mathutil.h"
#include "core/timer.h"
#include "player/shot.h"
#include "player/shottable.h"
#include "sprite/sprtlib.h"

class PlayerInf;
class EnemyCtrlInf;
class EffectInf;
struct GameSideInf;
struct GameModuleRow;
struct GameCalls;

// One option slot: a satellite that follows the player in the formation of
// the equipped stones, fires the option shots and carries the stones' orbs.
struct PlayerOptionInf {
    // A stone's motion for the option, called after the default target is
    // set; it may rewrite the target and the angle.
    using Hook = void (*)(PlayerOptionInf* option);

    int32_t state = 0;      // 0 inactive, 2 active
    FVector pos{};          // current / 128, refreshed at every update
    IVector2 target{};      // 1/128 pixel: where it heads this frame
    IVector2 current{};     // 1/128 pixel: where it is; its shots start here
    IVector2 offsets[2]{};  // from the player: unfocused, focused
    Angle angle{};
    SprtID mainSprite{};
    SprtID glowSprite{};   // shown at full power
    Timer timer{};         // free for the hooks
    int32_t index = 0;     // place in the formation
    int32_t snap = 0;      // updates left that jump straight to the target
    bool focused = false;  // the focus its sprites were made for
    Hook hookFocused = nullptr;
    Hook hookUnfocused = nullptr;
    int32_t side = 0;
    GameSideInf* sideRec = nullptr;
};

// Kills in quick succession: a chain timer topped up by every credited kill,
// a gauge sprite showing what is left of it, and a "hits" banner on the side
// panel.
struct KillChainInf {
    static constexpr int kMaxChainFrames = 30;
    static constexpr int kBannerFrames = 120;
    static constexpr int kGaugeScript = 14;
    static constexpr uint32_t kYellow = 0xFFFFFF00u;
    static constexpr uint32_t kGrey = 0x80808080u;

    Timer chainTimer{};       // frames left of the chain
    Timer bannerTimer{};      // frames left of the banner
    int32_t shown = 0;        // the count the banner is to show
    int32_t bannerValue = 0;  // the count it shows; 0 no banner
    int32_t count = 0;        // kills of the current chain
    int32_t maxCount = 0;
    SprtID gauge{};
    bool dim = false;  // the player is under the banner
    int32_t side = 0;
    GameSideInf* sideRec = nullptr;

    // An empty chain and the gauge sprite, scaled to nothing (no gauge
    // without the stone menu's sprites).
    void Init(int sideIndex);
    // One credited kill worth n frames of chain.
    void AddKill(int n);
    // End of every player frame: banner time, dimming, chain time and gauge.
    void Calc();
    // From the side panel's drawing: the banner through the text printer.
    void DrawBanner();
};

// The stone weapons' item-drop accumulator: grazes and damage feed it, and
// every full step spawns one item where it was fed. Side 0's lives as long as
// the program.
struct DropCounterInf {
    static constexpr int32_t kStep = 1500;
    int32_t value = 0;

    // value += amount; while it is above the step, one item of `kind` is
    // thrown up from `at` and the step taken off.
    void Add(const FVector& at, int32_t amount, int32_t kind);
};

DropCounterInf& itemDropCounter();

// The player's calls into modules built later. Every default does nothing and
// answers the neutral value, so the player runs alone.
class PlayerHooks {
  public:
    virtual ~PlayerHooks() = default;
    // The side's hit-object manager, created after a successful load: 0 or -1.
    virtual int CreateHitCtrl(int /*side*/) { return 0; }
    // Side 0's stone weapons and the shots: fire on a fresh count of the shot
    // cycle (a and b the two cycles' counts, level the power level), drop the
    // shots of stone positions no longer in use, the group the slow or normal
    // stone fires now, and whether the main stone fires its attack groups.
    virtual void FireStones(PlayerInf& /*player*/, int /*a*/, int /*b*/, int /*level*/) {}
    virtual void ClearStoneShots(PlayerInf& /*player*/, bool /*all*/) {}
    virtual int StoneShotGroup(PlayerInf& /*player*/) { return 0; }
    virtual bool MainAttackFiring(int /*side*/) { return false; }
    // Side 0's stone weapons: the option sprite set for the present focus,
    // and the motion hooks of a rebuilt option.
    virtual int OptionSpriteIndex() { return 0; }
    virtual void SetOptionHooks(PlayerOptionInf& /*option*/, int /*index*/) {}
    // A stone enemy is on the playfield.
    virtual bool IsStoneEnemyActive() { return false; }
    // A dialogue runs.
    virtual bool IsMsgActive() { return false; }
    // The stone menu's sprite group ("stone"), source of the kill-chain gauge.
    virtual SprtGroupInf* StoneMenuGroup() { return nullptr; }
    // Bombs: the side has a bomb task that may start now; start it.
    virtual bool CanBomb(int /*side*/) { return false; }
    virtual void StartBomb(int /*side*/) {}
    // Cancels: bullets (no items, at most 99999, effect kind 0) and lasers.
    virtual void CancelBullets(int /*side*/, const FVector& /*at*/, float /*radius*/) {}
    virtual void CancelLasers(int /*side*/, const FVector& /*at*/, float /*radius*/,
                              bool /*honourProof*/) {}
    // The same in a rectangle of `size` (along `angle`, then across) centred
    // on `at`: bullets without items or effect, lasers honour-proof.
    virtual void CancelBulletsInRotRect(int /*side*/, const FVector& /*at*/,
                                        const FVector& /*size*/, float /*angle*/) {}
    virtual void CancelLasersInRotRect(int /*side*/, const FVector& /*at*/, const FVector& /*size*/,
                                       float /*angle*/) {}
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
    static constexpr int kOptionLayer = 14;
    static constexpr int kOptionReleaseFrames = 30;
    // Playfield limits of the fixed position (±184, 32..432 pixels).
    static constexpr int32_t kMinX = -23552;
    static constexpr int32_t kMaxX = 23552;
    static constexpr int32_t kMinY = 4096;
    static constexpr int32_t kMaxY = 55296;

    enum State : int32_t { kEntering = 0, kAlive = 1, kDying = 2, kHitWindow = 4 };
    // Answers of the hit tests.
    enum Contact : int { kMiss = 0, kStruck = 1, kGrazed = 2 };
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
    // The flag word of every shot, live or free, := value.
    void SetShotsFlag(uint32_t value) { shots.SetFlags(value); }
    // Buttons held this frame on the side's input device.
    uint32_t HeldButtons() const { return held_; }
    PlayerOptionInf* OptionAt(int i) { return i >= 0 && i < kOptionSlots ? &options[i] : nullptr; }
    KillChainInf* GetKillChain() { return &killChain; }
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

    // Contact with a circle, or with a rectangle `length` long along `angle`
    // and `height` across: kMiss, kStruck or kGrazed. A real hit strikes the
    // player; with grazeOnly any contact is a graze. An invincible player is
    // still struck by a circle (its bullet is used up) but not by a rectangle.
    int HitTestCircle(const FVector& centre, float radius, int grazeOnly);
    int HitTestRect(const FVector& centre, float angle, float height, float length, int grazeOnly);
    // The reward for one counted graze at `at` (its spark in `colour`).
    void Graze(const FVector& at, uint32_t colour);
    // The base radius for the focus times the side's hit-box percentage.
    float HitRadius() const;

    // Rebuilds the options for the side's power level (the argument changes
    // nothing).
    void SetupOptions(int level);
    // One option's frame: sprites for the focus, target, movement; 0.
    int UpdateOption(PlayerOptionInf& option);
    void SnapOptions(int n);
    // End of a stage: the options close in on the player and go.
    void ReleaseOptionSprites();
    void RestoreOptions();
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
    KillChainInf killChain{};
    ShotCtrlInf shots;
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
    // What an overlapping contact does: dialogue, graze-only, dying and
    // invincibility first, else the strike.
    int Overlap(int grazeOnly, bool circle);
    // Sprites of an option made anew for the present focus.
    void RemakeOptionSprites(PlayerOptionInf& o, bool glow);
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
// disable, destroy) and the option calls (rebuild, release at a stage's end).
void playerFillModuleRow(GameModuleRow& row, GameCalls& calls);
