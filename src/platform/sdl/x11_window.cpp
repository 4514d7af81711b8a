#include "platform/sdl/x11_window.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <mutex>

namespace plat {

namespace {

// The watch, set on the main thread and read by the error handler on
// whichever thread reads from the connection: all of it under one lock, which
// is never held across a call that can report an X error.
struct Watch {
    SDL_Window* window = nullptr;
    unsigned long id = 0;  // 0 once the window is destroyed: X may reuse its id
    bool gone = false;
    XErrorHandler previous = nullptr;  // where every other error goes
};
std::mutex g_watchLock;
Watch g_watch;

int OnXError(Display* display, XErrorEvent* error) {
    XErrorHandler previous = nullptr;
    {
        std::lock_guard lock(g_watchLock);
        if (g_watch.id != 0 && error->resourceid == g_watch.id &&
            (error->error_code == BadWindow || error->error_code == BadDrawable)) {
            g_watch.gone = true;
            return 0;
        }
        previous = g_watch.previous;
    }
    return previous != nullptr ? previous(display, error) : 0;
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
    if (!X11Info(window, info)) return true;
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
    if (!X11Info(window, info)) return;
    {
        std::lock_guard lock(g_watchLock);
        g_watch.window = window;
        g_watch.id = info.info.x11.window;
        g_watch.gone = false;
        // SDL puts in a handler of its own when its video starts (and back
        // when it ends): ours goes in front of whatever is there now. An
        // error on another thread meanwhile waits for the one found.
        const XErrorHandler found = XSetErrorHandler(OnXError);
        if (found != OnXError) g_watch.previous = found;
    }
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void NoteSystemEvent(const SDL_SysWMmsg* msg) {
    if (msg == nullptr || msg->subsystem != SDL_SYSWM_X11) return;
    const XEvent& event = msg->msg.x11.event;
    if (event.type != DestroyNotify) return;
    std::lock_guard lock(g_watchLock);
    if (g_watch.id != 0 && event.xdestroywindow.window == g_watch.id) g_watch.gone = true;
}

bool WindowGone(SDL_Window* window) {
    std::lock_guard lock(g_watchLock);
    return window != nullptr && window == g_watch.window && g_watch.gone;
}

void DestroyWatchedWindow(SDL_Window* window) {
    bool watched = false;
    {
        std::lock_guard lock(g_watchLock);
        watched = window != nullptr && window == g_watch.window;
    }
    SDL_SysWMinfo info;
    Display* display = watched && X11Info(window, info) ? info.info.x11.display : nullptr;
    SDL_DestroyWindow(window);
    if (!watched) return;
    if (display != nullptr) XSync(display, False);
    std::lock_guard lock(g_watchLock);
    g_watch.window = nullptr;
    g_watch.id = 0;
    g_watch.gone = false;
}

}  // namespace plat
