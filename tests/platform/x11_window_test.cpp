// The program's GL window under X: an alpha channel in GL, never a visual a
// compositor would see through. A display test (QELO_GL_TESTS=1, X11).
#include "platform/sdl/x11_window.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/sdl/gl_device.h"
#include "platform/sdl/sdl_video.h"
#include "support/gl_window.h"

// Last: Xlib's macros clash with names above.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace plat {
namespace {

class GlWindowVisualTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!GlTestsEnabled()) GTEST_SKIP() << kGlTestsSkipped;
        // The test window's set-up loads video and GL for the whole process.
        SDL_Window* window = nullptr;
        SDL_GLContext context = nullptr;
        ASSERT_TRUE(OpenGlTestWindow("visual", 16, 16, window, context));
        SDL_GL_DeleteContext(context);
        SDL_DestroyWindow(window);
        const char* driver = SDL_GetCurrentVideoDriver();
        if (driver == nullptr || std::string(driver) != "x11") GTEST_SKIP() << "not under X";
    }

    void TearDown() override { SDL_ResetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID); }

    // A TrueColor visual of the given depth on the default screen; 0 when none.
    static unsigned long VisualOfDepth(int depth) {
        SDL_Window* probe = SDL_CreateWindow("", 0, 0, 8, 8, SDL_WINDOW_HIDDEN);
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        unsigned long id = 0;
        if (probe != nullptr && SDL_GetWindowWMInfo(probe, &info)) {
            Display* display = info.info.x11.display;
            XVisualInfo want{};
            want.screen = DefaultScreen(display);
            want.depth = depth;
            want.c_class = TrueColor;
            int count = 0;
            XVisualInfo* found = XGetVisualInfo(
                display, VisualScreenMask | VisualDepthMask | VisualClassMask, &want, &count);
            if (found != nullptr && count > 0) id = found[0].visualid;
            if (found != nullptr) XFree(found);
        }
        if (probe != nullptr) SDL_DestroyWindow(probe);
        return id;
    }
};

TEST_F(GlWindowVisualTest, TheDevicesWindowHasAlphaInGlOnAnOpaqueVisual) {
    bool alpha = false;
    SDL_Window* window = CreateGlWindow("visual", 0, 0, 64, 48, SDL_WINDOW_HIDDEN, alpha);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    EXPECT_TRUE(alpha);
    EXPECT_FALSE(SeeThroughVisual(window));
    SDL_GLContext context = CreateGlContext(window);
    ASSERT_NE(context, nullptr) << SDL_GetError();
    ASSERT_EQ(SDL_GL_MakeCurrent(window, context), 0);
    GLint bits = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_BACK_LEFT,
                                          GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE, &bits);
    EXPECT_EQ(bits, 8);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
}

TEST_F(GlWindowVisualTest, AVisualWithBitsBeyondItsColoursIsSeenThrough) {
    const struct {
        int depth;
        bool seeThrough;
    } cases[] = {{24, false}, {32, true}};
    for (const auto& c : cases) {
        const unsigned long id = VisualOfDepth(c.depth);
        if (id == 0) continue;  // the server offers none of that depth
        SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, std::to_string(id).c_str());
        SDL_Window* window = SDL_CreateWindow("", 0, 0, 8, 8, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        EXPECT_EQ(SeeThroughVisual(window), c.seeThrough) << c.depth;
        SDL_DestroyWindow(window);
    }
}

}  // namespace
}  // namespace plat
