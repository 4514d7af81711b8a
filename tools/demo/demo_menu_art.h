// Pieces the in-game menus and the title's list screens share: a framed
// panel (a dark ground inside a thin gold rim, rounded corners) and a cursor
// bar (a band fading out to its ends), painted at their final colours so the
// scripts only set their alpha.
#pragma once

#include <cstdint>

#include "platform/gfx.h"

// The ground darkens from 0x1E2A4C at the top to this at the bottom: no
// channel reaches 80, so text drawn over it stays the brightest thing there.
inline constexpr uint32_t kDemoPanelGroundRgb = 0x121A30;
inline constexpr uint32_t kDemoPanelRimRgb = 0xC8A050;
inline constexpr uint32_t kDemoCursorRgb = 0xE0B050;

// A w x h panel laid into the image at (x0, y0).
void PaintFramedPanel(plat::Image& img, int x0, int y0, int w, int h);
// A box in screen pixels.
struct DemoBox {
    float left, top, right, bottom;
};
// Whether `box` lies on the ground of a w x h panel's picture drawn over
// `shown`, clear of its rim and its rounded corners.
bool FramedPanelHolds(int w, int h, const DemoBox& shown, const DemoBox& box);
// A w x h cursor bar laid into the image at (x0, y0).
void PaintCursorBar(plat::Image& img, int x0, int y0, int w, int h);
