/*
 * Keeps one process-wide table of services, filled with the null ones on the first call of Get().
 */
#include "platform/platform.h"

#include "platform/null/null_audio.h"
#include "platform/null/null_dialog.h"
#include "platform/null/null_font.h"
#include "platform/null/null_input.h"
#include "platform/null/null_platform.h"

namespace plat {

Services NullServices() {
    return {&DefaultNullClock(),         &DefaultNullHost(),  &DefaultNullVideo(),
            &DefaultNullDialogFactory(), &DefaultNullInput(), &DefaultNullAudio(),
            &DefaultNullFontRasterizer()};
}

Services& Get() {
    static Services services = NullServices();
    return services;
}

void Install(const Services& services) {
    // Assigns in place: references from Get() see the new services, service pointers copied
    // earlier do not.
    Get() = services;
}

}  // namespace plat
