// Keyboard, mouse buttons and pads of the desktop build, on SDL2. The pad
// subsystems start the first time a pad is asked for.
#pragma once

#include <SDL.h>

#include <array>
#include <vector>

#include "platform/input.h"

namespace plat {

class SdlInput : public Input {
  public:
    SdlInput() = default;
    ~SdlInput() override;
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    void Refresh() override;
    bool EnumeratePads() override;
    int JoystickCount() override { return static_cast<int>(joysticks_.size()); }
    PadRead ReadJoystick(int slot, JoystickState& out) override;
    PadRead ReadGamepad(int slot, GamepadState& out) override;
    bool GetRawJoystickCaps(int index, RawJoystickCaps& caps) override;
    bool ReadRawJoystick(int index, RawJoystickState& out) override;

  protected:
    void ReadRawKeyboard(KeyState& keys) override;

  private:
    bool StartPads();
    void ClosePads();
    SDL_Joystick* RawJoystick(int index);

    bool started_ = false;
    bool failed_ = false;
    bool enumerated_ = false;
    std::vector<SDL_Joystick*> joysticks_;
    std::array<SDL_GameController*, kMaxPads> gamepads_{};
    std::array<SDL_Joystick*, kRawJoysticks> raw_{};
};

// Scales one SDL joystick axis value (-32768..32767) to -1000..1000.
int32_t ScaleJoystickAxis(int16_t value);
// Scales an SDL trigger (0..32767) to 0..255.
uint8_t ScaleTrigger(int16_t value);
// An SDL stick y (down positive) in XInput terms (up positive).
int16_t FlipStickY(int16_t value);

}  // namespace plat
