// Translation of SDL key positions to the virtual-key codes the game uses.
#pragma once

#include <SDL.h>

namespace plat {

// Windows virtual-key code of the key at this position; 0 when it has none.
int VirtualKeyFromScancode(SDL_Scancode scancode);

}  // namespace plat
