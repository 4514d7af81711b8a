/*
 * Turns the held fire button into shots and carries each shot from allocation through flight to
 * release. Calc gates firing, advances two fire timers, hands them to the stone hooks and then
 * updates the active shots. Fire and FireAt choose the records that are due, and Spawn takes a
 * shot from the pool, or from the heap once the pool is empty, for ShotInf::Init to give it
 * motion, a sprite and a hit object. The id map lets a shot be found by number instead of by
 * pointer. The holder's Init must come before any spawn, and Release takes down what a shot set
 * up.
 */
#include "player/shot.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "core/log.h"
#include "core/main.h"
#include "core/memctrl.h"
#include "core/pad.h"
#include "core/rand.h"
#include "core/soundmgr.h"
#include "enemy/enemyctl.h"
#include "game/game.h"
#include "game/gamestate.h"
#include "player/player.h"

namespace {

constexpr int kSoundShotLoop = 30;
constexpr int kSoundShotLoop2 = 55;
// Long enough that the shot removes its hit object itself, through GetDamage or Release, and the
// object does not run out first.
constexpr int32_t kHitLife = 9999999;
// A record angle from here up is a marker and not a direction: the shot takes its option's angle.
// From kRandomAngle up it also gets a random spread.
constexpr float kSpecialAngle = 995.0f;
constexpr float kRandomAngle = 1000.0f;
constexpr float kSmallScale = 0.8f;
constexpr float kNormalScale = 1.1f;
constexpr float kFieldHalfWidth = 192.0f;
constexpr float kFieldHeight = 448.0f;

}  // namespace

// ---------------------------------------------------------------------------
// Holder

ShotCtrlInf::ShotCtrlInf() {
    active.InitHead();
    free.InitHead();
}

ShotCtrlInf::~ShotCtrlInf() {
    // Only shots from beyond the pool own memory.
    while (!active.IsEmpty()) active.next->item->Release();
}

// Live shots are released before the list heads are reset, since a reset head would lose track of
// them and heap shots would never be given back.
void ShotCtrlInf::Init(PlayerInf& owner, int sideIndex) {
    while (!active.IsEmpty()) active.next->item->Release();
    player = &owner;
    side = sideIndex;
    sideRec = g_gameState.elem48At(sideIndex);
    active.InitHead();
    free.InitHead();
    byId_.clear();
    for (ShotInf& s : pool) {
        s.node.InitHead(&s);
        s.id = 0;
        s.side = side;
        s.ctrl = this;
        s.sideRec = sideRec;
        free.PushBack(&s.node);
    }
    shotTimer.Set(kIdle);
    longTimer.Set(kIdle);
    startTimer.Set(0);
    sweepClock.Set(0);
    aimAngle = Angle(-kHalfPi);
    aimSpread = 0.0f;
    // Serials start at 1 because FindById treats an id of 0 as no shot.
    stamp = 1;
    idsWrapped_ = false;
    liveCount = 0;
    flags = 0;
    for (int i = 0; i < kLinkSlots; ++i) {
        linkInUse[i] = 0;
        linkShot[i] = nullptr;
    }
}

bool ShotCtrlInf::IdInUse(uint32_t value) const {
    return byId_.contains(value);
}

void ShotCtrlInf::ForgetId(const ShotInf& shot) {
    // With every serial live, two shots may share an id: the entry goes only
    // with its own shot.
    const auto found = byId_.find(shot.id & 0xFFFFFFu);
    if (found != byId_.end() && found->second == &shot) byId_.erase(found);
}

