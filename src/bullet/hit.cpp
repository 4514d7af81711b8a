/*
 * Keeps one side's hit shapes in a live list: Calc moves and ages them, and CalcDamage adds up
 * what those touching an area deal to it. Init must run before anything is added, as it fills the
 * free list and starts the serials above 0. Creators hold ids, which resolve through the table
 * byId_, so an ended object is not reached by a stale pointer. Callbacks may remove objects in the
 * middle of a walk; the walks therefore register with the manager, and Remove mends them.
 */
#include "bullet/hit.h"

#include <algorithm>

#include "bullet/collision.h"
#include "core/log.h"
#include "core/memctrl.h"
#include "enemy/enemyctl.h"
#include "game/game_modules.h"
#include "game/gamestate.h"
#include "player/player.h"

namespace {

HitCtrlHooks g_defaultHitHooks;

HitCtrlHooks& Hooks() {
    // Looked up at each call, so hooks installed later take effect at once.
    return g_hitCtrlHooks != nullptr ? *g_hitCtrlHooks : g_defaultHitHooks;
}

}  // namespace

HitCtrlHooks* g_hitCtrlHooks = nullptr;

bool HitCtrlHooks::PlayerTicked(int side) {
    const PlayerInf* player = gameGetPlayer(side);
    return player == nullptr || player->stateTimer.Ticked();
}

int32_t HitCtrlHooks::DamageLimit(int side) {
    const PlayerInf* player = gameGetPlayer(side);
    return player != nullptr ? player->GetShotSet() : INT32_MAX;
}

void HitCtrlHooks::AccumulateItemDrop(const FVector& pos, int32_t amount, int32_t kind) {
    itemDropCounter().Add(pos, amount, kind);
}

// ---------------------------------------------------------------------------
// Handles

HitInf* HitID::Get() {
    HitCtrlInf* ctrl = gameGetHitCtrl(0);
    HitInf* h = ctrl != nullptr ? ctrl->FindHit(*this) : nullptr;
    // Zeroing the handle makes later calls through it fail without a table lookup.
    if (h == nullptr) id = 0;
    return h;
}

HitID HitID::SetReportFlag() {
    if (HitInf* h = Get()) h->SetReportFlag(true);
    return *this;
}

void HitID::SetPos(const FVector& pos) {
    if (HitInf* h = Get()) h->SetPos(pos);
}

void HitID::Remove() {
    // Clears the object's own id, not this handle, which is zeroed only by a later Get that finds
    // nothing.
    if (HitInf* h = Get()) h->Remove();
}

void HitInf::Remove() {
    if (ctrl != nullptr) ctrl->Remove(this);
}

// ---------------------------------------------------------------------------
// Manager

HitCtrlInf* HitCtrlInf::Create(int side) {
    return taskCreate<HitCtrlInf>(MEM_TAG(HitCtrlInf), side);
}

void HitCtrlInf::DeleteForSide(int side) {
    if (GameSideInf* s = g_gameState.elem48At(side)) s->DeleteHitCtrl();
}

HitCtrlInf::HitCtrlInf() {
    DebugTrace("initialize HitCtrlInf\n");
    live_.InitHead();
    free_.InitHead();
}

HitCtrlInf::~HitCtrlInf() {
    // The step is unregistered first. Each Remove then takes the first live object off the list,
    // so the loop ends with the heap objects given back to the arena.
    RemoveFuncs();
    while (!live_.IsEmpty()) Remove(live_.next->item);
    // Emptied only while it still names this manager, so a successor already in the slot stays.
    if (sideRecord_ != nullptr && sideRecord_->hitCtrl.Get() == this) sideRecord_->hitCtrl.Clear();
    DebugTrace("shutdown HitCtrlInf\n");
}

int HitCtrlInf::Init(int side) {
    side_ = side;
    sideRecord_ = g_gameState.elem48At(side);
    AttachCalc(funcAddCalcDisabled(kCalcPriority, &FuncThunk<&HitCtrlInf::Calc>::Call, this));
    if (sideRecord_ != nullptr) sideRecord_->hitCtrl.Set(this);
    // Pushed to the front in reverse, so the list runs in pool order.
    for (int i = kPoolSize - 1; i >= 0; --i) {
        HitInf& h = pool_[i];
        h.node.InitHead(&h);
        h.ctrl = this;
        free_.PushFront(&h.node);
    }
    // Side 1 starts at 65537. TakeId masks what follows to 16 bits, so its second id is 2.
    idCounter_ = static_cast<uint32_t>(side) * 65536u + 1u;
    idsWrapped_ = false;
    return 0;
}

