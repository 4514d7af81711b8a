// Lets a test leave the leak checker out of what a system library keeps to
// the end of the process (display drivers, D-Bus).
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define QELO_LSAN_DISABLE() __lsan_disable()
#define QELO_LSAN_ENABLE() __lsan_enable()
#else
#define QELO_LSAN_DISABLE()
#define QELO_LSAN_ENABLE()
#endif
