// The program's GL window under X: an alpha channel in GL, never a visual a
// compositor would see through; a full-screen window on a bare X server; the
// watch over a window another client may destroy. Display tests
// (QELO_GL_TESTS=1, X11).
#include "platform/sdl/x11_window.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/appwindow.h"
#include "platform/sdl/gl_device.h"
#include "platform/sdl/sdl_video.h"
#include "support/gl_window.h"

// Last: Xlib's macros clash with names above.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace plat {
namespace {

// A device's parameters for a back buffer of that size, presenting at once.
PresentParams ImmediateParams(int width, int height, bool windowed) {
    PresentParams params;
    params.backBufferWidth = width;
    params.backBufferHeight = height;
    params.windowed = windowed;
    params.interval = PresentInterval::Immediate;
    return params;
}

// Video and GL loaded, under X.
class X11WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!GlTestsEnabled()) GTEST_SKIP() << kGlTestsSkipped;
        // The test window's set-up loads video and GL for the whole process.
        SDL_Window* window = nullptr;
        SDL_GLContext context = nullptr;
        ASSERT_TRUE(OpenGlTestWindow("x11", 16, 16, window, context));
        SDL_GL_DeleteContext(context);
        SDL_DestroyWindow(window);
        const char* driver = SDL_GetCurrentVideoDriver();
        if (driver == nullptr || std::string(driver) != "x11") GTEST_SKIP() << "not under X";
    }
};

class GlWindowVisualTest : public X11WindowTest {
  protected:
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

// The display tests' X server runs no window manager and offers no display
// mode but its own size: full-screen windows and window modes' windows on it.
class GlFullscreenWindowTest : public X11WindowTest {
  protected:
    static WindowDesc Desc(WindowStyle style) {
        WindowDesc desc;
        desc.title = "full screen";
        desc.style = style;
        desc.x = desc.y = 0;
        desc.width = kBackW;
        desc.height = kBackH;
        return desc;
    }

    // Whether the window shows a red back buffer of `bw` x `bh` fitted into
    // its `w` x `h`, centred, with black bars beside it. Mesa's software
    // renderer keeps the window's back buffer after a swap.
    static ::testing::AssertionResult ShowsTheWholePicture(int w, int h, int bw = kBackW,
                                                           int bh = kBackH) {
        std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
        // Window rows are bottom-up.
        const auto at = [&](int x, int yFromTop) {
            return pixels[static_cast<size_t>(h - 1 - yFromTop) * w + x] | 0xff000000u;
        };
        const double scale = std::min(static_cast<double>(w) / bw, static_cast<double>(h) / bh);
        const int fitW = static_cast<int>(bw * scale + 0.5);
        const int fitH = static_cast<int>(bh * scale + 0.5);
        const int left = (w - fitW) / 2;
        const int top = (h - fitH) / 2;
        const struct {
            int x, y;
            uint32_t want;
        } points[] = {
            {left + 1, top + 1, kRed},
            {left + fitW - 2, top + fitH - 2, kRed},
            {w / 2, h / 2, kRed},
            {left - 2, h / 2, left >= 2 ? kBlack : kRed},
            {left + fitW + 1, h / 2, left >= 2 ? kBlack : kRed},
            {w / 2, top - 2, top >= 2 ? kBlack : kRed},
            {w / 2, top + fitH + 1, top >= 2 ? kBlack : kRed},
        };
        for (const auto& p : points) {
            const int x = std::clamp(p.x, 0, w - 1);
            const int y = std::clamp(p.y, 0, h - 1);
            if (at(x, y) != p.want) {
                return ::testing::AssertionFailure()
                       << "at " << x << "," << y << " of " << w << "x" << h << ": " << std::hex
                       << at(x, y) << ", expected " << p.want;
            }
        }
        return ::testing::AssertionSuccess();
    }

