// Linear fog as cameras carry it: where it starts and ends, and its colour as
// floats (for interpolation) and as bytes rebuilt from them.
#pragma once

#include <cstdint>

struct FogInf {
    // Byte order of the colour word, lowest first.
    enum : int { kBlue = 0, kGreen = 1, kRed = 2, kAlpha = 3 };

    float nearZ = 1000.0f;
    float farZ = 5000.0f;
    // Byte values 0..255 as floats: blue, green, red, alpha.
    float color[4] = {160.0f, 160.0f, 160.0f, 255.0f};
    // The same, clamped to 0..255 and truncated.
    uint8_t bytes[4] = {160, 160, 160, 255};

    // Distances and the four components (blue first), then the bytes.
    void Set(float nearZ, float farZ, const float components[4]);
    // From an ARGB word's bytes.
    void Set(float nearZ, float farZ, uint32_t argb);
    void RebuildBytes();
    uint32_t Word() const {
        return static_cast<uint32_t>(bytes[kBlue]) | static_cast<uint32_t>(bytes[kGreen]) << 8 |
               static_cast<uint32_t>(bytes[kRed]) << 16 | static_cast<uint32_t>(bytes[kAlpha]) << 24;
    }
};

// Arithmetic on the six floats; each result has its bytes rebuilt. The
// interpolators find these by argument-dependent lookup.
FogInf Add(const FogInf& a, const FogInf& b);
FogInf Sub(const FogInf& a, const FogInf& b);
FogInf Scale(const FogInf& a, float k);
FogInf Lerp(const FogInf& s, const FogInf& e, float k);
FogInf Hermite(const FogInf& s, const FogInf& e, const FogInf& t1, const FogInf& t2, float h00,
               float h01, float h10, float h11);
