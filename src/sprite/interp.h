// Timed interpolators: a value moved from a start to an end over a number of
// frames along an easing curve, with a constant velocity or acceleration, or
// along a cubic Hermite curve.
#pragma once

#include <cstdint>
#include <type_traits>

#include "core/mathutil.h"
#include "core/timer.h"

// Easing modes that Interp::Update handles itself instead of easing.
inline constexpr int kInterpVelocity = 7;
inline constexpr int kInterpHermite = 8;
inline constexpr int kInterpAccel = 17;
inline constexpr int kEaseModeCount = 32;

// The eased fraction of mode at time / duration (not clamped). A zero duration
// gives 1; an unknown mode is linear.
float easeValue(int mode, float time, float duration);

// Per-type arithmetic. Each type rounds in its own way, so the interpolator
// goes through these instead of operators.
namespace interp_detail {

inline int32_t WrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t WrapSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// int: float maths, one truncation at the end.
inline int Add(int a, int b) {
    return WrapAdd(a, b);
}
inline int Lerp(int s, int e, float k) {
    return mathTruncToInt(static_cast<float>(s) + static_cast<float>(WrapSub(e, s)) * k);
}
inline int Hermite(int s, int e, int t1, int t2, float h00, float h01, float h10, float h11) {
    return mathTruncToInt(static_cast<float>(s) * h00 + static_cast<float>(e) * h01 +
                          static_cast<float>(t1) * h10 + static_cast<float>(t2) * h11);
}

inline float Add(float a, float b) {
    return a + b;
}
inline float Lerp(float s, float e, float k) {
    return s + (e - s) * k;
}
inline float Hermite(float s, float e, float t1, float t2, float h00, float h01, float h10,
                     float h11) {
    return s * h00 + e * h01 + t1 * h10 + t2 * h11;
}

inline FVector2 Add(const FVector2& a, const FVector2& b) {
    return {Add(a.x, b.x), Add(a.y, b.y)};
}
inline FVector2 Lerp(const FVector2& s, const FVector2& e, float k) {
    return {Lerp(s.x, e.x, k), Lerp(s.y, e.y, k)};
}
inline FVector2 Hermite(const FVector2& s, const FVector2& e, const FVector2& t1,
                        const FVector2& t2, float h00, float h01, float h10, float h11) {
    return {Hermite(s.x, e.x, t1.x, t2.x, h00, h01, h10, h11),
            Hermite(s.y, e.y, t1.y, t2.y, h00, h01, h10, h11)};
}

inline FVector Add(const FVector& a, const FVector& b) {
    return {Add(a.x, b.x), Add(a.y, b.y), Add(a.z, b.z)};
}
inline FVector Lerp(const FVector& s, const FVector& e, float k) {
    return {Lerp(s.x, e.x, k), Lerp(s.y, e.y, k), Lerp(s.z, e.z, k)};
}
inline FVector Hermite(const FVector& s, const FVector& e, const FVector& t1, const FVector& t2,
                       float h00, float h01, float h10, float h11) {
    return {Hermite(s.x, e.x, t1.x, t2.x, h00, h01, h10, h11),
            Hermite(s.y, e.y, t1.y, t2.y, h00, h01, h10, h11),
            Hermite(s.z, e.z, t1.z, t2.z, h00, h01, h10, h11)};
}

// IVector: integer difference, each scaled component truncated on its own.
inline int32_t ScaleTrunc(int32_t v, float k) {
    return mathTruncToInt(static_cast<float>(v) * k);
}
inline IVector Add(const IVector& a, const IVector& b) {
    return a.Add(b);
}
inline IVector Lerp(const IVector& s, const IVector& e, float k) {
    const IVector d = e.Sub(s);
    return s.Add(IVector::FromXYZ(ScaleTrunc(d.x, k), ScaleTrunc(d.y, k), ScaleTrunc(d.z, k)));
}
inline int32_t HermiteTrunc(int32_t s, int32_t e, int32_t t1, int32_t t2, float h00, float h01,
                            float h10, float h11) {
    return WrapAdd(WrapAdd(WrapAdd(ScaleTrunc(s, h00), ScaleTrunc(e, h01)), ScaleTrunc(t1, h10)),
                   ScaleTrunc(t2, h11));
}
inline IVector Hermite(const IVector& s, const IVector& e, const IVector& t1, const IVector& t2,
                       float h00, float h01, float h10, float h11) {
    return IVector::FromXYZ(HermiteTrunc(s.x, e.x, t1.x, t2.x, h00, h01, h10, h11),
                            HermiteTrunc(s.y, e.y, t1.y, t2.y, h00, h01, h10, h11),
                            HermiteTrunc(s.z, e.z, t1.z, t2.z, h00, h01, h10, h11));
}

// Angle: the shorter way round; every product and sum normalised.
inline Angle Add(Angle a, Angle b) {
    return a.Add(b);
}
inline Angle Lerp(Angle s, Angle e, float k) {
    return s.Add(e.Diff(s).Scale(k));
}
inline Angle Hermite(Angle s, Angle e, Angle t1, Angle t2, float h00, float h01, float h10,
                     float h11) {
    return s.Scale(h00).Add(e.Scale(h01)).Add(t1.Scale(h10)).Add(t2.Scale(h11));
}

}  // namespace interp_detail

