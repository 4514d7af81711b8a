/*
 * Runs the four equipped stones and the attack that a full charge starts. Enable builds the stones
 * from the chosen ids in the status record, and RecomputeShotStats then clears the passive values,
 * resets every stone and lets the sub stone set its own. During play, Fire and ClearShots pick
 * stones by focus, AddCharge fills the charge and calls StartAttack at the maximum, and Calc steps
 * the attack until it runs out or a hit ends it, then cancels bullets around the player for some
 * frames. attackState links these steps: charge is accepted while it is kIdle, and kPlayerHit
 * makes Calc ask the main stone whether it absorbed the hit.
 */
#include "player/stoneweapon.h"

#include <algorithm>
#include <cmath>

#include "bullet/bullet.h"
#include "bullet/hit.h"
#include "bullet/laser.h"
#include "core/loading.h"
#include "core/locktable.h"
#include "core/log.h"
#include "core/main.h"
#include "core/memctrl.h"
#include "core/soundmgr.h"
#include "game/front.h"
#include "game/game.h"
#include "game/game_modules.h"
#include "game/gamestate.h"
#include "game/replay.h"
#include "game/stage.h"
#include "game/stonedefaults.h"
#include "sprite/effect.h"
#include "sprite/rendermesh.h"

namespace {

// By equipped main id.
constexpr int kDurationPercent[kStoneIds] = {30, 30, 40, 65, 100, 60, 70, 20};
// Charge needed to start the attack, by equipped main id; RecomputeShotStats copies it with the
// percentage above into the status record, where AddCharge and GetAttackDuration read them.
constexpr int kChargeMax[kStoneIds] = {130, 130, 150, 150, 180, 130, 130, 150};
// By stage number; stages past the table use its last row.
constexpr int kStoneEnemyThreshold[] = {0, 1100, 1600, 2100, 2500, 2500, 2500, 2500};
constexpr int kThresholdRows = static_cast<int>(std::size(kStoneEnemyThreshold));
// A new stage starts with at most the threshold less this margin on the enemy counter, so the
// threshold is not met at once.
constexpr int kThresholdMargin = 200;
// Charge items: the second red sub stone adds one more every m-th.
constexpr int kRed2Period = 10;
// Used when the sub position was chosen as "same as main", which makes the extra charge rarer.
constexpr int kRed2PeriodSameAsMain = 15;

// Guards the two tables above: an id outside 0..7, such as 8 (same as main), reads row 0.
int MainIdRow(int id) {
    return id >= 0 && id < kStoneIds ? id : 0;
}

// Stage 3 gives 2100; stage 9 is clamped to row 7 and gives 2500.
int StoneEnemyThreshold(int stage) {
    return kStoneEnemyThreshold[std::clamp(stage, 0, kThresholdRows - 1)];
}

}  // namespace

WeaponStoneInf* WeaponStoneInf::Create(int side) {
    return taskCreate<WeaponStoneInf>("weaponstone WeaponStoneInf", side);
}

void WeaponStoneInf::DeleteForSide(int side) {
    if (GameSideInf* rec = g_gameState.elem48At(side)) rec->DeleteWeaponStone();
}

WeaponStoneInf::WeaponStoneInf() = default;

WeaponStoneInf::~WeaponStoneInf() {
    for (StoneBaseInf*& stone : stones_) {
        MemCtrlInf::Delete(stone);
        stone = nullptr;
    }
    ReleaseRipple();
    if (g_sprtCtrl != nullptr && auraGroup != nullptr) g_sprtCtrl->ReleaseAnim(kAuraSlot);
    RemoveFuncs();
    // Clears the side's pointer just when it still names this object, so another manager
    // registered there meanwhile keeps its place.
    if (sideRecord != nullptr && sideRecord->weaponStone.Get() == this)
        sideRecord->weaponStone.Clear();
    DebugTrace("shutdown WeaponStoneInf\n");
}

