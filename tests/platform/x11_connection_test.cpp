// The program's X connection broken under it (here by another client asking
// the server to drop it, as a server that ends drops every client), met
// wherever the program makes its next X call: the event pump, a present, or
// another thread. Each run is a child process with the program's own window
// and device; it must end with status 1 through the program's routine, run
// once, and no exit handler (those took SDL's window down over the dead
// connection and waited for ever). Display tests (QELO_GL_TESTS=1, X11).
#include "platform/sdl/x11_connection.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/display_loss.h"
#include "platform/sdl/gl_device.h"
#include "platform/sdl/sdl_video.h"
#include "platform/sdl/x11_window.h"
#include "support/child_process.h"
#include "support/gl_window.h"

// Last: Xlib's macros clash with names above.
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace plat {
namespace {

void Say(const char* text) {
    // Unbuffered: the process ends without flushing anything.
    if (write(STDERR_FILENO, text, std::char_traits<char>::length(text)) < 0) return;
}

std::thread::id g_mainThread;

void Routine(const char* what) {
    Say(std::this_thread::get_id() == g_mainThread ? "routine on the main thread: "
                                                   : "routine on another thread: ");
    Say(what);
    Say("\n");
}

void ExitHandler() {
    Say("exit handler\n");
}

// A handler of broken connections another library puts over the program's:
// it returns, and Xlib goes on to the connection's next step.
int AnotherLibrarysHandler(Display*) {
    Say("another library's handler\n");
    return 0;
}

// Another client has the server drop the connection that made `window`.
void DropConnectionOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        Say("not an X window\n");
        _exit(98);
    }
    Display* other = XOpenDisplay(nullptr);
    if (other == nullptr) {
        Say("no second connection\n");
        _exit(98);
    }
    XKillClient(other, info.info.x11.window);
    XSync(other, False);
    XCloseDisplay(other);
}

// Calls `call` until the process ends (it should at the first); answers when
// it did not after many.
void UntilItEnds(const std::function<void()>& call) {
    for (int i = 0; i < 10000; ++i) call();
    Say("the loss was never met\n");
}

// The program's window and device in a child process, its connection
// dropped, then `meet` (given the window and the device).
ChildEnd InChild(const std::function<void(SdlWindow&, GfxDevice&)>& meet) {
    return RunInChild([&] {
        g_mainThread = std::this_thread::get_id();
        std::atexit(ExitHandler);
        // Owned by nothing: a destructor would be a normal end's.
        auto* video = new SdlVideo;
        if (!video->Init()) _exit(97);
        WindowDesc desc;
        desc.title = "connection";
        desc.width = 64;
        desc.height = 48;
        std::unique_ptr<Window> window = video->CreateWindow(desc);
        if (!window) _exit(97);
        PresentParams params;
        params.backBufferWidth = 64;
        params.backBufferHeight = 48;
        std::unique_ptr<GfxDevice> device = video->CreateDevice(*window, params);
        if (!device) _exit(97);
        SetDisplayLossRoutine(Routine);
        auto& sdlWindow = static_cast<SdlWindow&>(*window);
        DropConnectionOf(sdlWindow.Handle());
        meet(sdlWindow, *device);
    });
}

size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

class GlConnectionLossTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!GlTestsEnabled()) GTEST_SKIP() << kGlTestsSkipped;
    }
};

TEST_F(GlConnectionLossTest, TheProgramEndsThroughItsRoutineWhereverTheLossIsMet) {
    const auto pump = [](SdlWindow& window, GfxDevice&) {
        UntilItEnds([&] {
            Event event;
            window.PollEvent(event);
        });
    };
    const auto present = [](SdlWindow&, GfxDevice& device) {
        UntilItEnds([&] {
            device.BeginScene();
            device.Clear(0xff000000u);
            device.EndScene();
            device.Present();
        });
    };
    const auto size = [](SdlWindow& window) {
        int w = 0;
        int h = 0;
        X11WindowSize(window.Handle(), w, h);
    };
    const auto otherThread = [&](SdlWindow& window, GfxDevice&) {
        std::thread([&] { UntilItEnds([&] { size(window); }); }).join();
    };
#ifdef QELO_HAVE_X_IO_ERROR_EXIT
    const auto underAnotherHandler = [&](SdlWindow& window, GfxDevice& device) {
        XSetIOErrorHandler(AnotherLibrarysHandler);
        pump(window, device);
    };
#endif
    // Whichever meets it first runs the routine; the other waits for the end.
    const auto bothThreads = [&](SdlWindow& window, GfxDevice& device) {
        std::thread other([&] { UntilItEnds([&] { size(window); }); });
        pump(window, device);
        other.join();
    };
    const struct {
        const char* where;
        std::function<void(SdlWindow&, GfxDevice&)> meet;
        const char* routine;
    } cases[] = {
        {"event pump", pump, "routine on the main thread"},
        {"present", present, "routine on the main thread"},
        {"another thread", otherThread, "routine on another thread"},
        {"two threads at once", bothThreads, "routine on "},
#ifdef QELO_HAVE_X_IO_ERROR_EXIT
        {"another library's handler over the program's", underAnotherHandler,
         "another library's handler\nX connection to :"},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        const ChildEnd run = InChild(c.meet);
        EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1) << run.status;
        EXPECT_EQ(Count(run.err, "lost; ending\n"), 1u) << run.err;
        EXPECT_EQ(Count(run.err, "routine on "), 1u) << run.err;
        EXPECT_NE(run.err.find(c.routine), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("thread: X connection to :"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("exit handler"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("broken"), std::string::npos) << "Xlib's own handler: " << run.err;
    }
}

}  // namespace
}  // namespace plat
