// What happens to an enemy when the player's weapons reach it and when it
// touches the player: the frame's damage, the boss events that restart its
// script at life thresholds and time limits, the hit flash and sounds, and
// its death with the drops and the reward for a credited kill.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "bullet/hit.h"
#include "bullet/item.h"
#include "core/rand.h"
#include "core/soundmgr.h"
#include "enemy/enemy.h"
#include "enemy/enemyctl.h"
#include "enemy/enemyhooks.h"
#include "enemy/stoneenemy.h"
#include "game/gamestate.h"
#include "game/status.h"
#include "player/player.h"
#include "player/stoneweapon.h"
#include "sprite/effect.h"

namespace {

EnemyHooks g_defaultEnemyHooks;
// While this is null, enemyHooks() answers with the default object above, so callers can use the
// hooks without a null check.
EnemyHooks* g_enemyHooks = nullptr;

constexpr int kSoundHit = 34;
constexpr int kSoundHitLow = 35;  // a boss or sturdy enemy low on life
constexpr int kSoundBombShield = 36;
constexpr uint32_t kFlashBlue = 0xFF0000FFu;
constexpr uint32_t kBlinkColour = 0xFFFF00FFu;
// After a flash starts, the next four calls of Flash only clear the colour mode and count down, so
// an enemy hit every frame flashes once in five calls.
constexpr int kFlashFrames = 4;
constexpr int kDamageFrames = 30;
constexpr int kChainOnHitMax = 5;
constexpr int kGrazeEvery = 6;
constexpr uint32_t kGrazeColour = 0xFFFFFFFFu;
constexpr int kSoftCardDivisor = 30;
constexpr int kEnteringDivisor = 5;
// Items leave the enemy upwards.
constexpr float kDropAngle = -kHalfPi;
constexpr float kDropSpeed = 2.2f;
constexpr uint32_t kDropColour = 0xFFFFFFFFu;
constexpr int kDeathEffectLayer = 3;
// A kill feeds the stone weapons' item drops with one of the stone kinds.
constexpr int32_t kKillDrop = 2000;
// Reward rolls 0 to 4 with this.
constexpr int kStoneItemKinds = 5;
// Points of a credited kill, in percent of the point value, by chain length.
constexpr int kChainPercent[] = {100, 150, 200, 250, 300, 400, 500, 600, 700, 800};

// With no player this is false, so the damage is not divided.
bool EntersOrDies(const PlayerInf* p) {
    return p != nullptr && (p->state == PlayerInf::kEntering || p->state == PlayerInf::kDying);
}

}  // namespace

void EnemyHooks::PlaySound(int id, float x) {
    g_soundManager.PlaySEAt(id, x);
}

bool EnemyHooks::IsStoneEnemyActive() {
    return StoneEnemyCtrlInf::IsStoneEnemyActive();
}

// Works on side 0's weapons whatever side the enemy is on, and does nothing without weapons or a
// third stone.
void EnemyHooks::LightSubStone() {
    WeaponStoneInf* weapons = gameGetWeaponStone(0);
    if (StoneBaseInf* sub = weapons != nullptr ? weapons->GetStone3() : nullptr) sub->SetSubFlag(1);
}

EnemyHooks& enemyHooks() {
    return g_enemyHooks != nullptr ? *g_enemyHooks : g_defaultEnemyHooks;
}

// The pointer is kept as given, so the object must stay alive while it is set; null goes back to
// the default hooks.
void enemySetHooks(EnemyHooks* hooks) {
    g_enemyHooks = hooks;
}

// ---------------------------------------------------------------------------
// Life and events

void EnemyInf::LifeDamage(int32_t d) {
    EnemyLifeInf& l = data.life;
    // The sum is made in 64 bits and then clamped, so a huge hit stops at the 32-bit limit instead
    // of overflowing.
    l.totalDamage = ClampToInt32(int64_t{l.totalDamage} + d);
    if (l.flags & 1u) {
        // Above the segment floor damage counts one seventh; the remainder
        // stays in the fine life.
        l.fineLife = ClampToInt32(int64_t{l.fineLife} - d);
        // Worked with a scale of 7 and a floor of 100: fine life 1400 gives 700 / 7 + 100 = 200. A
        // hit of 10 leaves 1390, so 690 / 7 = 98 and life is 198. A further hit of 4 leaves 1386
        // and life stays 198, with the loss kept in the fine life.
        const int64_t floor = l.segmentFloor;
        l.life = ClampToInt32((int64_t{l.fineLife} - floor * kCardScale) / kCardScale + floor);
    } else {
        l.life = ClampToInt32(int64_t{l.life} - d);
    }
}

