#include "platform/sdl/x11_window.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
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

bool X11Info(SDL_Window* window, SDL_SysWMinfo& info) {
    SDL_VERSION(&info.version);
    return window != nullptr && SDL_GetWindowWMInfo(window, &info) &&
           info.subsystem == SDL_SYSWM_X11;
}

// A window manager runs (it redirects the root's children) and says it
// carries out fullscreen requests.
bool ManagerTakesFullscreen(Display* display) {
    const ::Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, root, &attributes) == 0 ||
        (attributes.all_event_masks & SubstructureRedirectMask) == 0) {
        return false;
    }
    const Atom supported = XInternAtom(display, "_NET_SUPPORTED", True);
    const Atom fullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", True);
    if (supported == None || fullscreen == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(display, root, supported, 0, 4096, False, XA_ATOM, &type, &format,
                           &count, &after, &data) == Success &&
        type == XA_ATOM && format == 32 && data != nullptr) {
        // Format 32 properties come as longs.
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count && !found; ++i) found = atoms[i] == fullscreen;
    }
    if (data != nullptr) XFree(data);
    return found;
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

bool X11WindowSize(SDL_Window* window, int& width, int& height) {
    SDL_SysWMinfo info;
    if (!X11Info(window, info)) return false;
    ::Window root = 0;
    int x = 0;
    int y = 0;
    unsigned int w = 0;
    unsigned int h = 0;
    unsigned int border = 0;
    unsigned int depth = 0;
    if (XGetGeometry(info.info.x11.display, info.info.x11.window, &root, &x, &y, &w, &h, &border,
                     &depth) == 0) {
        return false;
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

void CoverDisplayUnmanaged(SDL_Window* window, const SDL_Rect& bounds) {
    SDL_SysWMinfo info;
    if (!X11Info(window, info) || bounds.w <= 0 || bounds.h <= 0) return;
    Display* display = info.info.x11.display;
    if (ManagerTakesFullscreen(display)) return;
    XMoveResizeWindow(display, info.info.x11.window, bounds.x, bounds.y,
                      static_cast<unsigned int>(bounds.w), static_cast<unsigned int>(bounds.h));
    XRaiseWindow(display, info.info.x11.window);
    XFlush(display);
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
