/*
 * Creates stones by id and runs their shots, option movement, passive bonuses and timed attacks.
 * StartAttack loads the timer from the owner's duration and raises the active flag; OnStoneAttack
 * then does one step per call, returning 0 while it runs and 1 once time is up, and EndAttack
 * lowers the flag. Each step writes the remaining time back as stone charge before the timer
 * moves. Stones of one owner share its main attack flag, which silences option shots. Sprites live
 * in ids that the attack hides on pause and shows again on its next step.
 */
#include "player/stone.h"

#include <cmath>

#include "bullet/bullet.h"
#include "bullet/item.h"
#include "bullet/laser.h"
#include "core/memctrl.h"
#include "game/gamestate.h"
#include "player/player.h"
#include "player/stoneweapon.h"
#include "sprite/effect.h"

namespace {

// Gives each stone class a creator with the same signature, so plain function pointers can fill
// the table below.
template <class T>
StoneBaseInf* Make(WeaponStoneInf* owner, int chara) {
    return MemCtrlInf::New<T>("stone StoneBaseInf", owner, chara);
}

using StoneFactory = StoneBaseInf* (*)(WeaponStoneInf*, int);
// By id; the ninth ("same as main", never equipped as such) makes red.
constexpr StoneFactory kFactory[kStoneIds + 1] = {
    &Make<StoneRedInf>,   &Make<StoneRed2Inf>,   &Make<StoneBlueInf>,
    &Make<StoneBlue2Inf>, &Make<StoneYellowInf>, &Make<StoneYellow2Inf>,
    &Make<StoneGreenInf>, &Make<StoneGreen2Inf>, &Make<StoneRedInf>,
};

void CancelCircle(const FVector& at, float radius) {
    // Bullets and lasers are looked up separately, so either may be absent and the other is still
    // cancelled.
    if (BulletInf* bullets = gameGetBullets(0))
        bullets->CancelInCircle(at, radius, 0, BulletInf::kNoCancelLimit, 0);
    if (LaserInf* lasers = gameGetLaser(0)) lasers->CancelInCircle(at, radius, 0, true);
}

// A sprite of the player's group at `at`; 0 without one.
SprtID PlayerSprite(PlayerInf* player, int script, const FVector& at) {
    SprtID id;
    SprtGroupInf* group = player != nullptr ? player->GetAnm() : nullptr;
    if (group != nullptr) group->CreateSprite(&id, nullptr, script, &at, 0.0f, -1);
    return id;
}

// Circling options: first character (r 32 focused, 60 not; turning by
// pi/40 or pi/120), second (r 28 or 40, turning the other way).
template <int Chara, bool Focused>
void CirclingHook(PlayerOptionInf* o) {
    // Character and focus are template arguments because the option stores a plain function
    // pointer. A full circle takes 80 calls focused and 240 unfocused.
    constexpr float kRadius = Chara == 0 ? (Focused ? 32.0f : 60.0f) : (Focused ? 28.0f : 40.0f);
    constexpr float kTurn = (Focused ? kPi / 40.0f : kPi / 120.0f) * (Chara == 0 ? 1.0f : -1.0f);
    const PlayerInf* player = gameGetPlayer(o->side);
    if (player == nullptr) return;
    const float a = o->angle.Get();
    // Positions are fixed point with 128 units to the pixel, so a radius of 32 at angle 0 puts the
    // target 4096 units to the right of the player. The cast drops the fraction towards zero.
    o->target = {player->fixedPos.x + static_cast<int32_t>(std::cos(a) * kRadius * 128.0f),
                 player->fixedPos.y + static_cast<int32_t>(std::sin(a) * kRadius * 128.0f)};
    // The turn comes after the target is set, so the first call uses the exact starting angle
    // given when the hook was installed.
    o->angle.AddAssign(kTurn);
}

// Focused green options stay at their offset from where focusing began.
void AnchoredHook(PlayerOptionInf* o) {
    const PlayerInf* player = gameGetPlayer(o->side);
    if (player == nullptr) return;
    // The player's current position is not used, so the target stays put while the player moves.
    // Both terms must already be in the fixed-point units of the target.
    o->target = {player->focusSwitchPos.x + o->offsets[1].x,
                 player->focusSwitchPos.y + o->offsets[1].y};
}

}  // namespace

