#include "enemy/enemyctl.h"

#include <algorithm>

#include "bullet/bullet.h"
#include "core/log.h"
#include "core/memctrl.h"
#include "enemy/stoneenemy.h"
#include "game/background.h"
#include "game/game.h"
#include "game/gamestate.h"
#include "player/player.h"
#include "sprite/effect.h"
#include "sprite/sprtlib.h"

EnemyCtrlInf* EnemyCtrlInf::Create(int side, const char* scriptName) {
    return taskCreate<EnemyCtrlInf>(MEM_TAG(EnemyCtrlInf), side, scriptName);
}

void EnemyCtrlInf::DeleteForSide(int side) {
    if (GameSideInf* s = g_gameState.elem48At(side)) s->DeleteEnemyCtrl();
}

EnemyCtrlInf::EnemyCtrlInf() {
    DebugTrace("initialize EnemyCtrlInf\n");
    enemies_.InitHead();
    EnemyID::Advance(0);
}

EnemyCtrlInf::~EnemyCtrlInf() {
    DebugTrace("shutdown EnemyCtrlInf\n");
    Clear();
    RemoveFuncs();
    // The resource gives its share of the image cache back; the last one frees it.
    MemCtrlInf::Delete(resource_);
    resource_ = nullptr;
    if (g_sprtCtrl != nullptr) {
        for (int slot = kFirstScriptAnmSlot + side_; slot <= kLastScriptAnmSlot; slot += 2)
            g_sprtCtrl->ReleaseAnim(slot);
    }
    if (sideInf_ != nullptr && sideInf_->enemyCtrl.Get() == this) sideInf_->enemyCtrl.Clear();
}

int EnemyCtrlInf::Init(int side, const char* scriptName) {
    side_ = side;
    sideInf_ = g_gameState.elem48At(side);
    if (sideInf_ != nullptr) sideInf_->enemyCtrl.Set(this);
    resource_ = MemCtrlInf::New<EclResourceInf>(MEM_TAG(EclResourceInf), side, &anmTable_);
    if (resource_ == nullptr) return -1;
    // A missing or corrupt stage script fails the game's set-up (logged by the loader).
    if (scriptName == nullptr || resource_->LoadFile(scriptName) < 0) return -1;
    AttachCalc(funcAddCalcDisabled(kCalcPriority, &FuncThunk<&EnemyCtrlInf::OnCalc>::Call, this));
    AttachDraw(funcAddDrawDisabled(kDrawPriority, &FuncThunk<&EnemyCtrlInf::OnDraw>::Call, this));
    enemyLimit = kEnemyLimit;
    return 0;
}

void EnemyCtrlInf::ResetList(const char* /*scriptName*/) {
    // Anything still listed would keep pointers into the old head.
    DeleteAllEnemies();
    enemies_.InitHead();
    enemyCount_ = 0;
}

void EnemyCtrlInf::DeleteAllEnemies() {
    while (!enemies_.IsEmpty()) MemCtrlInf::DeleteTask(enemies_.next->item);
}

void EnemyCtrlInf::Clear() {
    if (g_sprtCtrl != nullptr) {
        for (int slot = kFirstScriptAnmSlot; slot <= kLastScriptAnmSlot; ++slot)
            g_sprtCtrl->DeleteSlotSprts(slot, false);
    }
    DeleteAllEnemies();
    bossSlots_.fill(EnemyID{});
    if (resource_ != nullptr) resource_->ClearLoadedNames();
    DisableFuncs();
    vars.Clear();
}

namespace {

// Spawns under way on the main thread, outermost included.
int g_spawnDepth = 0;

struct SpawnDepthGuard {
    SpawnDepthGuard() { ++g_spawnDepth; }
    ~SpawnDepthGuard() { --g_spawnDepth; }
    SpawnDepthGuard(const SpawnDepthGuard&) = delete;
    SpawnDepthGuard& operator=(const SpawnDepthGuard&) = delete;
};

}  // namespace

EnemyInf* EnemyCtrlInf::Spawn(const char* name, const EnemyArgInf& args, EnemyInf* parent) {
    if (g_spawnDepth >= kMaxSpawnDepth) return nullptr;
    const SpawnDepthGuard depth;
    EnemyInf* e = MemCtrlInf::New<EnemyInf>(MEM_TAG(EnemyInf));
    if (e == nullptr) return nullptr;
    e->Init(this, name);
    if (parent != nullptr) parent->AddChild(e);
    e->ApplyArgs(args);
    enemies_.PushFront(&e->listNode);
    ++enemyCount_;
    return e;
}