// An id holds the serial in its low 16 bits and the side above them; the heap bit is added only on
// return, so IdInUse compares bare ids. On side 1, a stamp of 0x1FFFF is followed by 0x10001,
// because serial 0 is skipped.
uint32_t ShotCtrlInf::TakeId(uint32_t heapBit) {
    const uint32_t sideBits = static_cast<uint32_t>(side) << 16;
    // After the serials wrap a long-lived beam may still hold the next one;
    // its hit object's callback would then find the wrong shot, so serials
    // in use are passed over.
    for (int tries = 0; tries <= 0xFFFF; ++tries) {
        const uint32_t candidate = stamp;
        uint32_t serial = (stamp + 1u) & 0xFFFFu;
        if (serial == 0) {
            serial = 1;
            idsWrapped_ = true;
        }
        stamp = sideBits | serial;
        // Until the first wrap each serial is new, so the lookup is not needed.
        if (!idsWrapped_ || !IdInUse(candidate)) return candidate | heapBit;
    }
    // With all serials taken the id is given out twice, and AllocShot then points the map entry at
    // the newer shot.
    return stamp | heapBit;
}

// The shot comes back already on the active list and in the id map, so the caller must go on to
// Init it or Release it.
ShotInf* ShotCtrlInf::AllocShot() {
    ShotInf* s = nullptr;
    uint32_t heapBit = 0;
    if (!free.IsEmpty()) {
        // Release puts pool shots back at the front, so the one released last is reused first.
        LinkInf<ShotInf*>* n = free.next;
        n->Unlink();
        s = n->item;
    } else {
        s = overflow_.Take(MEM_TAG(ShotInf));
        if (s == nullptr) return nullptr;
        // It carries the holder's side, as a pool shot does.
        s->side = side;
        s->ctrl = this;
        s->sideRec = sideRec;
        heapBit = ShotInf::kHeapBit;
    }
    active.PushBack(&s->node);
    // The id has to exist before ShotInf::Init runs, which passes it to the hit object.
    s->id = TakeId(heapBit);
    byId_[s->id & 0xFFFFFFu] = s;
    return s;
}

// The count is the total of live shots to prepare for; only the part beyond the pool comes from
// the heap.
void ShotCtrlInf::Reserve(int count) {
    overflow_.Reserve(count - kPoolSize, MEM_TAG(ShotInf));
    byId_.reserve(static_cast<size_t>(std::max(count, 0)));
}

ShotInf* ShotCtrlInf::FindById(uint32_t id) {
    if (id == 0) return nullptr;
    const auto found = byId_.find(id & 0xFFFFFFu);
    // The key leaves out the top byte, so the full id is compared as well. A pool shot is then not
    // returned for a heap shot's id with the same serial.
    return found != byId_.end() && found->second->id == id ? found->second : nullptr;
}

// Walks the list and so includes shots spawned since the last Calc, which liveCount does not.
int ShotCtrlInf::CountActive() const {
    int n = 0;
    for (const LinkInf<ShotInf*>* node = active.next; node != &active; node = node->next) ++n;
    return n;
}

// Replaces the whole flag word. A value without kFlagHitFollows leaves the hit objects of live
// shots standing where they are.
void ShotCtrlInf::SetFlags(uint32_t value) {
    for (LinkInf<ShotInf*>* list : {&active, &free}) {
        for (LinkInf<ShotInf*>* node = list->next; node != list; node = node->next)
            node->item->flags = value;
    }
}

ShotInf* ShotCtrlInf::LinkedBeam(int slot) const {
    if (slot < 0 || slot >= kLinkSlots || linkInUse[slot] == 0) return nullptr;
    return linkShot[slot];
}

// A null shot frees the slot whoever holds it. Otherwise only the holder can free it, so an old
// beam's release cannot drop a newer beam.
void ShotCtrlInf::FreeLink(int slot, const ShotInf* shot) {
    if (slot < 0 || slot >= kLinkSlots) return;
    if (shot != nullptr && linkShot[slot] != shot) return;
    linkInUse[slot] = 0;
    linkShot[slot] = nullptr;
}

