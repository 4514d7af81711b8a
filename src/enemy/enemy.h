// Enemies: the script owner that every stage object is, with its data
// record, its spawn arguments, its frame and its composite motion. The enemy
// controller (enemyctl.h) creates, runs and deletes them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bullet/etama.h"
#include "core/link.h"
#include "core/mathutil.h"
#include "core/motion.h"
#include "core/timer.h"
#include "script/eclvm.h"
#include "sprite/interp.h"
#include "sprite/sprtlib.h"

class EnemyInf;
class EnemyCtrlInf;
class PlayerInf;
class RenderMeshInf;
struct GameSideInf;

// Enemy handle: low 16 bits a serial number that skips 0, high 16 bits the
// play side; 0 names no enemy. Holders resolve it each time and treat a
// failed lookup as the enemy being gone.
struct EnemyID {
    uint32_t id = 0;

    EnemyID() = default;
    constexpr explicit EnemyID(uint32_t value) : id(value) {}

    bool IsNone() const { return id == 0; }
    constexpr bool operator==(const EnemyID&) const = default;

    // Through side 0's controller; null when it is gone or there is none.
    EnemyInf* GetEnemy() const;
    // Its position, or (0, 0, 0) when it is gone.
    FVector GetPos() const;

    // The one counter both sides draw from: the id the next enemy takes.
    static uint32_t Counter();
    // Moves the counter on to the next serial (skipping 0), with the side above.
    static void Advance(int side);
    // The id the most recently created enemy took, on either side.
    static uint32_t Last();
};

// Script variables I0-I3 and F0-F7.
struct EnemyVarInf {
    int32_t ints[4] = {};
    float floats[8] = {};

    void Clear() { *this = EnemyVarInf(); }
};

// Spawn arguments. Default construction is all zeros.
struct EnemyArgInf {
    FVector position{};
    int32_t storedValue = 0;  // kept with the enemy, read by nothing else
    int32_t item = 0;         // item kind dropped at death
    int32_t life = 0;
    int32_t mirror = 0;  // bit 0
    int32_t scroll = 0;  // bit 0
    EnemyVarInf vars{};
    EnemyID spawner{};  // the enemy whose instruction spawned it
};

// One of the enemy's sprites; slot 0 is the main sprite.
struct EnemyAnmSlotInf {
    SprtID sprite{};
    FVector offset{};
    int32_t parent = -1;  // another slot whose sprite position is added, or -1
};

// The position interpolator of a motion record.
struct MoveInterpInf {
    FVector current{};
    FVector start{};
    FVector target{};
    FVector tangent1{};
    FVector tangent2{};
    Timer timer{};
    int32_t duration = 0;  // 0 idle, negative endless
    int32_t modeX = 0, modeY = 0, modeZ = 0;
    int32_t mode = 0;
    uint32_t perAxis = 0;  // bit 0: each axis uses its own mode

    bool Runs() const { return duration != 0; }
    // One frame; answers the point the record moves to.
    FVector Step();
};

// One motion record: the enemy's position is the sum of all records'.
struct EnemyMoveInf {
    MotionInf motion{};
    MoveInterpInf path{};
    Interp<float> angleInterp{};
    Interp<float> speedInterp{};
    Interp<FVector2> circleInterp{};   // radius, radius change
    Interp<FVector2> ellipseInterp{};  // ellipse rotation, ellipse ratio

    // One frame of the record: interpolators, then the motion.
    void Step();
};

struct EnemyLifeInf {
    int32_t life = 0;
    int32_t maxLife = 0;
    int32_t segmentLife = 0;  // life left above the current event threshold
    int32_t fineLife = 0;     // seven units per life point while card scaling is on
    int32_t segmentFloor = 0;
    int32_t totalDamage = 0;
    uint32_t flags = 0;  // bit 0 card scaling
};

struct EnemyDropInf {
    static constexpr int kKinds = 16;

    int32_t side = 0;
    int32_t mainItem = 0;
    int32_t bombFreeItem = 0;  // instead of the main item when not caught by a bomb
    int32_t counts[kKinds] = {};
    int32_t bonusCounts[kKinds] = {};
    int32_t decayTime = 0;
    Timer decayTimer{};
    float scatterWidth = 32.0f;
    float scatterHeight = 32.0f;

    void Clear() { *this = EnemyDropInf(); }
};

