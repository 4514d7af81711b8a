#include "platform/posix/termination.h"

#include <signal.h>

namespace plat {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT};

volatile sig_atomic_t g_signalled = 0;
// The handlers found when ours went in, by position in kSignals.
struct sigaction g_previous[sizeof kSignals / sizeof kSignals[0]];

void OnTermination(int sig) {
    g_signalled = 1;
    for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
        if (kSignals[i] != sig) continue;
        const struct sigaction& before = g_previous[i];
        if ((before.sa_flags & SA_SIGINFO) == 0 && before.sa_handler != SIG_DFL &&
            before.sa_handler != SIG_IGN) {
            before.sa_handler(sig);
        }
    }
}

}  // namespace

void WatchTerminationSignals() {
    for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
        struct sigaction now {};
        if (sigaction(kSignals[i], nullptr, &now) != 0) continue;
        // Already ours; and a default handler is left alone, so the signal
        // still ends a process that has no quit event to turn it into.
        if ((now.sa_flags & SA_SIGINFO) == 0 &&
            (now.sa_handler == OnTermination || now.sa_handler == SIG_DFL ||
             now.sa_handler == SIG_IGN)) {
            continue;
        }
        g_previous[i] = now;
        struct sigaction ours {};
        ours.sa_handler = OnTermination;
        sigemptyset(&ours.sa_mask);
        ours.sa_flags = SA_RESTART;
        sigaction(kSignals[i], &ours, nullptr);
    }
}

bool TerminationSignalled() {
    return g_signalled != 0;
}

void ClearTerminationSignal() {
    g_signalled = 0;
}

}  // namespace plat
