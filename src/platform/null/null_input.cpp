/*
 * Enumeration turns the lists of pads into tables of slots, and reads go through those tables, so
 * a slot keeps its list index until the next enumeration. The first joystick or gamepad read
 * enumerates by itself if nobody has. Raw joysticks skip the tables and are looked up by index.
 */
#include "platform/null/null_input.h"

namespace plat {

namespace {

template <class PadList>
void TakeAttached(const PadList& pads, std::vector<std::size_t>& slots) {
    slots.clear();
    // The limit counts attached pads, not list entries: flags false, true, true give slots holding
    // 1 and 2.
    for (std::size_t i = 0; i < pads.size() && slots.size() < Input::kMaxPads; ++i) {
        if (pads[i].attached) slots.push_back(i);
    }
}

template <class PadList, class State>
PadRead ReadPad(const PadList& pads, const std::vector<std::size_t>& slots, int slot, State& out) {
    if (slot < 0 || static_cast<std::size_t>(slot) >= slots.size()) return PadRead::Detached;
    const auto& pad = pads.at(slots[slot]);
    // A pad unplugged after enumeration keeps its slot, so the later slots do not shift.
    if (!pad.attached) return PadRead::Detached;
    if (pad.failing) return PadRead::Failed;
    out = pad.state;
    return PadRead::Ok;
}

}  // namespace

bool NullInput::EnumeratePads() {
    // Counted even when enumeration fails, so reads do not retry it and report Detached.
    ++enumerations;
    joystickSlots_.clear();
    gamepadSlots_.clear();
    if (padsUnusable) return false;
    TakeAttached(joysticks, joystickSlots_);
    TakeAttached(gamepads, gamepadSlots_);
    return true;
}

PadRead NullInput::ReadJoystick(int slot, JoystickState& out) {
    if (enumerations == 0) EnumeratePads();
    return ReadPad(joysticks, joystickSlots_, slot, out);
}

PadRead NullInput::ReadGamepad(int slot, GamepadState& out) {
    if (enumerations == 0) EnumeratePads();
    return ReadPad(gamepads, gamepadSlots_, slot, out);
}

bool NullInput::GetRawJoystickCaps(int index, RawJoystickCaps& caps) {
    if (index < 0 || index >= kRawJoysticks || !raw[index].present) return false;
    caps = raw[index].caps;
    return true;
}

bool NullInput::ReadRawJoystick(int index, RawJoystickState& out) {
    if (index < 0 || index >= kRawJoysticks || !raw[index].present) return false;
    out = raw[index].state;
    return true;
}

NullInput& DefaultNullInput() {
    static NullInput input;
    return input;
}

}  // namespace plat
