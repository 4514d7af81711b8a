// Kind 11: a burst of curled strands when a stone enemy starts.
#include "core/memctrl.h"
#include "sprite/effects/effects.h"

using namespace effectutil;

namespace {

// Draws a ring of curled polylines whose shape is fixed at the start. Init builds the strands
// once, Calc advances the timer, and Draw picks the stretch of points to show from that timer.
constexpr int kShortLine3Layer = 5;

void BuildStrand(EffectShortLineEffect3Inf::Strand& s, float a, float b, float length,
                 uint32_t color) {
    constexpr int n = EffectShortLineEffect3Inf::kPoints;
    float r = length;
    for (int i = 0; i < n; ++i) {
        s.colors[i] = color;
        if (i < 8) s.colors[i] = WithAlpha(color, 32 * i);
        // Starts at 14 because the formula would give 256 at 13, too much for a byte; point 14
        // gets 248. Points 8 to 13 keep the given alpha.
        if (i >= 14) s.colors[i] = WithAlpha(color, 256 - 8 * (i - 13));
        s.points[i] = Polar(a, r);
        a += b;  // the curl accumulates unnormalised
        // Point 0 lies at the full length and the last one at length / n, just short of the
        // centre.
        r -= length / n;
    }
}

}  // namespace

void EffectShortLineEffect3Inf::Init(const EffectArgInf& args) {
    timer.Set(1);
    Angle a(args.angle);
    Angle b(args.turn);
    for (Strand& s : strands) {
        BuildStrand(s, a, b, args.param, args.color);
        a.AddAssign(kTwoPi / kStrands);
        // Consecutive strands curl in opposite directions.
        b.Set(-b.Get());
    }
    owner->SetOffset(args.pos);
    owner->SetLayer(kShortLine3Layer);
    owner->blendMode = 0;
}

int EffectShortLineEffect3Inf::Calc() {
    if (timer.IsAtLeast(kLife)) return 1;
    timer.Tick();
    return 0;
}

int EffectShortLineEffect3Inf::Draw() {
    const int t = timer.current;
    // Grows inward from the outer end, then withdraws toward the centre.
    const int first = t < kPoints ? 0 : t - kPoints;
    // In the second phase first + count stays at kLife - kPoints, so the inner end stands still
    // while the outer end moves in.
    const int count = t < kPoints ? t : kLife - t;
    // A line needs two points, so nothing shows at t = 1; the range tests keep the slice inside
    // the arrays.
    if (count < 2 || first < 0 || first + count > kPoints || g_sprtCtrl == nullptr) return 0;
    const FVector origin = BeginDraw(owner);
    for (const Strand& s : strands) {
        g_sprtCtrl->DrawPolyline(count, origin.x, origin.y, s.points + first, s.colors + first);
    }
    return 0;
}

int effectAttachShortLine3(SprtInf* host, const EffectArgInf* args, int) {
    if (host == nullptr) return -1;
    auto* e = MemCtrlInf::New<EffectShortLineEffect3Inf>(MEM_TAG(EffectShortLineEffect3Inf), host);
    if (e == nullptr) return -1;
    e->Init(*args);
    return 0;
}