// Fires at most one event per call and returns the function to restart at; the caller does the
// restart. A threshold of -1, or any negative one, marks a record as not armed.
std::optional<std::string> EnemyInf::CheckLifeEvents() {
    EnemyLifeInf& l = data.life;
    // Without an armed record the segment is the whole life, down to 0.
    l.segmentLife = l.life;
    l.segmentFloor = 0;
    // Only the first armed record counts; later ones wait for it to fire.
    for (EnemyEventInf& ev : data.events) {
        if (ev.lifeThreshold < 0) continue;
        // Life 500 with a threshold of 200 gives a segment of 300 above a floor of 200.
        l.segmentLife = ClampToInt32(int64_t{l.life} - ev.lifeThreshold);
        l.segmentFloor = ev.lifeThreshold;
        // Reaching the threshold exactly already fires the event.
        if (l.life > ev.lifeThreshold) return std::nullopt;
        // The defeat counts only in the stage phase the enemy was spawned in. Zeroing the weight
        // afterwards keeps later events from counting the same enemy again.
        if (data.killWeight != 0 && g_gameState.GetStagePhase() == data.spawnPhase) {
            if (PlayerStatusInf* status = gameGetStats(side))
                status->AddDefeatCount(data.killWeight);
            data.killWeight = 0;
        }
        // Damage past the threshold is lost: life 80 at a threshold of 100 goes back up to 100, so
        // one hit cannot run through two events.
        l.life = ev.lifeThreshold;
        ev.lifeThreshold = -1;
        data.clock.Set(0);
        data.state &= ~EnemyDataInf::kStateTimeEvent;
        // The length is bounded by the array, so a name that fills it without a terminator is
        // still read within it. The result is a copy and no longer depends on the record.
        return std::string(ev.lifeFunction, strnlen(ev.lifeFunction, sizeof ev.lifeFunction));
    }
    return std::nullopt;
}

// Looks for the first armed record that has a time limit, which need not be the first armed one
// that CheckLifeEvents uses. Returns the function to restart at once the limit is reached,
// otherwise nothing.
std::optional<std::string> EnemyInf::RunTimedEvents() {
    EnemyEventInf* ev = nullptr;
    for (EnemyEventInf& candidate : data.events) {
        if (candidate.lifeThreshold >= 0 && candidate.timeLimit > 0) {
            ev = &candidate;
            break;
        }
    }
    if (ev == nullptr) return std::nullopt;
    EnemyHooks& hooks = enemyHooks();
    if (data.state & EnemyDataInf::kStateBoss) {
        // The clock is shown as seconds and hundredths at 60 frames a second: a limit of 1800 at
        // clock 1000 leaves 800, shown as 13 and 20 * 100 / 60 = 33.
        const int64_t left = int64_t{ev->timeLimit} - data.clock.current;
        hooks.ShowBossClock(side, static_cast<int>(left / 60),
                            static_cast<int>(left % 60 * 100 / 60));
    }
    if (data.clock.current < ev->timeLimit) return std::nullopt;

    // Running out of time puts life where damage would have brought it. Disarming the record also
    // stops CheckLifeEvents from firing it a second time.
    data.life.life = ev->lifeThreshold;
    ev->lifeThreshold = -1;
    data.clock.Set(0);
    data.state |= EnemyDataInf::kStateTimeEvent;
    // A card without the survival flag is reported as timed out and the controller's no-miss flag
    // is cleared. The survival flag without an active card does neither.
    if ((hooks.CardFlags(side) & EnemyHooks::kCardSurvival) == 0) {
        hooks.CardTimedOut(side);
        if (ctrl_ != nullptr) ctrl_->SetNoMissFlag(0);
    } else if (hooks.IsCardActive(side)) {
        // Outlasting a survival card defeats the enemy.
        data.state &= ~EnemyDataInf::kStateTimeEvent;
        if (PlayerStatusInf* status = gameGetStats(side)) status->AddDefeatCount(data.killWeight);
    }
    // The weight is used up on every path through a timeout, so a later life event cannot count
    // this enemy.
    data.killWeight = 0;
    return std::string(ev->timeFunction, strnlen(ev->timeFunction, sizeof ev->timeFunction));
}

