#include "platform/sdl/x11_window.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace plat {

bool SeeThroughVisual(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) == 0 ||
        attributes.visual == nullptr) {
        return true;
    }
    const Visual& v = *attributes.visual;
    return attributes.depth > __builtin_popcountl(v.red_mask | v.green_mask | v.blue_mask);
}

}  // namespace plat
