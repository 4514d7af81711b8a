/*
 * Moves the orbs of the first character's bomb through circling, release and homing, and ends the
 * bomb once their sprites have played out. Calc fills orbs 0 to 7 at frame 0 and 8 to 15 at frame
 * 40; each then runs on its own timer in UpdateOrb, which hands it to Home after its release. Calc
 * carries each orb's hit circle along with it and explodes the orb when that circle has dealt
 * enough. Every explosion goes through ExplodeOrb, which drops the hit and marks the orb dead.
 */
#include <algorithm>
#include <cmath>

#include "bullet/bullet.h"
#include "bullet/hit.h"
#include "core/memctrl.h"
#include "core/screen.h"
#include "core/soundmgr.h"
#include "enemy/enemyctl.h"
#include "game/gamestate.h"
#include "player/bomb.h"
#include "player/player.h"

namespace {

constexpr const char* kAozelaGroup = "pl00";
constexpr int kSoundExplode = 27;
constexpr int kSoundSecondRing = 44;
constexpr int kFirstRingDamage = 15;
constexpr int kSecondRingDamage = 7;
constexpr float kRingTurn = kPi / 30.0f;
constexpr float kRadiusChange = kPi / 64.0f;
constexpr float kCircleGrowth = 1.5f;
constexpr int kCircleFrames = 90;
constexpr int kReleaseSpacing = 10;
constexpr float kHomingReach = 512.0f;
constexpr int kHitInterval = 3;
constexpr int kOrbHitFrames = 9999;
constexpr float kOrbCancelRadius = 64.0f;
constexpr int kCancelEvery = 8;
constexpr float kExplosionRadius = 128.0f;
constexpr float kBlastRadius = 64.0f;
constexpr float kBlastGrowth = 8.0f;
constexpr int kBlastFrames = 11;
constexpr int kBlastDamage = 100;
// Where an orb with nothing to home on slows down: outside x -160..160, y 32..416.
constexpr float kKeepLeft = -160.0f, kKeepRight = 160.0f, kKeepTop = 32.0f, kKeepBottom = 416.0f;

bool Untargetable(const EnemyInf& e) {
    constexpr uint32_t kFlags = EnemyDataInf::kFlagNoShotDamage | EnemyDataInf::kFlagHidden;
    constexpr uint32_t kState = EnemyDataInf::kStateScroll | EnemyDataInf::kStateNoTarget;
    return (e.data.flags & kFlags) != 0 || (e.data.state & kState) != 0;
}

void CancelBulletsAround(int side, const FVector& at, float radius) {
    if (BulletInf* bullets = gameGetBullets(side))
        bullets->CancelInCircle(at, radius, 0, BulletInf::kNoCancelLimit, 0);
}

}  // namespace

BombBaseInf* BombAozelAInf::Create() {
    return MemCtrlInf::New<BombAozelAInf>("BombAozelAInf");
}

BombAozelAInf::~BombAozelAInf() {
    // Orbs left to play out are not ours to delete; their hit objects are.
    for (BombOrbInf& orb : orbs) {
        // ExplodeOrb empties this handle, so only orbs that never exploded get here. Their circles
        // were made to last 9999 frames and would go on dealing damage with no orb around them.
        if (!orb.hit.IsNone()) orb.hit.Remove();
    }
}

FVector BombAozelAInf::PlayerPos() const {
    PlayerInf* p = Player();
    // Without a player the bomb stays at the place Init stored, or at the origin if there was none
    // then either.
    return p != nullptr ? p->pos : motion.position;
}

int BombAozelAInf::Init(int sideIndex) {
    // Set ahead of InitCommon, because PlayerPos on the next line looks the player up by side.
    side = sideIndex;
    motion.position = PlayerPos();
    InitCommon(sideIndex);
    sprite = CreatePlayerSprite(kAozelaGroup, kMainScript, motion.position);
    timer.Set(0);
    return 0;
}