int WeaponStoneInf::Init(int sideIndex) {
    side = sideIndex;
    sideRecord = g_gameState.elem48At(sideIndex);
    if (sideRecord != nullptr) sideRecord->weaponStone.Set(this);
    if (g_sprtCtrl != nullptr) g_sprtCtrl->SetSide(side);
    auraGroup = preloadAnimAsync(kAuraSlot, kAuraFile);
    // Failing here leaves before the callbacks are added and the stones made, so the rest of the
    // class may count on four stones once Init has succeeded.
    if (auraGroup == nullptr) {
        g_log.ErrorPrintf("%s", kBrokenData);
        return -1;
    }
    AttachCalc(funcAddCalcDisabled(kCalcPriority, &FuncThunk<&WeaponStoneInf::Calc>::Call, this));
    AttachDraw(funcAddDrawDisabled(kDrawPriority, &FuncThunk<&WeaponStoneInf::Draw>::Call, this));
    // Four stones from the start, so no position is ever empty.
    for (int position = 0; position < 4; ++position) SetStone(position, 0, kStoneRed);
    frameTimer.Set(0);
    cancelTimer.Set(0);
    return 0;
}

// The status record is that of index 0 whatever side this manager serves, while players, bullets
// and effects are looked up by side.
PlayerStatusInf* WeaponStoneInf::Status() const {
    return gameGetStats(0);
}

StoneBaseInf* WeaponStoneInf::StoneAt(int position) const {
    return position >= 0 && position < 4 ? stones_[position] : nullptr;
}

// Each position has its own test: the main stone works while its attack is active, the normal and
// slow stones while the player shoots in their focus state, and the sub stone while its passive
// value is at work.
bool WeaponStoneInf::IsWorking(int position) const {
    StoneBaseInf* stone = StoneAt(position);
    if (stone == nullptr) return false;
    switch (position) {
        case kStoneMain:
            return stone->IsActive() != 0;
        case kStoneNormal:
            return stone->IsNormalShooting() != 0;
        case kStoneSlow:
            return stone->IsSlowShooting() != 0;
        default:
            return stone->IsSubActive() != 0;
    }
}

// Stones of one yellow class and character get the same set, so a stone equipped in two positions
// drives one group of orbs. Indexes out of range are clamped to the nearest set.
StoneOrbSetInf& WeaponStoneInf::OrbSet(int variant, int chara) {
    return orbSets_[std::clamp(variant, 0, 1)][std::clamp(chara, 0, kStoneCharas - 1)];
}

void WeaponStoneInf::Enable() {
    TaskInf::Enable();
    PlayerStatusInf* status = Status();
    RebuildStones(status != nullptr ? status->GetChara() : 0);
    // Played back, the flags are the recording's: the sub values and periods
    // below follow them, whatever the rebuild derived from the chosen ids.
    if (status != nullptr) CopyReplayFlags(*status);
    // Has to follow the rebuild, since it resets the new stones and applies the new sub stone's
    // value.
    RecomputeShotStats();
    if (status != nullptr) stonePresetFromEnvironment(*status);
    PrepareForConversions();
}

// Overwrites all four same-as-main flags, including that of the main position, which SetStone
// leaves alone. Without a running replay or a header for this stage the flags derived from the
// chosen ids stand.
void WeaponStoneInf::CopyReplayFlags(PlayerStatusInf& status) {
    if (g_gameTask == nullptr || !g_gameTask->IsReplay() || g_replay == nullptr) return;
    const rpyfmt::StageHeader* h = g_replay->GetStageHeader(g_gameState.GetStage());
    if (h == nullptr) return;
    for (int p = 0; p < 4; ++p) status.SetStoneFlag(p, h->sameAsMain[p]);
}

void WeaponStoneInf::PrepareForConversions() {
    // The second yellow stone turns bullets into its attack group's shots,
    // up to the whole bullet pool within a few frames. The records those
    // take (the shots', their hit objects' and sprites', with each bullet's
    // vanishing sprite) are made ready here, at the stage's start: made in
    // those frames, each fresh page of them costs a fault. A full pool's
    // bullets hold a sprite record each for their bodies too, taken from the
    // same run of free records before the conversions.
    bool converts = false;
    for (const StoneBaseInf* stone : stones_) converts |= stone != nullptr && stone->id == kStoneYellow2;
    PlayerInf* player = gameGetPlayer(side);
    if (!converts || player == nullptr) return;
    // Row 5 x 20 + 15 = 115, the level-0 attack group, which is the one a converted bullet is
    // fired back as whatever the power level.
    const int group = kStoneYellow2 * StoneBaseInf::kGroupsPerStone + StoneBaseInf::kAttackGroups;
    const int shots = BulletInf::kPoolSize * player->GetShotTable()->GroupSize(group);
    player->shots.Reserve(shots);
    if (HitCtrlInf* hits = gameGetHitCtrl(side)) hits->Reserve(shots);
    // One sprite per shot plus two per pooled bullet, its body and its vanishing sprite. With a
    // group of 2 shots and a pool of P bullets that is 2P + 2P = 4P records.
    if (g_sprtCtrl != nullptr) g_sprtCtrl->PrepareRecords(shots + 2 * BulletInf::kPoolSize);
}

