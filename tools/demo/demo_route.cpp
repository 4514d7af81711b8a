#include "tools/demo/demo_route.h"

#include "core/pad.h"

namespace {

// One leg of the weave: these keys for `frames` frames.
struct Leg {
    int frames;
    uint32_t keys;
};

// The legs end where they began, so the weave does not drift toward a wall;
// the focused half stays low, under the thickest fire. Standing still is
// what aimed fire hits, so every leg moves.
constexpr Leg kLegs[] = {
    {25, kButtonLeft},
    {15, kButtonLeft | kButtonUp},
    {15, kButtonRight | kButtonDown},
    {50, kButtonRight},
    {25, kButtonLeft},
    {30, kButtonSlow | kButtonLeft},
    {15, kButtonSlow | kButtonUp},
    {30, kButtonSlow | kButtonRight},
    {15, kButtonSlow | kButtonDown},
};

constexpr int LegsLength() {
    int n = 0;
    for (const Leg& leg : kLegs) n += leg.frames;
    return n;
}
static_assert(LegsLength() == kDemoRoutePeriod);

uint32_t MoveKeys(int at) {
    for (const Leg& leg : kLegs) {
        if (at < leg.frames) return leg.keys;
        at -= leg.frames;
    }
    return 0;
}

}  // namespace

uint32_t DemoRouteKeys(int frame) {
    if (frame < 0) return 0;
    uint32_t keys = MoveKeys(frame % kDemoRoutePeriod);
    if (frame % kDemoRouteShotPeriod >= kDemoRouteShotGap) keys |= kButtonShot;
    const int bomb = frame % kDemoRouteBombPeriod - kDemoRouteBombPeriod / 2;
    if (bomb >= 0 && bomb < kDemoRouteBombWindow && bomb % kDemoRouteBombTap == 0)
        keys |= kButtonBomb;
    return keys;
}
