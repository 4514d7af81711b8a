// The graphics device over OpenGL 3.3 core.
#pragma once

#include <SDL.h>

#include "platform/gfx.h"

namespace plat {

class GlDevice : public GfxDevice {
  public:
    GlDevice(SDL_Window* window, SDL_GLContext context, const PresentParams& params);
    ~GlDevice() override;
    GlDevice(const GlDevice&) = delete;
    GlDevice& operator=(const GlDevice&) = delete;

    DeviceState TestCooperativeLevel() override { return DeviceState::Ok; }
    bool Reset(const PresentParams& params) override;
    const PresentParams& Params() const override { return params_; }
    void BeginScene() override;
    void EndScene() override {}
    void Clear(uint32_t argb) override;
    bool Present() override;
    // No raster status in OpenGL: a wait for the blank ends at once.
    bool InVerticalBlank() override { return true; }

  private:
    void ApplySwapInterval();

    SDL_Window* window_;
    SDL_GLContext context_;
    PresentParams params_;
};

}  // namespace plat