// k is the place within the ring, 0 to 7 in both rings. It sets the starting angle, so k = 2
// starts at pi/2, and later the release time.
void BombAozelAInf::SetupOrb(BombOrbInf& orb, int k, const FVector& at, int damage,
                             float radiusChange, float step) {
    orb.motion.Clear();
    orb.motion.SetModePolar();
    orb.motion.SetVelocity(at);  // the circle's centre
    // All orbs of a ring start on the player and spread out from there.
    orb.motion.SetRadius(0.0f);
    orb.motion.SetAngle(static_cast<float>(k) * kPi / 4.0f);
    orb.motion.SetRate(radiusChange);
    orb.motion.position = at;
    orb.step = step;
    orb.sprite = CreatePlayerSprite(kAozelaGroup, kOrbScript, orb.motion.position);
    orb.alive = 1;
    orb.timer.Set(0);
    orb.index = k;
    orb.target = EnemyID{};
    orb.enemy = nullptr;
    orb.hit = HitID{};
    if (HitCtrlInf* hits = gameGetHitCtrl(0)) {
        orb.hit = hits->AddCircle(at, BombOrbInf::kRadius, 0.0f, kOrbHitFrames, damage);
        if (HitInf* h = orb.hit.Get()) h->SetHitInterval(kHitInterval);
        orb.hit.SetReportFlag();
    }
}

int BombAozelAInf::Calc() {
    if (PlayerInf* p = Player()) p->SetInvincible(kInvincibleFrames);
    const FVector playerPos = PlayerPos();
    sprite.Place(playerPos);
    const int32_t t = timer.current;

    // The minimum is needed because no orb has a sprite at frame 0: without it the bomb would end
    // on its first call. After that, the bomb waits for exploded orbs to finish their animation.
    if (t >= kEarliestEnd && std::none_of(std::begin(orbs), std::end(orbs),
                                          [](BombOrbInf& o) { return o.sprite.IsAlive(); })) {
        sprite.Interrupt(1);
        return -1;
    }
    if (t == kExplodeAllFrame) {
        for (BombOrbInf& orb : orbs) ExplodeOrb(orb);
        sprite.Interrupt(1);
        // This branch returns early, so it ticks the timer itself; otherwise the count would stay
        // at 240.
        timer.Tick();
        return 0;
    }
    if (timer.Ticked()) {
        if (t == 0) {
            for (int k = 0; k < kRingSize; ++k) {
                SetupOrb(orbs[k], k, playerPos, kFirstRingDamage, kRadiusChange, kRingTurn);
            }
        } else if (t == kSecondRingFrame) {
            g_soundManager.PlaySEAt(kSoundSecondRing, playerPos.x);
            for (int k = 0; k < kRingSize; ++k) {
                SetupOrb(orbs[kRingSize + k], k, playerPos, kSecondRingDamage, -kRadiusChange,
                         -kRingTurn);
            }
        }
    }
    for (BombOrbInf& orb : orbs) {
        if (orb.alive == 0) continue;
        UpdateOrb(orb);
        HitInf* h = orb.hit.Get();
        // An orb without a hit object still flies and cancels bullets, but can explode only at
        // frame 240 or in End.
        if (h == nullptr) continue;
        if (h->GetDealt() < kOrbDamageLimit) {
            h->SetPos(orb.motion.position);
        } else {
            ExplodeOrb(orb);
            g_soundManager.PlaySEAt(kSoundExplode, orb.motion.position.x);
            ScreenInf::CreateDefault(ScreenInf::kShakeRamp, 4, 6, 6, 0);
        }
    }
    for (int i = 0; i < kOrbs; ++i) {
        BombOrbInf& orb = orbs[i];
        // Spreads the cancelling over eight frames: at t = 3 orbs 3 and 11 take their turn, at t =
        // 4 orbs 4 and 12.
        if (orb.alive == 0 || t % kCancelEvery != i % kCancelEvery) continue;
        CancelBulletsAround(side, orb.motion.position, kOrbCancelRadius);
        bombHooks().CancelLasersInCircle(side, orb.motion.position, kOrbCancelRadius, 0);
    }
    timer.Tick();
    return 0;
}

