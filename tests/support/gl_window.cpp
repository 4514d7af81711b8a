/*
 * Opens real GL windows for tests and turns each SDL failure into an assertion result carrying
 * SDL's message. The window and context are handed out as soon as they are made, so after a later
 * failure the caller may still hold a window to destroy.
 */
#include "support/gl_window.h"

#include <cstdlib>
#include <string>

#include "platform/sdl/gl_device.h"
#include "platform/sdl/sdl_video.h"
#include "support/sanitizer.h"

bool GlTestsEnabled() {
    const char* enabled = std::getenv("QELO_GL_TESTS");
    return enabled != nullptr && std::string(enabled) == "1";
}

::testing::AssertionResult OpenGlTestWindow(const char* title, int width, int height,
                                            SDL_Window*& window, SDL_GLContext& context,
                                            bool coreProfile) {
    // Without a display, SDL's offscreen driver gives GL through EGL.
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    QELO_LSAN_DISABLE();
    const int init = SDL_InitSubSystem(SDL_INIT_VIDEO);
    // Skipped when video did not start, so SDL_GetError below still tells of the first failure.
    const int gl = init == 0 ? SDL_GL_LoadLibrary(nullptr) : -1;
    QELO_LSAN_ENABLE();
    if (init != 0 || gl != 0) return ::testing::AssertionFailure() << SDL_GetError();
    bool alpha = false;
    window = plat::CreateGlWindow(title, 0, 0, width, height, 0, alpha);
    if (window == nullptr) return ::testing::AssertionFailure() << SDL_GetError();
    // SDL reads these attributes when a context is created, so they must be set before
    // SDL_GL_CreateContext. They remain set for contexts created later.
    if (coreProfile) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        context = SDL_GL_CreateContext(window);
    } else {
        context = plat::CreateGlContext(window);
    }
    if (context == nullptr) return ::testing::AssertionFailure() << SDL_GetError();
    if (SDL_GL_MakeCurrent(window, context) != 0) {
        return ::testing::AssertionFailure() << SDL_GetError();
    }
    return ::testing::AssertionSuccess();
}
