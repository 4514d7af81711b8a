// Small value types and single-precision maths helpers shared by every module.
// Replays depend on bit-identical results: everything here computes in float,
// in the order written, and the build forbids FMA contraction.
#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>

inline constexpr float kPi = 3.1415927f;
inline constexpr float kTwoPi = kPi * 2.0f;
inline constexpr float kHalfPi = kPi / 2.0f;
// Below this length a vector is not normalised.
inline constexpr float kNearZero = 0.01f;
// Normalisation gives up after this many corrections instead of looping on.
inline constexpr int kMaxAngleCorrections = 34;

// ---------------------------------------------------------------------------
// Scalar helpers

inline float mathCos(float a) {
    return std::cos(a);
}
inline float mathSin(float a) {
    return std::sin(a);
}
inline float mathFabs(float f) {
    return std::bit_cast<float>(std::bit_cast<uint32_t>(f) & 0x7FFFFFFFu);
}

// Float to int32 truncating toward zero. NaN and values outside the int32 range
// give INT32_MIN, as the x86 conversion does, instead of undefined behaviour.
inline int32_t mathTruncToInt(float f) {
    if (!(f > -2147483904.0f && f < 2147483648.0f)) return INT32_MIN;
    return static_cast<int32_t>(f);
}

// An index of a table of n entries.
constexpr bool InRange(int i, int n) {
    return i >= 0 && i < n;
}