// The old script's state is released and reset before the new function starts, and that function
// runs its first frame before this returns. Update stops at once when the result is not 0.
int EnemyInf::RestartAt(const std::string& function) {
    data.clock.Set(0);
    FreeAsync();
    Reset();
    StartMain(resource, function.c_str());
    return RunAll(data.clock.GetSpeed());
}

// ---------------------------------------------------------------------------
// The frame's damage step

int32_t EnemyInf::TakeDamage(PlayerInf* player) {
    // Only works out the damage; Update takes it from life. The order of the steps matters, since
    // each one changes the result of those before it.
    EnemyDataInf& d = data;
    EnemyHooks& hooks = enemyHooks();
    int64_t damage = 0;
    // Without a hurt size the weapon hits, the player's multiplier and the stone bonus are
    // skipped, but a damage hook can still supply damage.
    if (d.hurtSize.x > 0.0f) {
        HitCtrlInf* hits = gameGetHitCtrl(side);
        if (hits != nullptr) {
            int hitFlag = 0;
            const bool rect = (d.flags & EnemyDataInf::kFlagRectHit) != 0;
            damage = hits->CalcDamage(d.motion.position, rect ? &d.hurtSize : nullptr, d.hitAngle,
                                      d.hurtSize.x / 2.0f, &hitFlag, &d.lastHitPos, 0, d.id);
        }
        const double multiplier = player != nullptr ? player->damageMultiplier : 1.0;
        // Clamped while still a double, because converting an out-of-range double to an integer is
        // undefined in C++.
        damage = static_cast<int64_t>(std::clamp(static_cast<double>(damage) * multiplier,
                                                 double{INT32_MIN}, double{INT32_MAX}));
        if ((d.state & EnemyDataInf::kStateStone) != 0 && damage > 0) {
            PlayerStatusInf* status0 = gameGetStats(0);
            const int bonus = status0 != nullptr ? status0->GetGreenBonus() : 0;
            if (bonus > 0) {
                // The bonus is a percentage, rounded down: 20 on a damage of 50 adds 10, while 20
                // on a damage of 4 adds nothing.
                damage += bonus * damage / 100;
                hooks.LightSubStone();
            }
        }
    }
    // The hook's answer is added to the damage so far, so a negative answer weakens the hit.
    if (d.damageHook != nullptr) damage += d.damageHook(d, ClampToInt32(damage));
    if (EntersOrDies(player)) damage /= kEnteringDivisor;
    // Comes after the hook, so a message also cancels the damage the hook added.
    if (hooks.IsMsgActive()) damage = 0;
    // A factor of 1 or more changes nothing. A negative one plays no sound and turns the sign:
    // damage 10 at -0.5 becomes -5, which LifeDamage would add to life.
    if (hooks.IsBombActive(side) && d.bombDamageFactor < 1.0f) {
        if (damage != 0 && d.bombDamageFactor >= 0.0f)
            hooks.PlaySound(kSoundBombShield, d.motion.position.x);
        damage = static_cast<int64_t>(static_cast<double>(damage) * d.bombDamageFactor);
    }
    return ClampToInt32(damage);
}

// kStateBombScript records that the sprite script has been swapped, so the swap happens once per
// bomb. The way back tests only that bit, so it works even if kStateBombReact was cleared
// meanwhile. Update calls this before the damage step, which makes kFlagNoShotDamage count in the
// same frame.
void EnemyInf::ReactToBomb() {
    EnemyDataInf& d = data;
    const bool bomb = enemyHooks().IsBombActive(side);
    SprtID& main = d.anmSlots[0].sprite;
    if ((d.state & EnemyDataInf::kStateBombReact) && bomb &&
        (d.state & EnemyDataInf::kStateBombScript) == 0) {
        d.dirBaseScript = d.bombScript;
        main.ReplaceScript(d.bombScript);
        d.state |= EnemyDataInf::kStateBombScript;
        d.flags |= EnemyDataInf::kFlagNoShotDamage;
    } else if (!bomb && (d.state & EnemyDataInf::kStateBombScript)) {
        d.dirBaseScript = d.restoreScript;
        main.ReplaceScript(d.restoreScript);
        d.state &= ~EnemyDataInf::kStateBombScript;
        d.flags &= ~EnemyDataInf::kFlagNoShotDamage;
    }
}