bool HitCtrlInf::IdInUse(uint32_t id) const {
    // Asks about the slot, not the exact id: 1 and 65537 share slot 1, and handing out one while
    // the other lives would overwrite its table entry.
    return byId_[IdSlot(id)] != nullptr;
}

uint32_t HitCtrlInf::TakeId(uint32_t heapBit) {
    // Once the serials have wrapped, a long-lived object may still hold the
    // next one; two live objects with one id would let a creator reach the
    // wrong object, so serials in use are passed over.
    for (int tries = 0; tries <= 0xFFFF; ++tries) {
        const uint32_t candidate = idCounter_ | heapBit;
        // After 65535 the mask gives 0, which is skipped: a pool object with serial 0 would carry
        // the id that means none.
        uint32_t next = (idCounter_ + 1u) & 0xFFFFu;
        if (next == 0) {
            next = 1;
            idsWrapped_ = true;
        }
        idCounter_ = next;
        if (!idsWrapped_ || !IdInUse(candidate)) return candidate;
    }
    return idCounter_ | heapBit;  // every serial is live: nothing better to give
}

HitInf* HitCtrlInf::Allocate() {
    HitInf* h = nullptr;
    uint32_t heapBit = 0;
    if (!free_.IsEmpty()) {
        LinkInf<HitInf*>* n = free_.next;
        n->Unlink();
        h = n->item;
        h->fromHeap = false;
    } else {
        // The pool is exhausted: one more on the heap, freed when it ends.
        h = overflow_.Take(MEM_TAG(HitInf));
        if (h == nullptr) return nullptr;
        h->node.InitHead(h);
        h->ctrl = this;
        h->fromHeap = true;
        heapBit = HitID::kHeapBit;
    }
    // Added at the end, so a walk under way still meets it, unless that walk has already taken the
    // last object.
    live_.PushBack(&h->node);
    h->id = HitID(TakeId(heapBit));
    byId_[IdSlot(h->id.id)] = h;
    h->side = side_;
    h->sideRecord = sideRecord_;
    return h;
}

namespace {

// Everything a new object starts with but its shape. The owner shot stays:
// it matters only once the owner-shot callback is chosen.
void SetUpCommon(HitInf& h, uint32_t shape, const FVector& pos, int32_t duration, int32_t damage) {
    // Overwrites the whole word, so the report and kill-credit bits of a reused object are gone. A
    // rectangle starts as 1, a circle as 1 | (1 << 1) = 3.
    h.flags = HitInf::kLive | (shape << HitInf::kShapeShift);
    h.motion.Clear();
    h.motion.position = pos;
    h.radius = 0.0f;
    h.radiusGrowth = 0.0f;
    h.width = 0.0f;
    h.height = 0.0f;
    h.angle = Angle();
    h.life.Set(duration);
    h.damage = damage;
    h.dealt = 0;
    h.damageCap = HitInf::kNoCap;
    h.hitInterval = 1;
    h.callback = HitInf::kCallbackNone;
    h.lastTarget = EnemyID();
}

}  // namespace

HitID HitCtrlInf::AddRect(const FVector& pos, float width, float height, float angle,
                          int32_t duration, int32_t damage) {
    HitInf* h = Allocate();
    if (h == nullptr) return HitID();
    SetUpCommon(*h, HitInf::kShapeRect, pos, duration, damage);
    h->width = width;
    h->height = height;
    h->angle = Angle(angle);
    return h->id;
}

HitID HitCtrlInf::AddCircle(const FVector& pos, float radius, float growth, int32_t duration,
                            int32_t damage) {
    HitInf* h = Allocate();
    if (h == nullptr) return HitID();
    SetUpCommon(*h, HitInf::kShapeCircle, pos, duration, damage);
    h->radius = radius;
    h->radiusGrowth = growth;
    return h->id;
}

void HitCtrlInf::Reserve(int count) {
    // Only the share beyond the pool is asked of the arena: 1000 objects need 744 there.
    overflow_.Reserve(count - kPoolSize, MEM_TAG(HitInf));
}