void EnemyCtrlInf::Unlink(EnemyInf* enemy) {
    LinkInf<EnemyInf*>& node = enemy->listNode;
    if (!node.IsLinked()) return;
    if (walkNext_ == &node) walkNext_ = node.next;
    node.Unlink();
    --enemyCount_;
}

int EnemyCtrlInf::OnCalc() {
    const GameInf* game = g_gameTask;
    if (game == nullptr || game->TestFlags0or2() || game->TestFlag1() || game->TestFlag7() ||
        game->TestFlag19() || game->IsCalcHeld())
        return kFuncNext;
    Calc();
    return kFuncNext;
}

int EnemyCtrlInf::Calc() {
    if (g_sprtCtrl != nullptr) g_sprtCtrl->SetSide(side_);
    // New enemies go to the front, so one spawned during the walk is not visited.
    LinkInf<EnemyInf*>* const saved = walkNext_;
    for (LinkInf<EnemyInf*>* node = enemies_.next; node != &enemies_; node = walkNext_) {
        walkNext_ = node->next;
        EnemyInf* e = node->item;
        if (e->IsRemoved() || e->Calc() != 0) {
            MemCtrlInf::DeleteTask(e);
        } else {
            e->data.state &= ~EnemyDataInf::kStateCalculated;
        }
    }
    walkNext_ = saved;
    if (side_ == 0) {
        if (StoneEnemyCtrlInf* stones = StoneEnemyCtrlInf::GetInstance()) stones->CalcSpawn();
    }
    // The multiplier counted for this frame's damage only; the player flashes
    // red while it was raised.
    if (PlayerInf* player = gameGetPlayer(side_)) {
        constexpr float kHighlightAbove = 1.01f;
        if (player->damageMultiplier > kHighlightAbove) {
            player->playerFlags |= PlayerInf::kFlagHighlight;
        } else {
            player->playerFlags &= ~PlayerInf::kFlagHighlight;
        }
        player->damageMultiplier = 1.0f;
    }
    return 1;
}

int EnemyCtrlInf::OnDraw() {
    return Draw();
}

int EnemyCtrlInf::Draw() {
    if (g_sprtCtrl != nullptr) g_sprtCtrl->SetLayerCamera(6, side_);
    if (side_ == 0) {
        if (StoneEnemyCtrlInf* stones = StoneEnemyCtrlInf::GetInstance()) stones->ShowNotice();
    }
    return kFuncNext;
}

// ---------------------------------------------------------------------------
// Kill-all family

bool EnemyCtrlInf::IsProtected(const EnemyInf& e) {
    const EnemyDataInf& d = e.data;
    constexpr uint32_t kFlags =
        EnemyDataInf::kFlagHidden | EnemyDataInf::kFlagNoDeath | EnemyDataInf::kFlagNoKillAll;
    const bool guarded = (d.flags & kFlags) != 0 || (d.state & EnemyDataInf::kStateBoss) != 0;
    return guarded && (d.flags & EnemyDataInf::kFlagKillable) == 0;
}

void EnemyCtrlInf::Kill(EnemyInf* e, bool dropDeathFunction) {
    EnemyDataInf& d = e->data;
    d.drop.Clear();
    d.lastHitPos = {0.0f, 192.0f, 0.0f};
    d.killWeight = 0;
    if (dropDeathFunction) d.deathFunction = -1;
    e->Die();
    e->DeleteSlotSprites();
    e->MarkRemoved();
}

bool EnemyCtrlInf::Picks(const KillOrder& order, const EnemyInf& e) {
    switch (order.kind) {
        case KillOrder::kGroup:
            return e.data.tag == order.tag;
        case KillOrder::kButStones:
            return (e.data.state & EnemyDataInf::kStateStone) == 0;
        default:
            return true;
    }
}

void EnemyCtrlInf::KillWhere(const KillOrder& order) {
    if (killDepth_ >= kMaxKillDepth) {
        // Waiting orders are not started yet: one just like this one would
        // kill the same enemies when it runs.
        if (std::find(waitingKills_.begin(), waitingKills_.end(), order) == waitingKills_.end())
            waitingKills_.push_back(order);
        return;
    }
    const bool outermost = killDepth_ == 0;
    KillWalk(order);
    if (!outermost) return;
    // The outermost kill runs the queued ones in order, each of which may
    // queue more.
    while (!waitingKills_.empty()) {
        const KillOrder next = waitingKills_.front();
        waitingKills_.pop_front();
        KillWalk(next);
    }
}

