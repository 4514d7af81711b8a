// Window, events and graphics device: the stand-in for the window system and
// the Direct3D device.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace plat {

enum class PixelFormat { Unknown, X8R8G8B8, A8R8G8B8, R5G6B5 };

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

enum class PresentInterval { One, Immediate };

struct PresentParams {
    int backBufferWidth = 640;
    int backBufferHeight = 480;
    PixelFormat backBufferFormat = PixelFormat::A8R8G8B8;
    bool windowed = true;
    PresentInterval interval = PresentInterval::One;
};

enum class DeviceState { Ok, Lost, NotReset };

class Window {
  public:
    virtual ~Window() = default;
    // Removes one waiting event; false when none is waiting.
    virtual bool PollEvent(Event& out) = 0;
    virtual void BringToFront() = 0;
    virtual void SetCursorVisible(bool visible) = 0;
    virtual void SetTextInput(bool enabled) = 0;
};

class GfxDevice {
  public:
    virtual ~GfxDevice() = default;
    virtual DeviceState TestCooperativeLevel() = 0;
    virtual bool Reset(const PresentParams& params) = 0;
    virtual const PresentParams& Params() const = 0;
    virtual void BeginScene() = 0;
    virtual void EndScene() = 0;
    // Clears the current render target to a 32-bit ARGB colour and depth 1.
    virtual void Clear(uint32_t argb) = 0;
    // Shows the back buffer; false when the device needs a reset.
    virtual bool Present() = 0;
    // True while the display is in its vertical blank, and when the raster
    // status is unavailable (so a wait for the blank ends at once).
    virtual bool InVerticalBlank() = 0;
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
