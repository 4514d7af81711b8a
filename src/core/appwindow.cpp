/*
 * Works out window, back buffer and render sizes for a screen mode, and which mode follows when
 * the user switches. The functions keep no state: results depend on the arguments and the constant
 * tables, so callers pass in the mode, desktop size and size class. A layout comes first, and its
 * window size then goes into the window description. Captioned and fullscreen modes read their
 * sizes from a table, while borderless ones take them from the desktop. Size classes link the two
 * kinds, so that leaving a borderless mode can lead to a window of fitting size.
 */
#include "core/appwindow.h"

namespace {

struct FixedMode {
    int width, height;
    float scale;
};

// Client size and scale of the fullscreen and captioned modes 0..7.
constexpr FixedMode kFixedModes[8] = {
    {640, 480, 1.0f}, {960, 720, 1.5f},  {1280, 960, 2.0f},  {640, 480, 1.0f},
    {960, 720, 1.5f}, {1280, 960, 2.0f}, {1920, 1440, 2.0f}, {2560, 1920, 2.0f},
};

// Scale and size class a borderless mode takes from the desktop.
void ChooseScale(int w, int h, float& scale, int& sizeClass) {
    // Tested from the largest down, and both sides must be large enough: 2560x1440 misses the
    // first test by its height and gets class 3, and 1920x1080 gets class 2.
    if (w >= 2560 && h >= 1920) {
        scale = 2.0f, sizeClass = 4;
    } else if (w >= 1920 && h >= 1440) {
        scale = 2.0f, sizeClass = 3;
    } else if (w >= 1280 && h >= 960) {
        scale = 2.0f, sizeClass = 2;
    } else if (w < 960 || h < 720) {
        scale = 1.0f, sizeClass = 0;
    } else {
        scale = 1.5f, sizeClass = 1;
    }
}

}  // namespace

WindowLayout appLayoutForMode(int mode, int desktopWidth, int desktopHeight, bool chooseScale,
                              float scale) {
    WindowLayout l;
    if (IsBorderlessMode(mode)) {
        l.windowWidth = desktopWidth;
        l.windowHeight = desktopHeight;
        l.scale = scale;
        if (chooseScale) ChooseScale(desktopWidth, desktopHeight, l.scale, l.sizeClass);
    } else {
        // A mode outside the table falls back to the 640x480 window, which keeps the index in
        // range.
        const FixedMode& m = kFixedModes[mode >= 0 && mode < 8 ? mode : kModeWindow640];
        l.windowWidth = m.width;
        l.windowHeight = m.height;
        l.scale = m.scale;
    }
    l.backBufferWidth = static_cast<int>(640 * l.scale);
    l.backBufferHeight = static_cast<int>(480 * l.scale);
    l.renderWidth = l.backBufferWidth;
    l.renderHeight = l.backBufferHeight;
    // A desktop of unknown size stops here, since the aspect ratios below divide by its sides.
    if (!IsBorderlessMode(mode) || desktopWidth <= 0 || desktopHeight <= 0) return l;

    const double dw = desktopWidth;
    const double dh = desktopHeight;
    const int bw = l.backBufferWidth;
    const int bh = l.backBufferHeight;
    const bool wider = dw / dh >= static_cast<double>(bw) / bh;
    if (mode == kModeStretched) {
        if (wider) {
            // A 1920x1080 desktop with a 1280x960 back buffer gives 1706x960: the full height is
            // kept and the width follows the desktop's shape.
            l.renderWidth = static_cast<int>(dw / dh * bh);
            l.renderHeight = bh;
        } else {
            l.renderWidth = bw;
            l.renderHeight = static_cast<int>(dh / dw * bw);
        }
    } else if (wider) {
        // Dot by dot: the largest whole number of half back buffers that fits.
        int f = bh;
        while (f + bh / 2 < desktopHeight) f += bh / 2;
        // On a 3840x2160 desktop with a 960-high back buffer, f climbs in steps of 480 to 1920.
        // The render size becomes 1920x1080, exactly half the desktop each way.
        l.renderHeight = static_cast<int>(static_cast<double>(bh) * dh / f);
        l.renderWidth = static_cast<int>(l.renderHeight * dw / dh);
    } else {
        int f = bw;
        while (f + bw / 2 < desktopWidth) f += bw / 2;
        // The same steps taken by width, for desktops narrower than the back buffer's shape:
        // 1280x1024 at scale 2 keeps f at 1280 and renders 1280x1024.
        l.renderWidth = static_cast<int>(static_cast<double>(bw) * dw / f);
        l.renderHeight = static_cast<int>(l.renderWidth * dh / dw);
    }
    return l;
}

