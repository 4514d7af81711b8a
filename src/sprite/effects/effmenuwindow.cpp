// Kind 13: a rounded window panel with a grey rim behind menu text; its size
// follows the carrier's scale, and interrupt 1 collapses it into a point.
#include "core/main.h"
#include "core/memctrl.h"
#include "sprite/effects/effects.h"

using namespace effectutil;

namespace {

constexpr int kWindowLayer = 35;
constexpr float kCorner = 8.0f;
constexpr float kRimThickness = 6.0f;
constexpr int kFillSegments = 64;
constexpr int kRimSegments = 32;
constexpr uint32_t kRimInner = 0xFF808080u;
constexpr uint32_t kRimOuter = 0xFFC0C0C0u;
constexpr int kCloseEase = 4;

}  // namespace

// args.pos is not where the panel stands but the point it shrinks into on closing. The carrier's
// own position is left alone.
void EffectMenuWindowInf::Init(const EffectArgInf& args) {
    collapsePoint = args.pos;
    size = args.size;
    fillColor = args.color;
    timer.Set(0);
    owner->SetLayer(kWindowLayer);
    owner->resolutionMode = kHalfScaleMode;
}

// Runs until a close is requested, then returns -1 on the call that brings closeTimer to zero.
int EffectMenuWindowInf::Calc() {
    if (closeTimer.current > 0) {
        closeTimer.Dec();
        if (closeTimer.current <= 0) return -1;
    }
    timer.Tick();
    return 0;
}

int EffectMenuWindowInf::Draw() {
    if (g_sprtCtrl == nullptr) return 0;
    // Sizes are in half-scale units and are turned into frame pixels here. The corner radius and
    // rim thickness are passed unscaled, so they keep their size while the panel shrinks.
    const float half = g_app.Space().FramePixelsPer(LayoutUnit::Half);
    const float w = owner->scale.x * size.x * half;
    const float h = owner->scale.y * size.y * half;
    const FVector o = BeginDraw(owner);
    g_sprtCtrl->FillRoundRect(o.x, o.y, w, h, kCorner, 0.0f, kFillSegments, fillColor, fillColor);
    g_sprtCtrl->DrawRoundRectFrame(o.x, o.y, w - kCorner, h - kCorner, kCorner, kRimThickness, 0.0f,
                                   kRimSegments, kRimInner, kRimOuter);
    return 0;
}

// Scale and position both start from their current values, so closing during another movement
// causes no jump. Both use the same frame count as closeTimer, so the effect ends as the collapse
// does.
int EffectMenuWindowInf::OnInterrupt(int n) {
    if (n != 1) return 0;
    owner->StartScaleInterp(kCloseFrames, kCloseEase, owner->scale, FVector2{});
    owner->StartPosInterp(kCloseFrames, kCloseEase, owner->pos, collapsePoint);
    closeTimer.Set(kCloseFrames);
    return 0;
}

int effectAttachMenuWindow(SprtInf* host, const EffectArgInf* args, int) {
    if (host == nullptr) return -1;
    auto* e = MemCtrlInf::New<EffectMenuWindowInf>(MEM_TAG(EffectMenuWindowInf), host);
    if (e == nullptr) return -1;
    e->Init(*args);
    return 0;
}
