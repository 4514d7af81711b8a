// The laser manager: the list of a side's lasers, newest first, their ids,
// the frame's calculation and drawing, and the cancels other modules ask for.
#include "bullet/laser.h"

#include "core/log.h"
#include "core/memctrl.h"
#include "game/game.h"
#include "game/game_modules.h"
#include "game/gamestate.h"

// Owns one side's lasers from creation to deletion. Add allocates a laser, lets its kind's Init
// read the record, then links it through a node that lies inside the laser itself; Remove undoes
// that. A laser cancelled or marked for deletion stays linked until CalcAll next reaches it and
// frees it, whereas DeleteAll frees at once. Init attaches the frame callbacks switched off, and
// they wait for the module row's enable.
LaserInf* LaserInf::Create(int side) {
    return taskCreate<LaserInf>("laser:163 LaserInf", side);
}

void LaserInf::DeleteForSide(int side) {
    if (GameSideInf* s = g_gameState.elem48At(side)) s->DeleteLaser();
}

LaserInf::LaserInf() {
    // Needed here as well as in Init: the destructor walks the list even when Init gave up early.
    list.InitHead();
}

LaserInf::~LaserInf() {
    RemoveFuncs();
    DeleteAll();
    // The slot is emptied only if it still holds this manager, so a different one registered there
    // is left in place.
    if (sideRecord != nullptr && sideRecord->laser.Get() == this) sideRecord->laser.Clear();
}

int LaserInf::Init(int sideNumber) {
    anmGroup = preloadAnimWait(kAnmSlot, "bullet.anm");
    if (anmGroup == nullptr) {
        g_log.ErrorPrintf("敵弾データが見つかりません。データが壊れています\r\n");
        // Leaves before the callbacks are attached and the side record is set, so the destructor
        // has no slot to clear.
        return -1;
    }
    AttachCalc(funcAddCalcDisabled(kCalcPriority, &FuncThunk<&LaserInf::OnCalc>::Call, this));
    AttachDraw(funcAddDrawDisabled(kDrawPriority, &FuncThunk<&LaserInf::OnDraw>::Call, this));
    side = sideNumber;
    sideRecord = g_gameState.elem48At(sideNumber);
    if (sideRecord != nullptr) sideRecord->laser.Set(this);
    list.InitHead();
    count = 0;
    return 0;
}

template <class Laser, class Record>
int LaserInf::Add(const char* tag, const Record& record) {
    if (count >= kMaxLasers) return 0;
    // In unsigned arithmetic: past the largest id the count starts over.
    nextId = static_cast<int32_t>(static_cast<uint32_t>(nextId) + 1u);
    // The first laser gets 0x10001, as the count is raised before use. After 0x7fffffff the sum
    // turns negative, falls below kFirstId and becomes 0x10000. An id is used up even when the
    // creation then fails.
    if (nextId < kFirstId) nextId = kFirstId;
    Laser* laser = MemCtrlInf::New<Laser>(tag);
    if (laser == nullptr) return 0;
    // Set before Init so that a kind can replace it, as the beam does with its record's id. The
    // return value is still nextId, which does not find such a laser.
    laser->id = nextId;
    laser->owner = this;
    laser->side = record.side;
    laser->sideRecord = g_gameState.elem48At(record.side);
    // A refused laser is not linked or counted yet, so it is freed by hand; Remove would unlink it
    // and lower the count.
    if (laser->Init(record) < 0) {
        laser->FreeCurveData();
        MemCtrlInf::DeleteTask(laser);
        return 0;
    }
    laser->node.item = laser;
    list.PushFront(&laser->node);
    ++count;
    return nextId;
}

int LaserInf::AddLaser(const LaserLineArgInf& record) {
    return Add<LaserLineInf>("laser:296 LaserLineInf", record);
}

int LaserInf::AddLaser(const LaserInfiniteArgInf& record) {
    return Add<LaserInfiniteInf>("laser:306 LaserInfiniteInf", record);
}

int LaserInf::AddLaser(const LaserCurveArgInf& record) {
    return Add<LaserCurveInf>("laser:328 LaserCurveInf", record);
}

int LaserInf::AddLaser(const LaserBeamArgInf& record) {
    return Add<LaserBeamInf>("laser:317 LaserBeamInf", record);
}

void LaserInf::Remove(LaserDataInf* laser) {
    laser->FreeCurveData();
    // The node is part of the laser, so it must leave the list before the memory goes.
    laser->node.Unlink();
    --count;
    MemCtrlInf::DeleteTask(laser);
}

template <class F>
void LaserInf::ForEach(F f) {
    for (LinkInf<LaserDataInf*>* n = list.next; n != &list;) {
        LinkInf<LaserDataInf*>* next = n->next;
        f(*n->item);
        n = next;
    }
}

int LaserInf::CancelAll(int /*unused*/, bool honourProof) {
    ForEach([&](LaserDataInf& l) {
        if (l.state != LaserDataInf::kCancelled) l.CancelAll(honourProof);
    });
    return 1;
}

