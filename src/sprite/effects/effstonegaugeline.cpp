// Kind 14: a wiggling trail from its start to a target, for the stone
// equipment menu's gauges.
#include <cmath>

#include "core/main.h"
#include "core/memctrl.h"
#include "core/rand.h"
#include "sprite/effects/effects.h"

using namespace effectutil;

namespace {

// Moves a head point from the owner's position to a target while swinging it off the straight
// path, and draws the last kPoints head positions as a fading line. Init fixes the end point,
// amplitude and starting phase; Calc shifts the trail and adds a new head; Draw only submits the
// arrays.
constexpr int kFirstLayer = 5;
constexpr int kGaugeLineLayer = 34;
constexpr int kRampFrames = 6;
// The lower left corner of the play field, where the trail would hide the panel.
constexpr float kCornerX = -168.0f;
constexpr float kCornerY = 320.0f;
constexpr uint32_t kCornerAlpha = 32;

}  // namespace

void EffectStoneGaugeLineInf::Init(const EffectArgInf& args) {
    points[0] = {};
    timer.Set(1);
    // The alpha belongs to the slot, not to the position passing through it: 247 at the head and 8
    // less per slot behind.
    for (int i = 0; i < kPoints; ++i) colors[i] = WithAlpha(args.color, 255 - 8 * (i + 1));
    for (FVector2& p : points) p = {};
    owner->SetOffset(args.pos);
    const float half = g_app.Space().FramePixelsPer(LayoutUnit::Half);
    endPoint = {half * args.target.x, half * args.target.y};
    base = {};
    owner->SetLayer(kFirstLayer);
    owner->StartAlphaInterp(kTravel, 0, 255, 0);
    owner->SetLayer(kGaugeLineLayer);
    owner->resolutionMode = kHalfScaleMode;
    owner->blendMode = kBlendAdd;
    RandInf& rand = randPresentation();
    amplitude = 8.0f + 16.0f * rand.GetUnit();
    heading = Angle(rand.GetAngle());
}

int EffectStoneGaugeLineInf::Calc() {
    if (timer.IsAtLeast(kLife)) return 1;
    const float half = g_app.Space().FramePixelsPer(LayoutUnit::Half);
    if (timer.Ticked()) {
        const int t = timer.current;
        // Runs from the tail so that each position is copied before it is overwritten, which frees
        // slot 0 for the new head.
        for (int i = kPoints - 1; i > 0; --i) points[i] = points[i - 1];
        // Adds 1 / kTravel of the way per step. After kTravel the base rests, and the trail
        // gathers there as older positions drop out.
        if (t <= kTravel) base.AddAssign(endPoint.Scale(1.0f / kTravel));
        const FVector2 axis{endPoint.y, endPoint.x};
        // The swing grows over the first 6 frames and shrinks over the last 6 of the travel: at
        // kTravel - 3 it is 3 / 6 = 0.5, at kTravel it is 0, so the head lands on the end point.
        float envelope = 1.0f;
        if (t < kRampFrames) {
            envelope = timer.GetFloat() / kRampFrames;
        } else if (t > kTravel) {
            envelope = 0.0f;
        } else if (t >= kTravel - kRampFrames) {
            envelope = static_cast<float>(kTravel - t) / kRampFrames;
        }
        const float d = mathSin(heading) * amplitude * envelope * half;
        const float length = std::sqrt(axis.x * axis.x + axis.y * axis.y);
        // A target almost at the start gives no usable length, so the division is skipped.
        const FVector2 offset = length < kNearZero ? axis.Scale(d) : axis.Scale(d / length);
        // One full wave over the travel, from the random phase set in Init.
        if (t <= kTravel) heading.AddAssign(kTwoPi / kTravel);
        points[0] = base.Add(offset);
    }
    FVector player;
    if (PlayerPos(player) && player.x < kCornerX && player.y > kCornerY) {
        for (uint32_t& c : colors) {
            // Lowers alphas but does not raise them, and nothing in Calc restores them: once
            // dimmed, the trail stays dim.
            if (Alpha(c) > kCornerAlpha) c = WithAlpha(c, kCornerAlpha);
        }
    }
    timer.Tick();
    return 0;
}

int EffectStoneGaugeLineInf::Draw() {
    if (g_sprtCtrl == nullptr) return 0;
    const FVector origin = BeginDraw(owner);
    g_sprtCtrl->DrawPolyline(kPoints, origin.x, origin.y, points, colors);
    return 0;
}

int effectAttachStoneGaugeLine(SprtInf* host, const EffectArgInf* args, int) {
    if (host == nullptr) return -1;
    auto* e = MemCtrlInf::New<EffectStoneGaugeLineInf>(MEM_TAG(EffectStoneGaugeLineInf), host);
    if (e == nullptr) return -1;
    e->Init(*args);
    return 0;
}
