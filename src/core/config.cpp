/*
 * Writes the default settings and pulls a loaded record's values back into range. The constructor
 * runs SetDefaults, so ClampLoaded matters once bytes from elsewhere have replaced those defaults.
 */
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

void InputMapInf::ClampSlots() {
    // Pad buttons 0..127, XInput buttons 0..11, virtual keys 0..255.
    static constexpr struct {
        int first;
        int limit;
    } kRanges[] = {{kDirectInput, 128}, {kXInput, 12}, {kKeyboard, 256}};
    for (const auto& range : kRanges) {
        for (int i = range.first; i < range.first + 8; ++i) {
            // -1 passes as unassigned. In an XInput slot 11 stays, while 12 or -2 becomes -1.
            if (slots[i] < -1 || slots[i] >= range.limit) slots[i] = -1;
        }
    }
}

void ConfigInf::ClampLoaded() {
    maps[0].ClampSlots();
    maps[1].ClampSlots();
    if (selectedPad < 0) selectedPad = 0;
    // The value is signed: a stored byte of 200 reads as -56 and becomes 0, not 100.
    auto percent = [](int8_t& v) { v = v < 0 ? 0 : (v > 100 ? 100 : v); };
    percent(musicVolume);
    percent(seVolume);
}

void ConfigInf::SetDefaults() {
    // Clears the padding and the fields not named below too, so the stored bytes are the same each
    // time. It has to come first, or it would wipe the values set after it.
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
