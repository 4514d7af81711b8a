/*
 * Reads the state of Shift and Ctrl over a short-lived X connection of its own, so it needs
 * neither SDL nor a window.
 */
#include "platform/sdl/x11_keys.h"

#include "platform/sdl/x11_connection.h"

// Last: Xlib's macros clash with names above.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace plat {

namespace {

bool Set(const std::optional<std::string>& value) {
    return value && !value->empty();
}

}  // namespace

bool ModifierHeldAtStart(const EnvLookup& env) {
    const auto display = env("DISPLAY");
    if (!Set(display) || Set(env("WAYLAND_DISPLAY"))) return false;
    const auto session = env("XDG_SESSION_TYPE");
    if (session && *session == "wayland") return false;
    Display* x = XOpenDisplay(display->c_str());
    if (x == nullptr) return false;
    WatchConnectionLoss(x);
    char keys[32] = {};
    XQueryKeymap(x, keys);
    bool held = false;
    for (KeySym sym : {XK_Shift_L, XK_Shift_R, XK_Control_L, XK_Control_R}) {
        const KeyCode code = XKeysymToKeycode(x, sym);
        // The key map holds one bit per keycode: code 50 is bit 2 of byte 6. Code 0 means no key
        // carries the symbol, so it is skipped.
        if (code != 0 && (keys[code >> 3] & (1 << (code & 7))) != 0) held = true;
    }
    XCloseDisplay(x);
    return held;
}

}  // namespace plat
