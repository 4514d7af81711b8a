// A window with the program's OpenGL 3.3 context (the compatibility profile
// where offered), or with a core one, for the tests that draw for real.
// They run only with QELO_GL_TESTS=1 (display.tests sets it under Xvfb).
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

inline constexpr const char* kGlTestsSkipped =
    "set QELO_GL_TESTS=1 (with a display) to run the GL tests";

bool GlTestsEnabled();

// Opens a shown window of the given size whose context is current. Video and
// the GL library stay loaded to the end of the process: SDL's D-Bus helpers
// keep what they allocate at start, and unloading the GL driver would make its
// own allocations read as leaks.
::testing::AssertionResult OpenGlTestWindow(const char* title, int width, int height,
                                            SDL_Window*& window, SDL_GLContext& context,
                                            bool coreProfile = false);
