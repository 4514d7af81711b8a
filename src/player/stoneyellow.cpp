// The yellow stones: orbs at the options (hurting enemies, or eating
// bullets), the shield attack and the converting attack with its closing
// ring.
#include <cmath>

#include "bullet/bullet.h"
#include "bullet/laser.h"
#include "core/rand.h"
#include "game/gamestate.h"
#include "player/player.h"
#include "player/stone.h"
#include "player/stoneweapon.h"
#include "sprite/effect.h"

namespace {

constexpr float kOrbScale = 32.0f;
// Passed as the hit circles' lifetime and far longer than an attack, so an orb's hit area goes
// away through an explicit Remove, not by running out.
constexpr int kOrbLife = 9999999;
constexpr float kShieldGrowth = 96.0f;
constexpr float kShieldBase = 26.0f;
constexpr int kCloseScript[kStoneCharas] = {31, 27};
constexpr int kSubPeriod = 16;
constexpr int kSubPeriodSameAsMain = 22;
constexpr int kSubSpacing = 4;

// Stands in for a stone without an owner, so that its orb code has a set to work on and needs no
// null checks.
StoneOrbSetInf g_noOrbs;

StoneOrbSetInf& OrbSetOf(WeaponStoneInf* owner, int variant, int chara) {
    return owner != nullptr ? owner->OrbSet(variant, chara) : g_noOrbs;
}

SprtID SpawnOrb(int kind, const FVector& at) {
    SprtID id = stoneSpawnEffect(kind, at);
    id.SetScale(kOrbScale, 1.0f);
    return id;
}

void CancelBulletsAndLasers(const FVector& at, float radius) {
    if (BulletInf* bullets = gameGetBullets(0))
        bullets->CancelInCircle(at, radius, 0, BulletInf::kNoCancelLimit, 0);
    if (LaserInf* lasers = gameGetLaser(0)) lasers->CancelInCircle(at, radius, 0, true);
}

// A missing player or option gives the zero vector, so callers can place things without checking
// first.
FVector OptionPos(PlayerInf* player, int i) {
    PlayerOptionInf* o = player != nullptr ? player->OptionAt(i) : nullptr;
    return o != nullptr ? o->pos : FVector{};
}

// The options trace a figure eight around their formation place: wide and
// flat for the first character, tall and turned along the offset for the
// second.
template <int Chara, bool Focused>
void FigureEightHook(PlayerOptionInf* o) {
    const PlayerInf* player = gameGetPlayer(o->side);
    if (player == nullptr) return;
    RandInf& rand = randGameplay();
    // Drawn only while the timer is still at 0, so each option gets its own starting phase once.
    // The Tick at the end is what stops the angle from being drawn again on the next call.
    if (o->timer.current == 0) o->angle = Angle(rand.GetAngle());
    const float a = o->angle.Get();
    const IVector2 offset = o->offsets[Focused ? 1 : 0];
    float vx, vy;
    if (Chara == 0) {
        vx = 30.0f * std::sin(a);
        vy = 8.0f * std::sin(2.0f * a);
    } else {
        // Here the long axis is y, and the whole figure is then rotated by the direction of the
        // offset. An offset pointing along +x leaves it upright; one along +y (a quarter turn)
        // lays the 25-unit axis along x.
        const float x = 8.0f * std::sin(2.0f * a);
        const float y = 25.0f * std::sin(a);
        const float turn = std::atan2(static_cast<float>(offset.y), static_cast<float>(offset.x));
        vx = x * std::cos(turn) - y * std::sin(turn);
        vy = x * std::sin(turn) + y * std::cos(turn);
    }
    // Positions are fixed-point with 128 steps per unit, so a swing of 30.0 becomes 3840. The
    // offset is added unscaled because it is already in those steps.
    o->target = {player->fixedPos.x + static_cast<int32_t>(vx * 128.0f) + offset.x,
                 player->fixedPos.y + static_cast<int32_t>(vy * 128.0f) + offset.y};
    // With a unit draw of 0.5 the step is 1.5/1000 of a turn, about 667 calls per circuit; the
    // first character's focused figure then takes 1200. One gameplay random number is used on each
    // call, so skipping or adding a draw shifts the ones that follow.
    const float base = Chara == 0 && Focused ? kTwoPi / 3000.0f : kTwoPi / 1000.0f;
    o->angle.AddAssign(base + rand.GetUnit() * kTwoPi / 1000.0f);
    o->timer.Tick();
}

}  // namespace

