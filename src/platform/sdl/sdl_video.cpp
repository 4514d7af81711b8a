#include "platform/sdl/sdl_video.h"

#include <epoxy/gl.h>

#include <cstdio>

#include "platform/sdl/gl_device.h"
#include "platform/sdl/sdl_host.h"
#include "platform/sdl/sdl_keys.h"

namespace plat {

namespace {

void LogSdlError(const char* what) {
    std::fprintf(stderr, "%s: %s\n", what, SDL_GetError());
}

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
    return pos == WindowDesc::kDefaultPos ? SDL_WINDOWPOS_UNDEFINED : pos;
}

uint32_t WindowFlags(WindowStyle style) {
    switch (style) {
        case WindowStyle::Fullscreen:
            return SDL_WINDOW_OPENGL | SDL_WINDOW_FULLSCREEN;
        case WindowStyle::Borderless:
            return SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS;
        case WindowStyle::Captioned:
            break;
    }
    return SDL_WINDOW_OPENGL;
}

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

// X11 picks the window's visual, depth buffer included, when the window is made.
void RequestGlAttributes() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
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
    SDL_DestroyWindow(window_);
}

bool SdlWindow::PollEvent(Event& out) {
    SDL_Event event;
    if (SDL_PollEvent(&event) == 0) return false;
    out = EventFromSdl(event);
    return true;
}

void SdlWindow::BringToFront() {
    SDL_RaiseWindow(window_);
}

void SdlWindow::SetCursorVisible(bool visible) {
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

void SdlWindow::SetTextInput(bool enabled) {
    if (enabled) {
        SDL_StartTextInput();
    } else {
        SDL_StopTextInput();
    }
}

SdlVideo::~SdlVideo() {
    if (initialized_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

bool SdlVideo::Init() {
    if (initialized_) return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        LogSdlError("SDL_Init");
        return false;
    }
    initialized_ = true;
    if (host_ != nullptr) host_->ApplyScreenSaver();
    return true;
}

DisplayMode SdlVideo::DesktopMode() {
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return {};
    return {mode.w, mode.h, mode.refresh_rate, FormatFromSdl(mode.format)};
}

std::unique_ptr<Window> SdlVideo::CreateWindow(const WindowDesc& desc) {
    RequestGlAttributes();
    SDL_Window* window = SDL_CreateWindow(desc.title.c_str(), WindowPos(desc.x), WindowPos(desc.y),
                                          desc.width, desc.height, WindowFlags(desc.style));
    if (window == nullptr) {
        LogSdlError("SDL_CreateWindow");
        return nullptr;
    }
    return std::make_unique<SdlWindow>(window);
}

std::unique_ptr<GfxDevice> SdlVideo::CreateDevice(Window& window, const PresentParams& params) {
    auto* sdlWindow = dynamic_cast<SdlWindow*>(&window);
    if (sdlWindow == nullptr) return nullptr;
    RequestGlAttributes();
    SDL_GLContext context = SDL_GL_CreateContext(sdlWindow->Handle());
    if (context == nullptr) {
        LogSdlError("SDL_GL_CreateContext");
        return nullptr;
    }
    if (SDL_GL_MakeCurrent(sdlWindow->Handle(), context) != 0) {
        LogSdlError("SDL_GL_MakeCurrent");
        SDL_GL_DeleteContext(context);
        return nullptr;
    }
    return std::make_unique<GlDevice>(sdlWindow->Handle(), context, params);
}

}  // namespace plat