SprtID stoneSpawnEffect(int kind, const FVector& at) {
    SprtID id;
    EffectInf* effect = gameGetEffectInf(0);
    if (effect == nullptr) return id;
    EffectArgInf args;
    args.pos = at;
    effect->Spawn(&id, kind, &args, nullptr);
    // The position is given twice, in the spawn arguments and as the offset of the new sprite.
    // Callers that move the effect later go on setting this same offset.
    id.SetOffset(at);
    return id;
}

// The main position takes only real stones, because "same as main" would have nothing to refer to.
// The positions after it, up to the sub one, accept that extra id too.
bool stoneIdValid(int position, int id) {
    if (position == kStoneMain) return id >= 0 && id < kStoneIds;
    return position > kStoneMain && position <= kStoneSub && id >= 0 && id <= kStoneSameAsMain;
}

bool stoneCharaValid(int chara) {
    return chara >= 0 && chara < kStoneCharas;
}

StoneBaseInf* stoneCreate(WeaponStoneInf* owner, int chara, int id) {
    // Both values are checked before the table is indexed, so a bad id gives null instead of a
    // read past the factories.
    if (!stoneCharaValid(chara) || id < 0 || id > kStoneSameAsMain) return nullptr;
    return kFactory[id](owner, chara);
}

// ---------------------------------------------------------------------------
// Base

void StoneBaseInf::Reset() {
    attackTimer.Set(0);
    auxTimer.Set(0);
    active = 0;
    subLit = 0;
}

int StoneBaseInf::EndAttack() {
    // The timer keeps its value; a new attack sets it again in StartTimer.
    active = 0;
    return 0;
}

const ShotOffsetInf* StoneBaseInf::GetOptionPos(int count, int index) const {
    const PlayerInf* player = Player();
    if (player == nullptr) return nullptr;
    // A count or index outside the formation falls back to the place of a single option, so asking
    // for option 2 of 5 gives option 0 of 1. The result can still be null when the table has no
    // row for this id.
    if (count < 1 || count > 4 || index < 0 || index >= count) count = 1, index = 0;
    return player->GetShotTable()->OptionOffset(id, false, count, index);
}

const ShotOffsetInf* StoneBaseInf::GetSlowOptionPos(int count, int index) const {
    const PlayerInf* player = Player();
    if (player == nullptr) return nullptr;
    if (count < 1 || count > 4 || index < 0 || index >= count) count = 1, index = 0;
    return player->GetShotTable()->OptionOffset(id, true, count, index);
}

// Each stone owns a block of kGroupsPerStone groups, and the position picks the part of the block
// the level counts from. Other positions answer 0, which is also the group of main stone 0 at
// level 0, so 0 cannot be read as "no group".
int StoneBaseInf::GetShotGroup(int level) const {
    switch (position) {
        case kStoneMain:
            return id * kGroupsPerStone + level;
        case kStoneNormal:
            return id * kGroupsPerStone + level + kNormalGroups;
        case kStoneSlow:
            return id * kGroupsPerStone + level + kSlowGroups;
        default:
            return 0;
    }
}

// Together with IsNormalShooting this splits a running shot cycle by focus, so at most one of them
// answers 1. During a main attack, or without a player, both answer 0.
int StoneBaseInf::IsSlowShooting() const {
    PlayerInf* player = Player();
    return !MainAttackFiring() && player != nullptr && player->shots.IsCycleRunning() &&
                   player->IsFocused()
               ? 1
               : 0;
}

int StoneBaseInf::IsNormalShooting() const {
    PlayerInf* player = Player();
    return !MainAttackFiring() && player != nullptr && player->shots.IsCycleRunning() &&
                   !player->IsFocused()
               ? 1
               : 0;
}

PlayerInf* StoneBaseInf::Player() const {
    return gameGetPlayer(0);
}

PlayerStatusInf* StoneBaseInf::Status() const {
    return gameGetStats(0);
}

// Level and offset are added unchecked, so the caller must keep their sum within this stone's
// block or another stone's group is fired.
void StoneBaseInf::FireGroup(int a, int b, int level, int offset) const {
    if (PlayerInf* player = Player())
        player->shots.Fire(a, b, id * kGroupsPerStone + level + offset);
}

