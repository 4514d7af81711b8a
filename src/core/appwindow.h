// Screen modes: what each of the ten modes means for the window, the render
// scale and the back buffer, and how the window's own controls move between
// them.
#pragma once

#include "platform/video.h"

enum ScreenMode : int {
    kModeFullscreen640 = 0,
    kModeFullscreen960 = 1,
    kModeFullscreen1280 = 2,
    kModeWindow640 = 3,
    kModeWindow960 = 4,
    kModeWindow1280 = 5,
    kModeWindow1920 = 6,
    kModeWindow2560 = 7,
    kModeDotByDot = 8,   // borderless over the desktop, integer steps
    kModeStretched = 9,  // borderless over the desktop, aspect fit
    kScreenModeCount = 10,
};

inline bool IsFullscreenMode(int mode) {
    return mode >= 0 && mode <= 2;
}
inline bool IsBorderlessMode(int mode) {
    return mode == kModeDotByDot || mode == kModeStretched;
}

// Sizes of one screen mode on one desktop.
struct WindowLayout {
    int windowWidth = 0;  // client size
    int windowHeight = 0;
    float scale = 1.0f;       // render scale of the 640x480 logical screen
    int sizeClass = -1;       // the desktop's size class (borderless modes only; else -1)
    int backBufferWidth = 0;  // trunc(640 x scale)
    int backBufferHeight = 0;
    int renderWidth = 0;  // the device's back buffer in the borderless modes
    int renderHeight = 0;
};

// The sizes of a mode; `chooseScale` picks the borderless modes' scale from
// the desktop (otherwise `scale` is kept).
WindowLayout appLayoutForMode(int mode, int desktopWidth, int desktopHeight, bool chooseScale,
                              float scale = 1.0f);

// Whether a captioned window mode's window fits a desktop both ways (the
// settings dialog offers only those); other modes always fit.
bool appWindowFitsDesktop(int mode, int desktopWidth, int desktopHeight);
// The mode a window opens in for `mode`: a captioned window larger than the
// desktop becomes the largest one that fits (640x480 at the least); other
// modes, and any mode on a desktop of unknown size, stand.
int appFittedWindowMode(int mode, int desktopWidth, int desktopHeight);

// The mode Alt+Enter switches to (the same mode when there is none).
int appModeAfterAltEnter(int mode, int sizeClass);
// The mode maximising a window switches to.
int appModeAfterMaximize(int mode);
// The window mode of a desktop size class; other classes keep `mode`.
int appWindowOfSizeClass(int sizeClass, int mode);
// The size class the settings dialog stores for a chosen mode.
int appSizeClassOfMode(int mode);

// The window description of a mode: style, place and client size.
plat::WindowDesc appWindowDesc(int mode, const WindowLayout& layout, int left, int top);