void EnemyInf::TouchPlayer(PlayerInf* player) {
    EnemyDataInf& d = data;
    if ((d.flags & (EnemyDataInf::kFlagNoContact | EnemyDataInf::kFlagHidden)) != 0 ||
        d.noContactTimer.current > 0 || (d.state & EnemyDataInf::kStateScroll) != 0)
        return;
    // The hook replaces the whole contact test and runs even when the side has no player.
    if (d.contactHook != nullptr) {
        d.contactHook(d);
        return;
    }
    if (player == nullptr) return;
    // A grazing body never strikes: any contact is a graze.
    const bool grazing = (d.flags & EnemyDataInf::kFlagGrazeContact) != 0;
    const FVector& at = d.motion.position;
    const int answer =
        (d.flags & EnemyDataInf::kFlagRectHit) != 0
            ? player->HitTestRect(at, d.hitAngle, d.bodySize.y, d.bodySize.x, grazing ? 1 : 0)
            : player->HitTestCircle(at, d.bodySize.x / 2.0f, grazing ? 1 : 0);
    // Contact can last many frames; the clock test lets it graze only on every sixth count, such
    // as 12 and 18 but not 13 to 17.
    if (grazing && answer == PlayerInf::kGrazed && d.clock.Mod(kGrazeEvery) == 0)
        player->Graze(*player->GetPos(), kGrazeColour);
}

// A flash already running comes before everything else. Otherwise the blink is set first, and a
// new hit or the low-life flicker may then override it.
void EnemyInf::Flash(SprtInf& s) {
    EnemyDataInf& d = data;
    if (d.flashFrames > 0) {
        s.SetColorMode(0);
        --d.flashFrames;
        return;
    }
    EnemyHooks& hooks = enemyHooks();
    const bool card = hooks.IsCardActive(side);
    const bool survival = (hooks.CardFlags(side) & EnemyHooks::kCardSurvival) != 0;
    const bool big = (d.state & (EnemyDataInf::kStateBoss | EnemyDataInf::kStateSturdy)) != 0;
    // A boss or sturdy enemy shows when its life runs low.
    auto low = [&](int32_t underCard, int32_t otherwise) {
        // Under an active card the first limit applies, otherwise the second. With life 150 under
        // a non-survival card, low(200, 900) holds and picks the low hit sound, but low(100, 500)
        // does not, so there is no flicker yet.
        return big && (card ? !survival && d.life.life < underCard : d.life.life < otherwise);
    };
    if (d.state & EnemyDataInf::kStateBlink) {
        if (d.clock.Mod(4) == 0) {
            s.SetColor2(kBlinkColour);
            s.SetColorMode(1);
        } else {
            s.SetColorMode(0);
        }
    }
    if ((d.state & EnemyDataInf::kStateHit) && (d.flags & EnemyDataInf::kFlagNoFlash) == 0) {
        s.SetColor2(kFlashBlue);
        s.SetColorMode(1);
        d.flashFrames = kFlashFrames;
        // The hit sound is tied to the start of a flash, so it is held back as often as the flash
        // is, and kFlagNoFlash silences it too. A hitSound of 0 or more replaces the standard
        // pair.
        const int sound = d.hitSound >= 0 ? d.hitSound : low(200, 900) ? kSoundHitLow : kSoundHit;
        hooks.PlaySound(sound, d.motion.position.x);
    } else if (d.clock.Mod(4) == 0) {
        if (low(100, 500)) {
            s.SetColor2(kFlashBlue);
            s.SetColorMode(1);
        }
    } else {
        s.SetColorMode(0);
    }
}

