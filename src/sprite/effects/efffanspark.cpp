// Kind 8: a flickering filled disc whose rim wobbles around the carrier's x scale.
#include "core/memctrl.h"
#include "core/rand.h"
#include "sprite/effects/effects.h"

using namespace effectutil;

namespace {

constexpr int kFanLayer = 11;
constexpr int kFanFadeFrames = 30;
constexpr float kFanStartRadius = 32.0f;
// The step cuts a turn into 58 parts, so index 59 comes back to the angle of index 1; index 0 is
// the centre.
constexpr float kFanStep = kTwoPi / 58.0f;

}  // namespace

// Shared by the Init of kinds 7, 8 and 9. The carrier's alpha runs from 255 down to 0 over 30
// frames, while the Calc of each of these kinds keeps returning 0.
void effectutil::SparkCarrier(SprtInf* owner, const EffectArgInf& args) {
    owner->SetOffset(args.pos);
    owner->SetLayer(kFanLayer);
    owner->StartAlphaInterp(kFanFadeFrames, 0, 255, 0);
    owner->blendMode = kBlendAdd;
}

void EffectFanSparkInf::Init(const EffectArgInf& args) {
    timer.Set(0);
    // The rim has alpha 0 and the centre 0x80, so the disc is strongest in the middle.
    for (uint32_t& c : ring.colors) c = 0x00FF0000u;
    ring.colors[0] = 0x80FFFF80u;
    for (float& r : ring.radii) r = kFanStartRadius;
    SparkCarrier(owner, args);
}

int EffectFanSparkInf::Calc() {
    if (timer.Ticked()) {
        const float s = owner->scale.x;
        RandInf& rand = randPresentation();
        for (uint32_t& c : ring.colors) {
            c = WithRed(c,
                        static_cast<uint32_t>(static_cast<int>(224.0f + 16.0f * rand.GetSigned())));
        }
        for (float& r : ring.radii) r = Wander(r, 0.75f * s, 1.25f * s, rand);
        // The loop above also moves entry 0, which must go back to zero to keep the centre on the
        // origin.
        ring.radii[0] = 0.0f;
        float a = 0.0f;
        for (int i = 0; i < kPoints; ++i) {
            ring.points[i] = Polar(a, ring.radii[i]);
            a = mathNormalizeAngle(a + kFanStep);
        }
        // Both ends of the rim share an angle but wandered to different radii; the copy closes the
        // gap.
        ring.points[kPoints - 1] = ring.points[1];
    }
    timer.Tick();
    return 0;
}

int EffectFanSparkInf::Draw() {
    if (g_sprtCtrl == nullptr) return 0;
    const FVector origin = BeginDraw(owner);
    g_sprtCtrl->FillPolygon(kPoints, origin.x, origin.y, ring.points, ring.colors);
    return 0;
}

int effectAttachFanSpark(SprtInf* host, const EffectArgInf* args, int) {
    if (host == nullptr) return -1;
    auto* e = MemCtrlInf::New<EffectFanSparkInf>(MEM_TAG(EffectFanSparkInf), host);
    if (e == nullptr) return -1;
    e->Init(*args);
    return 0;
}
