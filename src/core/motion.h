// Position-and-motion record embedded by enemies, bullets, bombs, shots and
// hit areas; every step is scaled by the game speed.
#pragma once

#include <cstdint>
#include <type_traits>

#include "core/mathutil.h"

struct MotionInf {
    enum Mode : uint32_t {
        kModeVelocity = 0,  // position += velocity; velocity from speed and angle
        kModeNone = 1,
        kModePolar = 2,    // on a circle of radius around the origin in velocity
        kModeEllipse = 3,  // on an ellipse, turned by the second angle
        kModeWeave = 4,    // a travelling centre with a sideways sine weave
    };
    static constexpr uint32_t kModeMask = 0xF;
    static constexpr uint32_t kTurning = 0x10;  // velocity mode: angle += rate per frame
    static constexpr uint32_t kFrozen = 0x20;   // neither step nor move does anything

    FVector position;
    FVector centre;      // weave: the point that travels
    float speed = 0;     // velocity: along angle; polar/ellipse: turn per frame; weave: of centre
    Angle angle;         // velocity: direction; polar/ellipse: polar angle; weave: last step
    float radius = 0;    // polar/ellipse: distance from the origin; weave: amplitude
    float rate = 0;      // turn per frame; polar/ellipse: radius growth; weave: phase advance
    Angle secondAngle;   // ellipse: its rotation; weave: direction the centre travels
    float scaleX = 0;    // ellipse: x radius as a multiple of the radius
    Angle phase;         // weave
    float damping = 0;   // every per-frame change is multiplied by 1 - damping
    FVector velocity;    // velocity: the step; polar/ellipse: the origin; weave: centre step
    uint32_t flags = 0;  // bits 0-3 mode, then kTurning, kFrozen

    void Clear() { *this = MotionInf(); }

    void CalcVelocity();
    void Move();
    void Update() {
        CalcVelocity();
        Move();
    }
    // The weave steers from wherever the owner is now.
    void MoveKeepPrev() {
        if (GetMode() == kModeWeave) centre = position;
        Move();
    }

    uint32_t GetMode() const { return flags & kModeMask; }
    void SetMode(uint32_t mode) { flags = (flags & ~kModeMask) | (mode & kModeMask); }
    void SetModeVelocity() { SetMode(kModeVelocity); }
    void SetModePolar() { SetMode(kModePolar); }
    bool IsWave() const { return GetMode() == kModeWeave; }

    void SetSpeed(float s) { speed = s; }
    float GetSpeed() const { return speed; }
    void SetAngle(float a) { angle.Set(a); }
    void SetRadius(float r) { radius = r; }
    void SetRate(float r) { rate = r; }
    void SetVelocity(const FVector& v) { velocity = v; }
    FVector* GetVelocity() { return &velocity; }
};

static_assert(std::is_trivially_copyable_v<MotionInf>);
static_assert(std::is_standard_layout_v<MotionInf>);
