/*
 * Keeps a fog's floats and its colour bytes in step and does the arithmetic that blends fogs. The
 * operators go through Each, which visits the six floats in a fixed order and rebuilds the bytes
 * once at the end.
 */
#include "core/fog.h"

#include <cmath>

namespace {

// The limits are tested before the cast, because converting a float outside the byte's range is
// undefined.
uint8_t ByteOf(float v) {
    if (!(v > 0.0f)) return 0;  // NaN too
    if (v >= 255.0f) return 255;
    return static_cast<uint8_t>(v);
}

template <class F>
FogInf Each(const FogInf& a, F f) {
    FogInf r;
    r.nearZ = f(a.nearZ, 0);
    r.farZ = f(a.farZ, 1);
    for (int i = 0; i < 4; ++i) r.color[i] = f(a.color[i], 2 + i);
    r.RebuildBytes();
    return r;
}

// Field i of the six floats, in the order Each hands them out.
float Field(const FogInf& f, int i) {
    return i == 0 ? f.nearZ : i == 1 ? f.farZ : f.color[i - 2];
}

}  // namespace

void FogInf::Set(float nearValue, float farValue, const float components[4]) {
    nearZ = nearValue;
    farZ = farValue;
    for (int i = 0; i < 4; ++i) color[i] = components[i];
    RebuildBytes();
}

void FogInf::Set(float nearValue, float farValue, uint32_t argb) {
    float c[4];
    // Lowest byte first: 0xFF804020 gives 32, 64, 128, 255.
    for (int i = 0; i < 4; ++i) c[i] = static_cast<float>((argb >> (8 * i)) & 0xffu);
    Set(nearValue, farValue, c);
}

void FogInf::RebuildBytes() {
    for (int i = 0; i < 4; ++i) bytes[i] = ByteOf(color[i]);
}

FogInf Add(const FogInf& a, const FogInf& b) {
    return Each(a, [&](float v, int i) { return v + Field(b, i); });
}

// Colour floats may drop below 0 here. Just the bytes are clamped, so further arithmetic keeps the
// full value.
FogInf Sub(const FogInf& a, const FogInf& b) {
    return Each(a, [&](float v, int i) { return v - Field(b, i); });
}

FogInf Scale(const FogInf& a, float k) {
    return Each(a, [&](float v, int) { return v * k; });
}

FogInf Lerp(const FogInf& s, const FogInf& e, float k) {
    // From 1000 to 2000, k = 0.25 gives 1250; k is not clamped, so 1.5 gives 2500.
    return Each(s, [&](float v, int i) { return v + (Field(e, i) - v) * k; });
}

FogInf Hermite(const FogInf& s, const FogInf& e, const FogInf& t1, const FogInf& t2, float h00,
               float h01, float h10, float h11) {
    return Each(s, [&](float v, int i) {
        return v * h00 + Field(e, i) * h01 + Field(t1, i) * h10 + Field(t2, i) * h11;
    });
}
