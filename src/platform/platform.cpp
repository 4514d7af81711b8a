#include "platform/platform.h"

#include "platform/null/null_platform.h"

namespace plat {

Services NullServices() {
    return {&DefaultNullClock(), &DefaultNullHost(), &DefaultNullVideo()};
}

Services& Get() {
    static Services services = NullServices();
    return services;
}

void Install(const Services& services) {
    Get() = services;
}

}  // namespace plat
