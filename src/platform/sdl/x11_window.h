// What an SDL window's X visual holds, kept apart: Xlib's macros clash with
// the program's names.
#pragma once

#include <SDL.h>

namespace plat {

// Whether the window's X visual has bits beyond its colour channels: a
// compositor takes those for the window's alpha and shows the desktop
// through it. True when it cannot be told (not an X window).
bool SeeThroughVisual(SDL_Window* window);

}  // namespace plat
