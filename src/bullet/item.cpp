/*
 * Runs the pick-up items of one play side out of a fixed pool of records, from spawning to
 * collection. A spawn moves a record from one of two free lists to the active list. The
 * calculation entry then steps each active record through its states, and leaving the area or
 * being collected sends it back to its own free list. Rewards go to the player status, while
 * pop-ups, stone charge and bomb state go through a replaceable hooks object. Init must run before
 * spawning, since the pools are empty until then, and the function entries start out disabled
 * until Enable.
 */
#include "bullet/item.h"

#include <algorithm>
#include <cmath>

#include "bullet/bullet.h"
#include "core/log.h"
#include "core/rand.h"
#include "core/scalarops.h"
#include "core/soundmgr.h"
#include "core/timer.h"
#include "enemy/stoneenemy.h"
#include "game/game.h"
#include "game/game_modules.h"
#include "game/gamestate.h"
#include "game/status.h"
#include "player/player.h"
#include "player/stoneweapon.h"
#include "sprite/effect.h"

namespace {

constexpr int kMainScriptBase = 114;       // + kind, in the bullet sprite file
constexpr int kIndicatorScriptBase = 136;  // + kind
constexpr int kStoneScriptBase = 36;       // + kind - 8, in the stone menu's group
constexpr int kEnterEffectScript = 94;
constexpr int kSoundCollect = 37;
constexpr int kSoundLevelUp = 13;
constexpr int kSoundLifeAppears = 74;
constexpr int kSoundBombAppears = 48;

// Speeds are in pixels per step at game speed 1, and y grows downwards, so gravity is added to y
// and a negative y speed rises.
constexpr float kGravity = 0.03f;
constexpr float kMaxFall = 2.0f;
// A falling or launched item is freed once its y passes 472 or its x is 200 or more from the
// centre. There is no upper limit, so an item thrown above the top edge comes back down.
constexpr float kFreeBelow = 472.0f;
constexpr float kFreeBeside = 200.0f;
constexpr float kMaxHoming = 12.0f;
constexpr float kHomingGrowth = 0.2f;
constexpr float kDefaultCollectSpeed = 5.0f;

constexpr uint32_t kPopupFull = 0xFFFFFF00u;
constexpr uint32_t kPopupReduced = 0xFFFFFFFFu;
constexpr uint32_t kPopupLevelUp = 0xFFFFFF40u;
constexpr uint32_t kPopupFullPowerLevel = 0xFF808080u;
constexpr uint32_t kPopupFullPower = 0xFF40FF40u;
constexpr int64_t kFullPowerLevelPoints = 20000;
constexpr int64_t kPowerPoints = 100;

// Relies on the five stone kinds, 9 to 13, being contiguous. Kinds 14 and 15 lie past them and use
// the ordinary pool.
bool IsStoneKind(int kind) {
    return kind >= ItemInf::kRedStone && kind <= ItemInf::kRandomStone;
}

// Drops the last digit, so 1239 gives 1230. Results of zero or less become 10: both 7 and -13 end
// up as 10.
int64_t FloorToTens(int64_t v) {
    v -= v % 10;
    return v <= 0 ? 10 : v;
}

ItemHooks g_defaultItemHooks;
ItemHooks* g_itemHooks = &g_defaultItemHooks;

}  // namespace

void ItemHooks::AddStoneCharge(int n) {
    if (WeaponStoneInf* weapons = gameGetWeaponStone(0)) weapons->AddCharge(n);
}

void ItemHooks::LightSubStone() {
    WeaponStoneInf* weapons = gameGetWeaponStone(0);
    if (StoneBaseInf* sub = weapons != nullptr ? weapons->GetStone3() : nullptr) sub->SetSubFlag(1);
}

bool ItemHooks::IsStoneEnemyActive() {
    return StoneEnemyCtrlInf::IsStoneEnemyActive();
}

ItemHooks& itemHooks() {
    return *g_itemHooks;
}

