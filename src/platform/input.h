// The input devices as the input task reads them: the keyboard state by
// Windows virtual-key code, and two kinds of pad. "Gamepads" have a fixed
// layout and are read like an XInput controller; "joysticks" are any other
// controller and are read like a DirectInput joystick. The settings dialog
// reads the first two controllers of the system's list raw.
#pragma once

#include <array>
#include <cstdint>

namespace plat {

// 256 entries by virtual-key code; kKeyDown when the key is down.
using KeyState = std::array<uint8_t, 256>;
inline constexpr uint8_t kKeyDown = 0x80;

// Gamepad button masks (XInput layout).
namespace xpad {
inline constexpr uint16_t kDpadUp = 0x0001;
inline constexpr uint16_t kDpadDown = 0x0002;
inline constexpr uint16_t kDpadLeft = 0x0004;
inline constexpr uint16_t kDpadRight = 0x0008;
inline constexpr uint16_t kStart = 0x0010;
inline constexpr uint16_t kBack = 0x0020;
inline constexpr uint16_t kLeftThumb = 0x0040;
inline constexpr uint16_t kRightThumb = 0x0080;
inline constexpr uint16_t kLeftShoulder = 0x0100;
inline constexpr uint16_t kRightShoulder = 0x0200;
inline constexpr uint16_t kA = 0x1000;
inline constexpr uint16_t kB = 0x2000;
inline constexpr uint16_t kX = 0x4000;
inline constexpr uint16_t kY = 0x8000;
}  // namespace xpad

// A gamepad in XInput terms: triggers 0..255, sticks -32768..32767 with y up.
struct GamepadState {
    uint16_t buttons = 0;
    uint8_t leftTrigger = 0;
    uint8_t rightTrigger = 0;
    int16_t thumbLX = 0;
    int16_t thumbLY = 0;
    int16_t thumbRX = 0;
    int16_t thumbRY = 0;
};

// A joystick in DirectInput terms: axes -1000..1000 with y down, buttons
// kKeyDown when down.
struct JoystickState {
    static constexpr int kButtons = 128;
    int32_t x = 0;
    int32_t y = 0;
    std::array<uint8_t, kButtons> buttons{};
};

// Raw reading of one of the first two controllers, in the device's own axis range.
struct RawJoystickCaps {
    int32_t xMin = 0;
    int32_t xMax = 0;
    int32_t yMin = 0;
    int32_t yMax = 0;
};
struct RawJoystickState {
    int32_t x = 0;
    int32_t y = 0;
    uint32_t buttons = 0;  // bit n: button n
};

enum class PadRead {
    Ok,
    Failed,    // the pad is there but gave no state this time
    Detached,  // the pad is gone (or the slot is empty)
};

class Input {
  public:
    static constexpr int kMaxPads = 4;  // of each kind
    static constexpr int kRawJoysticks = 2;

    virtual ~Input() = default;

    // The keyboard state. Keys that were down at ForgetHeldKeys read as up
    // until they are released.
    void ReadKeyboard(KeyState& keys);
    void ForgetHeldKeys();

    // Brings the pad states up to date; once per frame before the reads.
    virtual void Refresh() {}

    // Finds the attached pads again: afterwards joystick slots
    // 0..JoystickCount()-1 and the gamepad slots in use hold them, in the
    // system's order, at most kMaxPads of each kind; a controller with a known
    // layout is a gamepad only. False when pads cannot be used at all.
    virtual bool EnumeratePads() = 0;
    virtual int JoystickCount() = 0;
    virtual PadRead ReadJoystick(int slot, JoystickState& out) = 0;
    // Gamepad slots 0..kMaxPads-1 stand for the XInput user indexes.
    virtual PadRead ReadGamepad(int slot, GamepadState& out) = 0;

    // Raw access to controllers 0 and 1 of the system's list.
    virtual bool GetRawJoystickCaps(int index, RawJoystickCaps& caps) = 0;
    virtual bool ReadRawJoystick(int index, RawJoystickState& out) = 0;

  protected:
    virtual void ReadRawKeyboard(KeyState& keys) = 0;

  private:
    std::array<bool, 256> forgotten_{};
};

}  // namespace plat
