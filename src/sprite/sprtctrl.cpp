// The sprite manager: the pool and its handles, sprite creation from loaded
// animation files, the two per-frame list updates with their deferred,
// tree-wide deletion, and the handle API.
#include <algorithm>
#include <cstdlib>

#include "core/bigblock.h"
#include "core/func.h"
#include "core/locktable.h"
#include "core/log.h"
#include "core/memctrl.h"
#include "sprite/sprtlib.h"

SprtCtrlInf* g_sprtCtrl = nullptr;

namespace {

// Sprites created during another sprite's first run, one inside the other: a
// script that creates its own script at time 0 would otherwise recurse until
// the stack runs out.
// Scripts that create sprites as they start nest; a file's scripts that each
// make two of themselves and go would otherwise make 2^32 sprites under one
// creation. Both the depth and the sprites one outermost creation makes are
// bounded.
constexpr int kMaxCreationDepth = 32;
constexpr int kMaxNestedCreations = 4096;
thread_local int t_creationDepth = 0;
thread_local int t_nestedCreations = 0;

class CreationScope {
  public:
    CreationScope() {
        if (t_creationDepth++ == 0) t_nestedCreations = 0;
    }
    ~CreationScope() { --t_creationDepth; }
    CreationScope(const CreationScope&) = delete;
    CreationScope& operator=(const CreationScope&) = delete;
    static bool Full() {
        return t_creationDepth >= kMaxCreationDepth ||
               (t_creationDepth > 0 && t_nestedCreations >= kMaxNestedCreations);
    }
    // A sprite made inside an outer creation counts against its budget.
    static void Count() { ++t_nestedCreations; }
};

constexpr uint32_t kCreateRelative = 0x1;
constexpr uint32_t kCreateFront = 0x2;
constexpr uint32_t kCreateOverlay = 0x4;
constexpr uint32_t kCreateKeepOffset = 0x8;

void InitLinks(SprtInf* s) {
    s->listNode.InitHead(s);
    s->drawNode.InitHead(s);
    s->batchNode.InitHead(s);
    s->siblingNode.InitHead(s);
    s->childHead.InitHead(s);
    s->childCount = 0;
}

// The first child's node, or null; a record outside the manager may have no list head.
LinkInf<SprtInf*>* FirstChild(SprtInf* s) {
    LinkInf<SprtInf*>* head = &s->childHead;
    return head->next == nullptr || head->next == head ? nullptr : head->next;
}

// Visits a sprite, then its descendants depth first in list order. Walks by
// the parent pointers, so a deep tree needs no stack.
template <class F>
void ForTree(SprtInf* top, F visit) {
    SprtInf* cur = top;
    for (;;) {
        visit(cur);
        if (LinkInf<SprtInf*>* first = FirstChild(cur)) {
            cur = first->item;
            continue;
        }
        for (;;) {
            if (cur == top) return;
            SprtInf* up = cur->parent;
            if (up == nullptr) return;
            LinkInf<SprtInf*>* next = cur->siblingNode.next;
            if (next != &up->childHead) {
                cur = next->item;
                break;
            }
            cur = up;
        }
    }
}

// The sprite, then its direct children in list order.
template <class F>
void ForSelfAndChildren(SprtInf* s, F visit) {
    visit(s);
    if (FirstChild(s) == nullptr) return;
    for (LinkInf<SprtInf*>* node = s->childHead.next; node != &s->childHead;) {
        LinkInf<SprtInf*>* next = node->next;
        visit(node->item);
        node = next;
    }
}

SprtInf* FallbackDummy() {
    static SprtInf dummy;
    return &dummy;
}

// The overlay flag follows the creation flags.
void SetOverlayFlag(SprtInf* s, int flags) {
    if (flags & kCreateOverlay) {
        s->flags |= SprtInf::kFlagOverlay;
    } else {
        s->flags &= ~SprtInf::kFlagOverlay;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction

SprtCtrlInf::SprtCtrlInf() {
    lists_.main.InitHead();
    lists_.overlay.InitHead();
    lists_.draw.InitHead();
    dummy_.Reset();
    InitLinks(&dummy_);
    dummy_.poolIndex = kHeapPoolIndex;

    // The system hands out the records zero-filled as they are first touched;
    // each is reset when it is taken.
    pool_ = static_cast<SprtInf*>(bigBlockAllocate(kSprtPoolSize * sizeof(SprtInf)));
    freeSlots_ = static_cast<uint16_t*>(std::calloc(kSprtPoolSize, sizeof(uint16_t)));
    inUse_ = static_cast<uint8_t*>(std::calloc(kSprtPoolSize, 1));
    heapBySerial_ = static_cast<SprtInf**>(std::calloc(0x10000, sizeof(SprtInf*)));
    if (pool_ != nullptr && freeSlots_ != nullptr && inUse_ != nullptr) {
        // Slot 65535 is on top and taken first.
        for (int i = 0; i < kSprtPoolSize; ++i) freeSlots_[i] = static_cast<uint16_t>(i);
        freeCount_ = kSprtPoolSize;
    }
    // One frame's vertices, made once: drawing never allocates.
    quadArena_ = static_cast<sprtVERTEXC*>(std::calloc(kQuadArenaVertices, sizeof(sprtVERTEXC)));
    primArena_ = static_cast<sprtVERTEXD*>(std::calloc(kPrimArenaVertices, sizeof(sprtVERTEXD)));

    calcGameEntry_ = funcAddCalcEnabled(44, FuncThunk<&SprtCtrlInf::OnCalcGame>::Call, this);
    if (calcGameEntry_ != nullptr) calcGameEntry_->holder = &calcGameEntry_;
    calcEntry_ = funcAddCalcEnabled(14, FuncThunk<&SprtCtrlInf::OnCalc>::Call, this);
    if (calcEntry_ != nullptr) calcEntry_->holder = &calcEntry_;
    RegisterLayerCallbacks();
}

SprtCtrlInf::~SprtCtrlInf() {
    FreeAll();
    RemoveLayerCallbacks();
    if (g_funcCtrl != nullptr) {
        if (calcEntry_ != nullptr) g_funcCtrl->Remove(calcEntry_);
        if (calcGameEntry_ != nullptr) g_funcCtrl->Remove(calcGameEntry_);
    }
    for (auto& slot : slots_) {
        if (SprtGroupInf* group = slot.exchange(nullptr)) {
            group->Release();
            MemCtrlInf::Delete(group);
        }
    }
    ReleaseQueuedTextures();
    bigBlockFree(pool_, kSprtPoolSize * sizeof(SprtInf));
    std::free(freeSlots_);
    std::free(inUse_);
    std::free(heapBySerial_);
    std::free(quadArena_);
    std::free(primArena_);
    if (g_sprtCtrl == this) g_sprtCtrl = nullptr;
}

// ---------------------------------------------------------------------------
// Pool and handles

SprtInf* SprtCtrlInf::AllocSprt() {
    SprtInf* s = AllocSprtForTemplate();
    if (s != nullptr) s->Reset();
    return s;
}

SprtInf* SprtCtrlInf::AllocSprtForTemplate() {
    SprtInf* s = nullptr;
    if (freeCount_ > 0) {
        const int slot = freeSlots_[--freeCount_];
        s = &pool_[slot];
        s->poolIndex = slot;
        inUse_[slot] = 1;
    } else {
        if (heapSprites_ >= kMaxHeapSprites || heapBySerial_ == nullptr) return nullptr;
        s = MemCtrlInf::New<SprtInf>("sprtlib:2870 SprtInf");
        if (s == nullptr) return nullptr;
        s->poolIndex = kHeapPoolIndex;
        ++heapSprites_;
    }
    s->parent = nullptr;
    s->root = nullptr;
    InitLinks(s);
    // A reused record would otherwise start where its last owner left it.
    s->ownerOffset = {};
    s->handle = SprtID{};
    s->listSet = nullptr;
    s->createFlags = 0;
    return s;
}

bool SprtCtrlInf::SerialHeld(uint32_t serial, const SprtInf* sprite) const {
    const SprtInf* heap = heapBySerial_ != nullptr ? heapBySerial_[serial] : nullptr;
    if (heap != nullptr && heap != sprite) return true;
    if (pool_ == nullptr || inUse_ == nullptr || inUse_[kHeapPoolIndex] == 0) return false;
    const SprtInf* top = &pool_[kHeapPoolIndex];
    return top != sprite && top->handle.id >> 16 == serial;
}

void SprtCtrlInf::UnindexHeapSprt(SprtInf* sprite) {
    const uint32_t serial = sprite->handle.id >> 16;
    if (heapBySerial_ != nullptr && serial != 0 && heapBySerial_[serial] == sprite) {
        heapBySerial_[serial] = nullptr;
    }
}

SprtID SprtCtrlInf::NewSprtID(SprtInf* sprite) {
    // Handles ending in 0xffff (the heap's and pool slot 65535's) differ by
    // their serial alone: one a live sprite holds is passed over.
    const bool shared = sprite->poolIndex == kHeapPoolIndex;
    const bool heap = shared && !IsPoolSprt(sprite);
    if (heap) UnindexHeapSprt(sprite);
    for (int tries = 0; tries < 0xffff; ++tries) {
        serial_ = (serial_ + 1) & 0xffffu;
        if (serial_ == 0) serial_ = 1;
        if (!shared || !SerialHeld(serial_, sprite)) break;
    }
    sprite->handle = SprtID((serial_ << 16) | (static_cast<uint32_t>(sprite->poolIndex) & 0xffffu));
    if (heap && heapBySerial_ != nullptr) heapBySerial_[serial_] = sprite;
    return sprite->handle;
}

SprtInf* SprtCtrlInf::getSprt(SprtID id) {
    if (id.id == 0) return nullptr;
    const uint32_t low = id.id & 0xffffu;
    if (low == 0xffffu) {
        // Pool slot 65535 shares the heap's slot number; it is looked at
        // first, as it is taken first and reused most, and a walk of the
        // lists costs thousands of steps on a busy screen.
        if (inUse_ != nullptr && inUse_[kHeapPoolIndex] != 0 &&
            pool_[kHeapPoolIndex].handle.id == id.id) {
            return &pool_[kHeapPoolIndex];
        }
        // Heap sprites are found by their serial, under the lock that
        // creation and freeing (on any thread) hold while they change it.
        auto guard = LockSlotGuard(kLockSprite);
        SprtInf* s = heapBySerial_ != nullptr ? heapBySerial_[id.id >> 16] : nullptr;
        return s != nullptr && s->handle.id == id.id ? s : nullptr;
    }
    if (inUse_ == nullptr || inUse_[low] == 0) return nullptr;
    SprtInf* s = &pool_[low];
    return s->handle.id == id.id ? s : nullptr;
}

void SprtCtrlInf::PrepareRecords(int count) {
    if (pool_ == nullptr || freeSlots_ == nullptr) return;
    auto guard = LockSlotGuard(kLockSprite);
    const int n = std::clamp(count, 0, freeCount_);
    if (n == 0) return;
    // Slots are taken from the top of the free stack; the slots never taken
    // lie in one run below every slot taken before, so the records the next
    // n take all lie from the lowest of them to the pool's end.
    int lowest = kSprtPoolSize;
    for (int i = freeCount_ - n; i < freeCount_; ++i) lowest = std::min<int>(lowest, freeSlots_[i]);
    bigBlockPrefault(pool_ + lowest, static_cast<size_t>(kSprtPoolSize - lowest) * sizeof(SprtInf));
}

bool SprtCtrlInf::IsPoolSprt(const SprtInf* sprite) const {
    return pool_ != nullptr && sprite >= pool_ && sprite < pool_ + kSprtPoolSize;
}

void SprtCtrlInf::FreeSprt(SprtInf* sprite) {
    sprite->DropEffect();
    sprite->FreeUserData();
    sprite->listNode.Unlink();
    sprite->batchNode.Unlink();
    if (sprite->siblingNode.IsLinked()) {
        sprite->siblingNode.Unlink();
        if (sprite->parent != nullptr) --sprite->parent->childCount;
    }
    sprite->parent = nullptr;
    sprite->root = nullptr;
    if (IsPoolSprt(sprite)) {
        const int slot = static_cast<int>(sprite - pool_);
        inUse_[slot] = 0;
        freeSlots_[freeCount_++] = static_cast<uint16_t>(slot);
        sprite->offset = -1;
        sprite->handle = SprtID{};
    } else {
        UnindexHeapSprt(sprite);
        MemCtrlInf::Delete(sprite);
        --heapSprites_;
    }
}

void SprtCtrlInf::FreeAll() {
    auto guard = LockSlotGuard(kLockSprite);
    LinkInf<SprtInf*> batch;
    batch.InitHead();
    for (LinkInf<SprtInf*>* list : {&lists_.main, &lists_.overlay}) {
        for (LinkInf<SprtInf*>* node = list->next; node != list; node = node->next) {
            if (node->item->deleteMark != 2) CollectForDelete(node->item, batch);
        }
    }
    while (!batch.IsEmpty()) FreeSprt(batch.next->item);
}

// ---------------------------------------------------------------------------
// Lists

SprtID SprtCtrlInf::Insert(SprtInf* sprite, int flags) {
    sprite->createFlags = flags;
    SprtListSetInf* set = sprite->listSet != nullptr ? sprite->listSet : &lists_;
    LinkInf<SprtInf*>& list = (flags & kCreateOverlay) ? set->overlay : set->main;
    if (flags & kCreateFront) {
        list.PushFront(&sprite->listNode);
    } else {
        list.PushBack(&sprite->listNode);
    }
    if (flags & kCreateOverlay) sprite->SetPauseClass(0);
    return NewSprtID(sprite);
}

void SprtCtrlInf::CollectForDelete(SprtInf* top, LinkInf<SprtInf*>& batch) {
    // Children before parents, in list order, without recursion: descend to
    // the first leaf, collect it (which takes it out of its parent's list) and
    // go back up.
    SprtInf* cur = top;
    for (;;) {
        while (LinkInf<SprtInf*>* first = FirstChild(cur)) cur = first->item;
        SprtInf* up = cur->parent;
        if (cur->deleteMark != 2) {
            batch.PushBack(&cur->batchNode);
            cur->deleteMark = 2;
        }
        if (cur->siblingNode.IsLinked()) {
            cur->siblingNode.Unlink();
            if (up != nullptr) --up->childCount;
        }
        cur->parent = nullptr;
        cur->root = nullptr;
        if (cur == top || up == nullptr) return;
        cur = up;
    }
}

void SprtCtrlInf::UpdateList(LinkInf<SprtInf*>& list) {
    auto guard = LockSlotGuard(kLockSprite);
    LinkInf<SprtInf*> batch;
    batch.InitHead();
    // Nothing leaves the list during the walk: collected sprites are freed after it.
    for (LinkInf<SprtInf*>* node = list.next; node != &list; node = node->next) {
        SprtInf* s = node->item;
        if (s->deleteMark == 2) continue;
        if (s->deleteMark == 1 || s->RunScript() != 0) CollectForDelete(s, batch);
    }
    while (!batch.IsEmpty()) FreeSprt(batch.next->item);
}

void SprtCtrlInf::UpdateMainList() {
    UpdateList(lists_.main);
}

void SprtCtrlInf::UpdateOverlayList() {
    UpdateList(lists_.overlay);
}

int SprtCtrlInf::OnCalcGame() {
    UpdateMainList();
    return kFuncNext;
}

int SprtCtrlInf::OnCalc() {
    UpdateOverlayList();
    return kFuncNext;
}

int SprtCtrlInf::RunSprtScript(SprtInf* sprite) {
    return sprite->RunScript();
}

// ---------------------------------------------------------------------------
// Deletion and tree operations

void SprtCtrlInf::DeleteSprt(SprtID id) {
    MarkDelete(getSprt(id));
}

void SprtCtrlInf::MarkDelete(SprtInf* sprite) {
    if (sprite == nullptr) return;
    // A collected sprite is already in a batch; marking it again would collect it twice.
    ForTree(sprite, [](SprtInf* s) {
        if (s->deleteMark == 0) s->deleteMark = 1;
    });
}

void SprtCtrlInf::DeleteGroupSprts(SprtGroupInf* group, bool keep) {
    if (group == nullptr) return;
    auto guard = LockSlotGuard(kLockSprite);
    for (LinkInf<SprtInf*>* list : {&lists_.main, &lists_.overlay}) {
        for (LinkInf<SprtInf*>* node = list->next; node != list; node = node->next) {
            SprtInf* s = node->item;
            if (s->scriptSlot != group->slot && s->spriteSlot != group->slot) continue;
            if (keep && (s->groupDeletion & 2) != 0) continue;
            if (s->deleteMark == 0) s->deleteMark = 1;
        }
    }
}

void SprtCtrlInf::DeleteSlotSprts(int slot, bool keep) {
    DeleteGroupSprts(Group(slot), keep);
}

void SprtCtrlInf::InterruptSprt(SprtID id, int n) {
    if (SprtInf* s = getSprt(id)) ForSelfAndChildren(s, [n](SprtInf* t) { t->SetInterrupt(n); });
}

void SprtCtrlInf::InterruptSprtNow(SprtID id, int n) {
    SprtInf* s = getSprt(id);
    if (s == nullptr) return;
    auto guard = LockSlotGuard(kLockSprite);
    ForSelfAndChildren(s, [n](SprtInf* t) {
        t->SetInterrupt(n);
        t->RunScript();
    });
}

void SprtCtrlInf::ClearDrawCounters() {
    for (uint32_t& c : counters) c = 0;
}

// ---------------------------------------------------------------------------
// Creation

SprtID SprtGroupInf::CreateSprtEx(SprtID* out, const char* expectedName, int script,
                                  const FVector* pos, float angle, int layer, int flags,
                                  SprtInf** outSprite) {
    if (out != nullptr) *out = SprtID{};
    if (outSprite != nullptr) *outSprite = nullptr;
    SprtCtrlInf* ctrl = g_sprtCtrl;
    // No template for a missing script or a file not built: no sprite.
    if (ctrl == nullptr || !IsReady() || !HasScript(script) || CreationScope::Full()) return {};
    auto guard = LockSlotGuard(kLockSprite);
    SprtInf* s = ctrl->AllocSprtForTemplate();
    if (s == nullptr) return {};
    ++createdCount;
    CreationScope::Count();
    if (outSprite != nullptr) *outSprite = s;
    if (expectedName != nullptr && groupName != expectedName) {
        DebugTrace("期待しているスプライトとスプライトグループが異なります\n");
    }
    // One list set is kept: side 1 names side 0's.
    CopyTemplate(s, script);
    s->listSet = ctrl->ListSet();
    s->flags |= SprtInf::kFlagManaged;
    if (layer >= 0) {
        s->layer = layer;
        if (layer <= 23) s->SetOriginMode(1);
    }
    if (pos != nullptr) {
        s->ownerOffset = *pos;
        if (flags & kCreateRelative) {
            s->ownerOffset.x += 320.0f;
            s->ownerOffset.y += 16.0f;
        }
    } else if ((flags & kCreateKeepOffset) == 0) {
        s->ownerOffset = {};
    }
    s->rotation.z = angle;
    SetOverlayFlag(s, flags);
    {
        CreationScope scope;
        s->RunScript();
    }
    FVector world;
    s->GetWorldPos(world);
    const SprtID id = ctrl->Insert(s, flags);
    if (out != nullptr) *out = id;
    return id;
}

SprtID SprtGroupInf::CreateChildSprt(SprtID* out, int script, SprtInf* parentSprite, int flags) {
    if (out != nullptr) *out = SprtID{};
    SprtCtrlInf* ctrl = g_sprtCtrl;
    // A parent outside the lists (embedded, or a template) would get a child
    // that nothing runs, draws or frees.
    if (ctrl == nullptr || parentSprite == nullptr || parentSprite->listSet == nullptr ||
        !IsReady() || !HasScript(script) || CreationScope::Full()) {
        return {};
    }
    auto guard = LockSlotGuard(kLockSprite);
    SprtInf* s = ctrl->AllocSprt();
    if (s == nullptr) return {};
    ++createdCount;
    CreationScope::Count();
    s->layer = parentSprite->layer;
    s->flags |= SprtInf::kFlagManaged;
    s->ownerOffset = {};
    s->listSet = parentSprite->listSet;
    SetOverlayFlag(s, flags);
    {
        CreationScope scope;
        SetupSprt(s, script, parentSprite);
    }
    const SprtID id = ctrl->Insert(s, flags);
    if (parentSprite->childHead.next == nullptr) parentSprite->childHead.InitHead(parentSprite);
    parentSprite->childHead.PushFront(&s->siblingNode);
    ++parentSprite->childCount;
    if (out != nullptr) *out = id;
    return id;
}

SprtID SprtGroupInf::CreateChildSprtAt(SprtID* out, int script, SprtInf* parentSprite, int flags) {
    if (out != nullptr) *out = SprtID{};
    SprtCtrlInf* ctrl = g_sprtCtrl;
    if (ctrl == nullptr || parentSprite == nullptr || parentSprite->listSet == nullptr ||
        !IsReady() || !HasScript(script) || CreationScope::Full()) {
        return {};
    }
    auto guard = LockSlotGuard(kLockSprite);
    SprtInf* s = ctrl->AllocSprtForTemplate();
    if (s == nullptr) return {};
    ++createdCount;
    CreationScope::Count();
    CopyTemplate(s, script);
    s->listSet = parentSprite->listSet;
    s->layer = parentSprite->layer;
    s->flags |= SprtInf::kFlagManaged;
    s->flags = (s->flags & ~SprtInf::kFlagInheritColor) |
               (parentSprite->flags & SprtInf::kFlagInheritColor);
    SetOverlayFlag(s, flags);
    s->ownerOffset = parentSprite->CalcChainPos();
    s->rotation = parentSprite->rotation;
    s->scriptOffset = parentSprite->pos;
    {
        CreationScope scope;
        s->RunScript();
    }
    const SprtID id = ctrl->Insert(s, flags);
    if (out != nullptr) *out = id;
    return id;
}

// ---------------------------------------------------------------------------
// Handles

SprtInf* SprtID::GetSprt() {
    SprtInf* s = g_sprtCtrl != nullptr ? g_sprtCtrl->getSprt(*this) : nullptr;
    if (s == nullptr) id = 0;
    return s;
}

SprtInf* SprtID::GetSprtOrDummy() {
    if (SprtInf* s = GetSprt()) return s;
    return g_sprtCtrl != nullptr ? g_sprtCtrl->Dummy() : FallbackDummy();
}

void SprtID::Delete() {
    if (SprtInf* s = GetSprt()) g_sprtCtrl->MarkDelete(s);
    id = 0;
}

void SprtID::Interrupt(int n) {
    if (SprtInf* s = GetSprt()) ForSelfAndChildren(s, [n](SprtInf* t) { t->SetInterrupt(n); });
}

void SprtID::InterruptNow(int n) {
    SprtInf* s = GetSprt();
    if (s == nullptr) return;
    auto guard = LockSlotGuard(kLockSprite);
    ForSelfAndChildren(s, [n](SprtInf* t) {
        t->SetInterrupt(n);
        t->RunScript();
    });
}

void SprtID::Show() {
    if (SprtInf* s = GetSprt()) ForTree(s, [](SprtInf* t) { t->flags |= SprtInf::kFlagVisible; });
}

void SprtID::Hide() {
    if (SprtInf* s = GetSprt()) ForTree(s, [](SprtInf* t) { t->flags &= ~SprtInf::kFlagVisible; });
}

void SprtID::Freeze() {
    if (SprtInf* s = GetSprt()) ForTree(s, [](SprtInf* t) { t->frozen |= 1u; });
}

void SprtID::Resume() {
    if (SprtInf* s = GetSprt()) ForTree(s, [](SprtInf* t) { t->frozen &= ~1u; });
}

void SprtID::SetCallback(int (*callback)(SprtInf*)) {
    GetSprtOrDummy()->callback = callback;
}

void SprtID::SetUserData(void* data) {
    GetSprtOrDummy()->userData = data;
}

void SprtID::SetColor(uint32_t argb) {
    if (SprtInf* s = GetSprt()) s->SetColor(argb);
}

void SprtID::SetOffset(const FVector& offset) {
    if (SprtInf* s = GetSprt()) s->SetOffset(offset);
}

void SprtID::SetScale(float x, float y) {
    if (SprtInf* s = GetSprt()) s->SetScale(x, y);
}

void SprtID::SetScale2(float x, float y) {
    if (SprtInf* s = GetSprt()) s->SetScale2(x, y);
}

void SprtID::SetRotateZ(float angle) {
    if (SprtInf* s = GetSprt()) s->SetRotateZ(angle);
}

void SprtID::SetSprite(int n) {
    if (SprtInf* s = GetSprt()) s->SetSprite(n);
}

void SprtID::ReplaceScript(int n) {
    SprtInf* old = GetSprt();
    if (old == nullptr) return;
    old->StopScript();
    SprtGroupInf* group = old->GetScriptGroup();
    if (group == nullptr) return;
    group->CreateSprt(this, nullptr, n, -1);
    old->scriptSlot = group->slot;
    old->spriteSlot = group->slot;
}

SprtInf* SprtID::FindChild(int script, int n) {
    SprtInf* s = GetSprt();
    return s != nullptr ? s->FindChild(script, n) : nullptr;
}

SprtID SprtID::FindChildID(int script, int n) {
    SprtInf* c = FindChild(script, n);
    return c != nullptr ? c->handle : SprtID{};
}

FVector* SprtID::GetPos() {
    return &GetSprtOrDummy()->pos;
}

FVector* SprtID::GetScriptOffset() {
    return &GetSprtOrDummy()->scriptOffset;
}

FVector SprtID::GetWorldPos() {
    FVector world;
    GetSprtOrDummy()->GetWorldPos(world);
    return world;
}

float SprtID::GetScaleX() {
    return GetSprtOrDummy()->scale.x;
}

float SprtID::GetScaleY() {
    return GetSprtOrDummy()->scale.y;
}