// The id stamp is kept, so ids from before the clear do not come round again at once. Firing must
// wait out kStartFrames again.
void ShotCtrlInf::ClearAll() {
    while (!active.IsEmpty()) active.next->item->Release();
    shotTimer.Set(kIdle);
    longTimer.Set(kIdle);
    startTimer.Set(0);
    for (int i = 0; i < kLinkSlots; ++i) FreeLink(i, nullptr);
}

// Any of these conditions makes Calc set both timers idle, so a cycle already started is cut off
// and not run to its end.
bool ShotCtrlInf::Suppressed() const {
    const EnemyCtrlInf* enemies = gameGetEnemyCtrl(0);
    return playerHooks().IsMsgActive() || enemies == nullptr || enemies->GetEnemyCount() <= 0 ||
           (g_gameTask != nullptr && (g_gameTask->TestFlag6() || g_gameTask->TestFlag7())) ||
           startTimer.current < kStartFrames ||
           (player != nullptr && (player->playerFlags & PlayerInf::kFlagSecondBomb) != 0);
}

void ShotCtrlInf::Calc() {
    // Cleared before the gate, so the flag stays off while firing is suppressed.
    flags &= ~kFlagFireHeld;
    if (Suppressed()) {
        shotTimer.Set(kIdle);
        longTimer.Set(kIdle);
        g_soundManager.StopSE(kSoundShotLoop);
        g_soundManager.StopSE(kSoundShotLoop2);
    } else {
        // A shot spawned in here joins the active list and gets its first Update in the walk
        // below, within the same call.
        FireControl();
    }
    if (player != nullptr) playerHooks().ClearStoneShots(*player, shotTimer.current == kIdle);

    // The walk is bound by memory: a screen of converted bullets makes
    // thousands of shots, each with a sprite elsewhere. A second cursor runs
    // a few shots ahead asking for their records, so those fetches overlap
    // the steps in between. A step releases only its own shot, so the shots
    // ahead stay on the list; the cursor only reads, and never past a head.
    LinkInf<ShotInf*>* ahead = active.next;
    // A list head has no item, which stops this loop when fewer than kLookAhead shots are live.
    for (int i = 0; i < kLookAhead && ahead->item != nullptr; ++i, ahead = ahead->next)
        Prefetch(*ahead->item);
    int visited = 0;
    for (LinkInf<ShotInf*>* n = active.next; n != &active;) {
        // Read first: an update may release (and free) its own shot.
        LinkInf<ShotInf*>* next = n->next;
        if (ahead->item != nullptr) {
            Prefetch(*ahead->item);
            ahead = ahead->next;
        }
        n->item->Update();
        ++visited;
        n = next;
    }
    // Includes shots that released themselves during this walk.
    liveCount = visited;
    // Cleared only after the walk, so each shot updated in it can still see that the options were
    // rebuilt.
    flags &= ~kFlagOptionsRebuilt;
    startTimer.Tick();
    sweepClock.Tick();
}

void ShotCtrlInf::Prefetch(const ShotInf& shot) {
    const char* p = reinterpret_cast<const char*>(&shot);
    for (size_t at = 64; at < offsetof(ShotInf, phaseTimer); at += 64) __builtin_prefetch(p + at, 1);
    if (g_sprtCtrl != nullptr) g_sprtCtrl->PrefetchRecord(shot.sprite);
}

