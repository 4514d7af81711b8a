/*
 * Steps multiplicative generators that turn a seed into repeatable integers, floats and angles.
 * Seed fills the range that Next reduces by and the float draws divide by, so it comes before
 * them.
 */
#include "core/rand.h"

#include "core/locktable.h"
#include "core/mathutil.h"

RandInf g_rand[kRandCount] = {RandInf(0), RandInf(1), RandInf(2), RandInf(3)};

void RandInf::Seed(uint32_t value) {
    auto guard = LockSlotGuard(kLockRand);
    low = 0;
    high = kModulus;
    range = high - low;
    last = value;
    state = value % kModulus;
    // Zero would multiply to zero forever; seeds 0 and kModulus both land here.
    if (state == 0) state = 1;
}

uint32_t RandInf::Next() {
    auto guard = LockSlotGuard(kLockRand);
    state = static_cast<uint32_t>(uint64_t{state} * kMultiplier % kModulus);
    last = state;
    return range == 0 ? last : last % range;
}

float RandInf::GetUnit() {
    const float v = static_cast<float>(Next());
    return v / (static_cast<float>(range) - 1.0f);
}

float RandInf::GetSigned() {
    const float v = static_cast<float>(Next());
    return v / (static_cast<float>(range) / 2.0f - 1.0f) - 1.0f;
}

float RandInf::GetAngle() {
    return GetSigned() * kPi;
}

void randSeedAll(uint32_t t) {
    // The first two start on identical sequences.
    g_rand[0].Seed(t);
    g_rand[1].Seed(t);
    g_rand[2].Seed(t >> 1);
    g_rand[3].Seed(t / 3);
}