// Returns 0 while the enemy goes on, 1 when it died here, or the nonzero result of a restarted
// script; nothing further is done to the enemy after that. An enemy without a main sprite skips
// the whole step, contact included.
int EnemyInf::Update() {
    EnemyDataInf& d = data;
    if (d.anmSlots.empty() || d.anmSlots[0].sprite.GetSprt() == nullptr) return 0;
    // The credit holds for one frame: FinishDeath pays the reward only if it has been given again
    // after this point.
    d.aux &= ~EnemyDataInf::kAuxKillCredit;
    ReactToBomb();
    PlayerInf* player = gameGetPlayer(side);

    const bool rect = (d.flags & EnemyDataInf::kFlagRectHit) != 0;
    // This probe passes 1 where TakeDamage passes 0, and looks only at whether something hit. The
    // multipliers, the damage hook and remaining life play no part.
    if (d.flags & EnemyDataInf::kFlagOneTouch) {
        HitCtrlInf* hits = gameGetHitCtrl(side);
        int hitFlag = 0;
        const int32_t probe =
            hits != nullptr
                ? hits->CalcDamage(d.motion.position, rect ? &d.hurtSize : nullptr, d.hitAngle,
                                   d.hurtSize.x / 2.0f, &hitFlag, &d.lastHitPos, 1, d.id)
                : 0;
        if (probe != 0 && hitFlag != 0 && Die() != 0) return 1;
    }

    // Time limits come before damage, so when both fall in one frame the timeout sets life to its
    // threshold first and the hit is then taken from there.
    if (std::optional<std::string> timeOut = RunTimedEvents()) {
        const int r = RestartAt(*timeOut);
        if (r != 0) return r;
    }

    // Cleared before the damage step so that Flash sees only a hit from this frame.
    d.state &= ~EnemyDataInf::kStateHit;
    if ((d.flags & (EnemyDataInf::kFlagNoShotDamage | EnemyDataInf::kFlagHidden)) == 0) {
        int32_t damage = TakeDamage(player);
        if (damage != 0) {
            if (PlayerInf* player0 = gameGetPlayer(0)) {
                KillChainInf& chain = *player0->GetKillChain();
                // A hit cuts a longer chain time down.
                if (chain.count > 0) {
                    // The new time is the current one plus chainOnHit, at most 5: 60 + 2 becomes
                    // 5, while 1 + 2 becomes 3.
                    chain.chainTimer.Set(static_cast<int32_t>(std::min<int64_t>(
                        int64_t{chain.chainTimer.current} + d.chainOnHit, kChainOnHitMax)));
                }
            }
            EnemyHooks& hooks = enemyHooks();
            // The division rounds towards zero, so a hit of 20 takes no life, yet it still sets
            // the damage timer and the hit state.
            if (hooks.IsCardActive(side) && (hooks.CardFlags(side) & EnemyHooks::kCardSoftDamage))
                damage /= kSoftCardDivisor;
            // A protected enemy keeps its life, but the damage still goes into the total.
            if ((d.flags & EnemyDataInf::kFlagNoLifeLoss) || d.invulnTimer.current > 0) {
                d.life.totalDamage = ClampToInt32(int64_t{d.life.totalDamage} + damage);
            } else {
                LifeDamage(damage);
            }
            d.damageTimer.Set(kDamageFrames);
            // Must come before the death test. With life 50 and an armed threshold of 30, a hit of
            // 500 ends at life 30 and the script goes on, instead of the enemy dying.
            if (std::optional<std::string> next = CheckLifeEvents()) {
                const int r = RestartAt(*next);
                if (r != 0) return r;
            }
            if ((d.flags & EnemyDataInf::kFlagNoDeath) == 0 && d.life.life <= 0 && Die() != 0)
                return 1;
            d.state |= EnemyDataInf::kStateHit;
        }
    }

    TouchPlayer(player);
    // The events' scripts may have replaced the main sprite.
    if (!d.anmSlots.empty()) {
        if (SprtInf* s = d.anmSlots[0].sprite.GetSprt()) Flash(*s);
    }
    if (d.damageTimer.current > 0) d.damageTimer.Dec();
    return 0;
}

// ---------------------------------------------------------------------------
// Death

