#include "platform/sdl/gl_device.h"

#include <epoxy/gl.h>

namespace plat {

GlDevice::GlDevice(SDL_Window* window, SDL_GLContext context, const PresentParams& params)
    : window_(window), context_(context), params_(params) {
    ApplySwapInterval();
}

GlDevice::~GlDevice() {
    SDL_GL_DeleteContext(context_);
}

bool GlDevice::Reset(const PresentParams& params) {
    const bool resized = params.backBufferWidth != params_.backBufferWidth ||
                         params.backBufferHeight != params_.backBufferHeight;
    params_ = params;
    if (params_.windowed && resized) {
        SDL_SetWindowSize(window_, params_.backBufferWidth, params_.backBufferHeight);
    }
    ApplySwapInterval();
    return true;
}

void GlDevice::BeginScene() {
    int width = 0;
    int height = 0;
    SDL_GL_GetDrawableSize(window_, &width, &height);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
}

void GlDevice::Clear(uint32_t argb) {
    const auto channel = [argb](int shift) {
        return static_cast<float>((argb >> shift) & 0xFFu) / 255.0f;
    };
    glClearColor(channel(16), channel(8), channel(0), channel(24));
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

bool GlDevice::Present() {
    SDL_GL_SwapWindow(window_);
    return true;
}

void GlDevice::ApplySwapInterval() {
    // Without vsync support the game's own frame pacing still holds the rate.
    SDL_GL_SetSwapInterval(params_.interval == PresentInterval::One ? 1 : 0);
}

}  // namespace plat
