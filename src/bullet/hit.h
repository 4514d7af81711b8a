// Hit objects: the short-lived shapes through which everything the player
// fires hurts enemies. Each has a motion, a life in frames, a damage value and
// a few options; the per-side manager steps them every frame and answers, for
// each enemy area that asks, the damage it takes now. Creators keep a HitID
// and reach their object through it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/func.h"
#include "core/link.h"
#include "core/mathutil.h"
#include "core/motion.h"
#include "core/recordarena.h"
#include "core/timer.h"
#include "enemy/enemy.h"

class HitCtrlInf;
struct HitInf;
struct GameSideInf;
struct GameModuleRow;

// Handle of one hit object; 0 names none. Low 16 bits a serial number that is
// never 0; bit 24 marks an object allocated beyond the pool. Every operation
// resolves it through side 0's manager and does nothing when that fails.
struct HitID {
    static constexpr uint32_t kHeapBit = 1u << 24;

    uint32_t id = 0;

    HitID() = default;
    constexpr explicit HitID(uint32_t value) : id(value) {}

    bool IsNone() const { return id == 0; }
    constexpr bool operator==(const HitID&) const = default;

    // The live object, or null; a handle that no longer resolves is zeroed.
    HitInf* Get();
    // Makes the object report its hits to CalcDamage's caller; answers the
    // handle (0 when it did not resolve).
    HitID SetReportFlag();
    void SetPos(const FVector& pos);
    void Remove();
};

struct HitInf {
    enum : uint32_t {
        kLive = 1u << 0,
        kShapeShift = 1,
        kShapeMask = 7u << kShapeShift,
        kReport = 1u << 4,
        kKillCredit = 1u << 6,
    };
    // Shapes; any other value never hits.
    enum : uint32_t { kShapeRect = 0, kShapeCircle = 1 };
    // Indexes of the hit callback table.
    enum : int32_t { kCallbackNone = 0, kCallbackOwnerShot = 1 };
    static constexpr int32_t kNoCap = 9999999;

    LinkInf<HitInf*> node;  // in the manager's live list or free list
    uint32_t flags = 0;
    float radius = 0.0f;
    float radiusGrowth = 0.0f;  // per frame
    Angle angle;
    float width = 0.0f;
    float height = 0.0f;
    MotionInf motion;  // position is the shape's centre
    Timer life;        // frames left
    HitID id;          // 0 when not live
    int32_t ownerShot = 0;
    int32_t damage = 0;
    int32_t dealt = 0;  // sum of the damage values of its counted hits
    int32_t damageCap = kNoCap;
    int32_t hitInterval = 1;
    EnemyID lastTarget;  // cleared every frame
    int32_t callback = kCallbackNone;
    int32_t side = 0;
    GameSideInf* sideRecord = nullptr;
    HitCtrlInf* ctrl = nullptr;  // the manager whose lists hold it
    bool fromHeap = false;

    HitInf() { node.item = this; }
    HitInf(const HitInf&) = delete;
    HitInf& operator=(const HitInf&) = delete;

    bool IsLive() const { return flags & kLive; }
    uint32_t GetShape() const { return (flags & kShapeMask) >> kShapeShift; }

    void SetPos(const FVector& pos) { motion.position = pos; }
    // Takes over a whole movement (shots hand over their own this way).
    void SetArea(const MotionInf& m) { motion = m; }
    // The shape's angle and its motion's together.
    void SetAngle(float a) {
        angle.Set(a);
        motion.SetAngle(a);
    }
    void SetSpeed(float s) { motion.SetSpeed(s); }
    void SetHitInterval(int32_t frames) { hitInterval = frames; }
    void SetDamageCap(int32_t cap) { damageCap = cap; }
    void SetCallback(int32_t index) { callback = index; }
    void SetOwnerShot(int32_t shotId) { ownerShot = shotId; }
    void SetReportFlag(bool on) { flags = on ? flags | kReport : flags & ~kReport; }
    void SetKillCredit(bool on) { flags = on ? flags | kKillCredit : flags & ~kKillCredit; }
    int32_t GetDealt() const { return dealt; }

    // Ends the object; one already ended is left alone.
    void Remove();
};

// What the hit objects need from the modules around them (the player, its
// shots and bombs, the stone weapons). Whoever builds those installs an
// implementation in g_hitCtrlHooks; without one the defaults below apply.
class HitCtrlHooks {
  public:
    virtual ~HitCtrlHooks() = default;
    // The side's player's state timer changed its count in its last tick
    // (false in the frames a slowed game speed drops); true without a player.
    virtual bool PlayerTicked(int side);
    // The player's limit on the damage one enemy area takes in a frame
    // (PlayerInf::GetShotSet); no limit without a player.
    virtual int32_t DamageLimit(int side);
    // What the side's bomb deals to the area directly.
    virtual int32_t BombDamage(int /*side*/, const FVector& /*pos*/, const FVector2* /*size*/) {
        return 0;
    }
    // Side 0's stone weapons' item-drop accumulator (itemDropCounter).
    virtual void AccumulateItemDrop(const FVector& pos, int32_t amount, int32_t kind);
    // The owner-shot callback: what the owner shot deals to the area, or a
    // negative value to keep the object's own damage (also when the shot is gone).
    virtual int32_t OwnerShotDamage(int32_t /*shotId*/, const FVector& /*pos*/,
                                    const FVector2* /*size*/, float /*angle*/, float /*radius*/) {
        return -1;
    }
};

