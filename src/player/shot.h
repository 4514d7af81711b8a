// The player's shots: short-lived objects made from the records of the shot
// table. The holder inside the player runs the shot button's 15- and
// 120-frame cycles, fires whole groups of records, steps the live shots and
// finds them by id when their hit objects strike. Each shot moves by its own
// motion, shows a sprite of the player's animation, hurts enemies through a
// rectangular hit object that follows it, and may carry fire, update and hit
// behaviours from three fixed tables (shotbehave.cpp).
#pragma once

#include <cstdint>
#include <unordered_map>

#include "bullet/hit.h"
#include "core/link.h"
#include "core/mathutil.h"
#include "core/recordarena.h"
#include "core/motion.h"
#include "core/timer.h"
#include "enemy/enemy.h"
#include "sprite/sprtlib.h"

class PlayerInf;
class ShotCtrlInf;
struct PlayerOptionInf;
struct ShotRecordInf;
struct GameSideInf;

struct ShotInf {
    // Run once at set-up with counter a; non-zero discards the shot.
    using FireFn = int (*)(ShotInf& shot, int a);
    // Run every frame before the shot moves; non-zero releases it.
    using UpdateFn = int (*)(ShotInf& shot);
    // Run when its hit object strikes an enemy area (a rectangle of `size`,
    // or a circle of `radius` without one); answers the damage of the hit.
    using HitFn = int32_t (*)(ShotInf& shot, const FVector& pos, const FVector2* size, float angle,
                              float radius);

    static constexpr uint32_t kHeapBit = 1u << 24;  // allocated beyond the pool
    enum : uint32_t {
        kFlagHitFollows = 1u << 0,  // the hit object takes the motion every frame
        kFlagFocused = 1u << 1,     // fired while the player was focused
        kPhaseShift = 2,            // bits 2-5: the ambush's phase
        kPhaseMask = 0xFu << kPhaseShift,
    };
    enum Mode : int32_t {
        kModeReleased = 0,
        kModeSteered = 1,  // the record's angle and speed changes apply
        kModeTaken = 2,    // it has hit, or a behaviour took over
    };
    // Age at which a shot may leave by going off the screen.
    static constexpr int32_t kOffScreenAge = 15;

    // What every frame's step reads comes first: a screen of converted
    // bullets makes thousands of shots, and the step then touches as few
    // cache lines of each as it can.
    LinkInf<ShotInf*> node;
    uint32_t id = 0;  // side << 16 | serial (never 0); 0 when free
    SprtID sprite;
    Timer age;
    uint32_t flags = 0;
    int32_t mode = kModeReleased;
    UpdateFn onUpdate = nullptr;
    MotionInf motion;
    int32_t damage = 0;
    float hitW = 0.0f;  // along the motion
    float hitH = 0.0f;  // across it
    int32_t recordId = 0;  // (group << 8) | index
    HitID hitId;
    ShotCtrlInf* ctrl = nullptr;

    Timer phaseTimer;
    FireFn onFire = nullptr;
    HitFn onHit = nullptr;
    Angle beamAngle;
    EnemyID target;
    int32_t beamTouch = 0;    // the beam touched something this frame
    int32_t beamShowHit = 0;  // its sprite shows the touch
    float wobble[2] = {};
    FVector targetPos;
    SprtGroupInf* anm = nullptr;
    PlayerOptionInf* option = nullptr;
    bool pierce = false;  // the default hit does not use it up
    int32_t side = 0;
    GameSideInf* sideRec = nullptr;

    ShotInf() { node.InitHead(this); }
    ShotInf(const ShotInf&) = delete;
    ShotInf& operator=(const ShotInf&) = delete;

    // Set-up from a record for the holder `owner`: 0, or -1 when the fire
    // behaviour discarded the shot (it is released then).
    int Init(ShotCtrlInf& owner, int32_t record, int a, const FVector& source,
             PlayerOptionInf* fromOption);
    // One frame: 0, or -1 when the shot was released.
    int Update();
    // The hit without a hit behaviour: the damage; a shot that does not
    // pierce slows down, plays its hit animation and loses its hit object.
    int32_t GetDamage();
    // What its hit object deals to an area: the hit behaviour, else GetDamage.
    int32_t OnHit(const FVector& pos, const FVector2* size, float angle, float radius);
    // Off the active list, sprite and hit object gone; a shot beyond the pool
    // is freed, so nothing may touch it afterwards.
    void Release();

