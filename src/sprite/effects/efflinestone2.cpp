// Kind 6: the stone bolt built at once and revealed from its far end.
#include "core/memctrl.h"
#include "core/rand.h"
#include "sprite/effects/effects.h"

using namespace effectutil;

namespace {

constexpr int kStoneLine2Layer = 5;
constexpr int kStraightFrom = 64;
constexpr int kStoneLine2DecayAfter = 69;

}  // namespace

// Lays out the whole bolt now; Calc only fades and moves it. The inherited Draw shows points from
// index 0 up to the timer, which here means from the far end towards the start.
void EffectLineStone2Inf::Init(const EffectArgInf& args) {
    heading = args.angle;
    turn = args.turn;
    follow = args.follow;
    timer.Set(1);
    RandInf& rand = randPresentation();
    // Built from the start outward, stored from the far end (index 0) in.
    for (int n = 0; n < kPoints; ++n) {
        const int k = kPoints - 1 - n;
        colors[k] = BoltColor(n);
        if (k < kStraightFrom) {
            points[k] = Polar(heading, 4.0f + rand.GetUnit());
            heading = mathNormalizeAngle(heading + turn - 0.1f * rand.GetAngle());
        } else {
            points[k] = Polar(heading, 8.0f);
            heading = mathNormalizeAngle(heading + turn);
        }
        // Each point builds on its neighbour at k + 1, placed one pass earlier; the very first has
        // none and keeps its bare step.
        if (k < kPoints - 1) points[k].AddAssign(points[k + 1]);
    }
    // Alpha falls from 255 at index 40 to 31 at index 33. This loop runs down to 0, so the ramp
    // below must come after it to set indices 0 to 7.
    for (int k = 40; k >= 0; --k) colors[k] = WithAlpha(colors[k], 255 - 32 * (40 - k));
    for (int k = 0; k < 8; ++k) colors[k] = WithAlpha(colors[k], 32 * (7 - k));
    owner->SetOffset(args.pos);
    owner->SetLayer(kStoneLine2Layer);
    owner->StartAlphaInterp(kPoints, 0, 255, 0);
}

int EffectLineStone2Inf::Calc() {
    if (timer.IsAtLeast(kPoints)) return 1;
    if (timer.Ticked()) {
        if (timer.current > kStoneLine2DecayAfter) {
            RandInf& rand = randPresentation();
            for (uint32_t& c : colors) {
                const uint32_t a = Alpha(c);
                // Takes a quarter to a half per tick: 100 loses 25 to 50. This is much quicker
                // than in kind 5.
                const int lost =
                    static_cast<int>(static_cast<float>(a) / (2.0f + 2.0f * rand.GetUnit()));
                c = WithAlpha(c, a - static_cast<uint32_t>(lost));
            }
        }
        FVector player;
        if (follow != 0 && PlayerPos(player)) owner->SetOffset(player);
    }
    timer.Tick();
    return 0;
}

int effectAttachLineStone2(SprtInf* host, const EffectArgInf* args, int) {
    if (host == nullptr) return -1;
    auto* e = MemCtrlInf::New<EffectLineStone2Inf>(MEM_TAG(EffectLineStone2Inf), host);
    if (e == nullptr) return -1;
    e->Init(*args);
    return 0;
}