// A 64-bit sum or product held to the int32 range.
inline int32_t ClampToInt32(int64_t v) {
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

// Wraps into [-pi, pi]; pi and -pi are kept. A value more than 34 turns out
// comes back still outside the range.
constexpr float mathNormalizeAngle(float a) {
    if (a > kPi) {
        int n = 0;
        do {
            a = a - kTwoPi;
        } while (++n < kMaxAngleCorrections && a > kPi);
    } else if (a < -kPi) {
        int n = 0;
        do {
            a = a + kTwoPi;
        } while (++n < kMaxAngleCorrections && a < -kPi);
    }
    return a;
}

constexpr float mathAddAngle(float a, float b) {
    return mathNormalizeAngle(a + b);
}

// Shortest signed a - b, corrected at most once.
constexpr float mathAngleDiff(float a, float b) {
    const float d = a - b;
    if (d > kPi) return a - (b + kTwoPi);
    if (b - a > kPi) return a - (b - kTwoPi);
    return d;
}

inline void mathPolarToXY(float& outX, float& outY, float a, float len) {
    outX = mathCos(a) * len;
    outY = mathSin(a) * len;
}

inline float vecHypot(float a, float b) {
    return std::sqrt(a * a + b * b);
}
inline float vecLengthSq2(float a, float b) {
    return a * a + b * b;
}

// Both x first, then both y.
inline float vecDistanceSq2(float x1, float x2, float y1, float y2) {
    return (x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2);
}
inline float vecDistance2(float x1, float x2, float y1, float y2) {
    return std::sqrt(vecDistanceSq2(x1, x2, y1, y2));
}

// ---------------------------------------------------------------------------
// Angle: radians, normalised by every constructor and store.

class Angle {
  public:
    constexpr Angle() = default;
    constexpr Angle(float f) : value_(mathNormalizeAngle(f)) {}  // NOLINT: implicit on purpose

    constexpr operator float() const { return value_; }
    constexpr float Get() const { return value_; }
    constexpr void Set(float f) { value_ = mathNormalizeAngle(f); }

    constexpr Angle Add(Angle b) const { return Angle(value_ + b.value_); }
    constexpr Angle AddFloat(float f) const { return Angle(value_ + f); }
    constexpr Angle& AddAssign(float f) {
        Set(value_ + f);
        return *this;
    }
    constexpr Angle Scale(float s) const { return Angle(value_ * s); }
    constexpr Angle Diff(Angle b) const { return Angle(mathAngleDiff(value_, b.value_)); }
    constexpr Angle DiffFloat(float f) const { return Angle(mathAngleDiff(value_, f)); }

    // A float would be normalised on its own first; use AddFloat / DiffFloat.
    Angle Add(float) const = delete;
    Angle Diff(float) const = delete;

  private:
    float value_ = 0.0f;
};

// ---------------------------------------------------------------------------
// FVector: three floats.

struct FVector {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr FVector() = default;
    constexpr FVector(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    constexpr FVector Add(const FVector& b) const { return {x + b.x, y + b.y, z + b.z}; }
    constexpr FVector Sub(const FVector& b) const { return {x - b.x, y - b.y, z - b.z}; }
    constexpr FVector Scaled(float s) const { return {x * s, y * s, z * s}; }
    constexpr FVector Div(float s) const { return {x / s, y / s, z / s}; }

    constexpr FVector& AddAssign(const FVector& b) {
        x += b.x;
        y += b.y;
        z += b.z;
        return *this;
    }
    constexpr FVector& SubAssign(const FVector& b) {
        x -= b.x;
        y -= b.y;
        z -= b.z;
        return *this;
    }
    constexpr FVector& MulAssign(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    constexpr FVector& DivScalar(float s) {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }
    constexpr FVector& Assign(const FVector& b) {
        x = b.x;
        y = b.y;
        z = b.z;
        return *this;
    }

    float Length() const { return std::sqrt(x * x + y * y + z * z); }
    float GetAngle() const { return std::atan2(y, x); }
    // Rotates x, y about the z axis and clears z.
    void RotateZ(Angle a);
    // Floors x and y to a grid of 0.01 (floor, not truncation).
    void RoundXY() {
        x = std::floor(x * 100.0f) / 100.0f;
        y = std::floor(y * 100.0f) / 100.0f;
    }
    // Element i of the array this vector starts.
    FVector& At(int i) { return this[i]; }
    const FVector& At(int i) const { return this[i]; }

    constexpr FVector operator+(const FVector& b) const { return Add(b); }
    constexpr FVector operator-(const FVector& b) const { return Sub(b); }
    constexpr FVector operator*(float s) const { return Scaled(s); }
    constexpr FVector operator/(float s) const { return Div(s); }
    constexpr FVector& operator+=(const FVector& b) { return AddAssign(b); }
    constexpr FVector& operator-=(const FVector& b) { return SubAssign(b); }
    constexpr FVector& operator*=(float s) { return MulAssign(s); }
    constexpr FVector& operator/=(float s) { return DivScalar(s); }
    constexpr bool operator==(const FVector&) const = default;
};

// ---------------------------------------------------------------------------
// FVector2: two floats.

struct FVector2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr FVector2() = default;
    constexpr FVector2(float x_, float y_) : x(x_), y(y_) {}
    static constexpr FVector2 Zero() { return {}; }

    constexpr FVector2 Add(const FVector2& b) const { return {x + b.x, y + b.y}; }
    constexpr FVector2 Sub(const FVector2& b) const { return {x - b.x, y - b.y}; }
    constexpr FVector2 Scale(float s) const { return {x * s, y * s}; }
    constexpr FVector2 AddAssign(const FVector2& b) {
        x += b.x;
        y += b.y;
        return *this;
    }
    constexpr FVector2 MulAssign(float s) {
        x *= s;
        y *= s;
        return *this;
    }
    constexpr void Assign(const FVector2& b) {
        x = b.x;
        y = b.y;
    }

    constexpr FVector2 operator+(const FVector2& b) const { return Add(b); }
    constexpr FVector2 operator-(const FVector2& b) const { return Sub(b); }
    constexpr FVector2 operator*(float s) const { return Scale(s); }
    constexpr bool operator==(const FVector2&) const = default;
};

// ---------------------------------------------------------------------------
// FVector4 and the 4x4 matrix: only clearing is shared.

struct FVector4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    constexpr void Clear() { x = y = z = w = 0.0f; }
};

struct FMatrix {
    float m[4][4] = {};
};

constexpr void mathClearMatrix(FMatrix& m) {
    for (auto& row : m.m) {
        for (float& e : row) e = 0.0f;
    }
}

// ---------------------------------------------------------------------------
// IVector: three ints holding a colour's blue, green and red.

struct IVector {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;

    constexpr IVector() = default;
    // Reversed: IVector(r, g, b) holds (b, g, r), the byte order of a colour word.
    constexpr IVector(int32_t a, int32_t b, int32_t c) : x(c), y(b), z(a) {}
    // Bytes 0, 1 and 2 of the colour word as it lies in memory.
    explicit constexpr IVector(uint32_t colour)
        : x(static_cast<int32_t>(colour & 0xFFu)),
          y(static_cast<int32_t>((colour >> 8) & 0xFFu)),
          z(static_cast<int32_t>((colour >> 16) & 0xFFu)) {
        static_assert(std::endian::native == std::endian::little);
    }

    // Wrapping 32-bit arithmetic.
    constexpr IVector Add(const IVector& b) const {
        return FromXYZ(Wrap(uint32_t(x) + uint32_t(b.x)), Wrap(uint32_t(y) + uint32_t(b.y)),
                       Wrap(uint32_t(z) + uint32_t(b.z)));
    }
    constexpr IVector Sub(const IVector& b) const {
        return FromXYZ(Wrap(uint32_t(x) - uint32_t(b.x)), Wrap(uint32_t(y) - uint32_t(b.y)),
                       Wrap(uint32_t(z) - uint32_t(b.z)));
    }
    // Components in storage order, without the constructor's reversal.
    static constexpr IVector FromXYZ(int32_t x, int32_t y, int32_t z) { return IVector(z, y, x); }

    constexpr IVector operator+(const IVector& b) const { return Add(b); }
    constexpr IVector operator-(const IVector& b) const { return Sub(b); }
    constexpr bool operator==(const IVector&) const = default;

  private:
    static constexpr int32_t Wrap(uint32_t v) { return static_cast<int32_t>(v); }
};

// ---------------------------------------------------------------------------
// IVector2: an integer point in 1/128 logical pixel.

struct IVector2 {
    int32_t x = 0;
    int32_t y = 0;

    constexpr IVector2() = default;
    constexpr IVector2(int32_t x_, int32_t y_) : x(x_), y(y_) {}

    constexpr IVector2 Add(const IVector2& b) const {
        return {Wrap(uint32_t(x) + uint32_t(b.x)), Wrap(uint32_t(y) + uint32_t(b.y))};
    }
    constexpr IVector2 Sub(const IVector2& b) const {
        return {Wrap(uint32_t(x) - uint32_t(b.x)), Wrap(uint32_t(y) - uint32_t(b.y))};
    }
    constexpr IVector2 MulInt(int32_t k) const {
        return {Wrap(uint32_t(x) * uint32_t(k)), Wrap(uint32_t(y) * uint32_t(k))};
    }
    // Truncates toward zero; k must not be 0.
    constexpr IVector2 DivInt(int32_t k) const { return {x / k, y / k}; }
    constexpr IVector2 AddAssign(const IVector2& b) {
        *this = Add(b);
        return *this;
    }
    // True when either component differs from v (callers ask "away from the origin?").
    constexpr bool NotEqual(int32_t v) const { return x != v || y != v; }

    FVector ToFVector() const {
        return {static_cast<float>(x) / 128.0f, static_cast<float>(y) / 128.0f, 0.0f};
    }
    static IVector2 FromFVector(const FVector& f) {
        return {mathTruncToInt(f.x * 128.0f), mathTruncToInt(f.y * 128.0f)};
    }

    constexpr IVector2 operator+(const IVector2& b) const { return Add(b); }
    constexpr IVector2 operator-(const IVector2& b) const { return Sub(b); }
    constexpr bool operator==(const IVector2&) const = default;

  private:
    static constexpr int32_t Wrap(uint32_t v) { return static_cast<int32_t>(v); }
};

// ---------------------------------------------------------------------------
// Vector helpers

// out.z is left as it is.
inline void mathPolarToVec(FVector& out, float a, float len) {
    out.x = mathCos(a) * len;
    out.y = mathSin(a) * len;
}

// out.z is left as it is.
inline void vecEllipsePoint(FVector& out, float a, float rx, float ry) {
    out.x = mathCos(a) * rx;
    out.y = mathSin(a) * ry;
}

// dst may be src; dst.z is left as it is.
inline void vecRotate(FVector& dst, const FVector& src, float a) {
    const float c = mathCos(a);
    const float s = mathSin(a);
    const float x = src.x;
    const float y = src.y;
    dst.x = x * c - y * s;
    dst.y = y * c + x * s;
}

inline void FVector::RotateZ(Angle a) {
    vecRotate(*this, *this, a);
    z = 0.0f;
}

// Rotates x and y of `count` points (anything else in them untouched); sine
// and cosine are taken once.
template <class Point>
inline void vecRotatePoints(Point* dst, const Point* src, float a, int count) {
    const float c = mathCos(a);
    const float s = mathSin(a);
    for (int i = 0; i < count; ++i) {
        const float x = src[i].x;
        const float y = src[i].y;
        dst[i].x = x * c - y * s;
        dst[i].y = y * c + x * s;
    }
}

inline void vecRotateArray2(FVector2* dst, const FVector2* src, float a, int count) {
    vecRotatePoints(dst, src, a, count);
}

inline void vecRotateArray3(FVector* dst, const FVector* src, float a, int count) {
    vecRotatePoints(dst, src, a, count);
}

// Two-dimensional: z is ignored.
inline float vecLengthSq(const FVector& v) {
    return v.x * v.x + v.y * v.y;
}
inline float vecLength(const FVector& v) {
    return std::sqrt(vecLengthSq(v));
}
inline float vecDistanceSq(const FVector& p, const FVector& q) {
    return (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y);
}
inline float vecDistance(const FVector& p, const FVector& q) {
    return std::sqrt(vecDistanceSq(p, q));
}

inline float vec3LengthSq(const FVector& v) {
    return v.x * v.x + v.y * v.y + v.z * v.z;
}
inline float vec3Length(const FVector& v) {
    return std::sqrt(vec3LengthSq(v));
}

// A vector shorter than 0.01 is copied unchanged rather than blown up.
inline void vec2Normalize(FVector2& out, const FVector2& in) {
    const float len = std::sqrt(in.x * in.x + in.y * in.y);
    if (mathFabs(len) < kNearZero) {
        out = in;
        return;
    }
    out = FVector2(in.x / len, in.y / len);
}

// A vector shorter than 0.01 is only scaled, not normalised.
inline void vecSetLength(FVector& out, const FVector& v, float d) {
    const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (mathFabs(len) < kNearZero) {
        out = v.Scaled(d);
        return;
    }
    out = v.Div(len).Scaled(d);
}

// ---------------------------------------------------------------------------
// Text

// Writes value as decimal text with thousands separators ("-1,234,567") into
// buf. Only the low fifteen digits of the magnitude are shown. The text is cut
// to fit size bytes with its NUL; size 0 writes nothing.
void numToCommaText(char* buf, size_t size, int64_t value);

static_assert(sizeof(FVector) == 12 && std::is_trivially_copyable_v<FVector>);
static_assert(sizeof(FVector2) == 8 && std::is_trivially_copyable_v<FVector2>);
static_assert(sizeof(FVector4) == 16 && std::is_trivially_copyable_v<FVector4>);
static_assert(sizeof(FMatrix) == 64 && std::is_trivially_copyable_v<FMatrix>);
static_assert(sizeof(IVector) == 12 && std::is_trivially_copyable_v<IVector>);
static_assert(sizeof(IVector2) == 8 && std::is_trivially_copyable_v<IVector2>);
static_assert(sizeof(Angle) == 4 && std::is_trivially_copyable_v<Angle>);
