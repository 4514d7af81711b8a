/*
 * Runs one table of signed 16-bit readings, both extremes included, through three conversions.
 */
#include <gtest/gtest.h>

#include "platform/sdl/sdl_input.h"

namespace plat {
namespace {

TEST(SdlPadScaling, AxesTriggersAndStickY) {
    const struct {
        int16_t in;
        // Rounded, not cut: 127 * 1000 / 32767 is about 3.88 and must give 4.
        int32_t axis;
        // Cut, not rounded: 19693 / 128 is about 153.9 and must give 153; negative input gives 0.
        int trigger;
        // -32768 must give 32767, since int16_t cannot hold 32768.
        int16_t flipped;
    } cases[] = {
        {-32768, -1000, 0, 32767},
        {-16384, -500, 0, 16384},
        {-1, 0, 0, 1},
        {0, 0, 0, 0},
        {127, 4, 0, -127},
        {128, 4, 1, -128},
        {19660, 600, 153, -19660},
        {19693, 601, 153, -19693},
        {32767, 1000, 255, -32767},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ScaleJoystickAxis(c.in), c.axis) << c.in;
        EXPECT_EQ(ScaleTrigger(c.in), c.trigger) << c.in;
        EXPECT_EQ(FlipStickY(c.in), c.flipped) << c.in;
    }
}

}  // namespace
}  // namespace plat