// ---------------------------------------------------------------------------
// Yellow

StoneYellowInf::StoneYellowInf(WeaponStoneInf* owner, int chara)
    : StoneBaseInf(owner, chara), orbs(OrbSetOf(owner, 0, chara)) {}

void StoneYellowInf::Reset() {
    StoneBaseInf::Reset();
    // The sprites are forgotten; the orbs' hit areas, which would outlive
    // them, are removed.
    for (HitID& hit : orbs.hits) hit.Remove();
    orbs = StoneOrbSetInf{};
}

void StoneYellowInf::FireSlow(int a, int b, int level) {
    FireOptionGroups(a, b, level, kSlowGroups);
    PlaceOrbs(level);
}

void StoneYellowInf::FireNormal(int a, int b, int level) {
    FireOptionGroups(a, b, level, kNormalGroups);
    PlaceOrbs(level);
}

// Brings the set in line with the level: options below it get an orb and a hit circle, and slots
// from it upwards are emptied, so a drop in level removes the surplus at once.
void StoneYellowInf::PlaceOrbs(int level) {
    PlayerInf* player = Player();
    HitCtrlInf* hits = gameGetHitCtrl(0);
    const int n = std::clamp(level, 0, StoneOrbSetInf::kOrbs);
    for (int i = 0; i < n; ++i) {
        const FVector p = OptionPos(player, i);
        // The sprite's life decides for both halves. If it is gone, the old hit circle is removed
        // before a new one is added, since otherwise it would go on hurting enemies with nothing
        // drawn there.
        if (!orbs.orbs[i].IsAlive()) {
            orbs.orbs[i] = SpawnOrb(kEffectLineSpark, PlayerPos());
            orbs.hits[i].Remove();
            orbs.hits[i] = HitID{};
            if (hits != nullptr) {
                orbs.hits[i] = hits->AddCircle(p, kOrbRadius, 0.0f, kOrbLife, kOrbDamage);
                if (HitInf* h = orbs.hits[i].Get()) {
                    h->SetHitInterval(kOrbInterval);
                    h->SetDamageCap(HitInf::kNoCap);
                    h->SetKillCredit(true);
                }
            }
        }
        // Repeated on every call, so sprite and hit circle follow the moving option together; a
        // new sprite made at the player is also moved to its option here.
        orbs.orbs[i].SetOffset(p);
        orbs.hits[i].SetPos(p);
    }
    for (int i = n; i < StoneOrbSetInf::kOrbs; ++i) {
        orbs.orbs[i].Delete();
        orbs.hits[i].Remove();
        orbs.hits[i] = HitID{};
    }
}

// Leaves orbs.attack alone, so clearing the option orbs does not take down a shield that is up.
void StoneYellowInf::ClearOrbs() {
    for (int i = 0; i < StoneOrbSetInf::kOrbs; ++i) {
        orbs.orbs[i].Delete();
        orbs.hits[i].Remove();
        orbs.hits[i] = HitID{};
    }
}

void StoneYellowInf::ApplySub() {
    if (PlayerStatusInf* status = Status()) {
        status->SetYellowFlag(1);
        status->SetRollValue(0);
    }
}

// The timer has to be started before PlaceShield, which derives the shield's size from it. The old
// sprite is deleted first because the handle is about to be overwritten.
void StoneYellowInf::StartAttack() {
    StartTimer();
    orbs.attack.Delete();
    orbs.attack = SpawnOrb(kEffectLineSpark, PlayerPos());
    PlaceShield();
}

// The scale follows the remaining time, so the shield shrinks as the attack runs. For a duration
// of 1200 it is 122 at 1200 left, 74 at 600 and 26 at 0. A duration of zero or less returns before
// the division.
void StoneYellowInf::PlaceShield() {
    const int duration = owner_ != nullptr ? owner_->GetAttackDuration() : 0;
    if (duration <= 0) return;
    orbs.attack.SetScale(
        static_cast<float>(attackTimer.current) * kShieldGrowth / duration + kShieldBase, 1.0f);
    orbs.attack.SetOffset(PlayerPos());
}

// Returns 1 once the time is used up and 0 while the attack goes on. Resume and Show undo an
// earlier PauseEffects, so the shield comes back by itself on the first call after a pause.
int StoneYellowInf::OnStoneAttack() {
    if (attackTimer.current <= 0) return 1;
    orbs.attack.Resume();
    orbs.attack.Show();
    DrainCharge();
    PlaceShield();
    attackTimer.Dec();
    return 0;
}