// Keeps the pointer and takes no ownership, so the hooks object must outlive its time in force.
// Passing null before destroying it puts the defaults back.
void itemSetHooks(ItemHooks* hooks) {
    g_itemHooks = hooks != nullptr ? hooks : &g_defaultItemHooks;
}

// Multiplies before dividing so that a rate smaller than the scale still counts: base 10000, rate
// 50 and scale 100 give 5000 + 5000 = 10000. A zero scale leaves just the half, which also avoids
// the division.
int64_t itemPointItemValue(int64_t base, int64_t rate, int64_t scale) {
    if (scale == 0) return base / 2;
    return base / 2 + base * rate / scale;
}

// For a full value of 10000 taken 90 pixels under the line, a is 9000 and the share lost is 9000 *
// 90 / 450 = 1800, which leaves 7200. From 450 pixels down nothing is left and the floor of 10
// applies.
int64_t itemPointValue(int64_t full, int32_t below, bool fullValue) {
    if (fullValue) return FloorToTens(full);
    const int64_t a = full * 9 / 10;
    return FloorToTens(a - a * below / 450);
}

// ---------------------------------------------------------------------------
// Manager

ItemInf* ItemInf::Create(int side) {
    return taskCreate<ItemInf>("item:113 ItemInf", side);
}

void ItemInf::DeleteForSide(int side) {
    if (GameSideInf* s = g_gameState.elem48At(side)) s->DeleteItem();
}

// Makes the three lists empty rings. Until Init fills the free lists, Spawn finds no record and
// returns null.
ItemInf::ItemInf() {
    DebugTrace("initialize ItemInf\n");
    active_.InitHead();
    ordinaryFree_.InitHead();
    stoneFree_.InitHead();
}

ItemInf::~ItemInf() {
    for (ItemDataInf& r : records_) {
        r.main.FreeUserData();
        r.indicator.FreeUserData();
    }
    // The side's pointer is cleared only while it still names this manager, so one registered
    // later in its place is kept.
    if (sideRecord_ != nullptr && sideRecord_->items.Get() == this) sideRecord_->items.Clear();
    RemoveFuncs();
    // The camera entry is created directly in Init and not through AttachDraw, so it is removed
    // separately from the entries that RemoveFuncs handles.
    if (g_funcCtrl != nullptr) g_funcCtrl->Remove(cameraEntry_);
    DebugTrace("shutdown ItemInf\n");
}

int ItemInf::Init(int side) {
    side_ = side;
    sideRecord_ = g_gameState.elem48At(side);
    if (sideRecord_ != nullptr) sideRecord_->items.Set(this);
    // The three entries are created disabled, so nothing is calculated or drawn until Enable.
    AttachCalc(funcAddCalcDisabled(kCalcPriority, &FuncThunk<&ItemInf::OnCalc>::Call, this));
    AttachDraw(funcAddDrawDisabled(kDrawPriority, &FuncThunk<&ItemInf::OnDraw>::Call, this));
    cameraEntry_ =
        funcAddDrawDisabled(kCameraPriority, &FuncThunk<&ItemInf::OnDrawCamera>::Call, this);
    if (cameraEntry_ != nullptr) cameraEntry_->holder = &cameraEntry_;
    // Comes after side_ and sideRecord_ are set, because BuildLists copies both into every record.
    Reset();
    return 0;
}

// The camera entry has to be switched here beside the base class's own entries; otherwise it would
// keep its old setting. Disable mirrors this.
void ItemInf::Enable() {
    TaskInf::Enable();
    if (cameraEntry_ != nullptr) cameraEntry_->Enable();
}

void ItemInf::Disable() {
    TaskInf::Disable();
    if (cameraEntry_ != nullptr) cameraEntry_->Disable();
}

void ItemInf::Reset() {
    for (ItemDataInf& r : records_) {
        // The sprites' user data is released before the record is overwritten, since the
        // assignment would lose what they refer to.
        r.main.FreeUserData();
        r.indicator.FreeUserData();
        r = ItemDataInf{};
    }
    // The assignment above also wiped each record's node, home list and side. The lists must
    // therefore be rebuilt from their heads before anything walks or takes from them.
    BuildLists();
    spawnCounter = 0;
    pointAccumulator = 0;
    powerBonusCounter = 0;
    liveCount_ = 0;
}

