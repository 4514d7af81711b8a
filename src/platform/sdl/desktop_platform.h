// The real services of the desktop build: POSIX clock, SDL host and video.
#pragma once

#include "platform/platform.h"

namespace plat {

// Process-wide instances, made on first use.
Services DesktopServices();

}  // namespace plat
