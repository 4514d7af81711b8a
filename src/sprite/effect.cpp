/*
 * Turns numbered effect requests into sprites with effect objects attached. A request goes through
 * one table row, which picks the animation group, the script and the attach function; a caller's
 * host is used as it is, otherwise a carrier is created first. Delayed requests wait in a fixed
 * queue that Calc drains through the same spawn path, so both obey the same rules. The table is
 * shared by all sides, while groups, queue and tracked handles belong to one spawner. LoadAnm must
 * have filled a group before a spawn without a host can use it.
 */
#include "sprite/effect.h"

#include "core/loading.h"
#include "core/log.h"
#include "core/memctrl.h"
#include "game/game_modules.h"
#include "game/gamestate.h"
#include "sprite/effects/effects.h"

namespace {

// Every kind draws from "effect.anm" script 0 except the screen switch.
EffectKindInf g_effectKinds[EffectInf::kKindCount] = {
    {EffectInf::kGroupScreenSwitch, 0, &effectAttachScreenSwitch},
    {EffectInf::kGroupEffect, 0, &effectAttachChargePoint},
    {EffectInf::kGroupEffect, 0, &effectAttachLineBlue},
    {EffectInf::kGroupEffect, 0, &effectAttachLineGrey},
    {EffectInf::kGroupEffect, 0, &effectAttachShortLine},
    {EffectInf::kGroupEffect, 0, &effectAttachLineStone},
    {EffectInf::kGroupEffect, 0, &effectAttachLineStone2},
    {EffectInf::kGroupEffect, 0, &effectAttachLineSpark},
    {EffectInf::kGroupEffect, 0, &effectAttachFanSpark},
    {EffectInf::kGroupEffect, 0, &effectAttachLineSpark2},
    {EffectInf::kGroupEffect, 0, &effectAttachShortLine2},
    {EffectInf::kGroupEffect, 0, &effectAttachShortLine3},
    {EffectInf::kGroupEffect, 0, &effectAttachPyramid},
    {EffectInf::kGroupEffect, 0, &effectAttachMenuWindow},
    {EffectInf::kGroupEffect, 0, &effectAttachStoneGaugeLine},
};

}  // namespace

const EffectKindInf* effectKindRow(int kind) {
    if (kind < 0 || kind >= EffectInf::kKindCount) return nullptr;
    return &g_effectKinds[kind];
}

// Affects every spawner, since the table is global. A null function is accepted: SpawnWith then
// still makes the carrier but attaches nothing.
void effectSetAttach(int kind, EffectAttachFunc attach) {
    if (kind < 0 || kind >= EffectInf::kKindCount) return;
    g_effectKinds[kind].attach = attach;
}

EffectInf* EffectInf::Create(int side) {
    return taskCreate<EffectInf>(MEM_TAG(EffectInf), side);
}

void EffectInf::DeleteForSide(int side) {
    if (GameSideInf* s = g_gameState.elem48At(side)) s->DeleteEffect();
}

EffectInf::EffectInf() {
    DebugTrace("initialize EffectInf\n");
}

EffectInf::~EffectInf() {
    // Sprites made from the files are deleted before ReleaseAnim lets those files go.
    Clear();
    RemoveFuncs();
    if (g_sprtCtrl != nullptr) {
        g_sprtCtrl->ReleaseAnim(kEffectSlot);
        g_sprtCtrl->ReleaseAnim(kBulletSlot);
        g_sprtCtrl->ReleaseAnim(kScreenSwitchSlot);
    }
    // The slot is emptied only while it still names this spawner, so one registered later for the
    // same side stays.
    if (sideRecord != nullptr && sideRecord->effect.Get() == this) sideRecord->effect.Clear();
    DebugTrace("shutdown EffectInf\n");
}

int EffectInf::Init(int sideNumber) {
    // Everything the calculation reads is set before Enable publishes the
    // task: the loading thread makes it while the main thread runs passes.
    for (EffectQueueInf& e : spawnQueue) e = EffectQueueInf{};
    side = sideNumber;
    sideRecord = g_gameState.elem48At(sideNumber);
    if (sideRecord != nullptr) sideRecord->effect.Set(this);
    LoadAnm();
    AttachCalc(funcAddCalcDisabled(kCalcPriority, &FuncThunk<&EffectInf::Calc>::Call, this));
    AttachDraw(funcAddDrawDisabled(kDrawPriority, &FuncThunk<&EffectInf::Draw>::Call, this));
    Enable();
    return 0;
}