void ItemInf::BuildLists() {
    active_.InitHead();
    ordinaryFree_.InitHead();
    stoneFree_.InitHead();
    for (int i = 0; i < kPoolSize; ++i) {
        ItemDataInf& r = records_[i];
        r.node.item = &r;
        // The first 512 records serve ordinary kinds and the other 1024 serve stones, so a flood
        // of stones cannot use up the records for ordinary items. The home pointer stays fixed,
        // which lets Free return a record without looking at its kind.
        r.home = i < kOrdinaryCount ? &ordinaryFree_ : &stoneFree_;
        r.side = side_;
        r.sideRecord = sideRecord_;
        r.home->PushFront(&r.node);
    }
}

PlayerStatusInf* ItemInf::Status(int side) const {
    return gameGetStats(side);
}

// Moves the front free record to the front of the active list. The caller must give it a state
// other than kFree straight away, because Free ignores a kFree record and would leave it on the
// active list.
ItemDataInf* ItemInf::Take(LinkInf<ItemDataInf*>& list) {
    if (list.IsEmpty()) return nullptr;
    ItemDataInf* it = list.next->item;
    it->node.Unlink();
    active_.PushFront(&it->node);
    ++liveCount_;
    return it;
}

void ItemInf::Free(ItemDataInf& it) {
    // Makes a second Free of the same record harmless; without it the live count would drop twice.
    if (it.state == ItemDataInf::kFree) return;
    it.node.Unlink();
    it.home->PushFront(&it.node);
    it.state = ItemDataInf::kFree;
    // A reused record shows nothing until it is set up again, and nothing its
    // scripts attached runs on.
    it.main.StopScript();
    it.indicator.StopScript();
    it.main.DropEffect();
    it.indicator.DropEffect();
    --liveCount_;
}

// ---------------------------------------------------------------------------
// Spawning