// Drops the attack without the closing burst and without calling the main stone's EndAttack; the
// charge is not written either.
void WeaponStoneInf::Stop() {
    if (g_sprtCtrl != nullptr) g_sprtCtrl->DeleteSlotSprts(kAuraSlot, false);
    attackState = kIdle;
    aura.Delete();
    ReleaseRipple();
    Disable();
}

void WeaponStoneInf::RebuildStones(int chara) {
    PlayerStatusInf* status = Status();
    auto chosen = [&](int position) {
        return status != nullptr ? status->GetSlotStone(position) : 0;
    };
    SetMainStone(chara, chosen(kStoneMain));
    SetNormalStone(chara, chosen(kStoneNormal));
    SetSlowStone(chara, chosen(kStoneSlow));
    SetSubStone(chara, chosen(kStoneSub));
}

void WeaponStoneInf::SetMainStone(int chara, int id) {
    SetStone(kStoneMain, chara, id);
}

void WeaponStoneInf::SetStone(int position, int chara, int id) {
    PlayerStatusInf* status = Status();
    // Ids and characters come from the status record, a replay or the score
    // data: anything outside the tables equips red for the first character.
    if (!stoneCharaValid(chara)) chara = 0;
    if (!stoneIdValid(position, id)) id = kStoneRed;
    // Cleared first so that a flag left by an earlier choice does not outlast it; the branch below
    // sets it again for id 8.
    if (position != kStoneMain && status != nullptr) status->SetStoneFlag(position, 0);
    if (id == kStoneSameAsMain) {
        const int main = status != nullptr ? status->GetSlotStone(kStoneMain) : kStoneRed;
        // Resolves id 8 to the chosen main id. With main 5 and sub 8, the sub position gets a
        // stone of id 5 and flag 1; choosing 5 directly gives the same stone with flag 0, and
        // AddCharge tells the two apart by that flag.
        id = stoneIdValid(kStoneMain, main) ? main : kStoneRed;
        if (status != nullptr) status->SetStoneFlag(position, 1);
    }
    if (status != nullptr) status->SetStoneLevel(position, id);
    StoneBaseInf* stone = stoneCreate(this, chara, id);
    if (stone == nullptr) return;  // out of memory: the old stone stays
    stone->position = position;
    stone->id = id;
    StoneBaseInf* old = nullptr;
    {
        // A game's set-up swaps the stones on its own thread while the stone
        // screen's sprites, run under the sprite lock, may still read them.
        auto guard = LockSlotGuard(kLockSprite);
        old = stones_[position];
        stones_[position] = stone;
    }
    // Deleted after the swap and outside the lock: code that reads the stones under the lock has
    // either finished with the old one or finds the new one.
    MemCtrlInf::Delete(old);
}

