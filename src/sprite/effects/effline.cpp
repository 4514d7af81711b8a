// The random-walk lines (kinds 2, 3, 4 and 10) and the 64-point streak of
// kinds 2 and 3.
#include "core/memctrl.h"
#include "core/rand.h"
#include "sprite/effects/effects.h"

using namespace effectutil;

namespace {

constexpr uint32_t kDimStep = 16;
constexpr int kLayerBlue = 15;
constexpr int kLayerGrey = 19;
constexpr int kHeadPoints = 8;
constexpr int kLineTailStart = 32;

// A missing host and a failed allocation both come back as null, so the attach functions need a
// single test.
EffectLineEffectInf* Make(SprtInf* host) {
    return host != nullptr
               ? MemCtrlInf::New<EffectLineEffectInf>(MEM_TAG(EffectLineEffectInf), host)
               : nullptr;
}

}  // namespace

// Point 0 is the origin and already counts as placed, hence the timer starts at 1 and Calc fills
// index 1 first.
void EffectWalkLineBase::InitWalk(const EffectArgInf& args) {
    points_[0] = {};
    heading = Angle(randPresentation().GetSignedTo(kPi));
    timer.Set(1);
    owner->SetOffset(args.pos);
}

// Adds one point per tick and returns 1 once the timer reaches the point count. The heading turns
// after the point is placed, so a turn shows only in the next segment.
int EffectWalkLineBase::Calc() {
    const int n = rules_.points;
    if (timer.IsAtLeast(n)) return 1;
    if (timer.Ticked()) {
        const int t = timer.current;
        if (t > 0 && t < n) {
            DimAlphas(colors_, t, kDimStep);
            RandInf& rand = randPresentation();
            const float length = rules_.lengthBase + rules_.lengthRandom * rand.GetUnit();
            points_[t] = Polar(heading, length);
            // Polar gives a step relative to the last point; adding that point makes it a
            // position. This is why t must be above 0.
            points_[t].AddAssign(points_[t - 1]);
            heading.AddAssign(rand.GetAngle() / rules_.turnDivisor);
        }
    }
    timer.Tick();
    return 0;
}

int EffectWalkLineBase::Draw() {
    // The timer equals the number of points placed so far: after Init and one ticked Calc it is 2,
    // and points 0 and 1 are valid. It is clamped to the array, and fewer than two points make no
    // segment.
    int n = timer.current;
    if (n > rules_.points) n = rules_.points;
    if (n < 2) return 0;
    const FVector origin = BeginDraw(owner);
    if (g_sprtCtrl != nullptr) g_sprtCtrl->DrawPolyline(n, origin.x, origin.y, points_, colors_);
    return 0;
}

EffectLineEffectInf::EffectLineEffectInf(SprtInf* host)
    : EffectWalkLine<64>(host, Rules{kPoints, 4.0f, 5.0f, 5.0f}) {}

void EffectLineEffectInf::InitBlue(const EffectArgInf& args) {
    InitWalk(args);
    for (int i = 0; i < kPoints; ++i) colors[i] = 0xFF0080FFu;
    // Red falls from 255 at point 0 to 31 at point 7, blending a bright head into the blue.
    for (int i = 0; i < kHeadPoints; ++i) colors[i] = WithRed(colors[i], 255 - 32 * i);
    // The tail fades twice over: the byte wraps after 16 points.
    for (int i = kLineTailStart; i < kPoints; ++i)
        colors[i] = WithAlpha(colors[i], 255 - 16 * (i - kLineTailStart));
    owner->SetLayer(kLayerBlue);
    owner->blendMode = kBlendAdd;
    owner->StartAlphaInterp(kPoints, 0, 255, 0);
}

void EffectLineEffectInf::InitGrey(const EffectArgInf& args) {
    InitWalk(args);
    for (int i = 0; i < kPoints; ++i) colors[i] = 0xFF505050u;
    for (int i = 0; i < kHeadPoints; ++i) colors[i] = WithBlue(colors[i], 255 - 32 * i);
    // Alpha drops from 255 at point 32 to 15 at point 47, then starts again at 255 for point 48.
    // Unlike InitBlue, no carrier fade is started here.
    for (int i = kLineTailStart; i < kPoints; ++i)
        colors[i] = WithAlpha(colors[i], 255 - 16 * (i - kLineTailStart));
    owner->SetLayer(kLayerGrey);
    owner->blendMode = kBlendNormal;
}

int effectAttachLineBlue(SprtInf* host, const EffectArgInf* args, int) {
    EffectLineEffectInf* e = Make(host);
    if (e == nullptr) return -1;
    e->InitBlue(*args);
    return 0;
}

int effectAttachLineGrey(SprtInf* host, const EffectArgInf* args, int) {
    EffectLineEffectInf* e = Make(host);
    if (e == nullptr) return -1;
    e->InitGrey(*args);
    return 0;
}