ItemDataInf* ItemInf::Spawn(int kind, const FVector& pos, uint32_t colour, float angle, float speed,
                            int delay, int unused, int appearSound) {
    if (kind == kPower) {
        PlayerStatusInf* status = Status(0);
        if (status != nullptr && status->GetBlue2Flag() != 0) {
            // Each power request counts here before the checks on kind, position and pool, so
            // refused requests still advance the counter.
            powerBonusCounter = ops::WrapAdd(powerBonusCounter, 1);
            const int32_t period = status->GetStoneFlag3() != 0 ? 14 : 10;
            // With a period of 10, the request that brings the counter to 9 also makes a bonus
            // item. The recursive call raises it to 10, and 10 % 10 is 0, so the recursion stops
            // after one level. That makes one bonus for every nine outside requests, or for every
            // thirteen with a period of 14.
            if (powerBonusCounter % period == period - 1) {
                itemHooks().LightSubStone();
                FVector near = pos;
                RandInf& rand = randGameplay();
                // The bonus lands within 16 pixels on each axis and starts 16 steps later. It is
                // spawned before the requested item, so it takes the last record if one is left.
                near.y += 16.0f * rand.GetSigned();
                near.x += 16.0f * rand.GetSigned();
                Spawn(kPower, near, colour, angle, speed, ops::WrapAdd(delay, 16), unused,
                      appearSound);
            }
        }
    }
    if (kind < kPower || kind >= kKindEnd) return nullptr;
    // A position or motion that is not a number would never leave the area
    // nor be collected, and hold its record to the end of the stage.
    if (!std::isfinite(pos.x) || !std::isfinite(pos.y) || !std::isfinite(angle) ||
        !std::isfinite(speed)) {
        return nullptr;
    }
    spawnCounter = ops::WrapAdd(spawnCounter, 1);
    FVector vel{};
    mathPolarToVec(vel, angle, speed);

    if (IsStoneKind(kind)) {
        ItemDataInf* it = Take(stoneFree_);
        if (it == nullptr) return nullptr;
        it->state = ItemDataInf::kWaiting;
        // Stones ignore the caller's delay and colour. The counter spreads a burst over delays 0,
        // 1, 2 and 3, so that stones spawned together leave the waiting state on different steps.
        it->delay = spawnCounter % 4;
        it->kind = kind;
        it->pos = pos;
        it->vel = vel;
        it->homingSpeed = 0.0f;
        it->appearSound = appearSound;
        return it;
    }
    if (kind == kRatedPoint) {
        // Each request adds rank + 1, and reaching 10 yields one point item. At rank 3 the sum
        // goes 4, 8, 12, so the third request succeeds; the excess of 2 is dropped by the reset to
        // 0.
        pointAccumulator += g_gameState.GetRank() + 1;
        if (pointAccumulator < 10) return nullptr;
        pointAccumulator = 0;
        kind = kPoint;
    }
    ItemDataInf* it = Take(ordinaryFree_);
    if (it == nullptr) return nullptr;
    it->state = ItemDataInf::kFalling;
    // Keeps the start inside the 200-pixel side limit. An item dropped at x = 250 starts at 192
    // instead of being freed on its first falling step.
    it->pos = {std::clamp(pos.x, -192.0f, 192.0f), pos.y, pos.z};
    // Folded before the kind is stored, so the entry sound, sprite scripts and collection all see
    // a plain bomb piece.
    if (kind == kBombPieceToo) kind = kBombPiece;
    it->vel = vel;
    it->homingSpeed = 0.0f;
    it->delay = delay;
    it->kind = kind;
    it->appearSound = appearSound;
    // With a positive delay, Step makes this call when the countdown ends. A negative delay skips
    // both calls, so the item falls at once with no entry effect or sound.
    if (delay == 0) EnterPlay(*it);
    BulletInf* bullets = sideRecord_ != nullptr ? sideRecord_->bullets.Get() : nullptr;
    // Without the bullet manager's sprite group the item still falls and can be collected, but no
    // script is set up for it here. With it, kind 1 uses scripts 115 and 137.
    if (SprtGroupInf* group = bullets != nullptr ? bullets->GetAnmGroup() : nullptr) {
        group->SetupSprtNoParent(&it->main, kMainScriptBase + kind);
        group->SetupSprtNoParent(&it->indicator, kIndicatorScriptBase + kind);
        // Drawn in playfield coordinates, at the item.
        it->main.SetOriginMode(1);
        it->indicator.SetOriginMode(1);
    }
    it->main.SetColor(colour);
    return it;
}

void ItemInf::SpawnScattered(const FVector& pos, int count, int kind) {
    constexpr float kSpread = kPi / 18.0f;
    // A count from a script may be huge: once the kind's pool is empty (or
    // the kind is refused) no further request can make an item.
    if (kind < kPower || kind >= kKindEnd) return;
    const LinkInf<ItemDataInf*>& pool = IsStoneKind(kind) ? stoneFree_ : ordinaryFree_;
    for (int i = 0; i < count && !pool.IsEmpty(); ++i) {
        // Minus a half turn of pi points straight up, and pi / 18 is 10 degrees to either side. At
        // speed 2 and game speed 1, gravity stops the rise after about 67 steps.
        const float angle = -kHalfPi + randGameplay().GetSignedTo(kSpread);
        Spawn(kind, pos, 0xFFFFFFFFu, angle, 2.0f, 0, 0, -1);
    }
}

// True is no promise for kind 15: Spawn may still return null while its point accumulator is below
// 10.
bool ItemInf::CanSpawn(int kind) const {
    if (kind < kPower || kind >= kKindEnd) return false;
    return !(IsStoneKind(kind) ? stoneFree_ : ordinaryFree_).IsEmpty();
}