// Stops at the first file that cannot be requested, leaving its group and those after it null. If
// effect.anm fails, bullet.anm has been requested but screenswitch.anm has not.
int EffectInf::LoadAnm() {
    struct File {
        int slot;
        const char* name;
        int group;
    };
    static constexpr File kFiles[] = {
        {kBulletSlot, "bullet.anm", kGroupBullet},
        {kEffectSlot, "effect.anm", kGroupEffect},
        {kScreenSwitchSlot, "screenswitch.anm", kGroupScreenSwitch},
    };
    for (const File& f : kFiles) {
        anmGroups[f.group] = preloadAnimAsync(f.slot, f.name);
        if (anmGroups[f.group] == nullptr) {
            g_log.ErrorPrintf("データが壊れています\r\n");
            return -1;
        }
    }
    return 0;
}

SprtID EffectInf::Spawn(SprtID* out, int kind, const EffectArgInf* args, SprtInf* host) {
    return SpawnWith(out, kind, args, host, false);
}

SprtID EffectInf::SpawnMenu(SprtID* out, int kind, const EffectArgInf* args, SprtInf* host) {
    return SpawnWith(out, kind, args, host, true);
}

SprtID EffectInf::SpawnWith(SprtID* out, int kind, const EffectArgInf* args, SprtInf* host,
                            bool menu) {
    SprtID id{};
    // Emptied up front so that the early returns below leave no stale handle with the caller.
    if (out != nullptr) *out = id;
    // Kinds come from script operands: anything beyond the table spawns nothing.
    const EffectKindInf* row = effectKindRow(kind);
    if (row == nullptr || row->script < 0) return id;
    if (host == nullptr) {
        SprtGroupInf* group = GetAnmGroup(row->group);
        if (group == nullptr) return id;
        if (menu) {
            group->CreateSprtEx(&id, nullptr, row->script, nullptr, 0.0f, -1, kCreateOverlayBack);
        } else {
            group->CreateSprt(&id, nullptr, row->script, side);
        }
        // GetSprt zeroes a dead handle, so the lookup runs on a copy and leaves id as created.
        SprtID probe = id;
        host = probe.GetSprt();
        if (host == nullptr) return SprtID{};
        if (!menu) id.Show();
    }
    if (row->attach != nullptr) {
        // The defaults live only for this call, so an attach function has to copy what it needs
        // before it returns.
        const EffectArgInf defaults{};
        row->attach(host, args != nullptr ? args : &defaults, side);
    }
    if (out != nullptr) *out = id;
    return id;
}

// A non-negative kind is what marks an entry as taken, so a negative one leaves it free and is
// never spawned. The argument block is copied; the caller's may go out of scope at once.
void EffectInf::QueueSpawn(int delay, int kind, const EffectArgInf* args, SprtInf* host) {
    for (EffectQueueInf& e : spawnQueue) {
        if (e.kind >= 0) continue;
        e.kind = kind;
        e.delay = delay;
        e.host = host;
        e.hostId = host != nullptr ? host->handle : SprtID{};
        e.args = args != nullptr ? *args : EffectArgInf{};
        return;
    }
}

int EffectInf::Calc() {
    if (g_sprtCtrl != nullptr) g_sprtCtrl->SetSide(side);
    for (SprtID& id : trackTable) {
        if (id.id != 0) id.GetSprt();  // a dead handle zeroes itself
    }
    for (EffectQueueInf& e : spawnQueue) {
        if (e.kind < 0) continue;
        // A delay of 2 counts down to 1 and 0 on two passes and spawns on the third; a delay of 0
        // spawns on the first pass that reaches the entry.
        if (e.delay > 0) {
            --e.delay;
            continue;
        }
        SprtInf* host = e.host;
        // A host that has died since the request takes its spawn with it.
        if (host != nullptr && e.hostId.id != 0 && e.hostId.GetSprt() != host) host = nullptr;
        // Spawn takes a null host as a request for a new carrier, so a request whose host died
        // must be skipped here rather than passed on with null.
        if (e.host == nullptr || host != nullptr) Spawn(nullptr, e.kind, &e.args, host);
        // Reset comes last because Spawn reads the arguments through a pointer into this entry.
        e = EffectQueueInf{};
    }
    return kFuncNext;
}

