// Items of one play side: the pick-ups that enemies drop, cancelled bullets
// turn into and the player loses on death. A fixed pool of records (ordinary
// kinds and stone kinds on their own free lists) that fall, are launched,
// wait, home in on the player and are collected by kind.
#pragma once

#include <cstdint>

#include "core/func.h"
#include "core/link.h"
#include "core/mathutil.h"
#include "sprite/sprtlib.h"

struct GameSideInf;
struct GameModuleRow;
class PlayerInf;
struct PlayerStatusInf;

struct ItemDataInf {
    enum State : int32_t {
        kFree = 0,
        kFalling = 1,
        kLaunched = 2,
        kCollecting = 3,  // auto-collected: homes in and cannot be missed
        kAttracted = 4,
        kWaiting = 5,  // stone items before they enter play
    };

    LinkInf<ItemDataInf*> node{};
    LinkInf<ItemDataInf*>* home = nullptr;  // the free list it returns to
    SprtInf main{};
    SprtInf indicator{};  // shown instead while the item is above the top edge
    FVector pos{};
    FVector vel{};
    int32_t state = kFree;
    int32_t kind = 0;
    float homingSpeed = 0.0f;
    int32_t delay = 0;
    int32_t appearSound = -1;
    int32_t side = 0;
    GameSideInf* sideRecord = nullptr;
};

// The items' calls into modules built later. Every default answers none,
// false or 0, so items run alone.
class ItemHooks {
  public:
    virtual ~ItemHooks() = default;
    // Side 0's stone weapons: charge, and the sub stone's sub flag lit;
    // whether a stone enemy is out. By default they reach the stone weapon
    // manager and the stone-enemy controller, nothing while those are absent.
    virtual void AddStoneCharge(int n);
    virtual void LightSubStone();
    virtual bool IsStoneEnemyActive();
    // A bomb of the side runs and has run fewer than 60 frames.
    virtual bool IsBombFresh(int /*side*/) { return false; }
    virtual bool IsMsgActive() { return false; }
    // A score pop-up at a place; -1 shows the pop-up's special sign.
    virtual void AddPopup(int /*side*/, const FVector& /*at*/, int /*value*/, uint32_t /*colour*/) {
    }
    // The stone menu's sprite group, which pictures the stone items; null
    // draws them as nothing.
    virtual SprtGroupInf* StoneGroup() { return nullptr; }
};

// The hooks in force (never null); null installs the do-nothing defaults.
ItemHooks& itemHooks();
void itemSetHooks(ItemHooks* hooks);

class ItemInf : public TaskInf {
  public:
    static constexpr int kOrdinaryCount = 512;
    static constexpr int kStoneCount = 1024;
    static constexpr int kPoolSize = kOrdinaryCount + kStoneCount;
    static constexpr int kCalcPriority = 39;
    static constexpr int kDrawPriority = 35;
    static constexpr int kCameraPriority = 19;
    static constexpr int kDrawLayer = 12;
    static constexpr int kCameraLayer = 6;

    enum Kind : int32_t {
        kPower = 1,
        kPoint = 2,
        kPowerLevel = 3,
        kLifePiece = 4,
        kLife = 5,
        kBombPiece = 6,
        kBomb = 7,
        kFullPower = 8,
        kRedStone = 9,
        kBlueStone = 10,
        kYellowStone = 11,
        kGreenStone = 12,
        kRandomStone = 13,
        kBombPieceToo = 14,  // spawned as a bomb piece
        kRatedPoint = 15,    // a point item for one request in 10 / (rank + 1)
        kKindEnd = 16,
    };

    // Null when memory runs out.
    static ItemInf* Create(int side);
    static void DeleteForSide(int side);

    ItemInf();
    ~ItemInf() override;

    int Init(int side);
    // Every item gone, the free lists rebuilt in index order, the counters 0.
    void Reset();
    // Switches the calculation and both drawing entries.
    void Enable() override;
    void Disable() override;

    // A new item: null when the kind is refused (below 1, 16 and above, or a
    // rate-limited point request that yields nothing), the position or the
    // motion is not finite, or the kind's pool is empty. Ordinary kinds take
    // the colour and start falling (entering play at once without a delay);
    // stone kinds wait for their delay. `unused` has no effect.
    ItemDataInf* Spawn(int kind, const FVector& pos, uint32_t colour, float angle, float speed,
                       int delay, int unused, int appearSound);
    // `count` items thrown upwards within 10 degrees of vertical; the
    // requests stop once the kind's pool is empty.
    void SpawnScattered(const FVector& pos, int count, int kind);
    // The kind is one items are made of and its pool has a free record.
    bool CanSpawn(int kind) const;

    int Calc();
    int Draw();
    // The camera-only pass.
    int DrawCamera();
    int OnCalc();
    int OnDraw();
    int OnDrawCamera();

    int GetLiveCount() const { return liveCount_; }
    LinkInf<ItemDataInf*>& ActiveList() { return active_; }
    ItemDataInf& Record(int i) { return records_[i]; }
    int GetSide() const { return side_; }
    const funcChainInf* CameraEntry() const { return cameraEntry_; }

    int32_t spawnCounter = 0;
    int32_t pointAccumulator = 0;
    int32_t powerBonusCounter = 0;

  private:
    // The per-frame conditions every item shares.
    struct FrameInf {
        PlayerInf* player = nullptr;
        bool dying = false;
        bool hitWindow = false;
        bool autoCollect = false;
    };

    ItemDataInf* Take(LinkInf<ItemDataInf*>& list);
    void Free(ItemDataInf& it);
    void EnterPlay(ItemDataInf& it);
    void LeaveWaiting(ItemDataInf& it);
    // 1 when the item was freed (collected or out of the area).
    int Step(ItemDataInf& it, const FrameInf& f);
    void Home(ItemDataInf& it, const FrameInf& f);
    void Collect(ItemDataInf& it, const FrameInf& f);
    // Power and 100 points; a new power level rebuilds the options, with a
    // pop-up and a sound.
    void GainPower(PlayerStatusInf& status, int amount, const FVector& at);
    void LevelUp(const FVector& at);
    void Popup(const FVector& at, int64_t value, uint32_t colour);
    // Side 0's record (kind 3 uses the item's own side).
    PlayerStatusInf* Status(int side) const;
    void BuildLists();

    ItemDataInf records_[kPoolSize];
    LinkInf<ItemDataInf*> active_{};
    LinkInf<ItemDataInf*> ordinaryFree_{};
    LinkInf<ItemDataInf*> stoneFree_{};
    funcChainInf* cameraEntry_ = nullptr;
    int32_t liveCount_ = 0;
    int32_t side_ = 0;
    GameSideInf* sideRecord_ = nullptr;
};

// The value of a point item, or of a power item at full power: `full` at or
// above the collect line (or when auto-collected), else nine tenths of it
// less a share for each of the `below` pixels under the line out of 450;
// floored to tens, at least 10. In 64 bits: the products pass 2^31 at the
// top of their ranges.
int64_t itemPointValue(int64_t full, int32_t below, bool fullValue);
// A point item's full value: base / 2 + base * rate / scale.
int64_t itemPointItemValue(int64_t base, int64_t rate, int64_t scale);

// The manager's row in the game task's module table: create, reset, enable,
// disable and destroy.
void itemFillModuleRow(GameModuleRow& row);