void ShotCtrlInf::FireControl() {
    if (g_gameTask != nullptr && g_gameTask->TestFlag19()) return;
    const bool held = player != nullptr && (player->HeldButtons() & kButtonShot) != 0;
    // Set before the check on the player's state, so the flag shows the button even when nothing
    // can be fired.
    if (held) flags |= kFlagFireHeld;
    if (player == nullptr || player->state != PlayerInf::kAlive) {
        // Only the short timer is reset; the long one keeps its count while the player is not
        // alive.
        shotTimer.Set(kIdle);
        return;
    }
    if (shotTimer.current == kIdle && held) {
        shotTimer.Set(0);
        // The long timer starts only from idle, so it runs on across several short cycles.
        if (longTimer.current == kIdle) longTimer.Set(0);
    }
    if (shotTimer.current != kIdle) {
        if (shotTimer.Ticked()) {
            PlayerStatusInf* status = gameGetStats(side);
            const int level = status != nullptr ? status->GetPowerLevel() : 0;
            // Fires before the tick, so the call in which the button starts a cycle passes a count
            // of 0.
            playerHooks().FireStones(*player, shotTimer.current, longTimer.current, level);
        }
        // A started cycle runs to its end; held, it starts again at once.
        if (shotTimer.current >= kCycleEnd) {
            if (held) {
                // At exactly kCycleEnd this gives 0 and no tick follows, so the next call starts
                // the new cycle at count 0.
                shotTimer.SubInt(kCycleEnd);
            } else {
                shotTimer.Set(kIdle);
            }
        } else {
            shotTimer.Tick();
        }
    }
    if (longTimer.current != kIdle) {
        if (longTimer.current >= kLongCycleEnd) {
            if (held) {
                longTimer.SubInt(kLongCycleEnd);
            } else {
                longTimer.Set(kIdle);
            }
        } else {
            longTimer.Tick();
        }
    }
}

// Takes the two counts before the group, while FireAt takes the group first.
int ShotCtrlInf::Fire(int a, int b, int group) {
    if (player == nullptr) return 0;
    return FireAt(group, a, b, player->pos);
}

int ShotCtrlInf::FireAt(int group, int a, int b, const FVector& at) {
    if (player == nullptr) return 0;
    const ShotTableInf& table = *player->GetShotTable();
    const ShotRecordInf* records = table.Group(group);
    const int count = table.GroupSize(group);
    for (int n = 0; n < count; ++n) {
        const ShotRecordInf& r = records[n];
        // A period of 0 fires on every call. Period 5 with phase 2 fires at a = 2, 7, 12; a
        // nonzero period2 makes b decide instead, and period and phase are then ignored.
        bool fires = true;
        if (r.period != 0) {
            // Signed remainders; the loader keeps periods positive.
            fires = r.period2 != 0 ? b % r.period2 == r.phase2 : a % r.period == r.phase;
        }
        if (!fires) continue;
        const int slot = r.SourceSlot();
        PlayerOptionInf* option = slot != 0 ? player->OptionAt(slot - 1) : nullptr;
        // The low 8 bits hold the index and the bits above it the group: group 2, index 3 gives
        // 515. An index over 255 would run into the group bits.
        Spawn((group << 8) | n, a, at, option);
    }
    return 0;
}

int ShotCtrlInf::Spawn(int32_t record, int a, const FVector& at, PlayerOptionInf* option) {
    if (player == nullptr) return -1;
    const ShotRecordInf* r = player->GetShotRecord(record);
    if (r == nullptr) return -1;
    if (r->kind == ShotRecordInf::kKindLinkedBeam) {
        // A live beam is renewed, not doubled.
        if (ShotInf* beam = LinkedBeam(r->linkSlot)) {
            // Update looks its record up by this id, so the beam follows the new record from then
            // on. Its damage and hit size stay as Init set them.
            beam->recordId = record;
            return 0;
        }
    }
    ShotInf* s = AllocShot();
    if (s == nullptr) return -1;
    // Init releases the shot itself when it fails, so nothing is left to clean up here.
    return s->Init(*this, record, a, at, option);
}

// ---------------------------------------------------------------------------
// One shot

const ShotRecordInf* ShotInf::Record() const {
    const PlayerInf* p = ctrl != nullptr ? ctrl->GetPlayer() : nullptr;
    return p != nullptr ? p->GetShotRecord(recordId) : nullptr;
}

PlayerInf* ShotInf::Player() const {
    return ctrl != nullptr ? ctrl->GetPlayer() : nullptr;
}

void ShotInf::RotateSprite(float angle) {
    if (SprtInf* s = sprite.GetSprt()) RotateSprite(*s, angle);
}

