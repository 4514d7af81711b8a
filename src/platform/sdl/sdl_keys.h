// Translation between SDL key positions and the Windows virtual-key codes the
// game stores in its key maps and names in its key-configuration menu.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <span>

#include "platform/input.h"

namespace plat {

// One key: its position, the virtual key a key event reports (generic for the
// modifiers) and, for a left or right modifier, the sided virtual key that the
// keyboard state also sets (0 otherwise).
struct KeyRow {
    SDL_Scancode scancode;
    uint8_t virtualKey;
    uint8_t sidedKey;
};

// Every key the game can see, primary position of a virtual key first.
std::span<const KeyRow> KeyTable();

// Windows virtual-key code of the key at this position; 0 when it has none.
int VirtualKeyFromScancode(SDL_Scancode scancode);

// Position of the key that stands for a virtual key (generic or sided); the
// primary one when several do (Enter: the main Return key). Unknown when none.
SDL_Scancode ScancodeFromVirtualKey(int virtualKey);

// The keyboard state by virtual key from SDL's scancode state and mouse
// button mask: 0x80 for every key down, the generic Shift, Ctrl and Alt when
// either side is down, the mouse buttons at their virtual keys.
void KeyStateFromScancodes(const uint8_t* scancodes, int count, uint32_t mouseButtons,
                           KeyState& keys);

}  // namespace plat
