// The kill chain: its timer, the gauge sprite and the "hits" banner.
#include <algorithm>
#include <climits>

#include "core/locktable.h"
#include "game/gamestate.h"
#include "player/player.h"
#include "sprite/ascii.h"

namespace {

// The banner's corner of the side panel.
const FVector kBannerAt{56.0f, 72.0f, 0.0f};
constexpr int kBannerStyle = 6;

}  // namespace

void KillChainInf::Init(int sideIndex) {
    chainTimer.Set(0);
    bannerTimer.Set(0);
    count = 0;
    shown = 0;
    maxCount = 0;
    side = sideIndex;
    sideRec = g_gameState.elem48At(sideIndex);
    gauge.Delete();
    if (SprtGroupInf* group = playerHooks().StoneMenuGroup()) {
        // A game's set-up runs beside the frames that draw: the gauge is
        // folded away before a frame can draw it.
        auto guard = LockSlotGuard(kLockSprite);
        group->CreateSprt(&gauge, "stone", kGaugeScript, kOwnLayer);
        gauge.SetScale(0.0f, 0.0f);
    }
    dim = false;
}

void KillChainInf::AddKill(int n) {
    chainTimer.Set(static_cast<int32_t>(
        std::clamp<int64_t>(int64_t{chainTimer.current} + n, INT32_MIN, kMaxChainFrames)));
    if (count < INT32_MAX) ++count;
    shown = count;
    maxCount = std::max(maxCount, shown);
}

void KillChainInf::Calc() {
    if (bannerTimer.current > 0) {
        bannerTimer.Dec();
        if (bannerTimer.current <= 0) bannerValue = 0;
    }
    // The banner dims while the player is under it; the two edges keep it
    // from flickering at the border.
    if (const PlayerInf* player = gameGetPlayer(0)) {
        const FVector& p = player->pos;
        if (dim) {
            if (p.x > -120.0f || p.y > 96.0f) dim = false;
        } else if (p.x < -140.0f && p.y < 80.0f) {
            dim = true;
        }
    }
    chainTimer.Dec();
    if (chainTimer.current <= 0) {
        gauge.SetScale(0.0f, 0.0f);
        count = 0;
        chainTimer.Set(0);
    } else {
        gauge.SetScale(static_cast<float>(chainTimer.current) / kMaxChainFrames, 1.0f);
    }
}

void KillChainInf::DrawBanner() {
    if (shown >= 1 && bannerValue < shown && chainTimer.current > 0) {
        bannerValue = shown;
        bannerTimer.Set(kBannerFrames);
    }
    if (bannerValue == 0 || g_ascii == nullptr) return;
    AsciiInf& a = *g_ascii;
    uint32_t colour = kYellow;
    // Once the chain has ended the banner blinks grey while it fades.
    if (chainTimer.current <= 0 && bannerTimer.Mod(6) > 2) colour = kGrey;
    a.SetColor(colour);
    const int alpha = dim ? 64 : 255;
    a.SetColorAlpha(alpha);
    a.SetColor2Alpha(alpha);
    a.SetStyle(kBannerStyle);
    a.SetLayer(0);
    a.SetScale(1.0f, 1.0f);
    a.SetAlign(2, 2);
    a.PrintInt(kBannerAt, bannerValue);
    a.SetAlign(1, 2);
    a.SetScale(0.8f, 0.8f);
    a.PrintStr(kBannerAt, bannerValue < 2 ? "hit" : "hits");

    a.SetScale(1.0f, 1.0f);
    a.SetColor(0xFFFFFFFFu);
    a.SetColorAlpha(255);
    a.SetColor2Alpha(255);
    a.SetLayer(0);
    a.SetAlign(1, 1);
    a.SetStyle(0);
}
