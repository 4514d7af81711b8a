// Input for tests: a keyboard state and pads the test sets, including pads
// that fail a read or are unplugged.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "platform/input.h"

namespace plat {

class NullInput : public Input {
  public:
    template <class State>
    struct Pad {
        State state;
        bool attached = true;
        bool failing = false;  // attached, but reads fail
    };
    using NullJoystick = Pad<JoystickState>;
    using NullGamepad = Pad<GamepadState>;

    struct NullRawJoystick {
        bool present = false;
        RawJoystickCaps caps;
        RawJoystickState state;
    };

    bool EnumeratePads() override;
    int JoystickCount() override { return static_cast<int>(joystickSlots_.size()); }
    PadRead ReadJoystick(int slot, JoystickState& out) override;
    PadRead ReadGamepad(int slot, GamepadState& out) override;
    bool GetRawJoystickCaps(int index, RawJoystickCaps& caps) override;
    bool ReadRawJoystick(int index, RawJoystickState& out) override;

    void SetKey(int virtualKey, bool down) { keys[virtualKey & 0xFF] = down ? kKeyDown : 0; }

    // What the devices report; the test edits these at will. The pads in the
    // lists are the connected ones in the system's order; enumeration (done
    // on the first read if nobody asked before) takes the attached ones, at
    // most kMaxPads of each kind. Unplug a pad by clearing `attached`.
    KeyState keys{};
    std::vector<NullJoystick> joysticks;
    std::vector<NullGamepad> gamepads;
    std::array<NullRawJoystick, kRawJoysticks> raw{};
    bool padsUnusable = false;  // enumeration fails
    int enumerations = 0;

  protected:
    void ReadRawKeyboard(KeyState& out) override { out = keys; }

  private:
    // Indexes into the lists of the enumerated pads, by slot.
    std::vector<std::size_t> joystickSlots_;
    std::vector<std::size_t> gamepadSlots_;
};

// The process-wide null input (the default of plat::Get()).
NullInput& DefaultNullInput();

}  // namespace plat