struct EnemyEventInf {
    int32_t lifeThreshold = -1;
    int32_t timeLimit = -1;
    char lifeFunction[64] = {};
    char timeFunction[64] = {};
};

// One bullet pattern slot: a volley's geometry and the pattern its bullets
// share. The pattern is shared with the bullets already fired from it (and
// with slots copied from this one); writes go through
// EnemyDataInf::GetEtamaArg, which copies it first while it is shared.
struct EnemyPatternInf {
    EtamaArgRef pattern;  // null until first used
    EtamaShotInf shot{};
    int32_t stepCursor = 0;  // the step the appending step instructions write next
    FVector offset{};        // added to the origin when firing
    FVector origin{};        // z above 0.9: fire from (x, y) instead of from the enemy
};

// A pattern slot with its pattern, as the slot accessors answer it; both null
// when the slot cannot be had.
struct EnemyPatternRef {
    EnemyPatternInf* slot = nullptr;
    EtamaArgInf* pattern = nullptr;

    explicit operator bool() const { return slot != nullptr; }
};

// The per-enemy state that the enemy script reads and writes.
struct EnemyDataInf {
    // `flags`: behaviour, set by the scripts.
    enum : uint32_t {
        kFlagNoShotDamage = 1u << 0,
        kFlagNoContact = 1u << 1,
        kFlagKeepOffSide = 1u << 2,  // kept when it leaves the playfield sideways
        kFlagKeepOffEnd = 1u << 3,   // kept when it leaves at the top or bottom
        kFlagNoLifeLoss = 1u << 4,
        kFlagHidden = 1u << 5,
        kFlagNoEffect = 1u << 6,
        kFlagNoDeath = 1u << 7,
        kFlagKillable = 1u << 8,  // overrides the kill-all protection
        kFlagGrazeContact = 1u << 9,
        kFlagNoKillAll = 1u << 10,
        kFlagOneTouch = 1u << 11,
        kFlagRectHit = 1u << 12,
        kFlagNoFlash = 1u << 13,
    };
    // `state`: kept by the enemy code and single instructions.
    enum : uint32_t {
        kStateOnScreen = 1u << 0,
        kStateMoveLimit = 1u << 1,
        kStateCalculated = 1u << 2,  // calculated this frame
        kStateMirrored = 1u << 3,
        kStateDirSprite = 1u << 4,
        kStateHit = 1u << 5,
        kStateBoss = 1u << 7,
        kStateTimeEvent = 1u << 8,
        kStateRemoved = 1u << 9,
        kStateScroll = 1u << 10,
        kStateNoTarget = 1u << 11,
        kStateBombReact = 1u << 12,
        kStateBombScript = 1u << 13,
        kStateSturdy = 1u << 14,
        kStateBlink = 1u << 15,
        kStateSlowed = 1u << 16,  // slot sprites have been given a slow rate
        kStateStepped = 1u << 26,
        kStateStone = 1u << 30,
    };
    // `aux`.
    enum : uint32_t {
        kAuxStoneColour = 3u,
        kAuxLinkChildren = 1u << 2,
        kAuxFollowParent = 1u << 3,
        kAuxKillCredit = 1u << 4,
        kAuxCaught = 1u << 5,
    };

    struct BossRenderInf {
        BossRenderInf() = default;
        ~BossRenderInf();  // deletes the mesh
        BossRenderInf(const BossRenderInf&) = delete;
        BossRenderInf& operator=(const BossRenderInf&) = delete;

        RenderMeshInf* mesh = nullptr;  // owned; null draws nothing
        float targetRadius = 0.0f;
        float radius = 16.0f;
        uint32_t colour = 0;
        Angle phase1{};
        Angle phase2{};
    };

    using Routine = int (*)(EnemyDataInf&);
    using DamageRoutine = int (*)(EnemyDataInf&, int damage);

