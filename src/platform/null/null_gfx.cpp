#include "platform/null/null_gfx.h"

namespace plat {

bool NullDevice::Reset(const PresentParams& params) {
    ++resets;
    if (failResets) return false;
    params_ = params;
    state = DeviceState::Ok;
    return true;
}

bool NullDevice::Present() {
    ++presents;
    if (failNextPresent) {
        failNextPresent = false;
        return false;
    }
    return true;
}

}  // namespace plat