// In the kPlayerHit state the shield absorbs the hit: nearby bullets and lasers are cancelled,
// time is taken off, and the sprite and the base class's ending are left for later. If the cost
// uses up the timer, the next OnStoneAttack returns 1 straight away. In other states the attack
// really ends.
int StoneYellowInf::EndAttack() {
    if (owner_ != nullptr && owner_->GetAttackState() == WeaponStoneInf::kPlayerHit) {
        CancelBulletsAndLasers(PlayerPos(), kShieldRadius);
        attackTimer.SubInt(kHitCost);
        return 1;
    }
    orbs.attack.Delete();
    return StoneBaseInf::EndAttack();
}

void StoneYellowInf::PauseEffects() {
    orbs.attack.Freeze();
    orbs.attack.Hide();
}

// ---------------------------------------------------------------------------
// Second yellow

StoneYellow2Inf::StoneYellow2Inf(WeaponStoneInf* owner, int chara)
    : StoneBaseInf(owner, chara), orbs(OrbSetOf(owner, 1, chara)) {}

void StoneYellow2Inf::Reset() {
    StoneBaseInf::Reset();
    orbs = StoneOrbSetInf{};
    subTimer.Set(0);
    ringTimer.Set(0);
    // The first character's throttle carries over from stage to stage.
    if (chara_ == 1) cancelThrottle = 0;
}

void StoneYellow2Inf::FireSlow(int a, int b, int level) {
    FireOptionGroups(a, b, level, kSlowGroups);
    EatAtOptions(level);
}

void StoneYellow2Inf::FireNormal(int a, int b, int level) {
    FireOptionGroups(a, b, level, kNormalGroups);
    EatAtOptions(level);
}

// Like the first yellow's PlaceOrbs, but these orbs get no hit circle; they cancel bullets around
// each option instead.
void StoneYellow2Inf::EatAtOptions(int level) {
    PlayerInf* player = Player();
    BulletInf* bullets = gameGetBullets(0);
    const int n = std::clamp(level, 0, StoneOrbSetInf::kOrbs);
    for (int i = 0; i < n; ++i) {
        const FVector p = OptionPos(player, i);
        if (!orbs.orbs[i].IsAlive()) orbs.orbs[i] = SpawnOrb(kEffectFanSpark, PlayerPos());
        orbs.orbs[i].SetOffset(p);
        // One throttle serves all options and drops by one per option, not per call. If option 0's
        // cancel returns 3, options 1 and 2 bring it to 2 and 1, and option 3 reaches 0 and may
        // cancel again in the same call.
        if (cancelThrottle > 0) --cancelThrottle;
        if (cancelThrottle == 0 && bullets != nullptr)
            cancelThrottle +=
                bullets->CancelInCircle(p, kEatRadius, 0, BulletInf::kNoCancelLimit, 0);
    }
    for (int i = n; i < StoneOrbSetInf::kOrbs; ++i) {
        orbs.orbs[i].Delete();
        orbs.hits[i].Remove();
        orbs.hits[i] = HitID{};
    }
}

void StoneYellow2Inf::DeleteOrbsAndHits() {
    for (int i = 0; i < StoneOrbSetInf::kOrbs; ++i) {
        orbs.orbs[i].Delete();
        orbs.hits[i].Remove();
        orbs.hits[i] = HitID{};
    }
}

void StoneYellow2Inf::ClearShotsMain() {
    DeleteOrbsAndHits();
}

void StoneYellow2Inf::ClearOptionOrbs() {
    // The main stone's attack drives the same orbs while it runs.
    const PlayerStatusInf* status = Status();
    // Only the sprites are spared, and only when this stone is also the main one and its attack is
    // running. ClearShotsMain makes no such exception.
    const bool attackKeepsOrbs = status != nullptr && status->GetShotType() == kStoneYellow2 &&
                                 owner_ != nullptr && owner_->IsMainActive();
    for (int i = 0; i < StoneOrbSetInf::kOrbs; ++i) {
        if (!attackKeepsOrbs) orbs.orbs[i].Delete();
        orbs.hits[i].Remove();
        orbs.hits[i] = HitID{};
    }
}

void StoneYellow2Inf::SetOptionHookSlow(PlayerOptionInf& option, int /*index*/) {
    option.hookFocused = chara_ == 0 ? &FigureEightHook<0, true> : &FigureEightHook<1, true>;
}

