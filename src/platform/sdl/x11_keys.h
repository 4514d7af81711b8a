// Keyboard state before any window of ours exists, straight from the X server.
#pragma once

#include "platform/paths.h"

namespace plat {

// Whether Shift or Ctrl (either side) is held down right now. Only X11 can
// tell without a focused window of ours: false without $DISPLAY, under a
// Wayland session (whose X server sees keys only for its own windows) and when
// the server cannot be reached.
bool ModifierHeldAtStart(const EnvLookup& env = GetEnv);

}  // namespace plat