// Goes through the owner's flag, so a main stone's attack can silence the option shots of the
// other stones.
void StoneBaseInf::FireOptionGroups(int a, int b, int level, int offset) const {
    if (!MainAttackFiring()) FireGroup(a, b, level, offset);
}

void StoneBaseInf::StartTimer() {
    // Without an owner the timer starts at 0, and the first attack step reports the end at once.
    attackTimer.Set(owner_ != nullptr ? owner_->GetAttackDuration() : 0);
    active = 1;
}

void StoneBaseInf::DrainCharge() const {
    PlayerStatusInf* status = Status();
    const int duration = owner_ != nullptr ? owner_->GetAttackDuration() : 0;
    if (status == nullptr || duration <= 0) return;
    // The charge follows the share of time left: a maximum of 1000 with 150 of 300 frames left
    // gives 500. The product is taken in 64 bits so that a large maximum cannot overflow before
    // the division.
    status->SetStoneCharge(
        static_cast<int>(int64_t{status->GetStoneChargeMax()} * attackTimer.current / duration));
}

bool StoneBaseInf::MainAttackFiring() const {
    return owner_ != nullptr && owner_->mainAttackFiring != 0;
}

void StoneBaseInf::SetMainAttackFiring(bool on) const {
    if (owner_ != nullptr) owner_->mainAttackFiring = on ? 1 : 0;
}

// The flag kept for the sub position tells whether that slot repeats the main stone; the ApplySub
// methods that ask give a smaller bonus then.
bool StoneBaseInf::SameAsMainSub() const {
    const PlayerStatusInf* status = Status();
    return status != nullptr && status->GetStoneFlag(kStoneSub) != 0;
}

// Returns a copy, or the zero vector without a player, so callers need no null check.
FVector StoneBaseInf::PlayerPos() const {
    PlayerInf* player = Player();
    return player != nullptr ? *player->GetPos() : FVector{};
}

int StoneBaseInf::PowerLevel() const {
    PlayerStatusInf* status = Status();
    return status != nullptr ? status->GetPowerLevel() : 0;
}

// ---------------------------------------------------------------------------
// Red, second red, blue

void StoneDrainInf::FireMain(int a, int b, int level) {
    // The flag is refreshed on each main shot, before the group is fired. EndAttack does not touch
    // it, so after an attack it stays set until the next call here.
    SetMainAttackFiring(active != 0);
    FireGroup(a, b, level, active != 0 ? kAttackGroups : 0);
}

void StoneDrainInf::StartAttack() {
    StartTimer();
    auxTimer.Set(0);
}

int StoneDrainInf::OnStoneAttack() {
    // Tested before anything else, so the step that finds the timer at 0 neither drains charge nor
    // counts idle time.
    if (attackTimer.current <= 0) return 1;
    DrainCharge();
    PlayerInf* player = Player();
    // Holding fire keeps the idle count at 0, and releasing it lets the count grow.
    if (player != nullptr && (player->shots.flags & ShotCtrlInf::kFlagFireHeld) != 0) {
        auxTimer.Set(0);
    } else {
        auxTimer.Tick();
    }
    // Up to the grace limit the attack loses time on each step; past it, only when the idle count
    // is a multiple of kIdleStep. An attack therefore lasts longer while the player is not firing,
    // and pressing fire brings back the full rate.
    if (auxTimer.current < kIdleGrace || auxTimer.current % kIdleStep == 0) attackTimer.Dec();
    return 0;
}

void StoneRedInf::ApplySub() {
    if (PlayerStatusInf* status = Status()) status->SetRedBonus(SameAsMainSub() ? 7 : 12);
}

void StoneRed2Inf::ApplySub() {
    if (PlayerStatusInf* status = Status()) status->SetRed2Flag(1);
}

void StoneBlueInf::ApplySub() {
    if (PlayerStatusInf* status = Status()) status->SetBlueBonus(SameAsMainSub() ? 7 : 12);
}

void StoneBlueInf::SetOptionHookSlow(PlayerOptionInf& option, int index) {
    // Only character 0 gets the first variant; any other value gets the second, so the character
    // must have been checked at creation.
    option.hookFocused = chara_ == 0 ? &CirclingHook<0, true> : &CirclingHook<1, true>;
    const int level = PowerLevel();
    // Spreads the options evenly, taking the power level as their number: at level 4, index 1
    // starts at a quarter turn. They then turn by equal steps, which keeps the spacing. Level 0
    // would divide by zero, so the angle is left alone.
    if (level != 0) option.angle = Angle(static_cast<float>(index) * kTwoPi / level);
}

