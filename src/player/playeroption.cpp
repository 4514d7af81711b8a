// The player's options: rebuilt by power level in the formation of the
// equipped stones, following the player a share of the way each frame.
#include <algorithm>

#include "game/gamestate.h"
#include "player/player.h"

namespace {

// A new sprite is parked at this y until UpdateOption gives it a real offset, so it does not show
// at a wrong place first.
constexpr float kOutOfSight = -999.0f;

// Offsets come from a file: any float, so the sums are kept within 32 bits.
IVector2 Offset(const IVector2& from, const IVector2& by) {
    // Widening one operand first makes the addition 64-bit. Two large values of the same sign then
    // stop at the 32-bit limit and do not wrap to the other side.
    return {ClampToInt32(int64_t{from.x} + by.x), ClampToInt32(int64_t{from.y} + by.y)};
}

// Option i of n in a stone's list (unfocused or focused), in 1/128 pixel.
// Counts outside 1..4 take the list's first entry; a stone outside the table
// gives no offset.
IVector2 FormationOffset(const ShotTableInf& sht, int stone, bool focused, int n, int i) {
    const ShotOffsetInf* o = n >= 1 && n <= 4 ? sht.OptionOffset(stone, focused, n, i)
                                              : sht.OptionOffset(stone, focused, 1, 0);
    if (o == nullptr) return {};
    // The product is truncated to whole units: 0.5 pixel gives 64, and -0.01 gives -1.28, which
    // becomes -1.
    return {mathTruncToInt(o->x * 128.0f), mathTruncToInt(o->y * 128.0f)};
}

void MoveOutOfSight(SprtID& id) {
    if (SprtInf* s = id.GetSprt()) s->ownerOffset.y = kOutOfSight;
}

}  // namespace

// Works in two independent parts. The glow sprites are renewed on each call according to power,
// while the options themselves are rebuilt only when their count changes. A change of stones at
// the same count therefore leaves the stored offsets as they are.
void PlayerInf::SetupOptions(int /*level*/) {
    if (g_sprtCtrl != nullptr) g_sprtCtrl->SetSide(side);
    PlayerHooks& hooks = playerHooks();
    shots.flags |= ShotCtrlInf::kFlagOptionsRebuilt;
    PlayerStatusInf* status = gameGetStats(side);
    // A damaged table may promise more levels than there are slots.
    const int count = status != nullptr ? std::clamp(status->GetPowerLevel(), 0, kOptionSlots) : 0;
    const int set = hooks.OptionSpriteIndex();

    if (status == nullptr || status->GetPower() < status->GetMaxPower()) {
        for (PlayerOptionInf& o : options) {
            o.glowSprite.Interrupt(1);
            // Dropping the handle without deleting the sprite leaves the sprite to play out
            // interrupt 1. Later SetOffset calls no longer reach it.
            o.glowSprite.id = 0;
        }
    } else {
        for (int i = 0; i < count; ++i) {
            PlayerOptionInf& o = options[i];
            o.glowSprite.Delete();
            if (anm == nullptr) continue;
            anm->CreateSprtFlag2(&o.glowSprite, nullptr, sht.GlowScript(set), kOwnLayer);
            MoveOutOfSight(o.glowSprite);
        }
    }

    if (optionCount != count) {
        const int normal = status != nullptr ? status->GetStoneLevel(kStoneNormal) : 0;
        const int slow = status != nullptr ? status->GetStoneLevel(kStoneSlow) : 0;
        for (int i = 0; i < count; ++i) {
            PlayerOptionInf& o = options[i];
            o.focused = focused;
            o.mainSprite.Delete();
            o.index = i;
            // Both formations are stored now, so a change of focus only picks the other entry and
            // needs no table lookup.
            o.offsets[0] = FormationOffset(sht, normal, false, count, i);
            o.offsets[1] = FormationOffset(sht, slow, true, count, i);
            o.target = Offset(fixedPos, o.offsets[focused ? 1 : 0]);
            o.current = o.target;
            if (anm != nullptr) {
                anm->CreateSprt(&o.mainSprite, nullptr, sht.OptionScript(set), kOptionLayer);
                MoveOutOfSight(o.mainSprite);
            }
            // Any state but 0 lets UpdateOption run the option.
            o.state = 2;
            hooks.SetOptionHooks(o, i);
        }
        for (int i = count; i < kOptionSlots; ++i) {
            options[i].state = 0;
            options[i].mainSprite.Interrupt(1);
        }
        optionCount = count;
        // The next UpdateOption puts each option exactly on its target, even if the player has
        // moved since, and does not let it glide there.
        SnapOptions(1);
    }
    for (PlayerOptionInf& o : spareOptions) o.state = 0;
}

