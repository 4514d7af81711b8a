// What an SDL window's X visual holds, its size on the X server, a
// fullscreen window nothing else sizes, and whether another X client has
// destroyed it, kept apart: Xlib's macros clash with the program's names.
#pragma once

#include <SDL.h>

namespace plat {

// Whether the window's X visual has bits beyond its colour channels: a
// compositor takes those for the window's alpha and shows the desktop
// through it. True when it cannot be told (not an X window).
bool SeeThroughVisual(SDL_Window* window);

// The window's size as the X server has it; false when it is not an X window.
// SDL answers with the size it asked for: a fullscreen window keeps its old
// size until a window manager carries the request out, if one ever does.
bool X11WindowSize(SDL_Window* window, int& width, int& height);

// Puts a fullscreen X window over `bounds` (the display's, in desktop
// coordinates) when no running window manager takes fullscreen requests,
// as on a bare X server; leaves it to the manager otherwise.
void CoverDisplayUnmanaged(SDL_Window* window, const SDL_Rect& bounds);

// Keeps watch over the window (one at a time; an X window only), which
// another X client may destroy: Xlib's default handler would end the process
// at the first error of drawing into it. Errors that name the window as
// missing go unreported and mark it gone, and so does its DestroyNotify (SDL
// hands X events on from here); other errors go to the handler found. The
// watch may be read on any thread; it ends when the window is destroyed.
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