// Lives inside records that are byte-copied and zero-filled: all-zero bytes
// are a valid stopped interpolator, and the type must stay trivially copyable.
template <class T>
struct Interp {
    T start{};    // modes 7 and 17: the moving value itself
    T end{};      // mode 7: velocity per update; mode 17: acceleration
    T term1{};    // mode 8: tangent at the start
    T term2{};    // mode 8: tangent at the end; mode 17: velocity
    T current{};  // the last computed value
    Timer timer{};
    int duration = 0;  // 0 stopped, < 0 endless
    int mode = 0;

    // The two terms are left as they are.
    void Start(int d, int m, const T& from, const T& to) {
        duration = d;
        mode = m;
        start = from;
        end = to;
        current = from;
        timer.Set(0);
    }

    void SetDuration(int d) { duration = d; }
    void SetMode(int m) { mode = m; }
    void SetStart(const T& v) { start = v; }
    void SetEnd(const T& v) { end = v; }
    void SetBezier1(const T& v) { term1 = v; }
    void SetBezier2(const T& v) { term2 = v; }
    void ResetTimer() { timer.Set(0); }
    void Stop() { duration = 0; }

    int GetDuration() const { return duration; }
    const T& GetCurrent() const { return current; }
    float GetEase() const {
        return easeValue(mode, timer.GetFloat(), static_cast<float>(duration));
    }

    // One frame. The first update after Start is at time 1; the update that
    // reaches the duration stops and answers the final value without writing
    // current. An endless (negative) duration does not advance the timer.
    T Update() {
        if (duration > 0) {
            timer.Tick();
            if (timer.current >= duration) {
                timer.Set(duration);
                duration = 0;
                return FinalValue();
            }
        } else if (duration == 0) {
            return FinalValue();
        }
        using namespace interp_detail;
        switch (mode) {
            case kInterpVelocity:
                start = Add(start, end);
                current = start;
                break;
            case kInterpAccel:
                start = Add(start, term2);
                term2 = Add(term2, end);
                current = start;
                break;
            case kInterpHermite: {
                const float t = timer.GetFloat() / static_cast<float>(duration);
                const float h00 = (t - 1.0f) * (t - 1.0f) * (2.0f * t + 1.0f);
                const float h01 = t * t * (3.0f - 2.0f * t);
                const float h10 = (1.0f - t) * (1.0f - t) * t;
                const float h11 = (t - 1.0f) * t * t;
                current = Hermite(start, end, term1, term2, h00, h01, h10, h11);
                break;
            }
            default:
                current = Lerp(start, end, GetEase());
                break;
        }
        return current;
    }

  private:
    // Velocity and acceleration modes move start itself; the others head for end.
    const T& FinalValue() const {
        return mode == kInterpVelocity || mode == kInterpAccel ? start : end;
    }
};

static_assert(std::is_trivially_copyable_v<Interp<int>>);
static_assert(std::is_trivially_copyable_v<Interp<float>>);
static_assert(std::is_trivially_copyable_v<Interp<Angle>>);
static_assert(std::is_trivially_copyable_v<Interp<FVector2>>);
static_assert(std::is_trivially_copyable_v<Interp<FVector>>);
static_assert(std::is_trivially_copyable_v<Interp<IVector>>);
static_assert(std::is_standard_layout_v<Interp<FVector>>);