extern HitCtrlHooks* g_hitCtrlHooks;

class HitCtrlInf : public TaskInf {
  public:
    static constexpr int kPoolSize = 256;
    static constexpr int kCalcPriority = 28;
    // Item kind the damage feeds the item-drop accumulator with.
    static constexpr int32_t kDropItemKind = 13;

    // Builds side n's manager and stores it in the side's slot; null only
    // when memory runs out.
    static HitCtrlInf* Create(int side);
    // Deletes side n's manager and empties the slot.
    static void DeleteForSide(int side);

    HitCtrlInf();
    ~HitCtrlInf() override;

    // Registers the step (disabled; the game enables it) and fills the free
    // list in pool order. Always 0.
    int Init(int side);

    // New objects; 0 when none could be made. A duration of 0 or 1 lives for
    // the frame it was made in.
    HitID AddRect(const FVector& pos, float width, float height, float angle, int32_t duration,
                  int32_t damage);
    HitID AddCircle(const FVector& pos, float radius, float growth, int32_t duration,
                    int32_t damage);
    // Room for `count` live objects made now, so that a burst of them
    // allocates nothing.
    void Reserve(int count);
    // The live object with that id, else null.
    HitInf* FindHit(HitID id);
    int CountLive() const;

    // The damage an enemy area takes this frame: a rectangle when `size`
    // (width, height) is given, else a circle of `radius`. `hitFlag` is set
    // to 1 when a reporting object counted; `hitPos` gets the centre of the
    // last counted object. A probe counts nothing into the objects' totals,
    // runs no callback and pays no score. With a target, each object hits it
    // at most once per frame.
    int32_t CalcDamage(const FVector& pos, const FVector2* size, float angle, float radius,
                       int* hitFlag, FVector* hitPos, int probe, EnemyID target);

    // One frame of every object: move, grow, age; those out of life end.
    int Calc();

    // HitInf::Remove.
    void Remove(HitInf* h);

    int GetSide() const { return side_; }

  private:
    // A live object with a fresh id, from the pool or else the heap; null when
    // memory runs out.
    HitInf* Allocate();
    uint32_t TakeId(uint32_t heapBit);
    bool IdInUse(uint32_t id) const;
    bool Touches(const HitInf& h, const FVector& pos, const FVector2* size, float angle,
                 float radius) const;
    // A walk of the live list that survives removals from inside it (the
    // owner-shot callback may end any object, and may even start a walk of
    // its own): the node it visits next moves on when that one is removed,
    // and the object it works on keeps its memory until the walk leaves it.
    struct Walk {
        HitCtrlInf& ctrl;
        Walk* outer;
        LinkInf<HitInf*>* next;
        HitInf* current = nullptr;

        explicit Walk(HitCtrlInf& c);
        Walk(const Walk&) = delete;
        Walk& operator=(const Walk&) = delete;
        ~Walk();
        // The next live object, or null at the end.
        HitInf* Step();
        // Done with the current object: one from the heap that ended meanwhile is freed.
        void Leave();
    };
    bool HeldByWalk(const HitInf* h) const;

    std::array<HitInf, kPoolSize> pool_;
    uint32_t idCounter_ = 0;
    bool idsWrapped_ = false;  // serials may repeat, so new ids are checked
    LinkInf<HitInf*> live_;
    LinkInf<HitInf*> free_;
    // The live objects by id: every shot resolves its handle each frame, and
    // a screen of converted bullets makes thousands of them in one frame. An
    // id is a 16-bit serial with or without the heap bit, so a table of both
    // halves holds every id with no allocation or hashing per object. The
    // first id of side n is n x 65536 + 1: the bits above the serial share
    // its slot, so a lookup compares the whole id.
    static constexpr uint32_t kIdSerialMask = 0xFFFFu;
    static constexpr size_t kIdSlots = size_t{2} << 16;
    static size_t IdSlot(uint32_t id) {
        return (id & kIdSerialMask) | ((id & HitID::kHeapBit) != 0 ? size_t{1} << 16 : 0);
    }
    std::vector<HitInf*> byId_ = std::vector<HitInf*>(kIdSlots, nullptr);
    RecordArena<HitInf> overflow_;  // the objects beyond the pool
    int side_ = 0;
    GameSideInf* sideRecord_ = nullptr;
    Walk* walks_ = nullptr;  // innermost first
};

// The game task's row for the manager: enable, disable and destroy (the
// player's creation builds it).
void hitFillModuleRow(GameModuleRow& row);