void EnemyInf::DropItems(const FVector& at, bool caughtByBomb) {
    EnemyDropInf& drop = data.drop;
    ItemInf* items = gameGetItems(side);
    // A kill not caught by a bomb gives the bomb-free item when one is set; otherwise the main
    // item falls.
    const int main = drop.bombFreeItem != 0 && !caughtByBomb ? drop.bombFreeItem : drop.mainItem;
    if (main != 0 && items != nullptr)
        items->Spawn(main, at, kDropColour, kDropAngle, kDropSpeed, 0, 0, -1);

    RandInf& rand = randGameplay();
    float a = rand.GetAngle();
    // Kinds 1 to 15; the sixteenth count is never released.
    for (int k = 0; k < EnemyDropInf::kKinds - 1; ++k) {
        int64_t n = drop.counts[k];
        // The bonus shrinks evenly with time: 8 extra items over a decay time of 60 are 8 - 15 * 8
        // / 60 = 6 at timer 15, and none once the timer reaches 60.
        const int64_t bonus = drop.bonusCounts[k];
        if (drop.decayTime > 0 && drop.decayTimer.current < drop.decayTime && bonus > 0)
            n += bonus - int64_t{drop.decayTimer.current} * bonus / drop.decayTime;
        // A count from a script may be huge: once no item can be made, stop.
        for (int64_t i = 0; i < n && items != nullptr && items->CanSpawn(k + 1); ++i) {
            const float scale = rand.GetUnit() * 0.5f + 0.5f;
            const FVector p(at.x + std::cos(a) * drop.scatterWidth * scale,
                            at.y + std::sin(a) * drop.scatterHeight * scale, at.z);
            // Only this kind is given up when the scatter gives no usable position; the loop goes
            // on to the next kind.
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) break;
            items->Spawn(k + 1, p, kDropColour, kDropAngle, kDropSpeed, 0, 0, -1);
            // A quarter turn plus a random part spreads successive items around the enemy. The
            // angle carries on from one kind to the next.
            a = mathNormalizeAngle(a + kHalfPi + rand.GetAngle() / 4.0f);
        }
    }
    std::fill(std::begin(drop.counts), std::end(drop.counts), 0);
    drop.mainItem = 0;
}

namespace {

// Away from where the last hit came from; straight up after a hit at the centre.
float DeathAngle(const FVector& hit, const FVector& pos) {
    // An enemy at (100, 100) last hit at (100, 110) gives dx 0 and dy -10, so the angle is a
    // quarter turn upwards, away from the hit.
    const float dx = pos.x - hit.x, dy = pos.y - hit.y;
    if (dx * dx + dy * dy < 0.2f * 0.2f) return -kHalfPi;
    return std::atan2(dy, dx);
}

}  // namespace

SprtID EnemyInf::DeathEffectSprite(int layer) {
    SprtID id{};
    const EnemyDataInf& d = data;
    // The index is checked here because GetAnmGroup throws outside its range. In each of these
    // cases the id stays zero, which FinishDeath reads as no effect.
    if (d.deathEffectScript < 0 || ctrl_ == nullptr || d.deathEffectAnm < 0 ||
        d.deathEffectAnm >= EnemyCtrlInf::kAnmTableSize)
        return id;
    SprtGroupInf* group = ctrl_->GetAnmGroup(d.deathEffectAnm);
    if (group == nullptr) return id;
    const FVector at = d.motion.position;
    group->CreateSprite(&id, nullptr, d.deathEffectScript, &at, DeathAngle(d.lastHitPos, at),
                        layer);
    return id;
}

// Shows the death without ending the enemy: no drops, no reward, and the sprite's id is not kept.
void EnemyInf::DeathEffect() {
    if (data.deathSound >= 0) enemyHooks().PlaySound(data.deathSound, data.motion.position.x);
    DeathEffectSprite(kDeathEffectLayer);
}

