/*
 * Turns game buttons into null keyboard keys and walks an open options menu through a screen mode
 * change. The caller's `frame` moves the menu, while the reset and the first frame after it go
 * through `g_app.LoopPass()` directly. A failed ASSERT only leaves the helper, so a caller that
 * must stop has to check for the failure itself.
 */
#include "support/options_mode_step.h"

#include <gtest/gtest.h>

#include "core/main.h"
#include "core/mother.h"
#include "core/pad.h"
#include "menu/options.h"

void HoldButtonsOnKeyboard(plat::NullInput& input, uint32_t buttons) {
    static constexpr uint32_t kSlotButtons[8] = {kButtonShot,  kButtonBomb, kButtonSlow,
                                                 kButtonPause, kButtonUp,   kButtonDown,
                                                 kButtonLeft,  kButtonRight};
    for (int i = 0; i < 8; ++i) {
        // Every key is written on each call, so `kButtonLeft` alone presses slot `kKeyboard + 6`
        // and releases the other seven.
        input.SetKey(g_mother.config.maps[0].slots[InputMapInf::kKeyboard + i],
                     (buttons & kSlotButtons[i]) != 0);
    }
}

void StepScreenModeInOptions(plat::NullClock& clock, const std::function<void(uint32_t)>& frame,
                             uint32_t button, const std::function<void()>& afterReset) {
    const auto pending = [] { return (g_app.flags & AppInf::kModeChangePending) != 0; };
    OptionTaskInf* options = OptionTaskInf::GetInstance();
    ASSERT_NE(options, nullptr) << "no options menu";
    for (int i = 0; i < 60 && options->GetState() != OptionTaskInf::kMenu; ++i) frame(0);
    ASSERT_EQ(options->GetState(), OptionTaskInf::kMenu);
    ASSERT_EQ(options->cursor.GetCurrent(), OptionTaskInf::kScreen);
    const int before = g_app.GetWindowMode();
    frame(button);
    // Stops as soon as the flag rises: one more `frame` could apply the mode itself, leaving
    // `LoopPass` no reset to show.
    for (int i = 0; i < 30 && !pending(); ++i) frame(0);
    ASSERT_TRUE(pending()) << "the menu never asked for the new mode";
    ASSERT_NE(g_app.GetWindowMode(), before);

    ASSERT_EQ(g_app.LoopPass(), AppInf::kFrameGoOn);
    ASSERT_FALSE(pending());
    ASSERT_TRUE(g_mother.DeviceWasReset());
    if (afterReset) afterReset();
    // Without this step the clock stands still and the second pass would have no frame due.
    clock.Advance(AppInf::kFrameTime);
    ASSERT_EQ(g_app.LoopPass(), AppInf::kFrameGoOn);
    ASSERT_FALSE(g_mother.DeviceWasReset()) << "the pass after the reset ran no frame";

    // Cancel twice: to "Quit", then out. The menu goes some frames later,
    // and by then the dark hold over the rebuild has ended too.
    for (int i = 0; i < 2; ++i) {
        frame(kButtonBomb);
        frame(0);
    }
    for (int i = 0; i < 60 && OptionTaskInf::GetInstance() != nullptr; ++i) frame(0);
    ASSERT_EQ(OptionTaskInf::GetInstance(), nullptr);
}