    // Its record, by recordId; null when there is none.
    const ShotRecordInf* Record() const;
    PlayerInf* Player() const;
    bool IsLive() const { return id != 0; }
    uint32_t Phase() const { return (flags & kPhaseMask) >> kPhaseShift; }
    void SetPhase(uint32_t p) { flags = (flags & ~kPhaseMask) | ((p << kPhaseShift) & kPhaseMask); }
    // The sprite's rotation from an angle by the sprite's rotation mode.
    void RotateSprite(float angle);
    static void RotateSprite(SprtInf& s, float angle);
};

class ShotCtrlInf {
  public:
    static constexpr int kPoolSize = 256;
    static constexpr int kLinkSlots = 30;
    static constexpr int32_t kIdle = -1;
    static constexpr int32_t kCycleEnd = 14;       // counter a runs 0..14
    static constexpr int32_t kLongCycleEnd = 119;  // counter b runs 0..119
    static constexpr int32_t kStartFrames = 20;    // nothing fires before
    enum : uint32_t {
        kFlagOptionsRebuilt = 1u << 0,  // this frame
        kFlagFireHeld = 1u << 1,        // this frame
        kFlagSmallShots = 1u << 3,
    };

    ShotCtrlInf();
    ~ShotCtrlInf();
    ShotCtrlInf(const ShotCtrlInf&) = delete;
    ShotCtrlInf& operator=(const ShotCtrlInf&) = delete;

    // For the player of `side`: empty lists, the pool free in pool order,
    // both cycles idle, first id 1.
    void Init(PlayerInf& owner, int side);
    // One frame: the fire cycles, then every live shot.
    void Calc();
    // Fires the records of `group` that match counters a and b from the
    // player's position (or `at`); an absent group fires nothing. 0.
    int Fire(int a, int b, int group);
    int FireAt(int group, int a, int b, const FVector& at);
    // One record: a live linked beam on its link slot takes the record over;
    // otherwise a new shot. 0, or -1 when none was made or it was discarded.
    int Spawn(int32_t record, int a, const FVector& at, PlayerOptionInf* option);
    // A shot on the active list with a fresh id; null when memory runs out.
    ShotInf* AllocShot();
    // Room for `count` live shots made now, so that a burst of them (a
    // screen of bullets turned into shots) allocates nothing.
    void Reserve(int count);
    ShotInf* FindById(uint32_t id);
    // Every shot released, both cycles idle, the start delay again, the link
    // table empty.
    void ClearAll();
    // Shots stepped in the last frame; shots on the active list now.
    int GetLiveCount() const { return liveCount; }
    int CountActive() const;
    // The flag word of every shot on both lists := value.
    void SetFlags(uint32_t value);
    bool IsCycleRunning() const { return shotTimer.current != kIdle; }

    PlayerInf* GetPlayer() const { return player; }
    // The link slot's beam, or null; slots outside the table have none.
    ShotInf* LinkedBeam(int slot) const;
    void FreeLink(int slot, const ShotInf* shot);

    ShotInf pool[kPoolSize];
    Timer shotTimer;   // counter a, kIdle when idle
    Timer longTimer;   // counter b, kIdle when idle
    Timer startTimer;  // frames since Init or ClearAll
    LinkInf<ShotInf*> active;
    LinkInf<ShotInf*> free;
    uint32_t stamp = 1;
    int32_t liveCount = 0;
    int32_t linkInUse[kLinkSlots] = {};
    ShotInf* linkShot[kLinkSlots] = {};
    PlayerInf* player = nullptr;
    uint32_t flags = 0;
    Angle aimAngle{-kHalfPi};
    float aimSpread = 0.0f;
    Timer sweepClock;
    int32_t side = 0;
    GameSideInf* sideRec = nullptr;

  private:
    // Shots the walk asks the cache for ahead of their step.
    static constexpr int kLookAhead = 4;

    // The fire button's cycles while firing is allowed.
    void FireControl();
    static void Prefetch(const ShotInf& shot);
    bool Suppressed() const;
    uint32_t TakeId(uint32_t heapBit);
    bool IdInUse(uint32_t id) const;
    // A released shot's entry in byId_ goes.
    void ForgetId(const ShotInf& shot);
    friend struct ShotInf;

    bool idsWrapped_ = false;  // serials may repeat, so new ids are checked
    // The active shots by id without the heap bit: their hit objects' damage
    // callbacks look them up, and a screen of converted bullets makes
    // thousands.
    std::unordered_map<uint32_t, ShotInf*> byId_;
    // The shots beyond the pool.
    RecordArena<ShotInf> overflow_;
};

// The behaviour tables; null for index 0 and for any index outside a table.
ShotInf::FireFn shotFireBehaviour(int index);
ShotInf::UpdateFn shotUpdateBehaviour(int index);
ShotInf::HitFn shotHitBehaviour(int index);
