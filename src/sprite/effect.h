// The effect spawner: turns a request for effect kind k at a place into a
// carrier sprite of one of its three animation files with the kind's effect
// object attached; delays spawns by a few frames on request, and keeps the
// table of tracked sprite handles through which the enemy scripts address the
// effects and sprites they started. One per play side.
#pragma once

#include <cstdint>

#include "core/func.h"
#include "core/mathutil.h"
#include "sprite/sprtlib.h"

struct GameSideInf;
struct GameModuleRow;
struct GameCalls;
struct LoadingModuleRow;

// The argument block of one spawn; callers start from the defaults and set
// what the kind reads.
struct EffectArgInf {
    FVector pos{};       // the effect's place (owner offset of the carrier)
    FVector size{};      // window width and height
    float angle = 0.0f;  // start angle
    float turn = 0.0f;   // angle step between neighbouring points
    uint32_t color = 0;  // ARGB
    float param = 0.0f;  // strand length, pyramid radius
    uint8_t follow = 1;
    FVector target{};  // end point offset
};

// Creates the kind's effect object on the host sprite and initialises it.
using EffectAttachFunc = int (*)(SprtInf* host, const EffectArgInf* args, int side);

struct EffectKindInf {
    int group = 0;   // index into the spawner's animation groups
    int script = 0;  // negative: the kind spawns nothing
    EffectAttachFunc attach = nullptr;
};

// One delayed spawn. The host is kept by handle as well, so a host that dies
// while the spawn waits is noticed instead of being written to.
struct EffectQueueInf {
    int kind = -1;  // -1: free
    SprtInf* host = nullptr;
    SprtID hostId{};
    int delay = 0;
    EffectArgInf args{};
};

class EffectInf : public TaskInf {
  public:
    static constexpr int kKindCount = 15;
    static constexpr int kTrackSlots = 1024;
    static constexpr int kQueueSize = 1024;
    static constexpr uint32_t kTrackBit = 0x80000000u;
    static constexpr int kCalcPriority = 41;
    static constexpr int kDrawPriority = 42;
    // Animation groups and the anm slots they load into.
    static constexpr int kGroupEffect = 0;        // "effect.anm"
    static constexpr int kGroupBullet = 1;        // "bullet.anm"
    static constexpr int kGroupScreenSwitch = 2;  // "screenswitch.anm"
    static constexpr int kEffectSlot = 8;
    static constexpr int kBulletSlot = 7;
    static constexpr int kScreenSwitchSlot = 21;
    // Creation flag that appends a sprite to the overlay list.
    static constexpr int kCreateOverlayBack = 4;

    // Null when memory runs out.
    static EffectInf* Create(int side);
    // Deletes the spawner in the side's effects slot and empties the slot.
    static void DeleteForSide(int side);

    EffectInf();
    ~EffectInf() override;

    // Stores itself in the side's effects slot, requests the files and
    // registers its entries, enabled. A file that cannot be requested is
    // logged and leaves the spawner running without that group: 0.
    int Init(int side);
    int LoadAnm();

    // Spawns now; the handle of the new carrier sprite, or 0 when a host was
    // given, the kind is unknown or nothing could be made.
    SprtID Spawn(SprtID* out, int kind, const EffectArgInf* args, SprtInf* host);
    // The same on the overlay list with the script's own layer, not shown.
    SprtID SpawnMenu(SprtID* out, int kind, const EffectArgInf* args, SprtInf* host);
    // Spawns after `delay` more frames; dropped when the queue is full.
    void QueueSpawn(int delay, int kind, const EffectArgInf* args, SprtInf* host);

    int Calc();
    int Draw() { return kFuncNext; }
    // Deletes the effect and bullet sprites (keeping those with the keep bit)
    // and empties the queue.
    void Clear();

    // Tracks a sprite: slot | kTrackBit, or 0 when the table is full.
    uint32_t TrackSprt(SprtID id);
    // The next free tracking slot after the last one handed out, or -1.
    int FindFreeTrackSlot();
    // The tracked handle of a slot (a tracking handle or a bare slot number);
    // null outside the table.
    SprtID* TrackedAt(uint32_t handle);
    SprtGroupInf* GetAnmGroup(int index) const;
    int QueuedCount() const;
    // No requested file is still being built (the game's set-up waits for it).
    bool IsReady() const;

    SprtGroupInf* anmGroups[3] = {};
    int trackCursor = 0;
    SprtID trackTable[kTrackSlots] = {};
    EffectQueueInf spawnQueue[kQueueSize] = {};
    int side = 0;
    GameSideInf* sideRecord = nullptr;

  private:
    SprtID SpawnWith(SprtID* out, int kind, const EffectArgInf* args, SprtInf* host, bool menu);
};

// The effect table (the effect classes' attach functions, src/sprite/effects).
// Unknown kinds answer null; tests may put another attach function in a row.
const EffectKindInf* effectKindRow(int kind);
void effectSetAttach(int kind, EffectAttachFunc attach);

// A sprite script's effect instruction: side 0's spawner attaches effect kind
// k to the sprite itself (nothing when the spawner or the kind is absent).
void effectAttachToSprite(int kind, SprtInf* host);

// The spawner's entries in the program's tables, for whoever wires them: the
// loading task's preload of side 0's spawner, and the game task's module row
// (enable, disable, release = Clear, destroy) with its ready call.
LoadingModuleRow effectLoadingRow();
void effectFillModuleRow(GameModuleRow& row, GameCalls& calls);
