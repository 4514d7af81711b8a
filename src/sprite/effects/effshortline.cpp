// Kind 4: the zigzag spark of a cancelled bullet and of the graze.
#include "core/memctrl.h"
#include "sprite/effects/effects.h"

using namespace effectutil;

namespace {

// Configures a 20-point walking line and colours it: InitWalk builds the walk from the arguments,
// then Init sets the colours, layer and blend mode on top.
constexpr int kShortLineLayer = 19;
constexpr int kShortLineTailStart = 10;

}  // namespace

EffectShortLineEffectInf::EffectShortLineEffectInf(SprtInf* host)
    : EffectWalkLine<20>(host, Rules{kPoints, 1.0f, 8.0f, 1.0f}) {}

void EffectShortLineEffectInf::Init(const EffectArgInf& args) {
    InitWalk(args);
    for (int i = 0; i < kPoints; ++i) colors[i] = args.color;
    // The first ten points keep the given colour; the tail falls from 255 at point 10 to 255 - 24
    // * 9 = 39 at point 19.
    for (int i = kShortLineTailStart; i < kPoints; ++i)
        colors[i] = WithAlpha(colors[i], 255 - 24 * (i - kShortLineTailStart));
    owner->SetLayer(kShortLineLayer);
    owner->blendMode = 0;
}

int effectAttachShortLine(SprtInf* host, const EffectArgInf* args, int) {
    if (host == nullptr) return -1;
    auto* e = MemCtrlInf::New<EffectShortLineEffectInf>(MEM_TAG(EffectShortLineEffectInf), host);
    if (e == nullptr) return -1;
    e->Init(*args);
    return 0;
}
