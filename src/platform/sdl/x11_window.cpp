#include "platform/sdl/x11_window.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <atomic>

namespace plat {

namespace {

// Set on the main thread; the error handler runs on whichever thread reads
// from the connection.
std::atomic<SDL_Window*> g_watched{nullptr};
std::atomic<unsigned long> g_watchedId{0};
std::atomic<bool> g_gone{false};
XErrorHandler g_previousHandler = nullptr;

int OnXError(Display* display, XErrorEvent* error) {
    const unsigned long id = g_watchedId.load();
    if (id != 0 && error->resourceid == id &&
        (error->error_code == BadWindow || error->error_code == BadDrawable)) {
        g_gone = true;
        return 0;
    }
    return g_previousHandler != nullptr ? g_previousHandler(display, error) : 0;
}

}  // namespace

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

void WatchWindowDestruction(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    g_watched = window;
    g_watchedId = info.info.x11.window;
    g_gone = false;
    // SDL puts in a handler of its own when its video starts (and back
    // when it ends): ours goes in front of whatever is there now.
    const XErrorHandler found = XSetErrorHandler(OnXError);
    if (found != OnXError) g_previousHandler = found;
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void NoteSystemEvent(const SDL_SysWMmsg* msg) {
    if (msg == nullptr || msg->subsystem != SDL_SYSWM_X11) return;
    const XEvent& event = msg->msg.x11.event;
    if (event.type == DestroyNotify && event.xdestroywindow.window == g_watchedId.load()) {
        g_gone = true;
    }
}

bool WindowGone(SDL_Window* window) {
    return window != nullptr && window == g_watched.load() && g_gone.load();
}

void DestroyWatchedWindow(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    Display* display = nullptr;
    if (window != nullptr && window == g_watched.load() && SDL_GetWindowWMInfo(window, &info) &&
        info.subsystem == SDL_SYSWM_X11) {
        display = info.info.x11.display;
    }
    SDL_DestroyWindow(window);
    if (display == nullptr) return;
    XSync(display, False);
    g_watched = nullptr;
}

}  // namespace plat
