// Window and events: the stand-in for the window system; the device it
// creates is in gfx.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/gfx.h"

namespace plat {

struct DisplayMode {
    int width = 0;
    int height = 0;
    int refreshHz = 0;  // 0 when unknown
    PixelFormat format = PixelFormat::Unknown;
};

enum class EventType {
    None,
    CloseRequest,  // close box, window manager or termination signal
    FocusGained,
    FocusLost,
    Maximized,
    KeyDown,
    KeyUp,
};

struct Event {
    EventType type = EventType::None;
    int virtualKey = 0;  // Windows virtual-key code for key events
    bool alt = false;    // Alt held with the key
    bool repeat = false;
};

// Fullscreen takes the display mode of the client size when the display has
// it, else covers the desktop; Borderless has no frame; Captioned has a title
// bar with minimise and maximise boxes.
enum class WindowStyle { Fullscreen, Borderless, Captioned };

struct WindowDesc {
    std::string title;  // UTF-8
    WindowStyle style = WindowStyle::Captioned;
    static constexpr int kDefaultPos = INT32_MIN;
    int x = kDefaultPos;  // kDefaultPos lets the system place the window
    int y = kDefaultPos;
    int width = 640;  // client size
    int height = 480;
};

struct WindowRect {
    int left = 0, top = 0, right = 0, bottom = 0;  // client area, right and bottom exclusive
};

class Window {
  public:
    virtual ~Window() = default;
    // Removes one waiting event; false when none is waiting.
    virtual bool PollEvent(Event& out) = 0;
    virtual void BringToFront() = 0;
    virtual void SetCursorVisible(bool visible) = 0;
    virtual void SetTextInput(bool enabled) = 0;
    // Gives the window a new style, place and client size, and shows it.
    virtual void Restyle(const WindowDesc& desc) = 0;
    // The window's client area on the desktop (its position is what a
    // WindowDesc takes to put it back in the same place).
    virtual WindowRect GetRect() = 0;
    // Keeps the window above the others (while it is active).
    virtual void SetTopmost(bool topmost) = 0;
};

// The windowing system: display modes, window and device creation.
class Video {
  public:
    virtual ~Video() = default;
    virtual bool Init() = 0;
    virtual DisplayMode DesktopMode() = 0;
    virtual std::unique_ptr<Window> CreateWindow(const WindowDesc& desc) = 0;
    virtual std::unique_ptr<GfxDevice> CreateDevice(Window& window,
                                                    const PresentParams& params) = 0;
};

}  // namespace plat
