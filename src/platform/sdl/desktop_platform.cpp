/*
 * Gathers the desktop services as function-local statics and returns their addresses, so repeated
 * calls give the same objects and callers must not delete them.
 */
#include "platform/sdl/desktop_platform.h"

#include <memory>

#include "platform/font.h"
#include "platform/posix/posix_clock.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_host.h"
#include "platform/sdl/sdl_input.h"
#include "platform/sdl/sdl_settings_dialog.h"
#include "platform/sdl/sdl_video.h"

namespace plat {

Services DesktopServices() {
    static PosixClock clock;
    static DesktopHost host;
    // Takes the host's address, so it stays declared after it: statics are destroyed in reverse
    // order.
    static SdlVideo video(&host);
    static SdlInput input;
    static SdlDialogFactory dialog;
    static SdlAudio audio;
    static std::unique_ptr<FontRasterizer> fonts = MakeSystemFontRasterizer();
    return {&clock, &host, &video, &dialog, &input, &audio, fonts.get()};
}

}  // namespace plat