// Turns a flight angle into a sprite rotation according to the sprite's rotation order. An order
// outside 1 to 5 leaves the sprite as it is.
void ShotInf::RotateSprite(SprtInf& s, float angle) {
    float rotation = 0.0f;
    switch (s.RotationOrder()) {
        case 1:
            rotation = angle;
            break;
        case 2:
            if (angle >= -kHalfPi && angle <= kHalfPi) {
                rotation = angle;
                s.SetScaleX(std::fabs(s.scale.x));
            } else {
                // Mirroring keeps a left-flying picture upright: an angle of pi becomes 2 pi, a
                // full turn, with scale x negative. Using the absolute value stops the sign from
                // flipping back on the next call.
                rotation = angle + kPi;
                s.SetScaleX(-std::fabs(s.scale.x));
            }
            break;
        case 3:
            rotation = angle + kPi;
            break;
        case 4:
            rotation = angle + kHalfPi;
            break;
        case 5:
            rotation = angle - kHalfPi;
            break;
        default:
            return;
    }
    s.SetRotateZ(mathNormalizeAngle(rotation));
}

// After a return of -1 the shot has already been released and must not be touched.
int ShotInf::Init(ShotCtrlInf& owner, int32_t record, int a, const FVector& source,
                  PlayerOptionInf* fromOption) {
    ctrl = &owner;
    side = owner.side;
    sideRec = owner.sideRec;
    PlayerInf* p = owner.GetPlayer();
    recordId = record;
    // Record needs both ctrl and recordId, so they are set above.
    const ShotRecordInf* r = Record();
    if (p == nullptr || r == nullptr) {
        Release();
        return -1;
    }
    // A reused shot keeps nothing of its last flight.
    mode = kModeSteered;
    age.Set(0);
    phaseTimer.Set(0);
    target = EnemyID();
    beamTouch = beamShowHit = 0;
    wobble[0] = wobble[1] = 0.0f;
    targetPos = FVector();
    beamAngle = Angle();
    // Release has already removed the old hit object and sprite, so clearing the handles leaves
    // nothing behind.
    hitId = HitID();
    sprite = SprtID();
    damage = r->damage;
    hitW = r->hitW;
    hitH = r->hitH;
    option = fromOption;
    pierce = false;
    flags = p->IsFocused() ? uint32_t{kFlagFocused} : 0u;

    const int source0 = r->SourceSlot();
    if (source0 != 0) {
        PlayerStatusInf* status = gameGetStats(side);
        const int bonus = status == nullptr        ? 0
                          : (flags & kFlagFocused) ? status->GetRedBonus()
                                                   : status->GetBlueBonus();
        // The product is taken before the division, which drops the fraction: damage 15 with a
        // bonus of 10 gives 150 / 100 = 1, so 16.
        damage += damage * bonus / 100;
    }
    onFire = shotFireBehaviour(r->fireBehaviour);
    onUpdate = shotUpdateBehaviour(r->updateBehaviour);
    onHit = shotHitBehaviour(r->hitBehaviour);

    motion.Clear();
    if (source0 == ShotRecordInf::kSourcePosition) {
        motion.position = source;
    } else if (source0 == ShotRecordInf::kSourceOrigin) {
        motion.position = FVector();
    } else if (PlayerOptionInf* o = p->OptionAt(source0 - 1)) {
        motion.position = o->current.ToFVector();
    }

    if (r->kind == ShotRecordInf::kKindLinkedBeam) {
        beamAngle = Angle(r->angle);
        if (r->linkSlot >= 0 && r->linkSlot < ShotCtrlInf::kLinkSlots) {
            // Registering the beam lets the next Spawn for this slot find it and renew it.
            owner.linkInUse[r->linkSlot] = 1;
            owner.linkShot[r->linkSlot] = this;
        }
    }

    motion.SetSpeed(r->speed);
    const bool fromOptionSlot =
        source0 != ShotRecordInf::kSourcePosition && source0 != ShotRecordInf::kSourceOrigin;
    PlayerOptionInf* aimer = fromOptionSlot ? p->OptionAt(source0 - 1) : nullptr;
    // The higher marker is tested first, since such an angle would also pass the test for
    // kSpecialAngle.
    if (r->angle >= kRandomAngle && aimer != nullptr) {
        RandInf& rand = randGameplay();
        // The spread is drawn before the speed, both from the gameplay generator; swapping or
        // adding a draw would change the results that follow. A spread of 1 turns the shot by 15
        // degrees, and a boost of 1 adds 2 to the speed.
        const float spread = rand.GetSigned();
        motion.SetAngle(aimer->angle + spread * (kPi / 12.0f));
        const float boost = rand.GetSigned();
        motion.SetSpeed(boost * 2.0f + r->speed);
    } else if (r->angle >= kSpecialAngle && aimer != nullptr) {
        motion.SetAngle(aimer->angle);
    } else {
        motion.SetAngle(r->angle);
    }
    // The velocity must be ready here, because the start position below is worked out from it.
    motion.CalcVelocity();

    if (r->StartsExactly()) {
        motion.position += FVector(r->offsetX, r->offsetY, 0.0f);
    } else {
        // The first update brings it to source + offset.
        motion.position +=
            FVector(r->offsetX - motion.velocity.x, r->offsetY - motion.velocity.y, 0.0f);
    }

    anm = p->GetAnm();
    // The new sprite is set up through its pointer: a handle would be looked
    // up again for each step.
    SprtInf* made = nullptr;
    // A shot whose sprite could not be made is still set up, and its first Update releases it.
    if (anm != nullptr && anm->CreateSprt(&sprite, nullptr, r->script, kOwnLayer, &made).id == 0)
        made = nullptr;
    if (made != nullptr) RotateSprite(*made, r->angle);

    if ((owner.flags & ShotCtrlInf::kFlagSmallShots) != 0) {
        hitW *= kSmallScale;
        hitH *= kSmallScale;
    }
    if (SprtInf* s = made) {
        const bool small = (owner.flags & ShotCtrlInf::kFlagSmallShots) != 0;
        const float k = r->kind == ShotRecordInf::kKindLinkedBeam ? 1.0f
                        : small                                   ? kSmallScale
                                                                  : kNormalScale;
        s->SetScale2(k, k);
    }

    if (HitCtrlInf* hits = gameGetHitCtrl(0)) {
        hitId = hits->AddRect(motion.position, hitW, hitH, motion.angle, kHitLife, damage);
        if (HitInf* h = hitId.Get()) {
            h->SetCallback(HitInf::kCallbackOwnerShot);
            // The hit object gets the id and not a pointer, so a shot released in the meantime is
            // simply not found.
            h->SetOwnerShot(static_cast<int32_t>(id));
            h->SetKillCredit(true);
        }
    }
    // Set before the fire behaviour runs, so that behaviour can clear it.
    flags |= kFlagHitFollows;

    // Runs once the shot is complete, so it can change any part of it. A nonzero result cancels
    // the shot before its sound plays.
    if (onFire != nullptr && onFire(*this, a) != 0) {
        Release();
        return -1;
    }
    if (r->sound >= 0) g_soundManager.PlaySEAt(r->sound, motion.position.x);
    sprite.SetOffset(motion.position);
    return 0;
}

