// Termination requests from the system (SIGTERM, SIGINT). SDL turns them into
// a quit event like a window's close box; the program also needs to know that
// nobody may be left to answer a box at its end.
#pragma once

namespace plat {

// Notes each termination signal and hands it on to the handler that was
// there before (SDL's, which queues the quit event). Call it once SDL's
// events are up, as SDL sets its handlers then; calling it again is harmless.
void WatchTerminationSignals();

// Whether a termination signal has come since the start (or the last clear).
bool TerminationSignalled();

// Forgets a signal that came: for tests raising one in a process that goes on.
void ClearTerminationSignal();

}  // namespace plat