int LaserInf::CancelInCircle(const FVector& centre, float radius, int /*unused*/,
                             bool honourProof) {
    int total = 0;
    ForEach([&](LaserDataInf& l) {
        if (l.state != LaserDataInf::kCancelled)
            total += l.CancelInCircle(centre, radius, honourProof);
    });
    return total;
}

int LaserInf::CancelInRotRect(const FVector& centre, const FVector& size, float angle,
                              int /*unused*/, bool honourProof) {
    int total = 0;
    ForEach([&](LaserDataInf& l) {
        // CalcAll sets this flag after a laser's first completed Calc, so one created since the
        // last pass is passed over.
        if (l.state != LaserDataInf::kCancelled && (l.flags & LaserDataInf::kFlagCalculated) != 0)
            total += l.CancelInRotRect(centre, size, angle, honourProof);
    });
    return total;
}

int LaserInf::ForceCancelAll() {
    ForEach([](LaserDataInf& l) {
        // Grace and proof are cleared first, so that they cannot hold back the cancel that
        // follows.
        l.firstGrace.Set(0);
        l.cancelProof = 0;
        l.CancelAll(false);
    });
    return 0;
}

// The id count is not reset, so lasers made after a retry do not start again from the old ids.
void LaserInf::DeleteAll() {
    while (!list.IsEmpty()) Remove(list.next->item);
    count = 0;
}

LaserDataInf* LaserInf::FindById(int32_t wanted) {
    for (LinkInf<LaserDataInf*>* n = list.next; n != &list; n = n->next) {
        // Ids taken from records can repeat: of two beams with id 5, the later one is found. The
        // state is not checked, so a cancelled laser still waiting for removal can be returned.
        if (n->item->id == wanted) return n->item;
    }
    return nullptr;
}

int LaserInf::OnCalc() {
    if (g_gameTask != nullptr && (g_gameTask->TestFlags0or2() || g_gameTask->IsCalcHeld()))
        return kFuncNext;
    if (g_gameTask != nullptr && g_gameTask->TestFlag1()) {
        // Nothing of the lasers advances, but they still test the player.
        const float saved = gameSpeed;
        // gameSpeed is shared, so it must be restored after the walk. The walk is otherwise
        // complete: marked and cancelled lasers are still removed.
        gameSpeed = 0.0f;
        CalcAll();
        gameSpeed = saved;
        return kFuncNext;
    }
    CalcAll();
    return kFuncNext;
}

int LaserInf::OnDraw() {
    if (g_gameTask != nullptr && g_gameTask->TestFlag2()) return kFuncNext;
    DrawAll();
    return kFuncNext;
}

int LaserInf::CalcAll() {
    if (g_sprtCtrl != nullptr) g_sprtCtrl->SetSide(side);
    // Lasers made during the walk go to the front and wait for the next frame.
    for (LinkInf<LaserDataInf*>* n = list.next; n != &list;) {
        // Read before anything else, because Remove may free the laser that holds the link.
        LinkInf<LaserDataInf*>* next = n->next;
        LaserDataInf* l = n->item;
        n = next;
        if (l->DeleteCounter() != 0) {
            // MarkForDeletion stores 1 in bits 1 and 2. Here 1 becomes 2 and the laser is removed
            // without another Calc.
            const uint32_t c = (static_cast<uint32_t>(l->DeleteCounter()) + 1u) & 3u;
            l->flags = (l->flags & ~LaserDataInf::kDeleteMask) | (c << 1);
            if (c >= 2) Remove(l);
            continue;
        }
        // The state is tested first, so a cancelled laser gets no further Calc. One that becomes
        // cancelled inside a Calc returning 0 stays linked, undrawn, until the next pass.
        if (l->state == LaserDataInf::kCancelled || l->Calc() != 0) {
            Remove(l);
            continue;
        }
        // Ticked after Calc, which therefore sees the time before this frame is added.
        l->stateTimer.Tick();
        l->flags |= LaserDataInf::kFlagCalculated;
    }
    return 1;
}

int LaserInf::DrawAll() {
    if (g_sprtCtrl == nullptr) return 0;
    g_sprtCtrl->SetSide(side);
    g_sprtCtrl->SetLayerCamera(kDrawLayer, side);
    for (LinkInf<LaserDataInf*>* n = list.next; n != &list; n = n->next) {
        if (n->item->state != LaserDataInf::kCancelled) n->item->Draw();
    }
    return 0;
}

// The entries look the manager up by side on each call and do nothing when there is none. Reset
// empties the list but keeps the manager; destroy deletes it.
void laserFillModuleRow(GameModuleRow& row) {
    row.name = "lasers";
    row.create = [](const GameBuildInf& b) { return LaserInf::Create(b.side) != nullptr ? 0 : -1; };
    row.reset = [](int side) {
        if (LaserInf* m = gameGetLaser(side)) m->DeleteAll();
    };
    row.enable = [](int side) {
        if (LaserInf* m = gameGetLaser(side)) m->Enable();
    };
    row.disable = [](int side) {
        if (LaserInf* m = gameGetLaser(side)) m->Disable();
    };
    row.destroy = [](int side) { LaserInf::DeleteForSide(side); };
}
