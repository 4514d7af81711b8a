// Window, events and OpenGL 3.3 device of the desktop build, on SDL2.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

#include "platform/video.h"

namespace plat {

class DesktopHost;

// Starts SDL's video (with the given further subsystems). Without a display
// SDL would quietly fall back to a driver that shows nothing; that counts as
// a failure unless asked for (SDL_VIDEODRIVER or its hint). The reason goes to `error`.
bool InitSdlVideo(uint32_t moreSubsystems, std::string& error);

// The event one SDL event stands for; type None when the game has no use for it.
Event EventFromSdl(const SDL_Event& event);

// A window for the GL device (SDL_WINDOW_OPENGL added to `flags`), its buffer
// with an alpha channel where the window system keeps that to the window (an
// opaque X visual), which lets the device draw straight into it; `alpha`
// tells which. Null on failure, with SDL's error.
SDL_Window* CreateGlWindow(const char* title, int x, int y, int width, int height, uint32_t flags,
                           bool& alpha);

class SdlWindow : public Window {
  public:
    SdlWindow(SDL_Window* window, bool alpha) : window_(window), alpha_(alpha) {}
    ~SdlWindow() override;
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // Handles one waiting SDL event per call, whatever its kind; a window
    // another program destroyed comes once as a close request.
    bool PollEvent(Event& out) override;
    void BringToFront() override;
    void SetCursorVisible(bool visible) override;
    void SetTextInput(bool enabled) override;
    void Restyle(const WindowDesc& desc) override;
    WindowRect GetRect() override;
    void SetTopmost(bool topmost) override;

    SDL_Window* Handle() const { return window_; }
    // The window's GL buffer was asked for with an alpha channel.
    bool HasAlpha() const { return alpha_; }

  private:
    SDL_Window* window_;
    bool alpha_;
    bool goneReported_ = false;
};

// An OpenGL context on a window, which must outlive the device. GL has no
// device loss, so the device is never lost and a reset only resizes.
class SdlVideo : public Video {
  public:
    // The host, when given, gets its screen-saver request applied at Init.
    explicit SdlVideo(DesktopHost* host = nullptr) : host_(host) {}
    ~SdlVideo() override;
    SdlVideo(const SdlVideo&) = delete;
    SdlVideo& operator=(const SdlVideo&) = delete;

    bool Init() override;
    DisplayMode DesktopMode() override;
    std::unique_ptr<Window> CreateWindow(const WindowDesc& desc) override;
    std::unique_ptr<GfxDevice> CreateDevice(Window& window, const PresentParams& params) override;

  private:
    DesktopHost* host_;
    bool initialized_ = false;
};

}  // namespace plat