void StoneBlueInf::SetOptionHookNormal(PlayerOptionInf& option, int index) {
    option.hookUnfocused = chara_ == 0 ? &CirclingHook<0, false> : &CirclingHook<1, false>;
    const int level = PowerLevel();
    if (level != 0) option.angle = Angle(static_cast<float>(index) * kTwoPi / level);
}

// ---------------------------------------------------------------------------
// Second blue: the band

void StoneBlue2Inf::Reset() {
    StoneBaseInf::Reset();
    // Only the id is dropped; no Delete is called on the sprite here.
    band = SprtID{};
    bandY = 0.0f;
}

void StoneBlue2Inf::FireMain(int a, int b, int level) {
    // Unlike the draining stones, this one leaves the owner's flag alone, so its attack does not
    // silence the option shots.
    FireGroup(a, b, level, active != 0 ? kAttackGroups : 0);
}

void StoneBlue2Inf::ApplySub() {
    if (PlayerStatusInf* status = Status()) status->SetBlue2Flag(1);
}

void StoneBlue2Inf::StartAttack() {
    StartTimer();
    // EndAttack only interrupts the band, so one from an earlier attack may still be there and is
    // removed before its id is overwritten.
    band.Delete();
    // The band enters from the bottom for character 0 and from the top for the other.
    bandY = chara_ == 0 ? 448.0f : 0.0f;
    band = PlayerSprite(Player(), chara_ == 0 ? 25 : 24, FVector{0.0f, bandY, 0.0f});
}

int StoneBlue2Inf::OnStoneAttack() {
    if (attackTimer.current <= 0) return 1;
    // Undoes the Hide of PauseEffects, so the band reappears with the first step after a pause.
    band.Show();
    DrainCharge();
    // The band's top edge follows the player but never aims above kHighestTop.
    const float target = std::max(PlayerPos().y, kHighestTop);
    // Each step closes the fraction kEase of the remaining gap, so the band moves fast at first
    // and slows as it nears the player.
    bandY = bandY - (bandY - target) * kEase;
    band.SetOffset(FVector{0.0f, bandY, 0.0f});
    // bandY is the top edge while the cancel calls take a centre, so half the height is added. The
    // sprite and the cancelled area move together only while both use the same bandY.
    const FVector centre{0.0f, bandY + kBandHeight / 2.0f, 0.0f};
    const FVector size{kBandWidth, kBandHeight, 0.0f};
    if (BulletInf* bullets = gameGetBullets(0)) bullets->CancelInRotRect(centre, size, 0.0f, 0, 0);
    if (LaserInf* lasers = gameGetLaser(0)) lasers->CancelInRotRect(centre, size, 0.0f, 0, true);
    attackTimer.Dec();
    return 0;
}

int StoneBlue2Inf::EndAttack() {
    // The sprite is told to finish through its script instead of being deleted. Cancelling stops
    // at once, since only OnStoneAttack does it.
    band.Interrupt(1);
    return StoneBaseInf::EndAttack();
}

void StoneBlue2Inf::PauseEffects() {
    band.Hide();
}

// ---------------------------------------------------------------------------
// Green: the fan

void StoneGreenInf::Reset() {
    StoneBaseInf::Reset();
    fan = SprtID{};
}

void StoneGreenInf::SetOptionHookSlow(PlayerOptionInf& option, int /*index*/) {
    // Only the focused hook is set here; unfocused movement is not changed.
    option.hookFocused = &AnchoredHook;
}

void StoneGreenInf::ApplySub() {
    if (PlayerStatusInf* status = Status()) status->SetGreenBonus(SameAsMainSub() ? 20 : 30);
}

void StoneGreenInf::StartAttack() {
    StartTimer();
    fan.Delete();
    fan = stoneSpawnEffect(kEffectFanSpark, PlayerPos());
    // Full width, the same value the first attack step computes with all its time left.
    fan.SetScale(kFanScale, 1.0f);
}

