/*
 * Starts SDL's video, opens windows fit for OpenGL, makes the GL device and turns SDL events into
 * the game's own. Init comes first, then a window, then a device on that window. The window
 * remembers whether its buffer was requested with alpha, so that the context is later requested
 * with matching attributes. A new window is created hidden, styled and shown, then put under the
 * X11 destruction watch; polling consults that watch before SDL's queue, and the window's
 * destructor clears it.
 */
#include "platform/sdl/sdl_video.h"

#include <epoxy/gl.h>

#include <cstdio>

#include "platform/posix/termination.h"
#include "platform/sdl/gl_device.h"
#include "platform/sdl/sdl_host.h"
#include "platform/sdl/sdl_keys.h"
#include "platform/sdl/x11_connection.h"
#include "platform/sdl/x11_window.h"

namespace plat {

namespace {

void LogSdlError(const char* what) {
    std::fprintf(stderr, "%s: %s\n", what, SDL_GetError());
}

// Window events with no counterpart, such as moves and resizes, become None.
EventType WindowEventType(uint8_t windowEvent) {
    switch (windowEvent) {
        case SDL_WINDOWEVENT_CLOSE:
            return EventType::CloseRequest;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            return EventType::FocusGained;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            return EventType::FocusLost;
        case SDL_WINDOWEVENT_MAXIMIZED:
            return EventType::Maximized;
        default:
            return EventType::None;
    }
}

int WindowPos(int pos) {
    return pos == WindowDesc::kDefaultPos ? SDL_WINDOWPOS_CENTERED : pos;
}

// The display the window is on (the first when it cannot be told).
int DisplayOf(SDL_Window* window) {
    const int display = SDL_GetWindowDisplayIndex(window);
    return display < 0 ? 0 : display;
}

// Exclusive fullscreen when the display offers the exact mode, else a window
// over the whole desktop (the device then fits its back buffer into it).
void EnterFullscreen(SDL_Window* window, int width, int height) {
    // Format and refresh rate stay zero, which leaves both to SDL. The closest mode may be larger
    // than the one asked for, hence the exact comparison: a request for 640x480 answered with
    // 800x600 goes to the desktop-sized fallback.
    SDL_DisplayMode want{};
    want.w = width;
    want.h = height;
    SDL_DisplayMode got{};
    if (SDL_GetClosestDisplayMode(DisplayOf(window), &want, &got) && got.w == width &&
        got.h == height && SDL_SetWindowDisplayMode(window, &got) == 0 &&
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN) == 0) {
        return;
    }
    SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void ApplyStyle(SDL_Window* window, const WindowDesc& desc) {
    const bool fullscreen = desc.style == WindowStyle::Fullscreen;
    if (fullscreen) {
        EnterFullscreen(window, desc.width, desc.height);
    } else {
        // Fullscreen has to end first, since SDL does not apply border and size changes to a
        // window while it is fullscreen.
        SDL_SetWindowFullscreen(window, 0);
        const bool captioned = desc.style == WindowStyle::Captioned;
        SDL_SetWindowBordered(window, captioned ? SDL_TRUE : SDL_FALSE);
        // A mode's window keeps its mode's size: fixed size hints keep a
        // window manager from giving it another (and shape). Maximising,
        // where a manager still does it, switches to full screen.
        SDL_SetWindowResizable(window, SDL_FALSE);
        // Undoes a maximised or minimised state, so that the size and position set next apply to a
        // normal window.
        SDL_RestoreWindow(window);
        SDL_SetWindowSize(window, desc.width, desc.height);
        SDL_SetWindowPosition(window, WindowPos(desc.x), WindowPos(desc.y));
    }
    // CreateGlWindow's caller makes the window hidden, so it first appears here with its style
    // already applied. On a later restyle it is normally visible and this changes nothing.
    SDL_ShowWindow(window);
    // A window manager sizes a fullscreen window; without one it would keep
    // its windowed size and place.
    SDL_Rect bounds{};
    if (fullscreen && SDL_GetDisplayBounds(DisplayOf(window), &bounds) == 0) {
        CoverDisplayUnmanaged(window, bounds);
    }
}

// SDL counts only the used bits: a 32-bit pixel without alpha reports 24, one with alpha 32, and
// both map to the same format. Other depths, 15 bits for example, give Unknown.
PixelFormat FormatFromSdl(uint32_t format) {
    switch (SDL_BITSPERPIXEL(format)) {
        case 24:
        case 32:
            return PixelFormat::X8R8G8B8;
        case 16:
            return PixelFormat::R5G6B5;
        default:
            return PixelFormat::Unknown;
    }
}

// X11 picks the window's visual when the window is made. The device keeps
// its own depth buffer; an alpha channel lets it draw its back buffer
// straight into the window.
void RequestGlAttributes(bool alpha) {
    // These attributes are global to SDL and stay set until changed. They must be in place before
    // a window is created and again before its context is.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, alpha ? 8 : 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

}  // namespace

Event EventFromSdl(const SDL_Event& event) {
    Event out;
    switch (event.type) {
        case SDL_QUIT:
            out.type = EventType::CloseRequest;
            break;
        case SDL_WINDOWEVENT:
            out.type = WindowEventType(event.window.event);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            out.type = event.type == SDL_KEYDOWN ? EventType::KeyDown : EventType::KeyUp;
            // Scancodes name physical key positions, so the result does not depend on the user's
            // keyboard layout.
            out.virtualKey = VirtualKeyFromScancode(event.key.keysym.scancode);
            out.alt = (event.key.keysym.mod & KMOD_ALT) != 0;
            out.repeat = event.key.repeat != 0;
            break;
        default:
            break;
    }
    return out;
}

SdlWindow::~SdlWindow() {
    // Destroys the SDL window this object owns and, if it is the watched one, resets the watch.
    DestroyWatchedWindow(window_);
}

bool SdlWindow::PollEvent(Event& out) {
    // Destroyed by another program, the window ends the game as a close does.
    if (!goneReported_ && WindowGone(window_)) {
        // Set before returning, so the request is delivered once and later calls go on to drain
        // SDL's queue.
        goneReported_ = true;
        out = Event{};
        out.type = EventType::CloseRequest;
        return true;
    }
    SDL_Event event;
    if (SDL_PollEvent(&event) == 0) return false;
    // Only records the destruction of the watched window. The event itself translates to None, and
    // the next call reports the close request from the check above.
    if (event.type == SDL_SYSWMEVENT) NoteSystemEvent(event.syswm.msg);
    out = EventFromSdl(event);
    // True means an event was taken off the queue, even if its type is None; a caller that stopped
    // at None would leave later events waiting.
    return true;
}

void SdlWindow::BringToFront() {
    SDL_RaiseWindow(window_);
}

void SdlWindow::SetCursorVisible(bool visible) {
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

void SdlWindow::Restyle(const WindowDesc& desc) {
    ApplyStyle(window_, desc);
}

WindowRect SdlWindow::GetRect() {
    WindowRect rect;
    int w = 0;
    int h = 0;
    SDL_GetWindowPosition(window_, &rect.left, &rect.top);
    SDL_GetWindowSize(window_, &w, &h);
    // The right and bottom edges are exclusive: left 100 and width 640 give right 740.
    rect.right = rect.left + w;
    rect.bottom = rect.top + h;
    return rect;
}

void SdlWindow::SetTopmost(bool topmost) {
    SDL_SetWindowAlwaysOnTop(window_, topmost ? SDL_TRUE : SDL_FALSE);
}

void SdlWindow::SetTextInput(bool enabled) {
    if (enabled) {
        SDL_StartTextInput();
    } else {
        SDL_StopTextInput();
    }
}

SdlVideo::~SdlVideo() {
    // Releases the same subsystems Init acquired. SDL counts references to them, so this must run
    // only after a successful Init.
    if (initialized_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

bool InitSdlVideo(uint32_t moreSubsystems, std::string& error) {
    // Installed before SDL opens its X connection, so that a break during startup is handled too.
    WatchConnectionLoss();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | moreSubsystems) != 0) {
        error = std::string("SDL_Init: ") + SDL_GetError();
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    const bool headless = driver != nullptr && (SDL_strcmp(driver, "offscreen") == 0 ||
                                                SDL_strcmp(driver, "dummy") == 0);
    // A headless driver is accepted only when a driver was named explicitly. Otherwise the start
    // just made is undone with the same flags, keeping SDL's reference counts balanced on failure.
    if (headless && (asked == nullptr || *asked == '\0')) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | moreSubsystems);
        error = "no display can be opened (check DISPLAY or WAYLAND_DISPLAY)";
        return false;
    }
    // SDL's signal handlers are in place now.
    WatchTerminationSignals();
    return true;
}

bool SdlVideo::Init() {
    // A repeated call takes no second reference, which matches the single release in the
    // destructor.
    if (initialized_) return true;
    std::string error;
    if (!InitSdlVideo(SDL_INIT_EVENTS, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    initialized_ = true;
    if (host_ != nullptr) host_->ApplyScreenSaver();
    return true;
}

DisplayMode SdlVideo::DesktopMode() {
    SDL_DisplayMode mode{};
    // Describes the first display; on failure the caller gets a default-constructed mode.
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return {};
    return {mode.w, mode.h, mode.refresh_rate, FormatFromSdl(mode.format)};
}

SDL_Window* CreateGlWindow(const char* title, int x, int y, int width, int height, uint32_t flags,
                           bool& alpha) {
    // An X window keeps a GL alpha channel to itself on an opaque visual;
    // elsewhere (Wayland) alpha would show the desktop through the window.
    const char* driver = SDL_GetCurrentVideoDriver();
    alpha = driver != nullptr && SDL_strcmp(driver, "x11") == 0;
    flags |= SDL_WINDOW_OPENGL;
    SDL_Window* window = nullptr;
    if (alpha) {
        RequestGlAttributes(true);
        window = SDL_CreateWindow(title, x, y, width, height, flags);
        // Also true when the visual cannot be read, so in doubt the window is made again without
        // alpha. A depth of 32 with 24 colour bits, for example, counts as see-through.
        if (window != nullptr && SeeThroughVisual(window)) {
            SDL_DestroyWindow(window);
            window = nullptr;
        }
    }
    // Reached on other drivers, after a failed creation with alpha and after a rejected visual.
    // `alpha` is reset so that it describes the window actually returned.
    if (window == nullptr) {
        alpha = false;
        RequestGlAttributes(false);
        window = SDL_CreateWindow(title, x, y, width, height, flags);
    }
    return window;
}

std::unique_ptr<Window> SdlVideo::CreateWindow(const WindowDesc& desc) {
    bool alpha = false;
    SDL_Window* window = CreateGlWindow(desc.title.c_str(), WindowPos(desc.x), WindowPos(desc.y),
                                        desc.width, desc.height, SDL_WINDOW_HIDDEN, alpha);
    if (window == nullptr) {
        LogSdlError("SDL_CreateWindow");
        return nullptr;
    }
    // With a window there is a connection to attach the per-connection handler to, which Init
    // could not do yet.
    WatchConnectionLoss(window);
    ApplyStyle(window, desc);
    // The watch holds one window at a time, so this replaces any earlier one.
    WatchWindowDestruction(window);
    return std::make_unique<SdlWindow>(window, alpha);
}

std::unique_ptr<GfxDevice> SdlVideo::CreateDevice(Window& window, const PresentParams& params) {
    auto* sdlWindow = dynamic_cast<SdlWindow*>(&window);
    if (sdlWindow == nullptr) return nullptr;
    // Another window may have changed the global attributes since this one was made, so they are
    // set again to match its buffer.
    RequestGlAttributes(sdlWindow->HasAlpha());
    SDL_GLContext context = CreateGlContext(sdlWindow->Handle());
    if (context == nullptr) {
        LogSdlError("SDL_GL_CreateContext");
        return nullptr;
    }
    if (SDL_GL_MakeCurrent(sdlWindow->Handle(), context) != 0) {
        LogSdlError("SDL_GL_MakeCurrent");
        // No device has been given the context yet, so it has to be deleted here.
        SDL_GL_DeleteContext(context);
        return nullptr;
    }
    auto device = std::make_unique<GlDevice>(sdlWindow->Handle(), context, params);
    if (!device->Initialized()) return nullptr;
    return device;
}

}  // namespace plat
