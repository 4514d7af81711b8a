// The player's collision interface (circles and rotated rectangles against
// the player: miss, hit or graze), the graze reward and the item-drop
// accumulator it feeds.
#include <algorithm>
#include <climits>

#include "bullet/collision.h"
#include "core/rand.h"
#include "core/soundmgr.h"
#include "enemy/enemyctl.h"
#include "game/gamestate.h"
#include "player/player.h"
#include "player/stoneweapon.h"
#include "sprite/effect.h"

namespace {

constexpr int kEffectGraze = 4;
constexpr int kSoundGraze = 42;
constexpr int32_t kItemRandomStone = 13;
constexpr int32_t kGrazeDrop = 1000;
constexpr int32_t kGrazeDropStoneEnemy = 1500;
constexpr int kPointRateGraze = 10;
constexpr int kPointRateGrazeBoss = 50;
// A rectangle grazes within the base radius plus this.
constexpr float kRectGrazeReach = 30.0f;
// A circle grazes within its radius / 2.5, at least this.
constexpr float kCircleGrazeReach = 40.0f;

}  // namespace

float PlayerInf::HitRadius() const {
    const float base = focused ? hitRadiusFocused : hitRadius;
    // Nothing in play sets the percentage, so it is 0 there and only a
    // bullet over the player's centre hits.
    PlayerStatusInf* status = gameGetStats(side);
    const int percent = status != nullptr ? status->GetHitboxPercent() : 0;
    return base * static_cast<float>(percent) / 100.0f;
}

int PlayerInf::HitTestCircle(const FVector& centre, float radius, int grazeOnly) {
    const float r = HitRadius();
    const float d2 = vecDistanceSq2(centre.x, pos.x, centre.y, pos.y);
    const float rr = radius * radius;
    // The sum of the squares, not the square of the sum. Written as "not
    // below" so that a position that is not a number misses.
    if (!(d2 < r * r + rr)) {
        const float g = std::max(radius / 2.5f, kCircleGrazeReach);
        return !(d2 < (r + g) * (r + g) + rr) ? kMiss : kGrazed;
    }
    return Overlap(grazeOnly, true);
}

int PlayerInf::HitTestRect(const FVector& centre, float angle, float height, float length,
                           int grazeOnly) {
    const float base = focused ? hitRadiusFocused : hitRadius;
    if (!hitCircleRotRect(centre.x, centre.y, length, height, angle, pos.x, pos.y,
                          base + kRectGrazeReach)) {
        return kMiss;
    }
    if (!hitCircleRotRect(centre.x, centre.y, length, height, angle, pos.x, pos.y, HitRadius())) {
        return kGrazed;
    }
    return Overlap(grazeOnly, false);
}

int PlayerInf::Overlap(int grazeOnly, bool circle) {
    if (playerHooks().IsMsgActive()) return kMiss;
    if (grazeOnly != 0) return kGrazed;
    if (state == kDying || state == kHitWindow) return kMiss;
    // An invincible player uses up a bullet without harm; a laser or an
    // enemy body passes.
    if (invincible.current > 0) return circle ? kStruck : kMiss;
    Hit();
    return kStruck;
}

void PlayerInf::Graze(const FVector& at, uint32_t colour) {
    if (PlayerStatusInf* status = gameGetStats(side)) status->AddGrazeTotal(1);

    // The spark's delay is drawn whether or not a spawner is there, so play
    // stays the same either way.
    const int delay = static_cast<int>(randGameplay().Next() % 4);
    if (EffectInf* effect = gameGetEffectInf(side)) {
        EffectArgInf args;
        args.pos = at;
        args.color = colour | 0xff000000u;
        effect->QueueSpawn(delay, kEffectGraze, &args, nullptr);
    }

    PlayerHooks& hooks = playerHooks();
    itemDropCounter().Add(at, hooks.IsStoneEnemyActive() ? kGrazeDropStoneEnemy : kGrazeDrop,
                          kItemRandomStone);

    if (PlayerStatusInf* status0 = gameGetStats(0)) {
        const EnemyCtrlInf* ctrl = gameGetEnemyCtrl(0);
        status0->AddPointRate(ctrl != nullptr && ctrl->AnyBoss() ? kPointRateGrazeBoss
                                                                 : kPointRateGraze);
    }
    g_soundManager.PlaySEAt(kSoundGraze, at.x);
}

// ---------------------------------------------------------------------------
// Item drops

DropCounterInf& itemDropCounter() {
    // The stone weapon manager's own; a spare one while there is none.
    if (WeaponStoneInf* weapons = gameGetWeaponStone(0)) return weapons->dropCounter;
    static DropCounterInf spare;
    return spare;
}

void DropCounterInf::Add(const FVector& at, int32_t amount, int32_t kind) {
    int64_t v = int64_t{value} + amount;
    PlayerHooks& hooks = playerHooks();
    // Only a value strictly above the step spawns.
    while (v > kStep) {
        // Thrown up within ten degrees of vertical.
        const float angle = -kHalfPi + randGameplay().GetSignedTo(kPi / 18.0f);
        hooks.SpawnItem(kind, at, 0xffffffffu, angle, 2.0f, 0, 0, -1);
        v -= kStep;
    }
    value = static_cast<int32_t>(std::max<int64_t>(v, INT32_MIN));
}