void WeaponStoneInf::RecomputeShotStats() {
    PlayerStatusInf* status = Status();
    if (status != nullptr) {
        // All passive values go back to zero before ApplySub below, so the value of a sub stone
        // that was replaced does not linger beside the new one.
        status->SetRedBonus(0);
        status->SetBlueBonus(0);
        status->SetRed2Flag(0);
        status->SetBlue2Flag(0);
        status->SetGreen2Bonus(0);
        status->SetYellowFlag(0);
    }
    stones_[kStoneMain]->Reset();
    stones_[kStoneMain]->Setup();
    stones_[kStoneSlow]->Reset();
    stones_[kStoneNormal]->Reset();
    stones_[kStoneSub]->Reset();
    stones_[kStoneSub]->ApplySub();
    frameTimer.Set(0);
    rippleTimer.Set(0);
    ReleaseRipple();
    cancelTimer.Set(0);
    attackState = kIdle;
    dropCounter.value = 0;
    // Together with attackState this lets the slow and normal stones fire again, as they hold back
    // while the main stone fires its attack groups.
    mainAttackFiring = 0;
    if (status == nullptr) return;
    const int main = MainIdRow(status->GetShotType());
    status->SetStoneTimePercent(kDurationPercent[main]);
    status->SetStoneChargeMax(kChargeMax[main]);
    const int threshold = StoneEnemyThreshold(stageCurrentRow()->number);
    status->SetStoneEnemyThreshold(threshold);
    // Half the enemy count carries over, up to the margin below the threshold. At stage 2
    // (threshold 1600) a count of 3000 becomes 1500 and is then cut to 1400; a count of 1000
    // becomes 500 and stays.
    status->SetStoneEnemyCounter(status->GetStoneEnemyCounter() / 2);
    if (status->GetStoneEnemyCounter() >= threshold - kThresholdMargin)
        status->SetStoneEnemyCounter(threshold - kThresholdMargin);
}

// The main stone fires in either focus state; focus chooses between the slow and the normal stone
// for the options. Without a player the normal stone fires.
void WeaponStoneInf::Fire(int a, int b, int level) {
    stones_[kStoneMain]->FireMain(a, b, level);
    const PlayerInf* player = gameGetPlayer(side);
    if (player != nullptr && player->IsFocused()) {
        stones_[kStoneSlow]->FireSlow(a, b, level);
    } else {
        stones_[kStoneNormal]->FireNormal(a, b, level);
    }
}

// With all set, clears the main stone and the position now in use. Otherwise clears the position
// not in use, as after a change of focus.
void WeaponStoneInf::ClearShots(bool all) {
    const PlayerInf* player = gameGetPlayer(side);
    const bool focused = player != nullptr && player->IsFocused();
    if (all) {
        stones_[kStoneMain]->ClearShotsMain();
        if (focused) {
            stones_[kStoneSlow]->ClearShotsSlow();
        } else {
            stones_[kStoneNormal]->ClearShotsNormal();
        }
        return;
    }
    PlayerStatusInf* status = Status();
    // Equal ids in both positions mean the same class, and the yellow classes share one orb set
    // between them. Clearing the unused position would then remove the orbs the other one is
    // using.
    if (status == nullptr ||
        status->GetStoneLevel(kStoneSlow) == status->GetStoneLevel(kStoneNormal))
        return;
    if (focused) {
        stones_[kStoneNormal]->ClearShotsNormal();
    } else {
        stones_[kStoneSlow]->ClearShotsSlow();
    }
}

// Both positions hook the option whatever the focus, so a change of focus needs no new call.
void WeaponStoneInf::SetOptionHooks(PlayerOptionInf& option, int index) {
    stones_[kStoneSlow]->SetOptionHookSlow(option, index);
    stones_[kStoneNormal]->SetOptionHookNormal(option, index);
}

int WeaponStoneInf::GetOptionSpriteIndex() {
    const PlayerInf* player = gameGetPlayer(side);
    return player != nullptr && player->IsFocused() ? stones_[kStoneSlow]->GetOptionSpriteIndex()
                                                    : stones_[kStoneNormal]->GetOptionSpriteIndex();
}

int WeaponStoneInf::GetShotGroup() {
    const PlayerInf* player = gameGetPlayer(side);
    PlayerStatusInf* status = Status();
    const int level = status != nullptr ? status->GetPowerLevel() : 0;
    return player != nullptr && player->IsFocused() ? stones_[kStoneSlow]->GetShotGroup(level)
                                                    : stones_[kStoneNormal]->GetShotGroup(level);
}