int ShotInf::Update() {
    const ShotRecordInf* r = Record();
    if (r == nullptr) {
        Release();
        return -1;
    }
    // At the end of its life the shot is not released but its sprite gets interrupt 1. The age of
    // -999 stops this from repeating: with a life of 60 it takes 1059 more ticks to get there
    // again.
    if (r->life > 0 && age.current >= r->life) {
        sprite.Interrupt(1);
        age.Set(-999);
    }
    if (onUpdate != nullptr && onUpdate(*this) != 0) {
        Release();
        return -1;
    }
    // A behaviour may have renewed or changed nothing; the record stays the one of this frame.
    if (mode != kModeTaken) {
        // A taken shot skips both steps and drifts on at the reduced speed from GetDamage.
        motion.angle.AddAssign(r->angleStep);
        motion.SetSpeed(motion.speed + r->speedStep);
    }
    motion.Update();

    // A missing sprite is also how an expired or spent shot ends, once its sprite has gone after
    // the interrupt.
    SprtInf* s = sprite.GetSprt();
    if (s == nullptr) {
        Release();
        return -1;
    }
    if (r->kind != ShotRecordInf::kKindLinkedBeam && r->kind != ShotRecordInf::kKindKeepOffScreen &&
        age.current >= kOffScreenAge) {
        // Without a quad the corners stay at the shot's own place on the screen.
        const float cx = static_cast<float>(g_app.GetPlayfieldCenterX());
        const float top = static_cast<float>(g_app.GetPlayfieldTop());
        const FVector here(motion.position.x + cx, motion.position.y + top, 0.0f);
        FVector corners[4] = {here, here, here, here};
        s->CalcCorners(corners);
        bool inside = false;
        for (const FVector& c : corners) {
            // One corner strictly inside keeps the shot. With its centre at x 200 and a half width
            // of 10, the near corners lie at 190, inside the limit of 192.
            if (c.x > cx - kFieldHalfWidth && c.x < cx + kFieldHalfWidth && c.y > top &&
                c.y < top + kFieldHeight) {
                inside = true;
                break;
            }
        }
        if (!inside) {
            Release();
            return -1;
        }
    }
    if (!hitId.IsNone() && (flags & kFlagHitFollows) != 0) {
        if (HitInf* h = hitId.Get()) {
            h->SetPos(motion.position);
            h->SetAngle(motion.angle);
            h->width = hitW;
            h->height = hitH;
            // Size and damage are copied each time too, so a behaviour only has to change the
            // shot's own fields.
            h->damage = damage;
        }
    }
    s->SetOffset(motion.position);
    RotateSprite(*s, motion.angle);
    // Ticks last, so the first Update sees age 0.
    age.Tick();
    return 0;
}

