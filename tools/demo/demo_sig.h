// The pictures shown while the program loads: the studio's logo ("sig.anm")
// and the loading mark the text printer shows in its corner.
#pragma once

#include "platform/gfx.h"

// The logo: the studio's stone mark over its name, on a clear ground.
inline constexpr int kDemoSigWidth = 256;
inline constexpr int kDemoSigHeight = 128;
plat::Image DemoSigImage();

// The loading mark's size on the logical screen: a small stone and the
// words "NOW LOADING".
inline constexpr int kDemoLoadingMarkWidth = 154;
inline constexpr int kDemoLoadingMarkHeight = 20;
// The mark at render scale 1, 1.5 or 2 (its size times the scale).
plat::Image DemoLoadingMarkImage(float scale);