void WeaponStoneInf::AddCharge(int n) {
    if (attackState != kIdle) return;
    PlayerStatusInf* status = Status();
    if (status == nullptr) return;
    // The extra point comes when the charge stands one short of a multiple of m. With m = 10 and n
    // = 1, a charge of 9 goes to 11; with m = 15 it happens at 14 instead.
    const int m = status->GetStoneFlag(kStoneSub) != 0 ? kRed2PeriodSameAsMain : kRed2Period;
    if (status->GetRed2Flag() != 0 && status->GetStoneCharge() % m == m - 1) {
        n += 1;
        // Lights the sub stone's indicator; the base CalcSub puts it out again in the next Calc
        // that reaches it.
        stones_[kStoneSub]->SetSubFlag(1);
    }
    const int max = status->GetStoneChargeMax();
    if (status->GetStoneCharge() >= max) return;
    status->SetStoneCharge(status->GetStoneCharge() + n);
    if (status->GetStoneCharge() >= max) {
        // Any surplus is dropped, so the charge sits exactly at the maximum when the attack begins
        // to drain it.
        status->SetStoneCharge(max);
        StartAttack();
    }
}

int WeaponStoneInf::GetAttackDuration() {
    PlayerStatusInf* status = Status();
    if (status == nullptr) return 0;
    const int d = status->GetStoneTimePercent() * kFullAttackFrames / 100;
    // Integer arithmetic rounds down: a base of 250 frames with a bonus of 25 gives 250 + 62 =
    // 312.
    return d + d * status->GetGreen2Bonus() / 100;
}

FVector WeaponStoneInf::PlayerPos() const {
    PlayerInf* player = gameGetPlayer(side);
    return player != nullptr ? *player->GetPos() : FVector{};
}

// The second green stone's attack travels apart from the player, so its own position is used;
// otherwise, or when the stone has none, the player's.
FVector WeaponStoneInf::AttackCentre() const {
    const PlayerStatusInf* status = gameGetStats(0);
    if (status != nullptr && status->GetShotType() == kStoneGreen2) {
        if (const FVector* at = stones_[kStoneMain]->GetAttackPos()) return *at;
    }
    return PlayerPos();
}

void WeaponStoneInf::MakeAura() {
    aura.Delete();
    // The animation loads asynchronously and may not be ready yet. Calc calls this again on each
    // running frame while no aura is alive.
    if (auraGroup == nullptr || !auraGroup->IsReady()) return;
    const FVector at = PlayerPos();
    auraGroup->CreateSprite(&aura, "aura", kAuraScript, &at, 0.0f, -1);
}

void WeaponStoneInf::StartAttack() {
    g_soundManager.PlaySEAt(kSoundAttack, PlayerPos().x);
    Burst(true);
    aura.Interrupt(1);
    // The handle is let go because MakeAura starts by deleting whatever it holds, which would cut
    // off the old aura just interrupted.
    aura = SprtID{};
    MakeAura();
    stones_[kStoneMain]->StartAttack();
    attackState = kRunning;
}

void WeaponStoneInf::Burst(bool start) {
    ReleaseRipple();
    ripple = MemCtrlInf::New<RenderMeshInf>(
        start ? "weaponstone:477 RenderMeshInf" : "weaponstone:647 RenderMeshInf", kRipplePoints,
        kRipplePoints, 1, side);
    rippleTimer.Set(0);
    EffectInf* effect = gameGetEffectInf(side);
    if (effect == nullptr) return;
    const PlayerStatusInf* status = gameGetStats(0);
    EffectArgInf args;
    // At the start the main stone's StartAttack has not run yet, so its attack position is not
    // asked for and the burst begins at the player.
    args.pos = start ? PlayerPos() : AttackCentre();
    args.color = kBurstColour;
    args.follow = status != nullptr && status->GetShotType() == kStoneGreen2 ? 0 : 1;
    const int kind = start ? kEffectLineStone : kEffectLineStone2;
    for (int sign : {1, -1}) {
        // Lines stand 15 degrees apart on both sides, each side with its own sense of turn: sign
        // -1 and k = 2 give an angle of -30 degrees and a turn of -9. At k = 0 the two lines share
        // angle 0 and differ in turn alone.
        for (int k = 0; k < kBurstLines; ++k) {
            args.angle = static_cast<float>(sign * k) * kPi / 12.0f;
            args.turn = static_cast<float>(sign) * kPi / 20.0f;
            effect->Spawn(nullptr, kind, &args, nullptr).SetOffset(args.pos);
        }
    }
}

