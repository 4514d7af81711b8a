// The settings record, stored byte for byte as the configuration file.
#pragma once

#include <cstddef>
#include <cstdint>

// Button map of one player: pad buttons and keyboard keys; -1 is unassigned.
struct InputMapInf {
    static constexpr int kDirectInput = 0;  // slots 0-7: pad button numbers
    static constexpr int kXInput = 8;       // slots 8-15: XInput button indexes
    static constexpr int kKeyboard = 16;    // slots 16-23: virtual-key codes
    int16_t slots[24];

    void SetDefaults();
    // Sets every slot outside its device's range to -1 (unassigned).
    void ClampSlots();
};
static_assert(sizeof(InputMapInf) == 48);

struct ConfigInf {
    static constexpr uint32_t kVersion = 0x200002;
    static constexpr int32_t kDefaultWindowPos = INT32_MIN;  // the system places the window

    // Option bits.
    enum : uint32_t {
        kOpt16BitTextures = 1u << 0,
        kOptReferenceRasterizer = 1u << 1,
        kOptNoFog = 1u << 2,
        kOptNoDirectInput = 1u << 3,
        kOptMusicInMemory = 1u << 4,
        kOptNoVsync = 1u << 5,
        kOptNoTextDetection = 1u << 6,
        kOptAskAtStart = 1u << 7,
        kOptShotCountsAsFocus = 1u << 8,
    };

    uint32_t version;
    uint32_t size;
    InputMapInf maps[2];
    int32_t selectedPad;
    int32_t unused108;
    int16_t stickThresholdX;
    int16_t stickThresholdY;
    uint8_t colorDepth16;  // fullscreen 16-bit colour
    uint8_t musicMode;     // 0 no music
    uint8_t seMode;
    uint8_t pad119;
    int32_t screenMode;  // 0..9
    uint8_t frameSkip;   // frames calculated per drawn frame minus one
    uint8_t unused125;
    int8_t musicVolume;  // percent
    int8_t seVolume;     // percent
    uint8_t unused128;
    uint8_t presentMode;  // 1 sleep limiter, 2 vsync pacing, 3 immediate
    uint8_t sizeClass;    // windowed size remembered for Alt+Enter
    uint8_t unused131;
    uint32_t options;
    int32_t windowLeft;
    int32_t windowTop;
    uint32_t extra144;
    uint8_t extra148[6];
    uint8_t extra154;
    uint8_t extra155[10];
    uint8_t pad165[3];
    uint32_t extra168;
    uint32_t extra172;

    ConfigInf() { SetDefaults(); }
    void SetDefaults();
    // Option word back to its default: only "ask at start" set.
    void ResetFlags() { options = kOptAskAtStart; }
    bool Option(uint32_t bit) const { return (options & bit) != 0; }
    // Brings the values a file may hold out of range back into it: key-map
    // slots outside their device's range become unassigned, the pad index is
    // not negative, volumes are percentages.
    void ClampLoaded();
};
static_assert(sizeof(ConfigInf) == 176);

// The checks a loaded configuration passes before it is used (the file's and
// a replay's): size, version and the fields whose range matters.
bool configIsAcceptable(const ConfigInf& c);
static_assert(offsetof(ConfigInf, selectedPad) == 104);
static_assert(offsetof(ConfigInf, colorDepth16) == 116);
static_assert(offsetof(ConfigInf, screenMode) == 120);
static_assert(offsetof(ConfigInf, frameSkip) == 124);
static_assert(offsetof(ConfigInf, presentMode) == 129);
static_assert(offsetof(ConfigInf, options) == 132);
static_assert(offsetof(ConfigInf, windowLeft) == 136);
static_assert(offsetof(ConfigInf, extra144) == 144);
static_assert(offsetof(ConfigInf, extra154) == 154);
static_assert(offsetof(ConfigInf, extra168) == 168);