int StoneGreenInf::OnStoneAttack() {
    if (attackTimer.current <= 0) {
        // The item is a reward for running the full time: it appears only when the timer reaches
        // 0, not when EndAttack cuts the attack short.
        if (ItemInf* items = gameGetItems(0))
            items->Spawn(ItemInf::kBombPiece, FVector{0.0f, 64.0f, 0.0f}, 0xFFFFFFFFu, -kHalfPi,
                         2.2f, 0, 0, -1);
        fan.Delete();
        return 1;
    }
    // Resume and Show undo the Freeze and Hide of PauseEffects.
    fan.Resume();
    fan.Show();
    DrainCharge();
    // The fan shrinks with the time left.
    const int duration = owner_ != nullptr ? owner_->GetAttackDuration() : 0;
    fan.SetOffset(PlayerPos());
    // With half the time left the fan has half of kFanScale. A duration of 0 is skipped because it
    // is the divisor.
    if (duration > 0)
        fan.SetScale(static_cast<float>(attackTimer.current) * kFanScale / duration, 1.0f);
    attackTimer.Dec();
    return 0;
}

int StoneGreenInf::EndAttack() {
    fan.Delete();
    return StoneBaseInf::EndAttack();
}

void StoneGreenInf::PauseEffects() {
    // Freezing stops the sprite's own animation as well, so it goes on from the same point after
    // the pause.
    fan.Freeze();
    fan.Hide();
}

// ---------------------------------------------------------------------------
// Second green: the spark

void StoneGreen2Inf::Reset() {
    StoneBaseInf::Reset();
    spark = SprtID{};
    centre = FVector{};
    radius = 0.0f;
    // The interpolation is cleared with the radius, so no growth from an earlier attack carries
    // over.
    radiusInterp = Interp<float>{};
}

void StoneGreen2Inf::FireMain(int a, int b, int level) {
    // The main shot stops entirely during the attack; there is no attack group in its place.
    if (active == 0) FireGroup(a, b, level, 0);
}

void StoneGreen2Inf::ApplySub() {
    if (PlayerStatusInf* status = Status()) status->SetGreen2Bonus(SameAsMainSub() ? 10 : 15);
}

// The sub effect counts as active only while the owner's main attack is.
int StoneGreen2Inf::IsSubActive() {
    return owner_ != nullptr && owner_->IsMainActive() ? 1 : 0;
}

void StoneGreen2Inf::StartAttack() {
    StartTimer();
    spark.Delete();
    // The start position is taken once. From here the spark moves on its own and does not follow
    // the player, unlike the green fan.
    centre = PlayerPos();
    radius = kStartRadius;
    radiusInterp.Start(kGrowFrames, 4, kStartRadius, kEndRadius);
    spark = stoneSpawnEffect(kEffectLineSpark2, centre);
    spark.SetScale(radius, 1.0f);
}

int StoneGreen2Inf::OnStoneAttack() {
    if (attackTimer.current <= 0) {
        spark.Delete();
        return 1;
    }
    spark.Resume();
    spark.Show();
    DrainCharge();
    // What the spark's own frame does: grow, rise by its share of 280.
    radius = radiusInterp.Update();
    const int duration = owner_ != nullptr ? owner_->GetAttackDuration() : 0;
    // Spreads the rise evenly over the attack: with a duration of 140, the 280 pixels give 2 per
    // step. Smaller y is higher on the screen.
    if (duration > 0) centre.y -= kRise / static_cast<float>(duration);
    spark.SetOffset(centre);
    spark.SetScale(radius, 1.0f);
    // Cancelling and damage use the centre and radius just given to the sprite, so the area that
    // acts matches the one drawn.
    CancelCircle(centre, radius);
    if (HitCtrlInf* hits = gameGetHitCtrl(0)) {
        // A hit circle is added on each step at the spark's new place. The returned id may resolve
        // to nothing, so it is checked before kill credit is set on it.
        HitID hit = hits->AddCircle(centre, radius, 0.0f, 2, kDamage);
        if (HitInf* h = hit.Get()) h->SetKillCredit(true);
    }
    attackTimer.Dec();
    return 0;
}

int StoneGreen2Inf::EndAttack() {
    // Covers an attack that is ended early; when time runs out, OnStoneAttack has already deleted
    // the spark.
    spark.Delete();
    return StoneBaseInf::EndAttack();
}

void StoneGreen2Inf::PauseEffects() {
    // The radius and centre are advanced only in OnStoneAttack, so they hold still too while no
    // steps are run.
    spark.Freeze();
    spark.Hide();
}
