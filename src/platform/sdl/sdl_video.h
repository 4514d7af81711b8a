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

class SdlWindow : public Window {
  public:
    explicit SdlWindow(SDL_Window* window) : window_(window) {}
    ~SdlWindow() override;
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // Handles one waiting SDL event per call, whatever its kind.
    bool PollEvent(Event& out) override;
    void BringToFront() override;
    void SetCursorVisible(bool visible) override;
    void SetTextInput(bool enabled) override;
    void Restyle(const WindowDesc& desc) override;
    WindowRect GetRect() override;
    void SetTopmost(bool topmost) override;

    SDL_Window* Handle() const { return window_; }

  private:
    SDL_Window* window_;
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