void EnemyCtrlInf::KillWalk(const KillOrder& order) {
    ++killDepth_;
    // A death script may spawn (new enemies go to the front, behind the walk)
    // or kill again; nothing is deleted until the next frame's walk. An enemy
    // already removed has died once and does not die again.
    LinkInf<EnemyInf*>* const saved = walkNext_;
    for (LinkInf<EnemyInf*>* node = enemies_.next; node != &enemies_; node = walkNext_) {
        walkNext_ = node->next;
        EnemyInf* e = node->item;
        if (e->IsRemoved() || IsProtected(*e) || !Picks(order, *e)) continue;
        Kill(e, order.kind == KillOrder::kQuiet);
    }
    walkNext_ = saved;
    --killDepth_;
}

void EnemyCtrlInf::KillAll() {
    KillWhere({KillOrder::kAll, 0});
}

void EnemyCtrlInf::KillGroup(int tag) {
    KillWhere({KillOrder::kGroup, tag});
}

void EnemyCtrlInf::KillAllWithoutDeathFunction() {
    KillWhere({KillOrder::kQuiet, 0});
}

void EnemyCtrlInf::KillAllButStones() {
    KillWhere({KillOrder::kButStones, 0});
}

// ---------------------------------------------------------------------------
// Lookups

EnemyInf* EnemyCtrlInf::FindEnemy(EnemyID id) {
    if (id.IsNone()) return nullptr;
    for (LinkInf<EnemyInf*>* n = enemies_.next; n != &enemies_; n = n->next) {
        if (n->item->GetID() == id) return n->item;
    }
    return nullptr;
}

void EnemyCtrlInf::FindNearest(EnemyID* out, const FVector& point, float radius) {
    constexpr uint32_t kSkipFlags = EnemyDataInf::kFlagNoShotDamage | EnemyDataInf::kFlagHidden;
    constexpr uint32_t kSkipState = EnemyDataInf::kStateScroll | EnemyDataInf::kStateNoTarget;
    float best = radius * radius;
    EnemyID found{};
    for (LinkInf<EnemyInf*>* n = enemies_.next; n != &enemies_; n = n->next) {
        const EnemyInf* e = n->item;
        if ((e->data.flags & kSkipFlags) || (e->data.state & kSkipState)) continue;
        const FVector& p = e->data.motion.position;
        const float dx = p.x - point.x, dy = p.y - point.y, dz = p.z - point.z;
        const float d2 = dx * dx + dy * dy + dz * dz;
        if (d2 < best) {
            best = d2;
            found = e->GetID();
        }
    }
    if (out != nullptr) *out = found;
}

int EnemyCtrlInf::CountVulnerable() {
    int n = 0;
    for (LinkInf<EnemyInf*>* node = enemies_.next; node != &enemies_; node = node->next) {
        if (!node->item->IsInvulnerable()) ++n;
    }
    return n;
}

EnemyInf* EnemyCtrlInf::GetBoss(int slot) {
    // Through this side's own list (the same as side 0's in play).
    return FindEnemy(bossSlots_.at(slot));
}

void EnemyCtrlInf::SetBoss(int slot, EnemyInf* enemy) {
    bossSlots_.at(slot) = enemy != nullptr ? enemy->GetID() : EnemyID{};
}

bool EnemyCtrlInf::AnyBoss() const {
    for (const EnemyID& id : bossSlots_) {
        if (!id.IsNone()) return true;
    }
    return false;
}

// Indices 0 and 1 belong to the side's bullet manager and effect spawner and
// are asked of them, so a manager built before or after this controller, or
// gone, is always seen as it is now.
SprtGroupInf* EnemyCtrlInf::GetAnmGroup(int index) {
    SprtGroupInf* const entry = anmTable_.at(static_cast<size_t>(index));
    switch (index) {
        case kAnmBullets: {
            const BulletInf* bullets = sideInf_ != nullptr ? sideInf_->bullets.Get() : nullptr;
            return bullets != nullptr ? bullets->GetAnmGroup() : nullptr;
        }
        case kAnmEffects: {
            const EffectInf* effects = sideInf_ != nullptr ? sideInf_->effect.Get() : nullptr;
            return effects != nullptr ? effects->GetAnmGroup(EffectInf::kGroupEffect) : nullptr;
        }
        case kAnmBackground: {
            const BackGroundInf* bg = BackGroundInf::Get(0);
            return bg != nullptr ? bg->GetAnmGroup() : nullptr;
        }
        default:
            return entry;
    }
}

SprtGroupInf* EnemyCtrlInf::SetAnmGroup(int index, SprtGroupInf* group) {
    anmTable_.at(static_cast<size_t>(index)) = group;
    return group;
}