    EnemyID id{};
    EnemyID parentId{};
    EnemyInf* owner = nullptr;
    std::vector<EnemyAnmSlotInf> anmSlots;
    int32_t anmFile = 0;
    int32_t mainAnmFile = 0;
    int32_t mainScript = 0;
    int32_t dirBaseScript = 0;
    int32_t direction = 0;
    int32_t tag = 0;
    int32_t layerBase = 1;
    float hitAngle = 0.0f;
    float slowFactor = 0.0f;
    int32_t moveIndex = 0;
    float bombDamageFactor = 1.0f;
    int32_t rank = 0;
    int32_t bombScript = 0;
    int32_t restoreScript = 0;
    FVector2 hurtSize{24.0f, 24.0f};
    FVector2 bodySize{24.0f, 24.0f};
    FVector lastHitPos{};
    EnemyVarInf vars{};
    Timer clock{};
    MotionInf prevMotion{};
    MotionInf motion{};
    std::vector<EnemyMoveInf> moves;
    std::vector<EnemyPatternInf> patterns;
    FVector2 mainExtent{};
    float moveLimit[4] = {};  // centre x, centre y, width, height
    EnemyLifeInf life{};
    EnemyDropInf drop{};
    int32_t deathSound = 0;
    int32_t deathEffectScript = 0;
    int32_t deathEffectAnm = 0;
    int32_t flashFrames = 0;
    int32_t hitSound = -1;
    int32_t chainOnHit = 20;
    int32_t chainOnDeath = 3;
    int32_t bossSlot = -1;
    float spawnExclusion = 0.0f;
    int32_t pointValue = 10;
    int32_t deathFunction = -1;
    int32_t spawnPhase = 0;
    int32_t killWeight = 0;
    Timer invulnTimer{};
    Timer noContactTimer{};
    Timer damageTimer{};
    std::vector<EnemyEventInf> events;
    uint32_t flags = 0;
    uint32_t state = 0;
    uint32_t aux = 0;
    BossRenderInf* bossRender = nullptr;  // owned
    DamageRoutine damageHook = nullptr;
    Routine frameRoutine = nullptr;
    Routine contactHook = nullptr;
    int32_t side = 0;
    GameSideInf* sideInf = nullptr;

    EnemyDataInf() = default;
    ~EnemyDataInf();
    EnemyDataInf(const EnemyDataInf&) = delete;
    EnemyDataInf& operator=(const EnemyDataInf&) = delete;

    // Motion records a script may address; a larger index from a script must
    // not grow the array by gigabytes.
    static constexpr int kMaxMoveRecords = 256;

    // Back to the state of a new enemy (the owner and side stay).
    void Reset();
    // Motion record i, growing the array to hold it; null when i lies outside
    // 0..kMaxMoveRecords-1 (an index taken from a script).
    EnemyMoveInf* MoveRecordAt(int i);
    // Motion record i for code that names a fixed record; an index outside the
    // range is clamped into it.
    EnemyMoveInf& MoveRecord(int i);

    // Pattern slots a script may address; the index comes from a script, so
    // a bad one must not grow the list without end.
    static constexpr int kMaxPatterns = 256;

    // Pattern slot i for an instruction that writes the pattern: grows the
    // list to hold it, creates a default pattern for an empty slot, and gives
    // the slot a private copy first while another slot or a bullet shares it.
    // Empty for i outside 0..kMaxPatterns-1 or when memory runs out.
    EnemyPatternRef GetEtamaArg(int i);
    // The same without the copy, for firing and for instructions that write
    // only the slot's own fields.
    EnemyPatternRef GetEtamaArgNoCopy(int i);

    void SetFlag(uint32_t bits, bool on) { flags = on ? flags | bits : flags & ~bits; }
    void SetState(uint32_t bits, bool on) { state = on ? state | bits : state & ~bits; }
};

// Fine life units per life point while a card scales the life.
inline constexpr int kCardScale = 7;

// What an enemy frame leaves on screen or not: the playfield in logical pixels.
inline constexpr float kFieldLeft = -192.0f;
inline constexpr float kFieldRight = 192.0f;
inline constexpr float kFieldTop = 0.0f;
inline constexpr float kFieldBottom = 448.0f;

// The playfield's scroll per frame, which enemies with the scroll bit follow;
// the stage background sets it.
extern FVector g_enemyScroll;

class EnemyInf : public SptInf {
  public:
    // Script offset of the direction-animated main sprite when the direction
    // changes from `from` to `to` (-1 left, 0 none, 1 right).
    static int DirectionOffset(int from, int to);
    // The death effect script of a main sprite of animation index 2.
    static int DeathEffectFor(int mainScript);

    EnemyInf();
    ~EnemyInf() override;

