/*
 * Turns elapsed time over a duration into the fraction by which Interp blends its start and end.
 * The mode number picks the curve, built from small power, sine and parabola helpers. No state is
 * kept between calls. Modes 22 to 31 leave the range 0 to 1 even while time is within the
 * duration.
 */
#include "sprite/interp.h"

#include <cmath>

namespace {

// Replays need the same bits everywhere: double-precision sine rounded back.
float SinD(float a) {
    return static_cast<float>(std::sin(static_cast<double>(a)));
}

// The sine argument (x * pi) / 2, in float.
float QuarterTurns(float x) {
    return (x * kPi) / 2.0f;
}

float Pow2(float x) {
    return x * x;
}
float Pow3(float x) {
    return x * x * x;
}
float Pow4(float x) {
    return x * x * x * x;
}

// Anticipation: x(x - 2k)/(1 - 2k), dipping to -k^2/(1 - 2k) at x = k. Kept in
// this longer form for the exact float results.
float Anticipate(float x, float k) {
    const float q = (1.0f - k) * (1.0f - k);
    const float kk = k * k / q;
    return ((x - k) * (x - k) / q - kk) / (1.0f - kk);
}

// Each k must stay below 0.5, where the divisor 1 - 2k reaches zero; 0.25 dips to -0.125, 0.40 to
// -0.8.
constexpr float kAnticipation[5] = {0.25f, 0.30f, 0.35f, 0.38f, 0.40f};

}  // namespace

float easeValue(int mode, float time, float duration) {
    if (duration == 0.0f) return 1.0f;
    const float t = time / duration;
    // Two-part curves run s from 0 to 2 and join at s = 1 with value 0.5.
    const float s = t * 2.0f;
    switch (mode) {
        case 0:
            return t;
        case 1:
            return Pow2(t);
        case 2:
            return Pow3(t);
        case 3:
            return Pow4(t);
        case 4:
            return 1.0f - Pow2(1.0f - t);
        case 5:
            return 1.0f - Pow3(1.0f - t);
        case 6:
            return 1.0f - Pow4(1.0f - t);
        case 9:
            // Slow at both ends: t = 0.25 gives 0.125, t = 0.75 gives 0.875.
            return s < 1.0f ? Pow2(s) / 2.0f : (2.0f - Pow2(2.0f - s)) / 2.0f;
        case 10:
            return s < 1.0f ? Pow3(s) / 2.0f : (2.0f - Pow3(2.0f - s)) / 2.0f;
        case 11:
            return s < 1.0f ? Pow4(s) / 2.0f : (2.0f - Pow4(2.0f - s)) / 2.0f;
        case 12:
            // Slow in the middle instead: t = 0.25 gives 0.375, t = 0.75 gives 0.625.
            return s < 1.0f ? 0.5f - Pow2(1.0f - s) / 2.0f : Pow2(s - 1.0f) / 2.0f + 0.5f;
        case 13:
            return s < 1.0f ? 0.5f - Pow3(1.0f - s) / 2.0f : Pow3(s - 1.0f) / 2.0f + 0.5f;
        case 14:
            return s < 1.0f ? 0.5f - Pow4(1.0f - s) / 2.0f : Pow4(s - 1.0f) / 2.0f + 0.5f;
        case 15:
            // Interp holds its start value until the update that reaches the duration answers the
            // end.
            return 0.0f;
        case 16:
            return 1.0f;
        case 18:
            return SinD(QuarterTurns(t));
        case 19:
            // The added quarter turn makes the sine a cosine, so this starts slowly.
            return 1.0f - SinD(QuarterTurns(t) + kPi / 2.0f);
        case 20:
            return s < 1.0f ? SinD(QuarterTurns(s)) / 2.0f
                            : (1.0f - SinD(QuarterTurns(s))) / 2.0f + 0.5f;
        case 21:
            return s < 1.0f ? (1.0f - SinD(QuarterTurns(s) + kPi / 2.0f)) / 2.0f
                            : SinD(QuarterTurns(s - 1.0f)) / 2.0f + 0.5f;
        case 22:
        case 23:
        case 24:
        case 25:
        case 26:
            return Anticipate(t, kAnticipation[mode - 22]);
        case 27:
        case 28:
        case 29:
        case 30:
        case 31:
            // Modes 22 to 26 mirrored, overshooting before settling: mode 27 peaks at 1.125 when t
            // = 0.75.
            return 1.0f - Anticipate(1.0f - t, kAnticipation[mode - 27]);
        default:  // 7, 8, 17 (handled by the interpolator) and unknown modes
            return t;
    }
}