// Sprites of the screen switch slot are left alone. The tracking table keeps its handles too;
// those of deleted sprites are found dead when Calc or FindFreeTrackSlot next resolves them.
void EffectInf::Clear() {
    if (g_sprtCtrl != nullptr) {
        g_sprtCtrl->DeleteSlotSprts(kEffectSlot, true);
        g_sprtCtrl->DeleteSlotSprts(kBulletSlot, true);
    }
    for (EffectQueueInf& e : spawnQueue) e = EffectQueueInf{};
}

uint32_t EffectInf::TrackSprt(SprtID id) {
    const int slot = FindFreeTrackSlot();
    if (slot < 0) return 0;
    trackTable[slot] = id;
    // The top bit keeps slot 0 apart from the 0 that means full: slot 0 gives 0x80000000, slot 5
    // gives 0x80000005.
    return static_cast<uint32_t>(slot) | kTrackBit;
}

// Looks at each slot at most once, starting after the cursor, so a freed slot is not reused at
// once while others are free. A fresh spawner hands out slot 1 first; after 1023 the cursor wraps
// to 0.
int EffectInf::FindFreeTrackSlot() {
    for (int n = 0; n < kTrackSlots; ++n) {
        trackCursor = trackCursor + 1 >= kTrackSlots ? 0 : trackCursor + 1;
        SprtID& id = trackTable[trackCursor];
        if (id.id == 0 || id.GetSprt() == nullptr) return trackCursor;
    }
    return -1;
}

// A slot past the end, such as 1024 from 0x80000400, gives null. The entry returned may itself be
// empty or dead.
SprtID* EffectInf::TrackedAt(uint32_t handle) {
    const uint32_t slot = handle & ~kTrackBit;
    return slot < static_cast<uint32_t>(kTrackSlots) ? &trackTable[slot] : nullptr;
}

// Null stands for a bad index as well as for a group that was never loaded, so callers need one
// check for both.
SprtGroupInf* EffectInf::GetAnmGroup(int index) const {
    return index >= 0 && index < 3 ? anmGroups[index] : nullptr;
}

int EffectInf::QueuedCount() const {
    int n = 0;
    for (const EffectQueueInf& e : spawnQueue) n += e.kind >= 0 ? 1 : 0;
    return n;
}

// Null and failed groups count as finished; otherwise one broken file would keep the set-up
// waiting.
bool EffectInf::IsReady() const {
    for (const SprtGroupInf* g : anmGroups) {
        if (g != nullptr && g->loading.load() != 0 && !g->failed) return false;
    }
    return true;
}

void effectAttachToSprite(int kind, SprtInf* host) {
    EffectInf* effects = gameGetEffectInf(0);
    if (effects == nullptr || host == nullptr) return;
    // The script names no argument block: the sprite stays where its owner
    // put it and lends its colour.
    EffectArgInf args;
    args.pos = host->ownerOffset;
    args.color = host->color;
    effects->Spawn(nullptr, kind, &args, host);
}

LoadingModuleRow effectLoadingRow() {
    LoadingModuleRow row;
    row.name = "effect";
    row.preload = [] { return EffectInf::Create(0) != nullptr ? 0 : -1; };
    row.unload = [] { EffectInf::DeleteForSide(0); };
    return row;
}

// Entries look the spawner up when called, so a side without one is skipped and a recreated one is
// picked up. Release keeps the spawner and its files, while destroy deletes it.
void effectFillModuleRow(GameModuleRow& row, GameCalls& calls) {
    row.enable = [](int side) {
        if (EffectInf* e = gameGetEffectInf(side)) e->Enable();
    };
    row.disable = [](int side) {
        if (EffectInf* e = gameGetEffectInf(side)) e->Disable();
    };
    row.release = [](int side) {
        if (EffectInf* e = gameGetEffectInf(side)) e->Clear();
    };
    row.destroy = [](int side) { EffectInf::DeleteForSide(side); };
    calls.effectReady = [] {
        const EffectInf* e = gameGetEffectInf(0);
        return e == nullptr || e->IsReady();
    };
}
