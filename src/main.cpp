// Entry point: installs the desktop services and hands over to the application.
#include "core/main.h"
#include "platform/platform.h"
#include "platform/sdl/desktop_platform.h"

int main() {
    plat::Install(plat::DesktopServices());
    return appMain();
}
