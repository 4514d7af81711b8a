// What an SDL window's X visual holds, and whether another X client has
// destroyed it, kept apart: Xlib's macros clash with the program's names.
#pragma once

#include <SDL.h>

namespace plat {

// Whether the window's X visual has bits beyond its colour channels: a
// compositor takes those for the window's alpha and shows the desktop
// through it. True when it cannot be told (not an X window).
bool SeeThroughVisual(SDL_Window* window);

// Keeps watch over the window (one at a time; an X window only), which
// another X client may destroy: Xlib's default handler would end the process
// at the first error of drawing into it. Errors that name the window as
// missing go unreported and mark it gone, and so does its DestroyNotify (SDL
// hands X events on from here); other errors go to the handler found.
void WatchWindowDestruction(SDL_Window* window);
// An X event SDL handed on: the watched window's DestroyNotify marks it gone.
void NoteSystemEvent(const SDL_SysWMmsg* msg);
// Whether `window` is the watched window and known to be gone.
bool WindowGone(SDL_Window* window);
// Destroys the window. The watched one's last errors (when another client
// destroyed it first) are read at once, while the watch still stands:
// SDL's video puts back the handler it found as it ends.
void DestroyWatchedWindow(SDL_Window* window);

}  // namespace plat