void WeaponStoneInf::ReleaseRipple() {
    if (ripple == nullptr) return;
    RenderMeshInf::Delete(ripple);
    ripple = nullptr;
}

void WeaponStoneInf::EndOfAttack() {
    aura.Interrupt(1);
    aura = SprtID{};
    attackState = kIdle;
    Burst(false);
    // The attack's length normally drains the charge, but a hit can end it early; zeroing it here
    // makes the next attack need a full charge.
    if (PlayerStatusInf* status = Status()) status->SetStoneCharge(0);
}

int WeaponStoneInf::Calc() {
    const GameInf* game = g_gameTask;
    StoneBaseInf* main = stones_[kStoneMain];
    // A cleared stage ends the attack quietly: no burst and no cancelling circle. The answer of
    // EndAttack is ignored, so a stone that absorbs hits cannot keep the attack going.
    if (game != nullptr && game->IsStageClear() && attackState != kIdle) {
        aura.Interrupt(1);
        aura = SprtID{};
        attackState = kIdle;
        main->EndAttack();
    }
    const FrontInf* front = FrontInf::GetInstance();
    const bool dialogue = front != nullptr && front->IsMsgActive();
    // During dialogue the attack stands still, as neither the stones nor the timers below are
    // stepped. The aura is deleted, and the running branch makes a new one afterwards.
    if (dialogue) {
        aura.Delete();
        main->PauseEffects();
        return kFuncNext;
    }
    if (game != nullptr && game->IsPaused()) return kFuncNext;

    const PlayerStatusInf* status = Status();
    const int mainId = status != nullptr ? status->GetShotType() : kStoneRed;
    // The two second stones, yellow and green, get no cancelling circle around the player at any
    // end of their attack.
    bool cancel = mainId != kStoneYellow2 && mainId != kStoneGreen2;
    bool ended = false;
    if (attackState == kPlayerHit) {
        // An absorbed hit returns the state to kRunning, and the branch below still steps the
        // attack in this same frame.
        if (main->EndAttack() != 0) {
            attackState = kRunning;
        } else {
            cancelRadius = kForcedEndRadius;
            if (cancel) cancelTimer.Set(kForcedEndFrames);
            ended = true;
        }
    }
    if (!ended && attackState == kRunning) {
        if (!aura.IsAlive()) MakeAura();
        aura.SetOffset(PlayerPos());
        if (main->OnStoneAttack() != 0) {
            main->EndAttack();
            // The green stone cancels around the player when a hit ends its attack, but not when
            // the attack runs out by itself.
            cancel = cancel && mainId != kStoneGreen;
            if (cancel) cancelTimer.Set(kNaturalEndFrames);
            cancelRadius = kNaturalEndRadius;
            ended = true;
        }
    }
    if (ended) EndOfAttack();
    // Runs from the very frame the attack ends until the timer reaches zero. The centre is read
    // anew each frame, so the circle moves with the player.
    if (cancelTimer.current > 0 && cancel) {
        const FVector at = PlayerPos();
        if (BulletInf* bullets = gameGetBullets(side))
            bullets->CancelInCircle(at, cancelRadius, 0, BulletInf::kNoCancelLimit, 0);
        if (LaserInf* lasers = gameGetLaser(side))
            lasers->CancelInCircle(at, cancelRadius, 0, true);
        cancelTimer.Dec();
    }
    main->CalcMain();
    stones_[kStoneSlow]->CalcSlow();
    stones_[kStoneNormal]->CalcNormal();
    stones_[kStoneSub]->CalcSub();
    frameTimer.Tick();
    return kFuncNext;
}

int WeaponStoneInf::Draw() {
    DrawRipple();
    return kFuncNext;
}