void ItemInf::EnterPlay(ItemDataInf& it) {
    // -1 stands for no sound. Power and point items use the sound given at spawn, while
    // power-level and full-power items return early and get neither effect nor sound.
    int sound = -1;
    switch (it.kind) {
        case kLifePiece:
        case kLife:
            sound = kSoundLifeAppears;
            break;
        case kBombPiece:
        case kBomb:
            sound = kSoundBombAppears;
            break;
        case kPower:
        case kPoint:
            sound = it.appearSound;
            break;
        default:
            return;
    }
    EffectInf* effects = sideRecord_ != nullptr ? sideRecord_->effect.Get() : nullptr;
    if (SprtGroupInf* group =
            effects != nullptr ? effects->GetAnmGroup(EffectInf::kGroupEffect) : nullptr) {
        group->CreateSprite(nullptr, "effect", kEnterEffectScript, &it.pos, 0.0f, kOwnLayer);
    }
    if (sound >= 0) g_soundManager.PlaySE(sound, 0);
}

void ItemInf::LeaveWaiting(ItemDataInf& it) {
    it.state = ItemDataInf::kLaunched;
    // The random kind must become a real colour before the sprite is chosen, as both the script
    // number and the reward in Collect depend on it.
    if (it.kind == kRandomStone) {
        RandInf& rand = randGameplay();
        int colour = 0;
        // Remainders 0 to 4 of 8 take the colour of a held stone; the other three take one of the
        // four colours at random. A stored value of 5 gives 5 / 2 = 2, hence kind 11, the yellow
        // stone. Without a status the result is red.
        if (rand.Next() % 8 <= 4) {
            // The colour of the stone held at a random one of the four positions.
            const int position = static_cast<int>(rand.Next() % 4);
            const PlayerStatusInf* status = Status(0);
            // A stored id outside the stones still picks one of the four colours.
            colour = status != nullptr ? (status->GetStoneLevel(position) / 2) & 3 : 0;
        } else {
            colour = static_cast<int>(rand.Next() % 4);
        }
        it.kind = kRedStone + colour;
    }
    if (SprtGroupInf* group = itemHooks().StoneGroup()) {
        group->SetupSprtNoParent(&it.main, kStoneScriptBase + (it.kind - 8));
        it.main.SetOriginMode(1);
        it.main.SetOffset(it.pos);
    }
    // A stone has no indicator, so Draw shows nothing for it while it is above the top edge.
    it.indicator.StopScript();
}

// ---------------------------------------------------------------------------
// Frame

int ItemInf::OnCalc() {
    // The pause tests sit in the entry functions and not in Calc or Draw, so a direct call to
    // those runs regardless.
    if (g_gameTask != nullptr && (g_gameTask->TestFlags0or2() || g_gameTask->IsCalcHeld()))
        return kFuncNext;
    Calc();
    return kFuncNext;
}

int ItemInf::OnDraw() {
    if (g_gameTask != nullptr && g_gameTask->TestFlag2()) return kFuncNext;
    Draw();
    return kFuncNext;
}

int ItemInf::OnDrawCamera() {
    if (g_gameTask != nullptr && g_gameTask->TestFlag2()) return kFuncNext;
    DrawCamera();
    return kFuncNext;
}

int ItemInf::Calc() {
    if (g_sprtCtrl != nullptr) g_sprtCtrl->SetSide(side_);
    FrameInf f;
    f.player = sideRecord_ != nullptr ? sideRecord_->player.Get() : nullptr;
    if (f.player != nullptr) {
        f.dying = f.player->state == PlayerInf::kDying;
        f.hitWindow = f.player->state == PlayerInf::kHitWindow;
    }
    // A smaller y is higher, so with the line at 128 a player at 100 collects everything on screen
    // that is falling or attracted. A dying player or one in the hit window does not trigger it.
    const bool aboveLine = f.player != nullptr && !f.dying && !f.hitWindow &&
                           f.player->GetCollectLineY() > f.player->pos.y;
    ItemHooks& hooks = itemHooks();
    f.autoCollect = aboveLine || hooks.IsBombFresh(side_) || hooks.IsMsgActive();

    LinkInf<ItemDataInf*>* next = nullptr;
    for (LinkInf<ItemDataInf*>* n = active_.next; n != &active_; n = next) {
        // The successor is read first because Step may free the item, which relinks its node into
        // a free list. Items spawned during the walk go to the front and are first stepped on the
        // next call.
        next = n->next;
        Step(*n->item, f);
    }
    return 0;
}

