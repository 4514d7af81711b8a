// The graphics device: the stand-in for the Direct3D device the game draws
// with.
#pragma once

#include <cstdint>

namespace plat {

enum class PixelFormat { Unknown, X8R8G8B8, A8R8G8B8, R5G6B5 };

enum class PresentInterval { One, Immediate };

struct PresentParams {
    int backBufferWidth = 640;
    int backBufferHeight = 480;
    PixelFormat backBufferFormat = PixelFormat::A8R8G8B8;
    bool windowed = true;
    PresentInterval interval = PresentInterval::One;
};

enum class DeviceState { Ok, Lost, NotReset };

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

}  // namespace plat