    static constexpr int kBackW = 64;
    static constexpr int kBackH = 48;
    static constexpr uint32_t kRed = 0xffff0000u;
    static constexpr uint32_t kBlack = 0xff000000u;
};

// Nothing else sizes a full-screen window here: made so, or switched to it
// from a captioned window, it covers the display all the same, and back to a
// captioned window it has its own size again. The device fits its back
// buffer into the window's real size, also when another client (as a window
// manager would) has resized the window and SDL has not heard of it yet.
TEST_F(GlFullscreenWindowTest, CoversTheDisplayAndShowsTheWholePicture) {
    SdlVideo video;
    ASSERT_TRUE(video.Init());
    const DisplayMode desktop = video.DesktopMode();
    ASSERT_GT(desktop.width, kBackW);
    std::unique_ptr<Window> window = video.CreateWindow(Desc(WindowStyle::Fullscreen));
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SDL_Window* handle = static_cast<SdlWindow&>(*window).Handle();
    const PresentParams params = ImmediateParams(kBackW, kBackH, false);
    std::unique_ptr<GfxDevice> device = video.CreateDevice(*window, params);
    ASSERT_NE(device, nullptr);

    const auto restyle = [&](WindowStyle style) { window->Restyle(Desc(style)); };
    const int halfW = desktop.width / 2;
    const int halfH = desktop.height / 2;
    const auto resizeFromOutside = [&]() {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        ASSERT_TRUE(SDL_GetWindowWMInfo(handle, &info));
        Display* other = XOpenDisplay(nullptr);
        ASSERT_NE(other, nullptr);
        XResizeWindow(other, info.info.x11.window, static_cast<unsigned int>(halfW),
                      static_cast<unsigned int>(halfH));
        XCloseDisplay(other);
    };
    const struct {
        const char* what;
        std::function<void()> act;
        int w, h;
        bool fullscreen;
    } steps[] = {
        {"made full screen", [] {}, desktop.width, desktop.height, true},
        {"captioned", [&] { restyle(WindowStyle::Captioned); }, kBackW, kBackH, false},
        {"switched to full screen", [&] { restyle(WindowStyle::Fullscreen); }, desktop.width,
         desktop.height, true},
        {"resized by another client", resizeFromOutside, halfW, halfH, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        int w = 0;
        int h = 0;
        ASSERT_TRUE(X11WindowSize(handle, w, h));
        EXPECT_EQ(w, step.w);
        EXPECT_EQ(h, step.h);
        if (!step.fullscreen) continue;
        ASSERT_TRUE(device->Reset(params));
        // The renderer may take a new window size a frame late.
        for (int frame = 0; frame < 2; ++frame) {
            device->BeginScene();
            device->Clear(kRed);
            device->EndScene();
            ASSERT_TRUE(device->Present());
        }
        EXPECT_TRUE(ShowsTheWholePicture(w, h));
    }
    device.reset();
}

// A window mode's window (mode 3, as the program lays it out) keeps its
// mode's size: its size hints tell a window manager it takes no other, also
// after a switch to full screen and back. Where another client resizes it all
// the same, the device fits the picture in with its shape kept, black beside
// it, as in the full-screen modes.
TEST_F(GlFullscreenWindowTest, AWindowModesWindowKeepsItsSizeAndThePictureItsShape) {
    SdlVideo video;
    ASSERT_TRUE(video.Init());
    const DisplayMode desktop = video.DesktopMode();
    const auto desc = [&](int mode) {
        WindowDesc d =
            appWindowDesc(mode, appLayoutForMode(mode, desktop.width, desktop.height, true), 0, 0);
        d.title = "window mode";
        return d;
    };
    const WindowDesc window640 = desc(kModeWindow640);
    ASSERT_EQ(window640.style, WindowStyle::Captioned);
    const int w = window640.width;
    const int h = window640.height;
    std::unique_ptr<Window> window = video.CreateWindow(window640);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SDL_Window* handle = static_cast<SdlWindow&>(*window).Handle();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(handle, &info));
    Display* display = info.info.x11.display;
    const ::Window id = info.info.x11.window;
    // The hints as a window manager reads them: no size but the mode's.
    const auto fixedAtModeSize = [&]() -> ::testing::AssertionResult {
        XSizeHints hints{};
        long supplied = 0;
        if (XGetWMNormalHints(display, id, &hints, &supplied) == 0)
            return ::testing::AssertionFailure() << "no size hints";
        if ((hints.flags & PMinSize) == 0 || (hints.flags & PMaxSize) == 0)
            return ::testing::AssertionFailure() << "no minimum and maximum size";
        if (hints.min_width != w || hints.min_height != h || hints.max_width != w ||
            hints.max_height != h) {
            return ::testing::AssertionFailure()
                   << "sizes " << hints.min_width << "x" << hints.min_height << " to "
                   << hints.max_width << "x" << hints.max_height;
        }
        return ::testing::AssertionSuccess();
    };
    EXPECT_TRUE(fixedAtModeSize()) << "made";
    window->Restyle(desc(kModeFullscreen640));
    window->Restyle(window640);
    EXPECT_TRUE(fixedAtModeSize()) << "back from full screen";

    std::unique_ptr<GfxDevice> device = video.CreateDevice(*window, ImmediateParams(w, h, true));
    ASSERT_NE(device, nullptr);
    // Wider, taller; of the picture's shape but for less than one of its
    // pixels (as the stretched mode's render size is cut to whole pixels),
    // which it fills; its own size again.
    const struct {
        int w, h;
    } sizes[] = {{w * 3 / 2, h}, {w, h * 3 / 2}, {w * 3 / 2 + 1, h * 3 / 2}, {w, h}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.w << "x" << size.h);
        Display* other = XOpenDisplay(nullptr);
        ASSERT_NE(other, nullptr);
        XResizeWindow(other, id, static_cast<unsigned int>(size.w),
                      static_cast<unsigned int>(size.h));
        XCloseDisplay(other);
        // SDL takes the new size from the server's configure event, which
        // reaches the window's connection by the round trip.
        int sw = 0;
        int sh = 0;
        for (int pass = 0; pass < 100 && (sw != size.w || sh != size.h); ++pass) {
            XSync(display, False);
            SDL_PumpEvents();
            SDL_GetWindowSize(handle, &sw, &sh);
        }
        ASSERT_EQ(sw, size.w);
        ASSERT_EQ(sh, size.h);
        // The renderer may take a new window size a frame late.
        for (int frame = 0; frame < 2; ++frame) {
            device->BeginScene();
            device->Clear(kRed);
            device->EndScene();
            ASSERT_TRUE(device->Present());
        }
        EXPECT_TRUE(ShowsTheWholePicture(size.w, size.h, w, h));
    }
    device.reset();
}