// A ring of the frame around the attack centre swells and sinks twice over
// 80 frames, fading at its rim and, in its last 20 frames, altogether.
void WeaponStoneInf::DrawRipple() {
    if (ripple == nullptr) return;
    if (rippleTimer.current >= kRippleFrames) {
        ReleaseRipple();
        return;
    }
    // The timer advances even with an empty mesh, so that one is released on schedule too.
    if (ripple->IsEmpty()) {
        rippleTimer.Tick();
        return;
    }
    const FVector c = AttackCentre();
    ripple->SetGridInField(c.x - kRippleRadius, c.y - kRippleRadius, kRippleRadius * 2.0f,
                           kRippleRadius * 2.0f);
    // The attack centre is in field coordinates, while the mesh points include the field's origin
    // on screen; adding the origin makes the distances below comparable.
    const float ox = static_cast<float>(g_app.GetFieldOriginX(side));
    const float oy = static_cast<float>(g_app.GetFieldOriginY(side));
    const float cx = c.x + ox;
    const float cy = c.y + oy;
    const float timer = static_cast<float>(rippleTimer.current);
    for (int i = 0; i < ripple->rows; ++i) {
        for (int j = 0; j < ripple->columns; ++j) {
            const FVector p = ripple->PointAt(i, j);
            sprtVERTEXC& v = ripple->VertAt(i, j);
            // Points beyond the field's frame are left as they are; the clamp below keeps the
            // moved points inside the same bounds.
            if (p.x < ox - 208.0f || p.x > ox + 208.0f || p.y < oy - 32.0f || p.y > oy + 480.0f)
                continue;
            const float dx = p.x - cx;
            const float dy = p.y - cy;
            const float r = std::sqrt(dx * dx + dy * dy);
            if (r > kRippleRadius) {
                // The grid is square, so its corners lie outside the circle and are made fully
                // transparent.
                v.color &= 0x00FFFFFFu;
                continue;
            }
            const float t = r / kRippleRadius;
            float alpha = 255.0f;
            // Full strength out to 0.8 of the radius, then a linear fade: t = 0.9 gives about 127.
            // The next line scales this over the last frames, so at timer 70 it is halved.
            if (t > 0.8f) alpha = 255.0f - (t - 0.8f) * 255.0f / 0.2f;
            if (timer > 60.0f) alpha = alpha * (80.0f - timer) / 20.0f;
            // Clamped before the cast, because converting a negative float to an unsigned integer
            // is undefined.
            v.color = (static_cast<uint32_t>(std::clamp(alpha, 0.0f, 255.0f)) << 24) | 0xFFFFFFu;
            const float phi = kTwoPi * t - timer * kPi / 120.0f;
            // Moves the point along its ray from the centre, by more towards the rim. At timer 0
            // and t = 0.25 the sine is 1 and the point moves out by an eighth of its distance; at
            // timer 60 the phase has shifted by a quarter turn and the same point rests.
            const float k = std::sin(phi) * t * 0.5f;
            v.x = std::clamp(p.x + dx * k, ox - 208.0f, ox + 208.0f);
            v.y = std::clamp(p.y + dy * k, oy - 32.0f, oy + 480.0f);
            v.z = 0.0f;
        }
    }
    ripple->UploadStrips();
    // The ripple is timed here and not in Calc, so Calc's early returns for dialogue and pause do
    // not hold it up.
    rippleTimer.Tick();
}

LoadingModuleRow weaponStoneLoadingRow() {
    LoadingModuleRow row;
    row.name = "weaponstone";
    row.preload = [] { return WeaponStoneInf::Create(0) != nullptr ? 0 : -1; };
    row.unload = [] { WeaponStoneInf::DeleteForSide(0); };
    return row;
}

void weaponStoneFillModuleRow(GameModuleRow& row, GameCalls& calls) {
    row.enable = [](int side) {
        if (WeaponStoneInf* w = gameGetWeaponStone(side)) {
            w->Enable();
        } else {
            itemDropCounter().value = 0;  // the spare accumulator, as a recompute does
        }
    };
    // Release stops the attack and its visuals but keeps the manager, which a later enable can
    // start again; destroy is what removes it.
    row.release = [](int side) {
        if (WeaponStoneInf* w = gameGetWeaponStone(side)) w->Stop();
    };
    row.disable = [](int side) {
        if (WeaponStoneInf* w = gameGetWeaponStone(side)) w->Disable();
    };
    row.destroy = [](int side) { WeaponStoneInf::DeleteForSide(side); };
    // Swaps the stones and their ids and flags; the passive values, charge maximum and attack
    // length stay as they were until RecomputeShotStats runs.
    calls.rebuildStones = [](int chara) {
        if (WeaponStoneInf* w = gameGetWeaponStone(0)) w->RebuildStones(chara);
    };
}
