/*
 * Builds the coordinate spaces from a window layout, either centring the frame or taking a given
 * offset.
 */
#include "core/screenspace.h"

#include "core/main.h"
#include "core/mother.h"

// A buffer 1920 wide around a frame 1280 wide gives an x offset of 320.
ScreenSpace::ScreenSpace(const WindowLayout& layout)
    : ScreenSpace(layout, CentredOffset(layout.renderWidth, layout.backBufferWidth),
                  CentredOffset(layout.renderHeight, layout.backBufferHeight)) {}

ScreenSpace::ScreenSpace(const WindowLayout& layout, int offsetX, int offsetY)
    : scale_(layout.scale),
      frameWidth_(layout.backBufferWidth),
      frameHeight_(layout.backBufferHeight),
      bufferWidth_(layout.renderWidth),
      bufferHeight_(layout.renderHeight),
      offsetX_(offsetX),
      offsetY_(offsetY) {}

ScreenSpace ScreenSpace::Current() {
    // Uses the views' stored offset instead of centring afresh.
    return ScreenSpace(g_app.layout, static_cast<int>(g_mother.renderOffsetX),
                       static_cast<int>(g_mother.renderOffsetY));
}
