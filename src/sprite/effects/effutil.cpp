// Helpers the effect classes share.
#include "core/rand.h"
#include "game/gamestate.h"
#include "player/player.h"
#include "sprite/effects/effects.h"

namespace effectutil {

// Small routines for colours, drawing set-up and motion; DimAlphas tests before subtracting
// because unsigned values would wrap, so alpha 5 less step 8 gives 0.
void DimAlphas(uint32_t* colors, int n, uint32_t step) {
    for (int i = 0; i < n; ++i) {
        const uint32_t a = Alpha(colors[i]);
        colors[i] = WithAlpha(colors[i], a < step ? 0 : a - step);
    }
}

// The position is returned even without a sprite controller; the owner must exist.
FVector BeginDraw(SprtInf* owner) {
    if (g_sprtCtrl != nullptr) g_sprtCtrl->SetSprtStates(owner);
    FVector origin;
    owner->GetWorldPos(origin);
    return origin;
}

bool PlayerPos(FVector& out) {
    PlayerInf* player = gameGetPlayer(0);
    if (player == nullptr) return false;
    out = *player->GetPos();
    return true;
}

FVector2 Polar(float a, float r) {
    return {mathCos(a) * r, mathSin(a) * r};
}

// Takes one random step, then clamps: from 7.5, a step of +1 with high = 8 gives 8.
float Wander(float r, float low, float high, RandInf& rand) {
    r += 2.0f * rand.GetSigned();
    if (r > high) return high;
    if (r < low) return low;
    return r;
}

}  // namespace effectutil
