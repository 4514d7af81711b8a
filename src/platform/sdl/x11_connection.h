// The loss of an X connection ends the program through EndOnDisplayLoss
// (platform/display_loss.h). Xlib's own answer is exit(), whose exit handlers
// take SDL's window down over the dead connection and wait for its reply for
// ever.
#pragma once

#include <SDL.h>

// Xlib's display, declared as Xlib itself does (its header's macros stay out).
struct _XDisplay;

namespace plat {

// Xlib's handler of broken connections, which is process-wide: every
// connection, SDL's and the program's own, and those of a box SDL shows,
// ends the program so. Installing it again does nothing.
void WatchConnectionLoss();
// The same, and on that connection Xlib's step after the handler too, for
// the case another library put a handler of its own over ours.
void WatchConnectionLoss(_XDisplay* display);
// The same for the connection of an SDL window (when it is an X window).
void WatchConnectionLoss(SDL_Window* window);

}  // namespace plat
