// The shots' behaviour tables: what a record names at bytes 72 (fire), 76
// (update) and 84 (hit). Fire behaviours aim, spread, pierce or start a beam;
// update behaviours home, accelerate, ambush, stretch, slash or run a beam;
// hit behaviours throw sparks, trim a beam to its target or explode. Every
// random draw is the gameplay generator's unless a spark's says otherwise.
#include <cmath>

#include "bullet/collision.h"
#include "core/rand.h"
#include "core/soundmgr.h"
#include "enemy/enemyctl.h"
#include "game/gamestate.h"
#include "player/player.h"
#include "player/shot.h"
#include "sprite/effect.h"

namespace {

constexpr float kUp = -kHalfPi;
constexpr float kDegree = kPi / 180.0f;
constexpr int kSoundBeam = 20;
constexpr int kSoundSlash = 27;
constexpr int kSoundHitTarget = 40;
constexpr int kSoundExplosion = 65;
constexpr int kSparkScript = 147;
constexpr int kStretchChildScript = 9;
constexpr float kBeamMax = 512.0f;
constexpr float kBeamGrowth = 18.0f;

float Signed() {
    return randGameplay().GetSigned();
}

float AngleBetween(const FVector& from, const FVector& to) {
    return std::atan2(to.y - from.y, to.x - from.x);
}

EnemyCtrlInf* Enemies(const ShotInf& s) {
    return s.sideRec != nullptr ? s.sideRec->enemyCtrl.Get() : nullptr;
}

// Not skipped by the nearest-enemy search: shots may hurt it and it is
// neither hidden, scrolling nor kept out of targeting.
bool Hittable(const EnemyInf& e) {
    constexpr uint32_t kSkipFlags = EnemyDataInf::kFlagNoShotDamage | EnemyDataInf::kFlagHidden;
    constexpr uint32_t kSkipState = EnemyDataInf::kStateScroll | EnemyDataInf::kStateNoTarget;
    return (e.data.flags & kSkipFlags) == 0 && (e.data.state & kSkipState) == 0;
}

EnemyInf* Nearest(const ShotInf& s, float radius, EnemyID* id = nullptr) {
    EnemyCtrlInf* enemies = Enemies(s);
    if (enemies == nullptr) {
        if (id != nullptr) *id = EnemyID();
        return nullptr;
    }
    EnemyID found;
    enemies->FindNearest(&found, s.motion.position, radius);
    if (id != nullptr) *id = found;
    return enemies->FindEnemy(found);
}

// Among the hittable enemies that `accept` takes, the one `key` makes
// smallest below 999.
template <class Accept, class Key>
EnemyInf* Least(const ShotInf& s, Accept accept, Key key) {
    EnemyCtrlInf* enemies = Enemies(s);
    if (enemies == nullptr) return nullptr;
    EnemyInf* best = nullptr;
    float least = 999.0f;
    LinkInf<EnemyInf*>& head = enemies->Enemies();
    for (LinkInf<EnemyInf*>* n = head.next; n != nullptr && n != &head; n = n->next) {
        EnemyInf* e = n->item;
        if (e == nullptr || !Hittable(*e) || !accept(*e)) continue;
        const float k = key(*e);
        if (k < least) {
            least = k;
            best = e;
        }
    }
    return best;
}

const FVector& PosOf(const EnemyInf& e) {
    return e.data.motion.position;
}

float Param(const ShotInf& s) {
    const ShotRecordInf* r = s.Record();
    return r != nullptr ? r->param : 0.0f;
}

void SetAngle(ShotInf& s, float a) {
    s.motion.SetAngle(a);
}

// The shot's target when it still exists and is hittable; otherwise the
// target is dropped.
EnemyInf* KeptTarget(ShotInf& s) {
    EnemyCtrlInf* enemies = Enemies(s);
    EnemyInf* e = enemies != nullptr ? enemies->FindEnemy(s.target) : nullptr;
    if (e == nullptr || !Hittable(*e)) {
        s.target = EnemyID();
        return nullptr;
    }
    return e;
}

// ---------------------------------------------------------------------------
// Fire behaviours (shot, counter a): every one keeps the shot.

int FireForget(ShotInf& s, int) {
    s.target = EnemyID();
    return 0;
}

int FireSweep(ShotInf& s, int) {
    const ShotRecordInf* r = s.Record();
    if (r == nullptr || s.ctrl == nullptr) return 0;
    const float t = static_cast<float>(s.ctrl->sweepClock.Mod(120));
    const float v = std::sin(t * kTwoPi / 120.0f) * r->sweep;
    if (r->angle < kUp - 0.001f) {
        SetAngle(s, r->angle - v);
    } else if (r->angle >= kUp + 0.001f) {
        SetAngle(s, r->angle + v);
    }
    return 0;
}

int FireAim(ShotInf& s, int) {
    EnemyInf* e = Nearest(s, 400.0f, &s.target);
    SetAngle(s, e != nullptr ? AngleBetween(s.motion.position, PosOf(*e)) : kUp);
    return 0;
}

int FireAimAcross(ShotInf& s, int) {
    const FVector at = s.motion.position;
    EnemyInf* e = Least(
        s, [&](const EnemyInf& x) { return PosOf(x).y >= at.y - 24.0f; },
        [&](const EnemyInf& x) { return std::fabs(PosOf(x).x - at.x); });
    if (e != nullptr) SetAngle(s, AngleBetween(at, PosOf(*e)));
    return 0;
}

int FireSpread5(ShotInf& s, int) {
    SetAngle(s, s.motion.angle + Signed() * 5.0f * kDegree);
    return 0;
}

int FireAimSpread(ShotInf& s, int) {
    EnemyInf* e = Nearest(s, 600.0f, &s.target);
    SetAngle(s, e != nullptr
                    ? AngleBetween(s.motion.position, PosOf(*e)) + Signed() * 5.0f * kDegree
                    : kUp);
    return 0;
}

int FireAmbushStart(ShotInf& s, int) {
    s.target = EnemyID();
    s.SetPhase(0);
    return 0;
}

int BeamStart(ShotInf& s, int interval) {
    s.hitW = 0.0f;
    if (PlayerInf* p = s.Player()) g_soundManager.PlaySEAt(kSoundBeam, p->pos.x);
    if (HitInf* h = s.hitId.Get()) {
        h->SetHitInterval(interval);
        h->width = 0.0f;
    }
    s.flags &= ~ShotInf::kFlagHitFollows;
    return 0;
}

int FireBeam(ShotInf& s, int) {
    return BeamStart(s, 1);
}

int FireBeamSlow(ShotInf& s, int) {
    return BeamStart(s, 4);
}

int FireSpread4(ShotInf& s, int) {
    SetAngle(s, s.motion.angle + Signed() * kTwoPi / 90.0f);
    return 0;
}

int FireSpreadParam(ShotInf& s, int) {
    SetAngle(s, s.motion.angle + Signed() * Param(s));
    return 0;
}

int FireAimHighest(ShotInf& s, int) {
    const FVector at = s.motion.position;
    EnemyInf* e = Least(
        s, [](const EnemyInf&) { return true; },
        [&](const EnemyInf& x) { return PosOf(x).y - at.y; });
    if (e != nullptr) SetAngle(s, AngleBetween(at, PosOf(*e)) + Signed() * Param(s));
    return 0;
}

int FireNothing(ShotInf&, int) {
    return 0;
}

int FireFromOption(ShotInf& s, int) {
    const ShotRecordInf* r = s.Record();
    if (s.option != nullptr) s.motion.position = s.option->current.ToFVector();
    if (r != nullptr && s.ctrl != nullptr)
        SetAngle(s, s.ctrl->aimAngle + r->angle + s.ctrl->aimSpread * r->param);
    return 0;
}

int FireAimNear(ShotInf& s, int) {
    EnemyInf* e = Nearest(s, 128.0f);
    SetAngle(s, e != nullptr ? AngleBetween(s.motion.position, PosOf(*e)) : kUp);
    return 0;
}

int FireRandomHalf(ShotInf& s, int) {
    SetAngle(s, randGameplay().GetAngle() * 0.5f + kUp);
    return 0;
}

int FireAwayFromPlayer(ShotInf& s, int) {
    PlayerInf* p = s.Player();
    const float away = p != nullptr ? p->AngleTo(s.motion.position) : kUp;
    SetAngle(s, away + Signed() * kTwoPi / 180.0f);
    s.motion.SetSpeed(16.0f);
    return 0;
}

int FireFromBelow(ShotInf& s, int) {
    s.motion.position.y = 480.0f;
    s.motion.position.x += Signed() * 32.0f;
    return 0;
}

int HomingStart(ShotInf& s, float spread) {
    if (Enemies(s) == nullptr) return 0;
    if (s.target.IsNone()) Nearest(s, 640.0f, &s.target);
    if (EnemyInf* e = KeptTarget(s)) {
        const float a = AngleBetween(s.motion.position, PosOf(*e));
        SetAngle(s, spread != 0.0f ? a + Signed() * spread : a);
    }
    return 0;
}

int FireHoming(ShotInf& s, int) {
    return HomingStart(s, 0.0f);
}

int FireHomingSpread(ShotInf& s, int) {
    return HomingStart(s, 5.0f * kPi / 90.0f);
}

int FirePierce(ShotInf& s, int) {
    s.pierce = true;
    return 0;
}

int FireRandomFifth(ShotInf& s, int) {
    SetAngle(s, randGameplay().GetAngle() * 0.2f + kUp);
    return 0;
}

int FireScatterLarge(ShotInf& s, int) {
    s.motion.position.x += Signed() * 32.0f;
    if (SprtInf* sp = s.sprite.GetSprt()) sp->SetScale(2.0f, 2.0f);
    return 0;
}

int FirePierceDrift(ShotInf& s, int) {
    s.pierce = true;
    SetAngle(s, Signed() * kPi / 18.0f + kUp);
    s.wobble[0] = s.wobble[1] = 0.0f;
    return 0;
}

int FirePierceLean(ShotInf& s, int) {
    s.pierce = true;
    s.flags &= ~ShotInf::kFlagHitFollows;
    PlayerInf* p = s.Player();
    const float step = p != nullptr ? p->stepF.x : 0.0f;
    float a = kUp;
    if (step < -0.1f) {
        a = kUp - 6.0f * kDegree;
    } else if (step > 0.1f) {
        a = kUp + 6.0f * kDegree;
    }
    SetAngle(s, a);
    return 0;
}

int FireSpread10(ShotInf& s, int) {
    SetAngle(s, s.motion.angle + Signed() * kPi / 18.0f);
    return 0;
}

int FireRandomQuarter(ShotInf& s, int) {
    SetAngle(s, randGameplay().GetAngle() * 0.25f + kUp);
    return 0;
}

constexpr ShotInf::FireFn kFire[ShotTableInf::kFireBehaviours] = {
    nullptr,             // 0
    FireForget,          // 1
    FireSweep,           // 2
    FireAim,             // 3
    FireAimAcross,       // 4
    FireSpread5,         // 5
    FireAimSpread,       // 6
    FireAmbushStart,     // 7
    FireBeam,            // 8
    FireBeam,            // 9
    FireSpread4,         // 10
    FireSpreadParam,     // 11
    FireAimHighest,      // 12
    FireNothing,         // 13
    FireFromOption,      // 14
    FireAimNear,         // 15
    FireRandomHalf,      // 16
    FireAwayFromPlayer,  // 17
    FireNothing,         // 18
    FireFromBelow,       // 19
    FireHoming,          // 20
    FirePierce,          // 21
    FireHomingSpread,    // 22
    FireRandomFifth,     // 23
    FireScatterLarge,    // 24
    FirePierceDrift,     // 25
    FirePierceLean,      // 26
    FireBeamSlow,        // 27
    FirePierce,          // 28
    FireSpread10,        // 29
    FirePierce,          // 30
    FireRandomQuarter,   // 31
};

// ---------------------------------------------------------------------------
// Update behaviours (shot): non-zero releases it.

int UpdateHoming(ShotInf& s) {
    if (s.mode == ShotInf::kModeTaken) return 0;
    EnemyInf* e = nullptr;
    if (Enemies(s) != nullptr) {
        if (s.target.IsNone()) Nearest(s, 256.0f, &s.target);
        e = KeptTarget(s);
    }
    if (e == nullptr) {
        s.motion.SetSpeed(std::fmin(s.motion.speed + 0.1f, 16.0f));
        return 0;
    }
    if (s.age.current >= 60) {
        s.motion.SetSpeed(s.motion.speed + 0.2f);
        return 0;
    }
    const float d = mathAngleDiff(AngleBetween(s.motion.position, PosOf(*e)), s.motion.angle);
    float speed = s.motion.speed;
    if (std::fabs(d) >= kPi / 4.0f) {
        speed = std::fmax(speed - 0.2f, 4.0f);
    } else if (std::fabs(d) < kPi / 12.0f) {
        speed = std::fmin(speed + 0.2f, 16.0f);
    }
    s.motion.angle.AddAssign(d * 0.08f);
    s.motion.SetSpeed(speed);
    return 0;
}

int UpdateAccelerate3(ShotInf& s) {
    if (s.mode == ShotInf::kModeSteered) s.motion.SetSpeed(s.motion.speed + 0.3f);
    return 0;
}

int UpdateAmbush(ShotInf& s) {
    if (s.mode == ShotInf::kModeTaken) return 0;
    if (s.Phase() == 0) {
        EnemyCtrlInf* enemies = Enemies(s);
        if (enemies != nullptr && s.target.IsNone()) {
            const FVector& at = s.motion.position;
            LinkInf<EnemyInf*>& head = enemies->Enemies();
            for (LinkInf<EnemyInf*>* n = head.next; n != nullptr && n != &head; n = n->next) {
                const EnemyInf* e = n->item;
                if (e == nullptr || !e->IsTargetable() || !Hittable(*e)) continue;
                const FVector& p = PosOf(*e);
                if (at.y < p.y - 16.0f || at.y > p.y + 16.0f || std::fabs(at.x - p.x) < 16.0f)
                    continue;
                s.SetPhase(1);
                s.sprite.Interrupt(2);
                s.phaseTimer.Set(0);
                s.motion.SetSpeed(0.0f);
                s.targetPos = p;
                break;
            }
        }
    } else if (s.Phase() == 1 && s.phaseTimer.current == 4) {
        SetAngle(s, s.motion.position.x > s.targetPos.x ? -kPi : 0.0f);
        s.motion.SetSpeed(14.0f);
        s.SetPhase(2);
    }
    s.phaseTimer.Tick();
    return 0;
}

// Where a beam's hit object and sprite go, and when it ends.
int UpdateBeam(ShotInf& s, float rate, bool fullHit) {
    const ShotRecordInf* r = s.Record();
    PlayerInf* p = s.Player();
    if (r == nullptr || p == nullptr || s.ctrl == nullptr) return 0;
    const FVector base = s.option != nullptr ? s.option->current.ToFVector() : p->pos;
    s.motion.position = base + FVector(r->offsetX, r->offsetY, 0.0f);

    const float d = mathAngleDiff(r->angle, s.motion.angle);
    if (std::fabs(d) > 0.001f) {
        s.motion.angle.AddAssign(d * rate);
    } else {
        SetAngle(s, r->angle);
    }
    if (s.mode == ShotInf::kModeTaken) return 0;

    g_soundManager.SetSEPan(kSoundBeam, p->pos.x);
    if (s.hitW < kBeamMax) s.hitW += kBeamGrowth;
    HitInf* h = s.hitId.Get();
    if (h != nullptr) h->width = s.hitW;
    const float a = s.motion.angle;
    const FVector centre(s.motion.position.x + std::cos(a) * s.hitW / 2.0f,
                         s.motion.position.y + std::sin(a) * s.hitW / 2.0f, 0.0f);
    if (h != nullptr) {
        h->SetPos(centre);
        if (fullHit) {
            h->SetAngle(a);
            h->damage = r->damage;
        }
    }
    if (SprtInf* sp = s.sprite.GetSprt()) {
        sp->fvars[0] = s.hitW;
        sp->fvars[1] = s.hitW / kBeamMax;
    }
    if (s.beamTouch == 0 && s.mode == ShotInf::kModeSteered && s.beamShowHit != 0) {
        s.sprite.Interrupt(3);
        s.beamShowHit = 0;
    }

    if (s.mode == ShotInf::kModeSteered) {
        PlayerHooks& hooks = playerHooks();
        const bool cycle = s.ctrl->IsCycleRunning();
        const bool enemies = Enemies(s) != nullptr;
        bool goes;
        if (fullHit) {
            const bool struck = p->state == PlayerInf::kDying || p->state == PlayerInf::kHitWindow;
            const bool rebuilt = (s.ctrl->flags & ShotCtrlInf::kFlagOptionsRebuilt) != 0;
            const bool aged = r->holdFrames > 0 && s.age.current >= r->holdFrames;
            const bool orphan =
                s.option != nullptr && !p->GetShotTable()->GroupHasLinkedBeam(
                                           hooks.StoneShotGroup(*p), s.option->index + 1);
            goes = (r->holdFrames == 0 && !cycle) || struck || rebuilt || hooks.IsMsgActive() ||
                   !enemies || aged || orphan || hooks.MainAttackFiring(s.side);
        } else {
            goes = (r->holdFrames == 0 && !cycle) || hooks.IsMsgActive() || !enemies ||
                   hooks.StoneAttackState(s.side) == 0;
        }
        if (goes) {
            s.hitId.Remove();
            s.hitId = HitID();
            s.mode = ShotInf::kModeTaken;
            s.sprite.Interrupt(1);
            s.ctrl->FreeLink(r->linkSlot, &s);
            g_soundManager.StopSE(kSoundBeam);
        }
    }
    s.beamTouch = 0;
    return 0;
}

int UpdateBeamFast(ShotInf& s) {
    return UpdateBeam(s, 0.4f, true);
}

int UpdateBeamSlow(ShotInf& s) {
    return UpdateBeam(s, 0.1f, false);
}

int UpdateNothing(ShotInf&) {
    return 0;
}

int UpdateBounce(ShotInf& s) {
    if (s.mode != ShotInf::kModeSteered) return 0;
    const float x = s.motion.position.x;
    if (x < -192.0f || x > 192.0f) SetAngle(s, -kPi - s.motion.angle);
    return 0;
}

int UpdateAccelerate1(ShotInf& s) {
    if (s.mode == ShotInf::kModeSteered) s.motion.SetSpeed(s.motion.speed + 0.1f);
    return 0;
}

int UpdateBrake(ShotInf& s) {
    if (s.mode == ShotInf::kModeSteered) s.motion.SetSpeed(s.motion.speed - 0.22f);
    return s.age.current >= 20 ? 1 : 0;
}

int UpdatePause(ShotInf& s) {
    if (s.mode != ShotInf::kModeSteered) return 0;
    if (s.age.current >= 120) {
        s.motion.SetSpeed(s.motion.speed + 0.2f);
    } else if (s.motion.speed > 0.0f) {
        float speed = s.motion.speed - 0.95f;
        if (speed <= 0.2f) speed = 0.2f;
        s.motion.SetSpeed(speed);
    }
    return 0;
}

int UpdateDrift(ShotInf& s) {
    if (s.age.Mod(30) == 0) {
        const float turn = Signed() * kDegree;
        const float push = Signed() * 0.2f;
        s.wobble[0] = turn;
        s.wobble[1] = push;
    }
    s.motion.angle.AddAssign(s.wobble[0]);
    if (s.motion.speed >= 2.0f || s.wobble[1] >= 0.0f)
        s.motion.SetSpeed(s.motion.speed + s.wobble[1]);
    return 0;
}

int UpdateStretch(ShotInf& s) {
    s.motion.SetSpeed(s.motion.speed + 0.1f);
    float length = 16.0f;
    if (SprtInf* child = s.sprite.FindChild(kStretchChildScript, 0)) {
        child->SetScaleX(child->scale.x + s.motion.speed);
        length = child->scale.x;
    }
    if (HitInf* h = s.hitId.Get()) {
        FVector2 dir;
        vec2Normalize(dir, FVector2(s.motion.velocity.x, s.motion.velocity.y));
        h->SetPos(FVector(s.motion.position.x - dir.x * length / 2.0f,
                          s.motion.position.y - dir.y * length / 2.0f, s.motion.position.z));
        h->SetAngle(s.motion.angle);
        h->width = length;
        h->height = 28.0f;
        h->damage = s.damage;
    }
    return s.age.current >= 130 ? 1 : 0;
}

int UpdateSlash(ShotInf& s) {
    const ShotRecordInf* r = s.Record();
    if (r == nullptr) return 0;
    const int32_t delay = r->delay;
    const int64_t age = s.age.current;
    if (age == delay) {
        s.motion.SetSpeed(0.0f);
        s.motion.flags |= MotionInf::kFrozen;
        s.sprite.Interrupt(2);
        g_soundManager.PlaySE(kSoundSlash, s.side != 0 ? 100 : -100);
    }
    const float a = s.motion.angle;
    if (age > delay && age <= int64_t{delay} + 10) {
        s.motion.position.x += std::cos(a) * 4.0f;
        s.motion.position.y += std::sin(a) * 4.0f;
    }
    if (age >= int64_t{delay} + 10 && age < int64_t{delay} + 20) {
        const FVector size(24.0f, 56.0f, 0.0f);
        playerHooks().CancelBulletsInRotRect(s.side, s.motion.position, size, a);
        playerHooks().CancelLasersInRotRect(s.side, s.motion.position, size, a);
    }
    return 0;
}

int UpdateBendUp(ShotInf& s) {
    if (s.mode != ShotInf::kModeSteered) return 0;
    s.motion.SetSpeed(s.motion.speed + 0.1f);
    s.motion.angle.AddAssign((kUp - s.motion.angle) * 0.05f);
    return 0;
}

constexpr ShotInf::UpdateFn kUpdate[ShotTableInf::kUpdateBehaviours] = {
    nullptr,            // 0
    UpdateHoming,       // 1
    UpdateAccelerate3,  // 2
    UpdateAmbush,       // 3
    UpdateBeamFast,     // 4
    UpdateBeamSlow,     // 5
    UpdateAccelerate3,  // 6
    UpdateNothing,      // 7
    UpdateBounce,       // 8
    UpdateAccelerate1,  // 9
    UpdateBrake,        // 10
    UpdatePause,        // 11
    UpdateDrift,        // 12
    UpdateStretch,      // 13
    UpdateAccelerate1,  // 14
    UpdateSlash,        // 15
    UpdateBendUp,       // 16
};

// ---------------------------------------------------------------------------
// Hit behaviours (shot, area): the damage of this hit.

// A spark of the effect file at the shot, turned by the angle; null without one.
SprtInf* Spark(ShotInf& s, float rotation) {
    EffectInf* effect = gameGetEffectInf(s.side);
    SprtGroupInf* group =
        effect != nullptr ? effect->GetAnmGroup(EffectInf::kGroupEffect) : nullptr;
    if (group == nullptr) return nullptr;
    SprtInf* sp = nullptr;
    group->CreateSprite(nullptr, "effect", kSparkScript, &s.motion.position, rotation, kOwnLayer,
                        &sp);
    return sp;
}

int32_t HitSparkBack(ShotInf& s, const FVector&, const FVector2*, float, float) {
    RandInf& rand = randGameplay();
    const float rotation = s.motion.angle + rand.GetSigned() * 20.0f * kDegree + kPi;
    const uint32_t red = 127 + rand.Range(128);
    const uint32_t green = 64 + rand.Range(64);
    const uint32_t blue = 64 + rand.Range(64);
    const uint32_t alpha = 96 + rand.Range(64);
    if (SprtInf* sp = Spark(s, rotation)) {
        sp->SetRotateZ(rotation);
        sp->SetColor(alpha << 24 | red << 16 | green << 8 | blue);
    }
    return s.GetDamage();
}

void BeamTouch(ShotInf& s) {
    s.beamTouch = 1;
    if (s.beamShowHit == 0) {
        s.sprite.Interrupt(2);
        s.beamShowHit = 1;
    }
}

int32_t HitBeam(ShotInf& s, const FVector& pos, const FVector2* size, float angle, float radius) {
    BeamTouch(s);
    HitInf* h = s.hitId.Get();
    const FVector& from = s.motion.position;
    const float a = s.motion.angle;
    // The beam's thickness widens what it must reach.
    const float thickness = h != nullptr ? h->height : s.hitH;
    if (size != nullptr) {
        FVector first = from, second = from;
        if (hitLineRotRect(first, second, from, a, pos.x, pos.y, size->x + thickness,
                           size->y + thickness, angle) != 0) {
            const float towards = mathAngleDiff(AngleBetween(from, first), a);
            s.hitW = std::fabs(towards) < kHalfPi ? vecDistance(from, first) + 8.0f : 8.0f;
            if (h != nullptr) h->width = s.hitW;
        } else {
            s.hitW = vecDistance(from, pos) - 24.0f;
            if (h != nullptr) h->width = s.hitW + 16.0f;
        }
    } else {
        float entry = 0.0f, exit = 0.0f;
        hitLineCircle(entry, exit, from, a, pos, thickness / 2.0f + radius);
        s.hitW = entry + 8.0f;
        if (h != nullptr) h->width = s.hitW;
    }
    if (s.age.Every(2)) {
        PlayerInf* p = s.Player();
        const ShotRecordInf* r = s.Record();
        EffectInf* effect = gameGetEffectInf(s.side);
        SprtGroupInf* anm = p != nullptr ? p->GetAnm() : nullptr;
        if (anm != nullptr && r != nullptr) {
            const FVector tip(from.x + std::cos(a) * s.hitW, from.y + std::sin(a) * s.hitW, 0.0f);
            SprtID id;
            SprtInf* sp = nullptr;
            anm->CreateSprite(&id, nullptr, r->sparkScript, &tip, a, kOwnLayer, &sp);
            if (sp != nullptr) {
                if (effect != nullptr) effect->TrackSprt(id);
                sp->SetRotateZ(a);
                sp->StartPosInterp(20, 4, FVector(),
                                   FVector(std::cos(a) * 64.0f, std::sin(a) * 64.0f, 0.0f));
            }
        }
    }
    return h != nullptr && s.age.Every(4) ? h->damage : 0;
}

int32_t HitBeamTouch(ShotInf& s, const FVector&, const FVector2*, float, float) {
    BeamTouch(s);
    HitInf* h = s.hitId.Get();
    return h != nullptr && s.age.Ticked() ? h->damage : 0;
}

// A circle of hit that grows at the shot; the shot fades and loses its own.
int32_t Explode(ShotInf& s, float growth, int duration, int interval, float shotSpeed,
                float drift) {
    const ShotRecordInf* r = s.Record();
    if (HitCtrlInf* hits = gameGetHitCtrl(0); hits != nullptr && r != nullptr) {
        HitID id = hits->AddCircle(s.motion.position, 24.0f, growth, duration, r->damage);
        if (HitInf* h = id.Get()) {
            h->SetHitInterval(interval);
            h->SetKillCredit(true);
            h->SetArea(s.motion);
            if (drift > 0.0f) {
                h->SetSpeed(drift);
                h->SetAngle(kUp);
            }
        }
    }
    s.sprite.Interrupt(1);
    s.mode = ShotInf::kModeTaken;
    s.hitId.Remove();
    s.hitId = HitID();
    s.motion.SetSpeed(shotSpeed);
    g_soundManager.PlaySEAt(kSoundExplosion, s.motion.position.x);
    return s.damage;
}

int32_t HitExplode(ShotInf& s, const FVector&, const FVector2*, float, float) {
    return Explode(s, 1.0f, 16, 2, 0.3f, 0.3f);
}

int32_t HitSound(ShotInf& s, const FVector& pos, const FVector2*, float, float) {
    g_soundManager.PlaySEAt(kSoundHitTarget, pos.x);
    return s.GetDamage();
}

int32_t HitExplodeGrowing(ShotInf& s, const FVector&, const FVector2*, float, float) {
    return Explode(s, Param(s), 20, 4, 2.0f, 0.0f);
}

int32_t HitSparkEffect(ShotInf& s, const FVector&, const FVector2*, float, float) {
    const float rotation = s.motion.angle + randPresentation().GetSigned() * 20.0f * kDegree;
    if (SprtInf* sp = Spark(s, rotation)) sp->SetRotateZ(rotation);
    return s.GetDamage();
}

int32_t HitSparkGrowing(ShotInf& s, const FVector&, const FVector2*, float, float) {
    RandInf& rand = randPresentation();
    const float rotation = s.motion.angle + rand.GetSigned() * 20.0f * kDegree;
    const uint32_t red = 127 + rand.Range(128);
    const uint32_t green = 64 + rand.Range(128);
    const uint32_t blue = 64 + rand.Range(64);
    if (SprtInf* sp = Spark(s, rotation)) {
        sp->SetRotateZ(rotation);
        sp->StartScaleInterp(20, 0, FVector2(1.0f, 1.0f), FVector2(3.0f, 3.0f));
        sp->SetRGB(red << 16 | green << 8 | blue);
    }
    return s.GetDamage();
}

int32_t HitDefault(ShotInf& s, const FVector&, const FVector2*, float, float) {
    return s.GetDamage();
}

constexpr ShotInf::HitFn kHit[ShotTableInf::kHitBehaviours] = {
    nullptr,            // 0: the default hit
    HitSparkBack,       // 1
    HitBeam,            // 2
    HitBeamTouch,       // 3
    HitExplode,         // 4
    HitSound,           // 5
    HitExplodeGrowing,  // 6
    HitSparkEffect,     // 7
    HitSparkGrowing,    // 8
    HitDefault,         // 9
    HitExplode,         // 10
};

}  // namespace

ShotInf::FireFn shotFireBehaviour(int index) {
    return index >= 0 && index < ShotTableInf::kFireBehaviours ? kFire[index] : nullptr;
}

ShotInf::UpdateFn shotUpdateBehaviour(int index) {
    return index >= 0 && index < ShotTableInf::kUpdateBehaviours ? kUpdate[index] : nullptr;
}

ShotInf::HitFn shotHitBehaviour(int index) {
    return index >= 0 && index < ShotTableInf::kHitBehaviours ? kHit[index] : nullptr;
}
