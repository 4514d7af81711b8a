// Kind 9: three thick rings over a disc that is clear in its centre.
#include "core/memctrl.h"
#include "core/rand.h"
#include "sprite/effects/effects.h"

using namespace effectutil;

namespace {

constexpr float kSpark2StartRadius = 32.0f;
// Point 1 is at angle 0 and the rim needs 59 steps to come round, so index 60 would meet index 1
// again.
constexpr float kSpark2Step = kTwoPi / 59.0f;
constexpr float kSpark2Band = 4.0f;
constexpr float kSpark2Width = 16.0f;
constexpr uint32_t kSpark2RingColors[EffectLineSpark2Inf::kRings] = {0x8040F010u, 0xFF20F000u,
                                                                     0x80FF1010u};

}  // namespace

// Entry 0 of each ring is the centre and gets colour 0, while the rim entries take the ring's
// colour. The start position is stored because Draw needs it when follow is 0.
void EffectLineSpark2Inf::Init(const EffectArgInf& args) {
    timer.Set(0);
    for (int k = 0; k < kRings; ++k) {
        for (uint32_t& c : rings[k].colors) c = kSpark2RingColors[k];
        rings[k].colors[0] = 0;
        for (float& r : rings[k].radii) r = kSpark2StartRadius;
    }
    origin = args.pos;
    follow = args.follow;
    SparkCarrier(owner, args);
}

int EffectLineSpark2Inf::Calc() {
    if (timer.Ticked()) {
        const float s = owner->scale.x;
        RandInf& rand = randPresentation();
        for (auto& ring : rings) {
            ring.radii[0] = 0.0f;
            ring.points[0] = {};
            // Starts at 1 so that the centre, just reset to zero, does not wander.
            for (int i = 1; i < kPoints + 1; ++i) {
                ring.radii[i] = Wander(ring.radii[i], s - kSpark2Band, s + kSpark2Band, rand);
            }
            float a = 0.0f;
            for (int i = 1; i < kPoints; ++i) {
                ring.points[i] = Polar(a, ring.radii[i]);
                a += kSpark2Step;
            }
            // The copy joins the rim to its first point, not to the centre at index 0.
            ring.points[kPoints - 1] = ring.points[1];
        }
    }
    timer.Tick();
    return 0;
}

int EffectLineSpark2Inf::Draw() {
    if (g_sprtCtrl == nullptr) return 0;
    FVector at = BeginDraw(owner);
    // BeginDraw is still called for its setup, but without follow its position is replaced by the
    // one stored in Init, so the rings stay put when the carrier moves.
    if (follow == 0) at = origin;
    for (const auto& ring : rings) {
        // Passing index 1 onward leaves the centre out of the outline.
        g_sprtCtrl->DrawThickPolyline(kPoints - 1, at.x, at.y, ring.points + 1, ring.colors + 1,
                                      kSpark2Width, true);
    }
    // The fill needs the centre, so it takes the whole of ring 0, after all three outlines are
    // drawn.
    g_sprtCtrl->FillPolygon(kPoints, at.x, at.y, rings[0].points, rings[0].colors);
    return 0;
}

int effectAttachLineSpark2(SprtInf* host, const EffectArgInf* args, int) {
    if (host == nullptr) return -1;
    auto* e = MemCtrlInf::New<EffectLineSpark2Inf>(MEM_TAG(EffectLineSpark2Inf), host);
    if (e == nullptr) return -1;
    e->Init(*args);
    return 0;
}