bool appWindowFitsDesktop(int mode, int desktopWidth, int desktopHeight) {
    if (mode < kModeWindow640 || mode > kModeWindow2560) return true;
    const FixedMode& m = kFixedModes[mode];
    return desktopWidth >= m.width && desktopHeight >= m.height;
}

int appFittedWindowMode(int mode, int desktopWidth, int desktopHeight) {
    if (desktopWidth <= 0 || desktopHeight <= 0) return mode;
    // Relies on the window modes being numbered by rising size. On 1920x1080, mode 7 passes 6 and
    // stops at 5, the 1280x960 window.
    while (mode > kModeWindow640 && mode <= kModeWindow2560 &&
           !appWindowFitsDesktop(mode, desktopWidth, desktopHeight)) {
        --mode;
    }
    return mode;
}

int appModeAfterAltEnter(int mode, int sizeClass) {
    switch (mode) {
        case kModeFullscreen640:
            return kModeWindow640;
        case kModeFullscreen960:
            return kModeWindow960;
        case kModeFullscreen1280:
            // Three window sizes share this fullscreen mode, so the size class decides which of
            // them to return to.
            return sizeClass == 4   ? kModeWindow2560
                   : sizeClass == 3 ? kModeWindow1920
                                    : kModeWindow1280;
        case kModeWindow640:
            return kModeFullscreen640;
        case kModeWindow960:
            return kModeFullscreen960;
        case kModeWindow1280:
        case kModeWindow1920:
        case kModeWindow2560:
            return kModeFullscreen1280;
        case kModeDotByDot:
        case kModeStretched:
            return appWindowOfSizeClass(sizeClass, mode);
        default:
            return mode;
    }
}

int appWindowOfSizeClass(int sizeClass, int mode) {
    switch (sizeClass) {
        case 0:
            return kModeWindow640;
        case 1:
            return kModeWindow960;
        case 2:
        // Class 5 is what appSizeClassOfMode gives for both borderless modes; here it leads to the
        // 1280 window.
        case 5:
            return kModeWindow1280;
        case 3:
            return kModeWindow1920;
        case 4:
            return kModeWindow2560;
        default:
            return mode;
    }
}

int appModeAfterMaximize(int mode) {
    if (mode == kModeWindow640) return kModeFullscreen640;
    if (mode == kModeWindow960) return kModeFullscreen960;
    return kModeFullscreen1280;
}

int appSizeClassOfMode(int mode) {
    // Indexed by mode, so the entries must keep the order of ScreenMode.
    static constexpr int kClasses[kScreenModeCount] = {0, 1, 2, 0, 1, 2, 3, 4, 5, 5};
    return mode >= 0 && mode < kScreenModeCount ? kClasses[mode] : 0;
}

plat::WindowDesc appWindowDesc(int mode, const WindowLayout& layout, int left, int top) {
    plat::WindowDesc desc;
    desc.width = layout.windowWidth;
    desc.height = layout.windowHeight;
    if (IsFullscreenMode(mode)) {
        desc.style = plat::WindowStyle::Fullscreen;
        desc.x = desc.y = 0;
    } else if (IsBorderlessMode(mode)) {
        desc.style = plat::WindowStyle::Borderless;
        desc.x = desc.y = 0;
    } else {
        desc.style = plat::WindowStyle::Captioned;
        desc.x = left;
        desc.y = top;
    }
    return desc;
}
