/*
 * Reads the keyboard, mouse buttons and pads through SDL. Pads are reached in two separate ways:
 * EnumeratePads sorts devices into the gamepad and joystick slots that ReadGamepad and
 * ReadJoystick use, while RawJoystick opens devices by their position in SDL's own list. Both go
 * through StartPads, which brings the subsystems up once. The read methods report the pad state
 * last taken in by Refresh or EnumeratePads.
 */
#include "platform/sdl/sdl_input.h"

#include <algorithm>
#include <cstdio>

#include "platform/sdl/sdl_keys.h"

namespace plat {

namespace {

constexpr uint32_t kPadSubsystems = SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK;
constexpr int32_t kSdlAxisMin = -32768;
constexpr int32_t kSdlAxisMax = 32767;

constexpr struct {
    SDL_GameControllerButton button;
    uint16_t mask;
} kGamepadButtons[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_UP, xpad::kDpadUp},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, xpad::kDpadDown},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, xpad::kDpadLeft},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, xpad::kDpadRight},
    {SDL_CONTROLLER_BUTTON_START, xpad::kStart},
    {SDL_CONTROLLER_BUTTON_BACK, xpad::kBack},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, xpad::kLeftThumb},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, xpad::kRightThumb},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, xpad::kLeftShoulder},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, xpad::kRightShoulder},
    {SDL_CONTROLLER_BUTTON_A, xpad::kA},
    {SDL_CONTROLLER_BUTTON_B, xpad::kB},
    {SDL_CONTROLLER_BUTTON_X, xpad::kX},
    {SDL_CONTROLLER_BUTTON_Y, xpad::kY},
};

}  // namespace

int32_t ScaleJoystickAxis(int16_t value) {
    // Linear over the whole range, rounded, so both ends and the centre are exact.
    int32_t offset = value - kSdlAxisMin;
    // offset runs from 0 to 65535, so the product peaks at 131070000 and fits 32 bits. Half the
    // range is added before dividing to round: for 0 the offset is 32768, and (65536000 + 32767) /
    // 65535 gives 1000, which becomes 0.
    return (offset * 2000 + (kSdlAxisMax - kSdlAxisMin) / 2) / (kSdlAxisMax - kSdlAxisMin) - 1000;
}

uint8_t ScaleTrigger(int16_t value) {
    // Negative values count as released. Dropping 7 bits maps 32767 to 255 and 128 to 1; 127 and
    // below give 0.
    return static_cast<uint8_t>(std::max<int16_t>(value, 0) >> 7);
}

int16_t FlipStickY(int16_t value) {
    // Negated in 32 bits because -(-32768) does not fit int16_t; that end is cut to 32767.
    return static_cast<int16_t>(std::min(-static_cast<int32_t>(value), kSdlAxisMax));
}

// Handles are closed before the subsystems quit, since quitting invalidates them. Without a
// successful StartPads there is nothing to close and no subsystem reference to give back.
SdlInput::~SdlInput() {
    if (!started_) return;
    ClosePads();
    // SDL counts opens per device, so a device held both in a slot and in raw_ needs a close for
    // each.
    for (SDL_Joystick*& raw : raw_) {
        if (raw) SDL_JoystickClose(raw);
        raw = nullptr;
    }
    SDL_QuitSubSystem(kPadSubsystems);
}

void SdlInput::ReadRawKeyboard(KeyState& keys) {
    int count = 0;
    const uint8_t* scancodes = SDL_GetKeyboardState(&count);
    uint32_t mouse = SDL_GetMouseState(nullptr, nullptr);
    // A null array goes on with a count of 0, so that no scancode is read from it.
    KeyStateFromScancodes(scancodes, scancodes ? count : 0, mouse, keys);
}

bool SdlInput::StartPads() {
    if (started_) return true;
    // A failed start is remembered, so later pad calls give up at once and the error is printed
    // one time.
    if (failed_) return false;
    // Pads are read while the window is in the background too, and their
    // state is brought up to date once per frame, not through the event queue.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(kPadSubsystems) != 0) {
        std::fprintf(stderr, "SDL_InitSubSystem (pads): %s\n", SDL_GetError());
        failed_ = true;
        return false;
    }
    SDL_JoystickEventState(SDL_IGNORE);
    SDL_GameControllerEventState(SDL_IGNORE);
    started_ = true;
    return true;
}

void SdlInput::Refresh() {
    if (started_) SDL_JoystickUpdate();
}

void SdlInput::ClosePads() {
    for (SDL_Joystick* joystick : joysticks_) SDL_JoystickClose(joystick);
    joysticks_.clear();
    for (SDL_GameController*& gamepad : gamepads_) {
        if (gamepad) SDL_GameControllerClose(gamepad);
        gamepad = nullptr;
    }
}