// Stones go from waiting to launched to falling, while ordinary items start in falling. From
// falling an item may become attracted or collecting, and Home can drop it back to falling.
// Movement scales with game speed, but delays and homing growth count whole steps.
int ItemInf::Step(ItemDataInf& it, const FrameInf& f) {
    const float gs = gameSpeed;
    const float collectSpeed = f.player != nullptr ? f.player->collectSpeed : kDefaultCollectSpeed;
    auto outOfArea = [&] {
        // Written as negated comparisons so that a coordinate that is not a number also counts as
        // outside.
        return !(it.pos.y <= kFreeBelow) || !(std::fabs(it.pos.x) < kFreeBeside);
    };
    switch (it.state) {
        case ItemDataInf::kWaiting:
            it.delay = ops::WrapAdd(it.delay, -1);
            // Delay 0 leaves on the first step and delay 3 on the fourth. The delay stays negative
            // afterwards, so a stone that later falls neither counts down again nor calls
            // EnterPlay.
            if (it.delay < 0) LeaveWaiting(it);
            return 0;
        case ItemDataInf::kFalling:
            if (it.delay > 0) {
                // A delayed item returns before the movement and pick-up tests, so it stays put
                // and cannot be collected, even on the step where its countdown ends.
                if (--it.delay == 0) EnterPlay(it);
                return 0;
            }
            if (f.autoCollect) {
                it.state = ItemDataInf::kCollecting;
                it.homingSpeed = collectSpeed;
                Home(it, f);
                break;
            }
            it.pos += it.vel * gs;
            it.vel.y += kGravity * gs;
            // Sideways drift ends at the top of the arc, after which the item drops straight down
            // at no more than 2 pixels a step.
            if (it.vel.y >= 0.0f) it.vel.x = 0.0f;
            it.vel.y = std::min(it.vel.y, kMaxFall);
            if (outOfArea()) {
                Free(it);
                return 1;
            }
            break;
        case ItemDataInf::kLaunched:
            it.pos += it.vel * gs;
            it.vel.y += kGravity * gs;
            // While rising, a stone is neither auto-collected nor attracted, because both start
            // from the falling state. Touching it still collects it, as the pick-up test below
            // does not look at the state.
            if (it.vel.y >= 0.0f) it.state = ItemDataInf::kFalling;
            if (outOfArea()) {
                Free(it);
                return 1;
            }
            break;
        case ItemDataInf::kAttracted:
            if (f.autoCollect) {
                it.state = ItemDataInf::kCollecting;
                it.homingSpeed = collectSpeed;
            }
            Home(it, f);
            break;
        case ItemDataInf::kCollecting:
            Home(it, f);
            break;
        default:
            return 0;
    }

    if (f.player != nullptr && !f.dying) {
        const FVector& p = f.player->pos;
        const float d2 = vecDistanceSq2(it.pos.x, p.x, it.pos.y, p.y);
        const float pickup = f.player->pickupRadius;
        // Compares squared distances, which saves a square root. Pick-up comes before attraction,
        // and returning here keeps the scripts from running on a record that was just freed.
        if (d2 < pickup * pickup) {
            Collect(it, f);
            return 1;
        }
        const float attract = f.player->attractRadius;
        if (it.state == ItemDataInf::kFalling && d2 < attract * attract) {
            it.state = ItemDataInf::kAttracted;
            // Attraction starts at a third of the collect speed, so a speed of 6 starts at 2 and
            // reaches about 12 after some 50 steps of homing.
            it.homingSpeed = collectSpeed / 3.0f;
        }
    }
    if (it.main.IsActive()) it.main.RunScript();
    if (it.indicator.IsActive()) it.indicator.RunScript();
    return 0;
}