    // A new enemy of the controller's side, starting its main context on the
    // named function (a name not found ends the enemy at its first frame).
    void Init(EnemyCtrlInf* ctrl, const char* name);
    // Spawn arguments; runs the first frame.
    void ApplyArgs(const EnemyArgInf& a);
    // The whole frame; nonzero tells the controller to delete the enemy.
    int Calc();
    // The damage, boss-event, contact and flash step of the frame (after the
    // script has run); nonzero ends the enemy.
    int Update();
    // The death routine: children first, sound and effect, drops, the reward
    // of a credited kill, the death function, the death hook. Marks the enemy
    // removed and answers 1; on an enemy already removed it does nothing.
    int Die();
    // The first armed event with a time limit: once the clock has reached it,
    // the event fires and its time function's name is answered.
    std::optional<std::string> RunTimedEvents();
    // After damage, the first armed event: once life has fallen to its
    // threshold, the event fires and its life function's name is answered.
    std::optional<std::string> CheckLifeEvents();
    // Life loses d; with card scaling on, damage above the segment floor
    // counts one seventh (the remainder kept in the fine life).
    void LifeDamage(int32_t d);
    // The main item (or the bomb-free one), then the counted items scattered
    // around `at`; the counts and the main item are spent.
    void DropItems(const FVector& at, bool caughtByBomb);
    // The death sound and an effect sprite on layer 3 pointing away from the
    // last hit.
    void DeathEffect();

    FVector* GetPos() { return &data.motion.position; }
    EnemyID GetID() const { return data.id; }
    EnemyDataInf& GetData() { return data; }
    EnemyLifeInf& GetLifeRef() { return data.life; }
    bool IsTargetable() const { return (data.flags & EnemyDataInf::kFlagNoShotDamage) == 0; }
    bool IsInvulnerable() const;
    bool IsRemoved() const { return data.state & EnemyDataInf::kStateRemoved; }
    void MarkRemoved() { data.state |= EnemyDataInf::kStateRemoved; }
    EnemyCtrlInf* Ctrl() const { return ctrl_; }
    // Deletes every slot sprite and empties the slot list.
    void DeleteSlotSprites();
    // Links a new enemy into this one's children.
    void AddChild(EnemyInf* child);
    // Leaves the parent's children list.
    void DetachFromParent();
    // The enemy this one was linked to as a child, while it lives.
    EnemyInf* Parent() const { return parent_; }
    const EnemyArgInf& Args() const { return args; }

    // The motion step: 0, or -1 when it has left the playfield after having
    // been on it.
    int Move();
    // The position as the sum of the motion records, clamped into moveLimit
    // while that is on (record 0 absorbing the correction). The motion step
    // ends with it; instructions that move a record call it to take effect at
    // once instead of next frame.
    void RecomputePosition();

    // The enemy instruction set (enemy/enemyops.h) and the owner
    // variables -10000..-9881 (enemy/enemyvars.cpp).
    int ExecCommand(SptExec& x) override;
    int32_t GetIntVar(int id) override;
    int32_t* RefIntVar(int id) override;
    float GetFloatVar(int id) override;
    float* RefFloatVar(int id) override;

    LinkInf<EnemyInf*> listNode{};
    EnemyDataInf data;
    EnemyArgInf args{};
    LinkInf<EnemyInf*> children{};
    LinkInf<EnemyInf*> parentNode{};
    std::function<int(EnemyInf*)> deathHook;
    int side = 0;
    GameSideInf* sideInf = nullptr;

  private:
    // Die's own part, once the children have died.
    void FinishDeath();
    int CalcFrame();
    int Step();
    void StepBossRender();
    void LayBossAura(EnemyDataInf::BossRenderInf& r);
    void PlaceSprites();
    void SwapDirectionSprite(int newDirection);
    void ApplySlowRate(float rate);
    int OnScreenTest() const;
    // Restarts the main context at a function with a fresh clock and runs it
    // at once; nonzero when it ended at once.
    int RestartAt(const std::string& function);
    int32_t TakeDamage(PlayerInf* player);
    void ReactToBomb();
    void TouchPlayer(PlayerInf* player);
    void Flash(SprtInf& main);
    void Reward();
    SprtID DeathEffectSprite(int layer);

    EnemyCtrlInf* ctrl_ = nullptr;
    EnemyInf* parent_ = nullptr;
};
