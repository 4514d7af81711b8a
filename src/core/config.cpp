#include "core/config.h"

#include <cstring>

void InputMapInf::SetDefaults() {
    static constexpr int16_t kDefaults[24] = {
        0,    1,    2,    3,    -1,   -1,   -1,   -1,    // pad: shot, bomb, slow, pause
        0,    1,    5,    10,   -1,   -1,   -1,   -1,    // XInput: A, B, RB, Start
        0x5A, 0x58, 0x10, 0x1B, 0x26, 0x28, 0x25, 0x27,  // Z, X, Shift, Esc, arrows
    };
    std::memcpy(slots, kDefaults, sizeof slots);
}

void ConfigInf::SetDefaults() {
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    version = kVersion;
    size = sizeof(ConfigInf);
    maps[0].SetDefaults();
    maps[1].SetDefaults();
    stickThresholdX = 600;
    stickThresholdY = 600;
    musicMode = 1;
    seMode = 1;
    screenMode = 8;
    unused125 = 2;
    musicVolume = 100;
    seVolume = 80;
    presentMode = 2;
    ResetFlags();
    windowLeft = kDefaultWindowPos;
    windowTop = kDefaultWindowPos;
    extra144 = 1;
    extra154 = 1;
}