void StoneYellow2Inf::SetOptionHookNormal(PlayerOptionInf& option, int /*index*/) {
    option.hookUnfocused = chara_ == 0 ? &FigureEightHook<0, false> : &FigureEightHook<1, false>;
}

// Cancels bullets in the circle and fires a shot from this stone's attack group at each position
// handed to the callback. Without a player the bullets are still cancelled but no shot appears.
// The light flag sets subLit only if the callback runs, so an empty circle leaves it off.
int StoneYellow2Inf::Convert(const FVector& at, float radius, bool light) {
    BulletInf* bullets = gameGetBullets(0);
    PlayerInf* player = Player();
    if (bullets == nullptr) return 0;
    const int group = id * kGroupsPerStone + kAttackGroups;
    return bullets->CancelInCircleIf(at, radius, [&](const FVector& q) {
        if (player != nullptr) player->shots.FireAt(group, 0, 0, q);
        if (light) subLit = 1;
        return 1;
    });
}

// The timer counts down from kRingFrames, so the radius starts at 0 and grows by kRingGrowth with
// each count.
float StoneYellow2Inf::RingRadius() const {
    return static_cast<float>(kRingFrames - ringTimer.current) * kRingGrowth;
}

// Runs the closing ring that EndAttack starts; with the timer at 0 it does nothing. The radius is
// read before the decrement, so the first pass has radius 0.
void StoneYellow2Inf::CalcMain() {
    if (ringTimer.current <= 0) return;
    const float r = RingRadius();
    const FVector at = PlayerPos();
    Convert(at, r, false);
    if (LaserInf* lasers = gameGetLaser(0)) lasers->CancelInCircle(at, r, 0, true);
    ringTimer.Dec();
}

void StoneYellow2Inf::CalcSub() {
    // Cleared on each call, so it tells only whether this call converted something.
    subLit = 0;
    if (subTimer.Ticked()) {
        const int m = SameAsMainSub() ? kSubPeriodSameAsMain : kSubPeriod;
        const int n = std::clamp(PowerLevel(), 0, StoneOrbSetInf::kOrbs);
        PlayerInf* player = Player();
        for (int i = 0; i < n; ++i) {
            // Staggers the options across the period. With 16, option 0 acts at counts 0 and 16
            // and option 1 at 4 and 20; with 22, option 1 acts at 4 and 26, so the same-as-main
            // case converts less often.
            if (subTimer.current % m == kSubSpacing * i)
                Convert(OptionPos(player, i), kSubRadius, true);
        }
    }
    subTimer.Tick();
}

int StoneYellow2Inf::OnStoneAttack() {
    if (attackTimer.current <= 0) return 1;
    DrainCharge();
    PlayerInf* player = Player();
    const int n = std::clamp(PowerLevel(), 0, StoneOrbSetInf::kOrbs);
    for (int i = 0; i < n; ++i) {
        const FVector p = OptionPos(player, i);
        if (!orbs.orbs[i].IsAlive()) orbs.orbs[i] = SpawnOrb(kEffectFanSpark, PlayerPos());
        orbs.orbs[i].SetOffset(p);
        if (cancelThrottle > 0) --cancelThrottle;
        if (cancelThrottle == 0) {
            const int k = Convert(p, kConvertRadius, false);
            // The throttle is 0 here, so this stores twice the result. A result of 3 gives 6: with
            // four options, the one at index 2 is the next to convert, during the following call.
            // Lasers are cancelled only on these unthrottled turns. EatAtOptions counts down the
            // same throttle.
            cancelThrottle = (cancelThrottle + k) * 2;
            if (LaserInf* lasers = gameGetLaser(0))
                lasers->CancelInCircle(p, kConvertRadius, 0, true);
        }
    }
    attackTimer.Dec();
    return 0;
}

// Starts the ring that CalcMain then widens. The closing sprite takes over the orbs.attack handle,
// so whatever it held is deleted first. Without a sprite group the ring still converts, just
// undrawn.
int StoneYellow2Inf::EndAttack() {
    ringTimer.Set(kRingFrames);
    orbs.attack.Delete();
    SprtGroupInf* group = Player() != nullptr ? Player()->GetAnm() : nullptr;
    const FVector at = PlayerPos();
    if (group != nullptr)
        group->CreateSprite(&orbs.attack, nullptr, kCloseScript[chara_], &at, 0.0f, -1);
    return StoneBaseInf::EndAttack();
}