void ItemInf::Home(ItemDataInf& it, const FrameInf& f) {
    // With no player the item heads straight down. The direction is worked out anew on each step,
    // so it follows a moving player.
    const float angle = f.player != nullptr ? f.player->AngleFrom(it.pos) : kHalfPi;
    mathPolarToVec(it.vel, angle, it.homingSpeed);
    it.vel.z = 0.0f;
    it.pos += it.vel * gameSpeed;
    // The limit is tested before adding, so the speed can end slightly above 12, and a collect
    // speed already above 12 is left as it is.
    if (it.homingSpeed < kMaxHoming) it.homingSpeed += kHomingGrowth;
    // In the hit window the item still makes this step's move, then is released to fall from rest.
    if (f.hitWindow) {
        it.state = ItemDataInf::kFalling;
        it.vel = FVector{};
    }
}

// ---------------------------------------------------------------------------
// Collection

void ItemInf::Popup(const FVector& at, int64_t value, uint32_t colour) {
    // Values are 64-bit but the hook takes an int, so larger ones are clamped instead of wrapping,
    // which might otherwise hit the special value -1.
    itemHooks().AddPopup(side_, at, statClamp(value, INT32_MIN, INT32_MAX), colour);
}

void ItemInf::LevelUp(const FVector& at) {
    if (g_gameModules.calls.setupOptions) g_gameModules.calls.setupOptions(-1);
    Popup(at, -1, kPopupLevelUp);
    g_soundManager.PlaySE(kSoundLevelUp, 0);
}

void ItemInf::GainPower(PlayerStatusInf& status, int amount, const FVector& at) {
    const bool levelUp = status.AddPower(amount) != 0;
    status.AddScore(kPowerPoints);
    if (levelUp) LevelUp(at);
}

// Needs a player in the frame data, which Step checks before calling.
void ItemInf::Collect(ItemDataInf& it, const FrameInf& f) {
    PlayerStatusInf* status = Status(0);
    const float lineY = f.player->GetCollectLineY();
    const bool autoCollected = it.state == ItemDataInf::kCollecting;
    // Without a status the kind is treated as 0: nothing is awarded, but the sound still plays and
    // the record is still freed.
    switch (status != nullptr ? it.kind : 0) {
        case kPower:
            if (status->GetPower() < status->GetMaxPower()) {
                GainPower(*status, 1, it.pos);
            } else {
                // At full power the value depends on the player's height, whereas a point item
                // below uses the height of the item itself.
                const float py = f.player->pos.y;
                const bool full = lineY >= py || autoCollected;
                const int32_t below = ops::WrapAdd(mathTruncToInt(py), -mathTruncToInt(lineY));
                const int64_t value = itemPointValue(status->GetPointValue(), below, full);
                g_gameState.AddScore(value);
                Popup(it.pos, value, kPopupReduced);
            }
            break;
        case kPoint: {
            const int64_t full = itemPointItemValue(status->GetPointValue(), status->GetPointRate(),
                                                    status->GetPointRateScale());
            const bool atLine = lineY >= it.pos.y || autoCollected;
            const int64_t value = itemPointValue(full, mathTruncToInt(it.pos.y - lineY), atLine);
            status->AddScore(static_cast<uint64_t>(value));
            status->AddPointItemCount(1);
            Popup(it.pos, value, atLine ? kPopupFull : kPopupReduced);
            break;
        }
        case kPowerLevel:
            // Credits the side the item belongs to, unlike the other kinds, which credit side 0.
            if (PlayerStatusInf* own = Status(it.side)) {
                if (own->GetPower() < own->GetMaxPower()) {
                    GainPower(*own, own->GetPowerPerLevel(), it.pos);
                } else {
                    own->AddScore(kFullPowerLevelPoints);
                    Popup(it.pos, kFullPowerLevelPoints, kPopupFullPowerLevel);
                    g_soundManager.PlaySE(kSoundLevelUp, 0);
                }
            }
            break;
        case kLifePiece:
            status->AddLifePieces(1);
            break;
        case kLife:
            status->AddLives(1);
            break;
        case kBombPiece:
            status->AddBombPieces(1);
            break;
        case kBomb:
            status->AddBombs(1);
            break;
        case kFullPower: {
            // Tested before the power is added. After AddPower this would see the new power, and
            // an item that had just filled the gauge could pay the points as well.
            if (status->GetPower() >= status->GetMaxPower()) {
                const int64_t value = FloorToTens(itemPointItemValue(
                    status->GetPointValue(), status->GetPointRate(), status->GetPointRateScale()));
                status->AddScore(static_cast<uint64_t>(value));
                Popup(it.pos, value, kPopupFullPower);
            }
            if (status->AddPower(status->GetMaxPower()) != 0) LevelUp(it.pos);
            break;
        }
        case kRedStone:
        case kBlueStone:
        case kYellowStone:
        case kGreenStone: {
            ItemHooks& hooks = itemHooks();
            hooks.AddStoneCharge(1);
            status->AddPointRate(1);
            // The charge and point rate rise for any stone, but the gauges stand still while a
            // stone enemy is out. Kinds 9 to 12 map to colour indexes 0 to 3.
            if (!hooks.IsStoneEnemyActive()) {
                status->AddGauge(1);
                status->AddColorGauge(it.kind - kRedStone, 10);
            }
            break;
        }
        default:
            break;
    }
    g_soundManager.PlaySEAt(kSoundCollect, it.pos.x);
    Free(it);
}

