// Kind 10: the longer, straighter spark of the stone enemies.
#include "core/memctrl.h"
#include "sprite/effects/effects.h"

using namespace effectutil;

namespace {

// Configures a 30-point walking line and colours it: InitWalk builds the walk from the arguments,
// then Init sets the colours, layer and blend mode on top.
constexpr int kShortLine2Layer = 5;
constexpr int kShortLine2TailStart = 15;

}  // namespace

EffectShortLineEffect2Inf::EffectShortLineEffect2Inf(SprtInf* host)
    : EffectWalkLine<30>(host, Rules{kPoints, 1.0f, 8.0f, 8.0f}) {}

void EffectShortLineEffect2Inf::Init(const EffectArgInf& args) {
    InitWalk(args);
    for (int i = 0; i < kPoints; ++i) colors[i] = args.color;
    // The first fifteen points keep the given colour; the tail falls from 255 at point 15 to 255 -
    // 8 * 14 = 143 at point 29.
    for (int i = kShortLine2TailStart; i < kPoints; ++i)
        colors[i] = WithAlpha(colors[i], 255 - 8 * (i - kShortLine2TailStart));
    owner->SetLayer(kShortLine2Layer);
    owner->blendMode = 0;
}

int effectAttachShortLine2(SprtInf* host, const EffectArgInf* args, int) {
    if (host == nullptr) return -1;
    auto* e = MemCtrlInf::New<EffectShortLineEffect2Inf>(MEM_TAG(EffectShortLineEffect2Inf), host);
    if (e == nullptr) return -1;
    e->Init(*args);
    return 0;
}