// A piercing shot deals its damage and flies on unchanged. Any other loses its hit object, so it
// cannot hit again, and slows to an eighth while its sprite finishes.
int32_t ShotInf::GetDamage() {
    if (pierce) return damage;
    motion.position.z = 0.1f;
    sprite.Interrupt(1);
    mode = kModeTaken;
    motion.SetSpeed(motion.speed / 8.0f);
    sprite.SetOffset(motion.position);
    hitId.Remove();
    hitId = HitID();
    return damage;
}

int32_t ShotInf::OnHit(const FVector& pos, const FVector2* size, float angle, float radius) {
    // A hit behaviour replaces GetDamage, so it must call that itself if the shot is to be used
    // up.
    if (onHit != nullptr) return onHit(*this, pos, size, angle, radius);
    return GetDamage();
}

void ShotInf::Release() {
    mode = kModeReleased;
    sprite.Delete();
    hitId.Remove();
    hitId = HitID();
    if (ctrl != nullptr) {
        // A beam released any way leaves its link slot free.
        for (int i = 0; i < ShotCtrlInf::kLinkSlots; ++i) ctrl->FreeLink(i, this);
    }
    node.Unlink();
    // Needs the id, so it comes before the id is set to 0, as does reading the heap bit.
    if (ctrl != nullptr) ctrl->ForgetId(*this);
    const bool fromHeap = (id & kHeapBit) != 0;
    if (!fromHeap && ctrl != nullptr) ctrl->free.PushFront(&node);
    id = 0;
    // Must stay last: the holder may free the memory, and no field can be used after that.
    if (fromHeap && ctrl != nullptr) ctrl->overflow_.Give(this);
}