HitInf* HitCtrlInf::FindHit(HitID id) {
    if (id.IsNone()) return nullptr;
    HitInf* h = byId_[IdSlot(id.id)];
    // The slot alone is not proof: the entry may belong to a newer object or to an id differing in
    // its upper bits, so the whole id must match.
    return h != nullptr && h->id == id ? h : nullptr;
}

int HitCtrlInf::CountLive() const {
    int count = 0;
    for (const LinkInf<HitInf*>* n = live_.next; n != &live_; n = n->next) ++count;
    return count;
}

// Registers as the innermost walk. Walks are scoped objects and end in the reverse of their
// starting order, which lets the destructor simply restore the outer one.
HitCtrlInf::Walk::Walk(HitCtrlInf& c) : ctrl(c), outer(c.walks_), next(c.live_.next) {
    c.walks_ = this;
}

HitCtrlInf::Walk::~Walk() {
    Leave();
    ctrl.walks_ = outer;
}

HitInf* HitCtrlInf::Walk::Step() {
    Leave();
    if (next == &ctrl.live_) return nullptr;
    current = next->item;
    // Moved on before the caller works on the current object, whose links change if it is removed.
    next = next->next;
    return current;
}

// Kept out of line: inlined into a walk's destructor, GCC 12 takes the walk's
// registration in the manager for a pointer left dangling.
[[gnu::noinline]] void HitCtrlInf::Walk::Leave() {
    HitInf* h = current;
    // Must be cleared before HeldByWalk runs, or this walk would count as a holder and the object
    // would never be given back.
    current = nullptr;
    // A heap object without an id has ended. If an outer walk is still on it, that walk's own
    // Leave gives it back.
    if (h != nullptr && h->fromHeap && h->id.IsNone() && !ctrl.HeldByWalk(h)) {
        ctrl.overflow_.Give(h);
    }
}

bool HitCtrlInf::HeldByWalk(const HitInf* h) const {
    for (const Walk* w = walks_; w != nullptr; w = w->outer) {
        if (w->current == h) return true;
    }
    return false;
}

void HitCtrlInf::Remove(HitInf* h) {
    // A zero id marks an object that has already ended; a second removal would put its node on the
    // free list twice.
    if (h == nullptr || h->id.IsNone()) return;
    // Every walk about to visit this node is moved to the one after it, as the unlinked node no
    // longer leads through the live list.
    for (Walk* w = walks_; w != nullptr; w = w->outer) {
        if (w->next == &h->node) w->next = h->node.next;
    }
    h->node.Unlink();
    // With every serial live, two objects may share an id: the entry goes
    // only with its own object.
    if (const size_t slot = IdSlot(h->id.id); byId_[slot] == h) byId_[slot] = nullptr;
    h->flags &= ~HitInf::kLive;
    h->id = HitID();
    if (!h->fromHeap) {
        free_.PushFront(&h->node);
    } else if (!HeldByWalk(h)) {
        overflow_.Give(h);
    }
}

int HitCtrlInf::Calc() {
    Walk walk(*this);
    while (HitInf* h = walk.Step()) {
        h->motion.Update();
        h->radius += h->radiusGrowth;
        // Lets the object hit the same enemy again in the new frame.
        h->lastTarget = EnemyID();
        h->life.Dec();
        if (h->life.current <= 0) Remove(h);
    }
    return kFuncNext;
}

bool HitCtrlInf::Touches(const HitInf& h, const FVector& pos, const FVector2* size, float angle,
                         float radius) const {
    const FVector& c = h.motion.position;
    switch (h.GetShape()) {
        case HitInf::kShapeRect:
            if (size != nullptr) {
                return hitRotRectRotRect(c.x, c.y, h.width, h.height, h.angle, pos.x, pos.y,
                                         size->x, size->y, angle);
            }
            return hitCircleRotRect(c.x, c.y, h.width, h.height, h.angle, pos.x, pos.y, radius);
        case HitInf::kShapeCircle:
            if (size != nullptr) {
                // The roles are swapped: the area is the rectangle and the object the circle.
                return hitCircleRotRect(pos.x, pos.y, size->x, size->y, angle, c.x, c.y, h.radius);
            }
            // Touching counts, and comparing squares spares the root: radii 3 and 2 at distance 5
            // give 25 >= 25, a hit.
            return (h.radius + radius) * (h.radius + radius) >= vecDistanceSq(c, pos);
        default:
            return false;
    }
}