// The handler a watch finds in place (SDL's, in the program): errors that
// reach it, those naming `g_countedId` counted.
std::atomic<unsigned long> g_countedId{0};
std::atomic<int> g_passedOn{0};

int CountError(Display*, XErrorEvent* error) {
    if (error->resourceid == g_countedId) ++g_passedOn;
    return 0;
}

class GlWindowWatchTest : public X11WindowTest {
  protected:
    void SetUp() override {
        X11WindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        g_passedOn = 0;
        saved_ = XSetErrorHandler(CountError);
        installed_ = true;
    }

    void TearDown() override {
        if (installed_) XSetErrorHandler(saved_);
    }

    static SDL_Window* NewWindow() {
        return SDL_CreateWindow("watch", 0, 0, 8, 8, SDL_WINDOW_HIDDEN);
    }

    static SDL_SysWMinfo InfoOf(SDL_Window* window) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        EXPECT_TRUE(SDL_GetWindowWMInfo(window, &info)) << SDL_GetError();
        return info;
    }

    // Asks the server to show a window that is not there: one BadWindow
    // error naming `id`, handled before this returns.
    static void MapMissing(Display* display, unsigned long id) {
        XMapWindow(display, id);
        XSync(display, False);
    }

    XErrorHandler saved_ = nullptr;
    bool installed_ = false;
};

// Destroyed by another client, the watched window's errors are the watch's
// (marking it gone) until the program destroys it too; then the watch
// forgets it, and an error naming its id goes on as any other.
TEST_F(GlWindowWatchTest, ErrorsNamingTheWindowAreTheWatchsUntilItIsDestroyed) {
    SDL_Window* window = NewWindow();
    ASSERT_NE(window, nullptr) << SDL_GetError();
    WatchWindowDestruction(window);
    const SDL_SysWMinfo info = InfoOf(window);
    Display* display = info.info.x11.display;
    const unsigned long id = info.info.x11.window;
    g_countedId = id;
    EXPECT_FALSE(WindowGone(window));

    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    XDestroyWindow(other, id);
    XCloseDisplay(other);
    MapMissing(display, id);
    EXPECT_TRUE(WindowGone(window));
    DestroyWatchedWindow(window);
    EXPECT_EQ(g_passedOn, 0) << "an error naming the watched window was passed on";

    MapMissing(display, id);
    EXPECT_EQ(g_passedOn, 1) << "an error naming the destroyed window's id was kept back";
}

// Errors read on another thread, on a connection of its own, reach the
// handler found while windows are watched and destroyed one after another,
// each watch put in front of that handler anew (as after SDL's video starts
// again). Each round waits until an error has gone through the watch just
// put in: under ThreadSanitizer a watch that hands the handler over without
// ordering it against the reading thread is reported every time.
TEST_F(GlWindowWatchTest, ErrorsOnAnotherThreadReachTheHandlerFound) {
    constexpr unsigned long kNoWindow = 0x1fffffffu;  // no client's
    constexpr int kRounds = 20;
    // Errors made in a round with none passed on: they were lost.
    constexpr int kLostAfter = 1000;
    g_countedId = kNoWindow;
    std::atomic<bool> stop{false};
    std::atomic<bool> connected{true};
    std::atomic<int> made{0};
    std::thread reader([&] {
        Display* own = XOpenDisplay(nullptr);
        connected = own != nullptr;
        while (own != nullptr && !stop) {
            MapMissing(own, kNoWindow);
            ++made;
        }
        if (own != nullptr) XCloseDisplay(own);
    });
    int rounds = 0;
    for (; rounds < kRounds && connected; ++rounds) {
        XSetErrorHandler(CountError);
        SDL_Window* window = NewWindow();
        if (window == nullptr) {
            ADD_FAILURE() << SDL_GetError();
            break;
        }
        WatchWindowDestruction(window);
        // The error being handled as the watch went in may have gone to the
        // handler directly; the one after it went through the watch.
        const int passed = g_passedOn;
        const int from = made;
        while (g_passedOn < passed + 2 && made - from < kLostAfter && connected) {
            std::this_thread::yield();
        }
        const bool through = g_passedOn >= passed + 2;
        DestroyWatchedWindow(window);
        if (!through) {
            ADD_FAILURE() << "no error passed on in round " << rounds;
            break;
        }
    }
    stop = true;
    reader.join();
    ASSERT_TRUE(connected) << "no second connection";
    EXPECT_EQ(g_passedOn, made) << "over " << rounds << " windows";
}

}  // namespace
}  // namespace plat