// ---------------------------------------------------------------------------
// Drawing

int ItemInf::Draw() {
    if (g_sprtCtrl == nullptr) return 0;
    g_sprtCtrl->SetLayerCamera(kDrawLayer, side_);
    for (LinkInf<ItemDataInf*>* n = active_.next; n != &active_; n = n->next) {
        ItemDataInf& it = *n->item;
        if (!it.main.IsActive() || it.delay > 0) continue;
        it.main.SetOffset(it.pos);
        it.indicator.SetOffset(it.pos);
        if (it.main.pos.y < -8.0f) {
            if (!it.indicator.IsActive()) continue;
            // The height is saved before the indicator is pinned at y = 8, because the fade is
            // worked out from it.
            const float y = it.indicator.pos.y + 8.0f;
            it.indicator.pos.y = 8.0f;
            const uint32_t alpha =
                y >= 32.0f ? 255u
                           : static_cast<uint32_t>(mathTruncToInt(y * 255.0f / 32.0f)) & 0xFFu;
            it.indicator.color = (it.indicator.color & 0x00FFFFFFu) | alpha << 24;
            g_sprtCtrl->DrawSprt(&it.indicator);
        } else {
            g_sprtCtrl->DrawSprt(&it.main);
        }
    }
    return 0;
}

int ItemInf::DrawCamera() {
    // Draws no items; it just selects this side's camera for its layer.
    if (g_sprtCtrl != nullptr) g_sprtCtrl->SetLayerCamera(kCameraLayer, side_);
    return 0;
}

// ---------------------------------------------------------------------------
// Module row

void itemFillModuleRow(GameModuleRow& row) {
    row.name = "items";
    // Turns a failed creation into -1 for the module table. The reset, enable and disable calls
    // below do nothing when the side has no item manager.
    row.create = [](const GameBuildInf& b) { return ItemInf::Create(b.side) != nullptr ? 0 : -1; };
    row.reset = [](int side) {
        if (ItemInf* m = gameGetItems(side)) m->Reset();
    };
    row.enable = [](int side) {
        if (ItemInf* m = gameGetItems(side)) m->Enable();
    };
    row.disable = [](int side) {
        if (ItemInf* m = gameGetItems(side)) m->Disable();
    };
    row.destroy = [](int side) { ItemInf::DeleteForSide(side); };
}