void BombAozelAInf::UpdateOrb(BombOrbInf& orb) {
    MotionInf& m = orb.motion;
    if (orb.timer.Ticked()) {
        const int32_t s = orb.timer.current;
        // Orbs leave one by one: k = 0 at its frame 90, straight after the spreading, and k = 7 at
        // 7 * 10 + 90 = 160. The second ring starts 40 frames later, so its last orb leaves at
        // bomb frame 200, before all explode at 240.
        const int32_t release = orb.index * kReleaseSpacing + kCircleFrames;
        if (s < kCircleFrames) {
            // In polar mode the velocity holds the circle's centre, so setting it each tick makes
            // the ring follow the player.
            m.SetVelocity(PlayerPos());
            // Ninety steps of 1.5 widen the circle by 135.
            m.radius += kCircleGrowth;
            m.angle = m.angle + orb.step;
        } else if (s < release) {
            m.SetVelocity(PlayerPos());
            m.angle = m.angle + orb.step;
        } else if (s == release) {
            // The last frame's movement becomes the heading and speed, so the orb leaves its
            // circle without a jump.
            m.SetModeVelocity();
            m.SetAngle(orb.displacement.GetAngle());
            m.SetSpeed(std::hypot(orb.displacement.x, orb.displacement.y));
        } else {
            Home(orb);
        }
    }
    const FVector before = m.position;
    m.Update();
    orb.sprite.Place(m.position);
    // Kept for the release, which reads the displacement of the update before it.
    orb.displacement = m.position - before;
    orb.timer.Tick();
}

void BombAozelAInf::Home(BombOrbInf& orb) {
    MotionInf& m = orb.motion;
    EnemyCtrlInf* ctrl = gameGetEnemyCtrl(0);
    // The target is chosen afresh on each tick, so an orb never holds on to an enemy that has
    // died.
    orb.target = EnemyID{};
    if (ctrl != nullptr) ctrl->FindNearest(&orb.target, m.position, kHomingReach);
    if (orb.target.IsNone()) {
        const FVector& p = m.position;
        if (p.x < kKeepLeft || p.x > kKeepRight || p.y < kKeepTop || p.y > kKeepBottom) {
            m.SetSpeed(m.GetSpeed() * 0.9f);
        }
        return;
    }
    orb.enemy = orb.target.GetEnemy();
    // An enemy that can't be hit is not steered at; the orb keeps its course and speed.
    if (orb.enemy == nullptr || Untargetable(*orb.enemy)) return;
    const float d = mathAngleDiff(vecAngleTo(m.position, orb.enemy->data.motion.position), m.angle);
    float v = m.GetSpeed();
    // Far off course the orb brakes to turn tighter, and nearly on course it speeds up. With d =
    // 1.0 a speed of 5 falls to 4.3 and the heading turns by 0.1; with d = 0.1 it rises to 5.2.
    // Between 15 and 45 degrees the speed stays. The cap of 8 also cuts a faster orb down at once.
    if (std::fabs(d) >= kPi / 4.0f) {
        v = std::max(v - 0.7f, 1.0f);
    } else if (std::fabs(d) < kPi / 12.0f) {
        v = std::min(v + 0.2f, 8.0f);
    }
    m.SetAngle(m.angle + d * 0.1f);
    m.SetSpeed(v);
}

// May be called again on the same orb: the blast, sound and cancelling happen only while it is
// alive, so End after frame 240 sets off no second explosion. The blast's hit circle is not kept,
// and runs out by its own frame count.
void BombAozelAInf::ExplodeOrb(BombOrbInf& orb) {
    if (orb.alive != 0) {
        const FVector at = orb.motion.position;
        g_soundManager.PlaySEAt(kSoundExplode, at.x);
        CancelBulletsAround(side, at, kExplosionRadius);
        bombHooks().CancelLasersInCircle(side, at, kExplosionRadius, 1);
        if (HitCtrlInf* hits = gameGetHitCtrl(0)) {
            hits->AddCircle(at, kBlastRadius, kBlastGrowth, kBlastFrames, kBlastDamage)
                .SetReportFlag();
        }
    }
    orb.sprite.Interrupt(1);
    orb.alive = 0;
    if (!orb.hit.IsNone()) orb.hit.Remove();
    orb.hit = HitID{};
}

int BombAozelAInf::End() {
    for (BombOrbInf& orb : orbs) ExplodeOrb(orb);
    sprite.Interrupt(1);
    return 0;
}
