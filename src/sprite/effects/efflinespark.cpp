// Kind 7: three thin coloured rings wobbling around the carrier's x scale.
#include "core/memctrl.h"
#include "core/rand.h"
#include "sprite/effects/effects.h"

using namespace effectutil;

namespace {

constexpr float kStartRadius = 32.0f;
// 59 steps make a full turn, so index 59 falls on the angle of index 0. These rings have no centre
// point.
constexpr float kStep = kTwoPi / 59.0f;
constexpr float kBand = 4.0f;
constexpr uint32_t kRingColors[EffectLineSparkInf::kRings] = {0xFFFF4040u, 0xFFC040FFu,
                                                              0xFFFFFF40u};

}  // namespace

// The radii start at 32 whatever the carrier's scale is; Calc then keeps them in a band around
// that scale.
void EffectLineSparkInf::Init(const EffectArgInf& args) {
    timer.Set(0);
    for (int k = 0; k < kRings; ++k) {
        for (uint32_t& c : rings[k].colors) c = kRingColors[k];
        for (float& r : rings[k].radii) r = kStartRadius;
    }
    SparkCarrier(owner, args);
}

int EffectLineSparkInf::Calc() {
    if (timer.Ticked()) {
        const float s = owner->scale.x;
        RandInf& rand = randPresentation();
        for (auto& ring : rings) {
            // With a scale of 32 the limits are 28 and 36. Each ring draws its own random values,
            // so the three wobble apart from each other.
            for (float& r : ring.radii) r = Wander(r, s - kBand, s + kBand, rand);
            float a = 0.0f;
            for (int i = 0; i < kPoints; ++i) {
                ring.points[i] = Polar(a, ring.radii[i]);
                a += kStep;
            }
            // First and last radius wander separately, so the end point is copied from the start
            // to close the line.
            ring.points[kPoints - 1] = ring.points[0];
        }
    }
    timer.Tick();
    return 0;
}

int EffectLineSparkInf::Draw() {
    if (g_sprtCtrl == nullptr) return 0;
    const FVector origin = BeginDraw(owner);
    for (const auto& ring : rings) {
        g_sprtCtrl->DrawPolyline(kPoints, origin.x, origin.y, ring.points, ring.colors);
    }
    return 0;
}

// Returns -1 when there is no host or no memory. args is read without a test and must not be null.
int effectAttachLineSpark(SprtInf* host, const EffectArgInf* args, int) {
    if (host == nullptr) return -1;
    auto* e = MemCtrlInf::New<EffectLineSparkInf>(MEM_TAG(EffectLineSparkInf), host);
    if (e == nullptr) return -1;
    e->Init(*args);
    return 0;
}
