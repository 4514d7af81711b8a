// Animation script instructions AnmScript has no helper for, and the values
// the demo's scripts give them and its helpers.
#pragma once

#include <cstdint>

// The units of a sprite's position: render-target pixels, or screen pixels
// (1) or half pixels (2) scaled by the render scale.
inline constexpr int16_t kOpResolution = 313;
inline constexpr int kRenderPixels = 0, kScreenPixels = 1, kHalfPixels = 2;
// The point of the sprite its position places: the x anchor in the low
// half, the y anchor in the high half.
inline constexpr int16_t kOpAnchor = 421;
inline constexpr int kAnchorLeftTop = 1 | (1 << 16);
// Texture addressing along u and v.
inline constexpr int16_t kOpAddressing = 312;
inline constexpr int kAddressClamp = 1;
// Placed on the screen, not by the parent.
inline constexpr int16_t kOpIgnoreParent = 507;

// Blend modes.
inline constexpr int kBlendAdd = 1;
inline constexpr int kBlendMultiply = 5;
inline constexpr int kBlendDestAlpha = 7;

// Script variables I0 and I1.
inline constexpr int kI0 = 10000, kI1 = 10001;
