/*
 * Checks that the modifier query answers false for environments without a usable X11 display.
 */
#include "platform/sdl/x11_keys.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace plat {
namespace {

TEST(ModifierHeldAtStart, IsFalseWhereX11CannotTell) {
    // Either Wayland variable must give false even with DISPLAY set.
    const std::map<std::string, std::string> environments[] = {
        {},
        {{"DISPLAY", ""}},
        {{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}},
        {{"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "wayland"}},
        {{"DISPLAY", ":9871"}},  // no server there
    };
    for (const auto& env : environments) {
        // A failure prints how many variables were set, not the case's index.
        EXPECT_FALSE(ModifierHeldAtStart(LookupIn(env))) << env.size();
    }
}

}  // namespace
}  // namespace plat
