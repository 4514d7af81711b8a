#include "platform/posix/termination.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "support/temp_dir.h"

#include "platform/sdl/sdl_host.h"
#include "platform/sdl/sdl_video.h"

namespace plat {
namespace {

// SIGTERM while the game runs: SDL still queues its quit event (the game
// leaves its loop as for a close box), and the log box at the end is not
// shown, so nothing waits for an answer; its text still goes to standard
// error.
TEST(TerminationSignal, QuitsAndSkipsTheErrorBox) {
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE);
    ClearTerminationSignal();
    SdlVideo video(nullptr);
    ASSERT_TRUE(video.Init());
    EXPECT_FALSE(TerminationSignalled());

    ASSERT_EQ(raise(SIGTERM), 0);
    EXPECT_TRUE(TerminationSignalled());
    SDL_Event event{};
    bool quit = false;
    while (SDL_PollEvent(&event) != 0) quit = quit || event.type == SDL_QUIT;
    EXPECT_TRUE(quit);

    // A display that cannot be reached: without the signal the host would
    // try a box there and note that it failed.
    ScopedEnv display("DISPLAY", ":4093");
    DesktopHost host(LookupIn({{"DISPLAY", ":4093"}}));
    ::testing::internal::CaptureStderr();
    host.ShowErrorBox("log", "error : a line");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "log\nerror : a line\n");
    ClearTerminationSignal();
}

// With no handler of SDL's to pass the signal on to, it keeps its default
// meaning: the process ends.
TEST(TerminationSignal, DefaultActionIsKept) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGTERM, SIG_DFL);
        WatchTerminationSignals();
        raise(SIGTERM);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

}  // namespace
}  // namespace plat
