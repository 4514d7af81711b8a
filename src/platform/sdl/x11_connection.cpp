/*
 * Turns a broken X connection into a call to EndOnDisplayLoss with a message naming the display.
 * The plain overload installs the process-wide handler; the display overload adds a per-connection
 * exit handler where Xlib offers one, and the window overload looks up the display and falls back
 * to the plain one.
 */
#include "platform/sdl/x11_connection.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstdio>

#include "platform/display_loss.h"

namespace plat {

namespace {

// Xlib calls this once a connection is broken and exits after it: it never
// returns.
[[noreturn]] void ConnectionLost(Display* display) {
    char what[160];
    std::snprintf(what, sizeof what, "X connection to %s lost",
                  display != nullptr ? DisplayString(display) : "the X server");
    EndOnDisplayLoss(what);
}

int OnIoError(Display* display) {
    ConnectionLost(display);
}

#ifdef QELO_HAVE_X_IO_ERROR_EXIT
void OnIoErrorExit(Display* display, void*) {
    ConnectionLost(display);
}
#endif

}  // namespace

void WatchConnectionLoss() {
    XSetIOErrorHandler(OnIoError);
}

void WatchConnectionLoss(Display* display) {
    WatchConnectionLoss();
#ifdef QELO_HAVE_X_IO_ERROR_EXIT
    if (display != nullptr) XSetIOErrorExitHandler(display, OnIoErrorExit, nullptr);
#endif
}

void WatchConnectionLoss(SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo reads the version from the struct and fails if it is not filled in.
    SDL_VERSION(&info.version);
    if (window != nullptr && SDL_GetWindowWMInfo(window, &info) &&
        info.subsystem == SDL_SYSWM_X11) {
        WatchConnectionLoss(info.info.x11.display);
    } else {
        WatchConnectionLoss();
    }
}

}  // namespace plat