int32_t HitCtrlInf::CalcDamage(const FVector& pos, const FVector2* size, float angle, float radius,
                               int* hitFlag, FVector* hitPos, int probe, EnemyID target) {
    HitCtrlHooks& hooks = Hooks();
    // Leaves before hitFlag and hitPos are written, so they keep the caller's values.
    if (!hooks.PlayerTicked(side_)) return 0;

    // 64 bits: damage values come from data files and callbacks.
    int64_t total = hooks.BombDamage(side_, pos, size);
    if (hitFlag != nullptr) *hitFlag = total > 0 ? 1 : 0;
    EnemyCtrlInf* enemies = sideRecord_ != nullptr ? sideRecord_->enemyCtrl.Get() : nullptr;

    Walk walk(*this);
    while (HitInf* h = walk.Step()) {
        // Skipped objects also set neither the flag nor the position.
        if (!h->life.Every(h->hitInterval) || h->damage == 0) continue;
        if (!Touches(*h, pos, size, angle, radius)) continue;
        if (!target.IsNone()) {
            // Areas of one enemy that ask one after another take this object's damage once.
            if (h->lastTarget == target) continue;
            h->lastTarget = target;
        }
        if (hitFlag != nullptr && (h->flags & HitInf::kReport) != 0) *hitFlag = 1;

        // Copies, and the cap's removal only after this hit has counted: the
        // callback may end the object, and one from the heap is freed then.
        const HitID self = h->id;
        const FVector centre = h->motion.position;
        const bool killCredit = (h->flags & HitInf::kKillCredit) != 0;
        // Judged by the total before this hit. With cap 100 and damage 40 the totals seen are 0,
        // 40, 80 and 120: the fourth hit still counts, then the object ends.
        const bool capReached = h->damageCap < HitInf::kNoCap && h->dealt >= h->damageCap;

        int32_t d = h->damage;
        if (probe == 0) {
            // Adds the object's own damage even when the callback below puts another value into
            // the sum; clamping keeps a long-lived object from overflowing.
            h->dealt = ClampToInt32(int64_t{h->dealt} + h->damage);
            if (h->callback == HitInf::kCallbackOwnerShot) {
                const int32_t r = hooks.OwnerShotDamage(h->ownerShot, pos, size, angle, radius);
                // An answer of 0 is taken as it is: the object adds nothing but still counts as a
                // hit.
                if (r >= 0) d = r;
            }
        }
        total += d;
        if (hitPos != nullptr) *hitPos = centre;

        EnemyInf* enemy = total > 0 && enemies != nullptr ? enemies->FindEnemy(target) : nullptr;
        if (enemy != nullptr) {
            const bool stone = (enemy->data.state & EnemyDataInf::kStateStone) != 0;
            const FVector mid((centre.x + pos.x) / 2.0f, (centre.y + pos.y) / 2.0f,
                              (centre.z + pos.z) / 2.0f);
            // The tenfold amount is formed in 64 bits and clamped afterwards, so it cannot wrap
            // round.
            hooks.AccumulateItemDrop(mid, ClampToInt32(stone ? total * 10 : total), kDropItemKind);
            if (killCredit) enemy->data.aux |= EnemyDataInf::kAuxKillCredit;
        }

        // The callback may have ended the object, and a pool object may already be in use again
        // under a new id; comparing ids keeps the newcomer alive.
        if (capReached && h->id == self) Remove(h);
    }

    // Applied to the finished sum, bomb included, so the item-drop amounts above are fed before
    // the limit.
    const int64_t limit = hooks.DamageLimit(side_);
    if (total > limit) total = limit;
    const int32_t result = ClampToInt32(total);
    // A result of 500 pays 500 / 10 + 10 = 60.
    if (probe == 0 && result != 0) g_gameState.AddScore(int64_t{result} / 10 + 10);
    return result;
}

void hitFillModuleRow(GameModuleRow& row) {
    // The entries find the manager by side at each call, so the row stays usable after a manager
    // is deleted and built anew.
    row.enable = [](int side) {
        if (HitCtrlInf* h = gameGetHitCtrl(side)) h->Enable();
    };
    row.disable = [](int side) {
        if (HitCtrlInf* h = gameGetHitCtrl(side)) h->Disable();
    };
    row.destroy = [](int side) { HitCtrlInf::DeleteForSide(side); };
}
