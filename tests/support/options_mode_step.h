// A screen mode changed from the options menu while the program runs, as the
// player does it, for the fixtures that run the program's frames.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/null/null_input.h"
#include "platform/null/null_platform.h"

// Game buttons (kButton* bits) held on the null keyboard by the keys of the
// configuration's keyboard map, the others let go.
void HoldButtonsOnKeyboard(plat::NullInput& input, uint32_t buttons);

// With the options menu open (on the title or in the pause menu): once it
// takes keys, its screen item stepped with `button` (kButtonLeft or
// kButtonRight), the frames of its wait for the transition, the frame loop's
// pass that applies the new mode and, a frame's time later on `clock`, the
// pass that runs the first frame in it; then the menu left with cancel.
// `frame` runs one frame of the program with the buttons held; `afterReset`,
// when given, runs between the two passes.
void StepScreenModeInOptions(plat::NullClock& clock, const std::function<void(uint32_t)>& frame,
                             uint32_t button, const std::function<void()>& afterReset = {});
