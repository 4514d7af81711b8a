// A bullet against the player: hit, graze bookkeeping and the graze look.
#include <algorithm>

#include "bullet/bullet.h"
#include "core/rand.h"
#include "game/gamestate.h"
#include "player/player.h"
#include "player/stone.h"
#include "player/stoneweapon.h"
#include "sprite/effect.h"

namespace {

constexpr int kConsumeDriftFrames = 30;
constexpr int kConsumeDriftEasing = 6;
constexpr float kConsumeDriftScale = 10.0f;
// The yellow sub stone's graze charge: past this the grazed bullet is used up.
constexpr int kYellowChargeFull = 22;
constexpr uint32_t kYellowChargeRoll = 10;  // the charge starts over below this
constexpr int kYellowGreenStart = 7;        // added while the green sub bonus holds

}  // namespace

int BulletDataInf::TestPlayer() {
    // Last frame's graze look goes first.
    if (body != nullptr) {
        body->SetColorMode(0);
        body->pos = {};
    }
    if ((flags & kFlagCollide) == 0 || !(hitRadius > 0.0f)) return PlayerInf::kMiss;
    timeFactorA = 1.0f;
    PlayerInf* player = sideRecord != nullptr ? sideRecord->player.Get() : nullptr;
    if (player == nullptr) return PlayerInf::kMiss;

    const float radius = (flags & kFlagScaled) != 0 ? hitRadius * scale : hitRadius;
    const int r = player->HitTestCircle(pos, radius, 0);
    if (r == PlayerInf::kMiss) {
        missTimer.Tick();
        // Long enough out of contact: the grazes come back.
        if (missTimer.IsAtLeast(kGrazeRefill) && grazeAllowance == 0) {
            grazeAllowance = kGrazeAllowance;
            grazeTimer.Set(0);
        }
    } else if (r == PlayerInf::kStruck && cancelProof == 0) {
        Consume();
        return PlayerInf::kStruck;
    } else if (r == PlayerInf::kGrazed) {
        if (grazeAllowance != 0 && grazeTimer.Every(grazeInterval)) {
            player->Graze(pos, effectColour);
            grazeTimer.Set(0);
            --grazeAllowance;
            if (YellowGrazeCharge()) Consume();
            return PlayerInf::kGrazed;
        }
        grazeTimer.Tick();
        nearTimer.Tick();
        missTimer.Set(0);
        if (nearTimer.IsAtMost(1)) extra.Interrupt2();
        if (body != nullptr) {
            // Redder the longer it stays close.
            const int64_t g = std::clamp<int64_t>(208 - 2 * int64_t{nearTimer.current}, 96, 255);
            body->SetColorMode(1);
            body->SetColor2(0xffff0080u | static_cast<uint32_t>(g) << 8);
            RandInf& jitter = randPresentation();
            const float y = jitter.GetSigned();
            const float x = jitter.GetSigned();
            body->pos = {x, y, 0.0f};
        }
        return PlayerInf::kGrazed;
    }
    // A miss, or a cancel-proof bullet passing through.
    if (nearTimer.current != 0) {
        extra.Interrupt3();
        nearTimer.Set(0);
    }
    return r;
}

bool BulletDataInf::YellowGrazeCharge() {
    PlayerStatusInf* status = sideRecord != nullptr ? sideRecord->status : nullptr;
    if (status == nullptr || status->GetYellowFlag() == 0) return false;
    status->SetRollValue(status->GetRollValue() + 1);
    if (status->GetRollValue() <= kYellowChargeFull || cancelProof != 0) return false;
    const WeaponStoneInf* weapons = sideRecord->GetWeaponStone();
    if (StoneBaseInf* sub = weapons != nullptr ? weapons->GetStone3() : nullptr) sub->SetSubFlag(1);
    const int start = status->GetGreenBonus() != 0 ? kYellowGreenStart : 0;
    status->SetRollValue(static_cast<int>(randGameplay().Next() % kYellowChargeRoll) + start);
    return true;
}

SprtID BulletDataInf::Consume() {
    state = kHit;
    if (body != nullptr) body->SetInterrupt(1);
    extra.Interrupt1();
    SprtID id;
    if (cancelScript < 0 || owner == nullptr || owner->anmGroup == nullptr) return id;
    owner->anmGroup->CreateSprite(&id, "bullet", cancelScript, &pos, 0.0f, -1);
    SprtInf* s = id.GetSprt();
    if (s == nullptr) return id;
    const uint32_t effectKind = (flags & kFlagEffectKindMask) >> 11;
    if (effectKind == 1) id.Interrupt3();
    // It drifts on the way the bullet flew, from where it was.
    s->StartPosInterp(kConsumeDriftFrames, kConsumeDriftEasing, FVector{},
                      vel * (kConsumeDriftScale * gameSpeed));
    EffectInf* effects = sideRecord != nullptr ? sideRecord->effect.Get() : nullptr;
    if (effectKind == 2 && effects != nullptr) {
        EffectArgInf args;
        args.pos = {pos.x, pos.y, 0.0f};
        args.color = effectColour;
        effects->Spawn(nullptr, kCancelEffect, &args, nullptr);
    }
    return id;
}
