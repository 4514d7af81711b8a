// The end of the program when its display connection is gone for good (a
// server that ended, a connection that broke): no window, event or GL call
// may be made again, so the ordinary shutdown, which takes the window down,
// cannot run. A backend that meets the loss hands over here.
#pragma once

namespace plat {

// What the program writes on its way out (what a normal exit writes, with no
// display call); `what` names the loss. Runs on whichever thread met it.
using DisplayLossRoutine = void (*)(const char* what);

// The program's routine (null: none). Only the process that set it runs it: a
// child forked to show a box ends without.
void SetDisplayLossRoutine(DisplayLossRoutine routine);

// Whether the display has been lost: nothing may be shown any more.
bool DisplayLost();

// Says on standard error what was lost, runs the routine once, on the first
// thread to come (any other waits for the end; the routine meeting the loss
// again ends the process at once), and ends the process with status 1,
// running no exit handler. A routine that cannot finish (a lock held for
// good) is cut off after a few seconds; a termination signal ends the process
// at once meanwhile.
[[noreturn]] void EndOnDisplayLoss(const char* what);

}  // namespace plat