// Rebuilds both slot lists from SDL's device list, so slot numbers may change with each call and
// the handles held before it are closed. The raw_ handles are left alone.
bool SdlInput::EnumeratePads() {
    if (!StartPads()) return false;
    enumerated_ = true;
    SDL_JoystickUpdate();  // takes in devices plugged in or out since the last frame
    ClosePads();
    size_t gamepads = 0;
    for (int i = 0, n = SDL_NumJoysticks(); i < n; ++i) {
        if (SDL_IsGameController(i)) {
            // A gamepad beyond the last slot is dropped, not offered as a joystick.
            if (gamepads >= gamepads_.size()) continue;
            // A slot is used up only by a successful open, so the filled slots run from 0 without
            // gaps.
            if (SDL_GameController* gamepad = SDL_GameControllerOpen(i)) {
                gamepads_[gamepads++] = gamepad;
            }
        } else if (joysticks_.size() < kMaxPads) {
            if (SDL_Joystick* joystick = SDL_JoystickOpen(i)) joysticks_.push_back(joystick);
        }
    }
    return true;
}

// out is left untouched on Detached. An unplugged pad keeps its slot and reads as Detached until
// the next EnumeratePads.
PadRead SdlInput::ReadJoystick(int slot, JoystickState& out) {
    if (!enumerated_) EnumeratePads();
    if (slot < 0 || slot >= JoystickCount()) return PadRead::Detached;
    SDL_Joystick* joystick = joysticks_[slot];
    if (!SDL_JoystickGetAttached(joystick)) return PadRead::Detached;
    out = {};
    int axes = SDL_JoystickNumAxes(joystick);
    if (axes > 0) out.x = ScaleJoystickAxis(SDL_JoystickGetAxis(joystick, 0));
    if (axes > 1) out.y = ScaleJoystickAxis(SDL_JoystickGetAxis(joystick, 1));
    int buttons = std::min(SDL_JoystickNumButtons(joystick), JoystickState::kButtons);
    for (int b = 0; b < buttons; ++b) {
        if (SDL_JoystickGetButton(joystick, b)) out.buttons[b] = kKeyDown;
    }
    return PadRead::Ok;
}

PadRead SdlInput::ReadGamepad(int slot, GamepadState& out) {
    if (!enumerated_) EnumeratePads();
    if (slot < 0 || slot >= kMaxPads || !gamepads_[slot]) return PadRead::Detached;
    SDL_GameController* gamepad = gamepads_[slot];
    if (!SDL_GameControllerGetAttached(gamepad)) return PadRead::Detached;
    out = {};
    for (const auto& b : kGamepadButtons) {
        if (SDL_GameControllerGetButton(gamepad, b.button)) out.buttons |= b.mask;
    }
    auto axis = [gamepad](SDL_GameControllerAxis a) {
        return SDL_GameControllerGetAxis(gamepad, a);
    };
    out.leftTrigger = ScaleTrigger(axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    out.rightTrigger = ScaleTrigger(axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
    out.thumbLX = axis(SDL_CONTROLLER_AXIS_LEFTX);
    out.thumbLY = FlipStickY(axis(SDL_CONTROLLER_AXIS_LEFTY));
    out.thumbRX = axis(SDL_CONTROLLER_AXIS_RIGHTX);
    out.thumbRY = FlipStickY(axis(SDL_CONTROLLER_AXIS_RIGHTY));
    return PadRead::Ok;
}

// Opens the device on demand and keeps the handle for later calls. index counts SDL's whole device
// list, gamepads included, unlike the joystick slots.
SDL_Joystick* SdlInput::RawJoystick(int index) {
    if (index < 0 || index >= kRawJoysticks || !StartPads()) return nullptr;
    SDL_Joystick*& raw = raw_[index];
    SDL_JoystickID wanted =
        index < SDL_NumJoysticks() ? SDL_JoystickGetDeviceInstanceID(index) : -1;
    // The list position may now stand for another device.
    if (raw && (!SDL_JoystickGetAttached(raw) || SDL_JoystickInstanceID(raw) != wanted)) {
        SDL_JoystickClose(raw);
        raw = nullptr;
    }
    if (!raw && wanted >= 0) raw = SDL_JoystickOpen(index);
    return raw;
}

bool SdlInput::GetRawJoystickCaps(int index, RawJoystickCaps& caps) {
    if (!RawJoystick(index)) return false;
    // The range matches ReadRawJoystick, which passes axis values on unscaled.
    caps = {kSdlAxisMin, kSdlAxisMax, kSdlAxisMin, kSdlAxisMax};
    return true;
}

bool SdlInput::ReadRawJoystick(int index, RawJoystickState& out) {
    SDL_Joystick* joystick = RawJoystick(index);
    if (!joystick) return false;
    out = {};
    int axes = SDL_JoystickNumAxes(joystick);
    if (axes > 0) out.x = SDL_JoystickGetAxis(joystick, 0);
    if (axes > 1) out.y = SDL_JoystickGetAxis(joystick, 1);
    int buttons = std::min(SDL_JoystickNumButtons(joystick), 32);
    for (int b = 0; b < buttons; ++b) {
        if (SDL_JoystickGetButton(joystick, b)) out.buttons |= 1u << b;
    }
    return true;
}

}  // namespace plat
