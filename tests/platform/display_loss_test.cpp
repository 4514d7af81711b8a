// The process's end once its display is gone, each in a child process: the
// routine runs once and the process ends with status 1 without its exit
// handlers, also when the routine cannot finish; a termination signal ends it
// meanwhile.
#include "platform/display_loss.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include "platform/posix/termination.h"
#include "support/child_process.h"

namespace plat {
namespace {

bool ExitedWithOne(const ChildEnd& ended) {
    return WIFEXITED(ended.status) && WEXITSTATUS(ended.status) == 1;
}

void Say(const char* text) {
    // Unbuffered: the process ends without flushing anything.
    if (write(STDERR_FILENO, text, std::char_traits<char>::length(text)) < 0) return;
}

// What a normal end would run: it must not run here.
void ExitHandler() {
    Say("exit handler\n");
}

struct StaticObject {
    ~StaticObject() { Say("static destructor\n"); }
};

void SayingRoutine(const char* what) {
    Say(DisplayLost() ? "routine, display lost: " : "routine: ");
    Say(what);
    Say("\n");
}

TEST(DisplayLoss, TheRoutineRunsOnceAndTheProcessEndsWithoutItsExitHandlers) {
    const struct {
        const char* what;
        DisplayLossRoutine routine;
        const char* err;
    } cases[] = {
        {"the program's routine", SayingRoutine,
         "X connection to :93 lost; ending\nroutine, display lost: X connection to :93 lost\n"},
        {"the routine meeting the loss again",
         [](const char* what) {
             SayingRoutine(what);
             EndOnDisplayLoss("X connection to :93 lost again");
         },
         "X connection to :93 lost; ending\nroutine, display lost: X connection to :93 lost\n"},
        {"no routine", nullptr, "X connection to :93 lost; ending\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ChildEnd ended = RunInChild([&] {
            static StaticObject object;
            std::atexit(ExitHandler);
            SetDisplayLossRoutine(c.routine);
            EndOnDisplayLoss("X connection to :93 lost");
        });
        EXPECT_TRUE(ExitedWithOne(ended)) << ended.status;
        EXPECT_EQ(ended.err, c.err);
    }
}

// SDL shows its message box from a child it forks: that child has nothing of
// the program's to write.
TEST(DisplayLoss, AChildOfTheProgramEndsWithoutTheRoutine) {
    const ChildEnd ended = RunInChild([] {
        SetDisplayLossRoutine(SayingRoutine);
        const ChildEnd box = RunInChild([] { EndOnDisplayLoss("X connection to :93 lost"); });
        Say(ExitedWithOne(box) ? "box child: 1\n" : "box child: other\n");
        Say(box.err.c_str());
        _exit(0);
    });
    EXPECT_EQ(ended.err, "box child: 1\nX connection to :93 lost; ending\n");
}

// A routine held up for good (here by a lock another thread keeps) is cut
// off: the process still ends, with status 1.
TEST(DisplayLoss, ARoutineThatCannotFinishIsCutOff) {
    const ChildEnd ended = RunInChild([] {
        static std::mutex held;
        std::promise<void> taken;
        std::thread keeper([&taken] {
            held.lock();
            taken.set_value();
            for (;;) pause();
        });
        taken.get_future().wait();
        keeper.detach();
        SetDisplayLossRoutine([](const char*) {
            const std::lock_guard lock(held);
            Say("routine finished\n");
        });
        EndOnDisplayLoss("X connection to :93 lost");
    });
    EXPECT_TRUE(ExitedWithOne(ended)) << ended.status;
    EXPECT_EQ(ended.err,
              "X connection to :93 lost; ending\n"
              "the save after the display loss did not finish; ending without it\n");
}

// Before the loss SIGTERM asks the game to quit (SDL's handler queues the
// request); with the display gone nothing would read that request, so the
// signal ends the process as it comes, whatever the routine is doing.
TEST(DisplayLoss, SigtermEndsTheProcessOnceTheDisplayIsLost) {
    const ChildEnd ended = RunInChild([] {
        signal(SIGTERM, [](int) { Say("quit request queued\n"); });
        WatchTerminationSignals();
        SetDisplayLossRoutine([](const char*) {
            kill(getpid(), SIGTERM);
            for (;;) pause();
        });
        EndOnDisplayLoss("X connection to :93 lost");
    });
    ASSERT_TRUE(WIFSIGNALED(ended.status)) << ended.status << " " << ended.err;
    EXPECT_EQ(WTERMSIG(ended.status), SIGTERM);
    EXPECT_EQ(ended.err, "X connection to :93 lost; ending\n");
}

}  // namespace
}  // namespace plat