// FinishDeath calls this for a credited kill. Chain, points and gauges all go to side 0, whatever
// side the enemy is on.
void EnemyInf::Reward() {
    EnemyDataInf& d = data;
    EnemyHooks& hooks = enemyHooks();
    int64_t chain = 0;
    if (PlayerInf* player0 = gameGetPlayer(0)) {
        KillChainInf& kc = *player0->GetKillChain();
        kc.AddKill(d.chainOnDeath);
        chain = kc.count;
    }
    // The chain is read after AddKill. A point value of 300 at chain 3 pays 250 percent, 750
    // points; chains of 9 and more pay 800 percent, and without a player the chain is 0 and pays
    // 100.
    const int64_t points =
        int64_t{d.pointValue} * kChainPercent[std::clamp<int64_t>(chain, 0, 9)] / 100;
    const bool stoneEnemy = hooks.IsStoneEnemyActive();
    PlayerStatusInf* status0 = gameGetStats(0);
    if (status0 != nullptr) {
        status0->AddPointRate(ClampToInt32(points));
        if (!stoneEnemy) status0->AddGauge(ClampToInt32(points));
    }
    RandInf& rand = randGameplay();
    // The one roll picks both the item kind fed to the drop counter and, further down, which
    // stone's gauge grows.
    const int r = static_cast<int>(rand.Next() % kStoneItemKinds);
    itemDropCounter().Add(d.motion.position, kKillDrop, ItemInf::kRedStone + r);
    // While a stone enemy is active the point rate and the item drop still count, but neither
    // gauge is filled.
    if (stoneEnemy || status0 == nullptr) return;
    int stone;
    // Rolls 0 to 3 follow the stone set in that slot; the last one takes any stone at random.
    if (r == kStoneItemKinds - 1) {
        stone = static_cast<int>(rand.Next() % kStoneIds);
    } else {
        // An id outside the stones (the "same as main" entry) counts as the main one.
        stone = status0->GetStoneLevel(r);
        if (stone < 0 || stone >= kStoneIds) stone = status0->GetStoneLevel(kStoneMain);
    }
    // Two neighbouring stone ids share a gauge: 2 and 3 both give 1.
    if (stone >= 0 && stone < kStoneIds) status0->AddColorGauge(stone / 2, ClampToInt32(points));
}

int EnemyInf::Die() {
    // Every caller ends the enemy; one already ended has died once.
    if (IsRemoved()) return 1;
    // Children first, each with its own children before it. A chain of linked
    // enemies may be as long as the enemy limit, so the tree is walked here
    // with a stack of its own rather than by recursion; the order is the same.
    struct Pending {
        EnemyInf* enemy;
        // A copy of the child list, because each child takes itself off its parent in FinishDeath
        // and would break a walk over the live links.
        std::vector<EnemyInf*> kids;
        size_t next = 0;
    };
    std::vector<Pending> stack;
    auto begin = [&stack](EnemyInf* e) {
        // Marked before any script or hook runs, so a Die called on it from one of them returns at
        // once and no enemy dies twice.
        e->MarkRemoved();
        Pending p{e, {}};
        for (LinkInf<EnemyInf*>* n = e->children.next; n != &e->children; n = n->next)
            p.kids.push_back(n->item);
        stack.push_back(std::move(p));
    };
    begin(this);
    // For A with children B and D, where B has a child C, the order of FinishDeath is C, B, D, A.
    while (!stack.empty()) {
        Pending& top = stack.back();
        if (top.next < top.kids.size()) {
            EnemyInf* child = top.kids[top.next++];
            // A child may have been ended since the list was copied, for example by a sibling's
            // death function; it is then skipped.
            if (!child->IsRemoved()) begin(child);  // invalidates `top`
            continue;
        }
        // Taken out before the pop, which destroys the entry `top` refers to.
        EnemyInf* e = top.enemy;
        stack.pop_back();
        e->FinishDeath();
    }
    return 1;
}

// Die calls this once per enemy, after its children have finished. Drops and reward come before
// the death function, so they use the enemy's data as it was before that script ran.
void EnemyInf::FinishDeath() {
    EnemyDataInf& d = data;
    DetachFromParent();

    if (d.deathSound >= 0) enemyHooks().PlaySound(d.deathSound, d.motion.position.x);
    const SprtID effect = DeathEffectSprite(-1);
    if (effect.id != 0) {
        if (EffectInf* fx = gameGetEffectInf(side)) fx->TrackSprt(effect);
    }
    DropItems(d.motion.position, (d.aux & EnemyDataInf::kAuxCaught) != 0);
    if (d.aux & EnemyDataInf::kAuxKillCredit) Reward();

    if (d.deathFunction != -1) {
        const int function = d.deathFunction;
        // Cleared before the script starts, so the same death function is not started again.
        d.deathFunction = -1;
        FreeAsync();
        Reset();
        StartMain(resource, function);
        // The result is ignored because the enemy has already ended; the function gets this single
        // run.
        RunAll(0.0f);
    }
    // Called last, so the hook sees the enemy after its death function has run.
    if (deathHook) deathHook(this);
}