// Without an animation file the old sprites stay, because the return comes before anything is
// deleted.
void PlayerInf::RemakeOptionSprites(PlayerOptionInf& o, bool glow) {
    if (anm == nullptr) return;
    const int set = playerHooks().OptionSpriteIndex();
    if (glow) {
        o.glowSprite.Delete();
        anm->CreateSprt(&o.glowSprite, nullptr, sht.GlowScript(set), kOwnLayer);
        o.glowSprite.InterruptLevel(0);
    }
    o.mainSprite.Delete();
    anm->CreateSprt(&o.mainSprite, nullptr, sht.OptionScript(set), kOptionLayer);
    o.mainSprite.InterruptLevel(0);
}

// The order matters: a focus change renews the sprites first, then the target is chosen, then the
// option moves, and last both sprites are put at the new position.
int PlayerInf::UpdateOption(PlayerOptionInf& o) {
    if (o.state == 0) return 0;
    if (o.focused != focused) {
        PlayerStatusInf* status = gameGetStats(side);
        RemakeOptionSprites(o, status != nullptr && status->GetPower() >= status->GetMaxPower());
        o.focused = focused;
    }

    if ((playerFlags & kFlagOptionsReleased) != 0) {
        // Released options gather on the player and switch off once the release count reaches its
        // limit.
        o.target = fixedPos;
        if (optionReleaseCount >= kOptionReleaseFrames) {
            o.state = 0;
            o.mainSprite.Interrupt(1);
            o.glowSprite.Interrupt(1);
            return 0;
        }
    } else {
        o.target = Offset(fixedPos, o.offsets[focused ? 1 : 0]);
        const PlayerOptionInf::Hook hook = focused ? o.hookFocused : o.hookUnfocused;
        // The hook runs after the formation target is set and before the move, so a target it
        // writes is used in this same call.
        if (hook != nullptr) hook(&o);
    }

    if (o.snap > 0) {
        --o.snap;
        o.current = o.target;
    } else if (optionSmoothing >= 30) {
        // A share of the way, rounded toward zero per axis; once both shares
        // round to nothing the option lands.
        const int64_t dx = (int64_t{o.target.x} - o.current.x) * optionSmoothing / 100;
        // At a smoothing of 30, a distance of 1000 gives a step of 300. A distance of 3 gives 90 /
        // 100, which is 0.
        const int64_t dy = (int64_t{o.target.y} - o.current.y) * optionSmoothing / 100;
        if (dx != 0 || dy != 0) {
            o.current = {ClampToInt32(o.current.x + dx), ClampToInt32(o.current.y + dy)};
        } else {
            o.current = o.target;
        }
    }
    // With smoothing below 30 and no snap left, current is untouched and the option stays where it
    // was.
    o.pos = o.current.ToFVector();
    o.mainSprite.SetOffset(o.pos);
    o.glowSprite.SetOffset(o.pos);
    return 0;
}

// Each UpdateOption that reaches the move uses up one of the n snaps.
void PlayerInf::SnapOptions(int n) {
    ForEachOption([n](PlayerOptionInf& o) { o.snap = n; });
}

void PlayerInf::ReleaseOptionSprites() {
    playerFlags |= kFlagOptionsReleased;
    ForEachOption([](PlayerOptionInf& o) {
        o.mainSprite.Interrupt(3);
        o.glowSprite.Interrupt(3);
    });
    optionReleaseCount = 0;
}

// No snap is set here, so options still running glide back to their formation at the smoothing
// rate.
void PlayerInf::RestoreOptions() {
    playerFlags &= ~kFlagOptionsReleased;
    ForEachOption([](PlayerOptionInf& o) {
        o.mainSprite.Interrupt(2);
        o.glowSprite.Interrupt(2);
    });
    optionReleaseCount = 0;
}
