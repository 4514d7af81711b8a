#include "platform/display_loss.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <thread>

namespace plat {

namespace {

// Long enough for a save on a loaded machine (three small files written and
// synced), short enough that a save stuck on a lock does not keep the process.
constexpr std::chrono::seconds kRoutineBound{3};

std::atomic<DisplayLossRoutine> g_routine{nullptr};
std::atomic<pid_t> g_routineProcess{0};
std::atomic<bool> g_lost{false};
std::atomic<bool> g_ending{false};
thread_local bool t_ending = false;

void SayOnStderr(const char* text) {
    const size_t length = std::strlen(text);
    for (size_t done = 0; done < length;) {
        const ssize_t n = ::write(STDERR_FILENO, text + done, length - done);
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

// Nothing is left to turn a termination signal into a quit: its default
// action ends the process as it comes.
void EndOnTerminationSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (int sig : {SIGTERM, SIGINT}) {
        ::signal(sig, SIG_DFL);
        sigaddset(&signals, sig);
    }
    pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
}

// Ends the process if the routine has not ended it by then.
void CutOffAfterBound() {
    try {
        std::thread([] {
            std::this_thread::sleep_for(kRoutineBound);
            SayOnStderr("the save after the display loss did not finish; ending without it\n");
            ::_exit(1);
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the routine runs unbounded.
    }
}

}  // namespace

void SetDisplayLossRoutine(DisplayLossRoutine routine) {
    g_routineProcess = ::getpid();
    g_routine = routine;
}

bool DisplayLost() {
    return g_lost.load();
}

void EndOnDisplayLoss(const char* what) {
    // The routine itself met the loss again.
    if (t_ending) ::_exit(1);
    t_ending = true;
    if (g_ending.exchange(true)) {
        // Another thread is ending the process.
        for (;;) ::pause();
    }
    g_lost = true;
    EndOnTerminationSignals();
    char line[256];
    std::snprintf(line, sizeof line, "%s; ending\n", what != nullptr ? what : "display lost");
    SayOnStderr(line);
    const DisplayLossRoutine routine = g_routine.load();
    if (routine != nullptr && g_routineProcess.load() == ::getpid()) {
        CutOffAfterBound();
        routine(what != nullptr ? what : "display lost");
    }
    ::_exit(1);
}

}  // namespace plat
