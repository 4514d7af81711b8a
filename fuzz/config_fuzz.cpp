// Any bytes as the configuration file: the loaded record must always be valid,
// and a record that loads must be written back so that it loads the same again.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <unistd.h>

#include "core/config.h"
#include "core/mother.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/qelo-config-fuzz-" + std::to_string(getpid()) + ".cfg";
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (g_mother.LoadConfig(path.c_str()) != 0) std::abort();

    const ConfigInf& c = g_mother.config;
    if (c.screenMode < 0 || c.screenMode > 9 || c.frameSkip > 2) std::abort();
    if (c.musicVolume < 0 || c.musicVolume > 100 || c.seVolume < 0 || c.seVolume > 100)
        std::abort();
    if (c.selectedPad < 0) std::abort();
    for (const InputMapInf& map : c.maps) {
        for (int i = 0; i < 24; ++i) {
            int limit = i < InputMapInf::kXInput ? 128 : i < InputMapInf::kKeyboard ? 12 : 256;
            if (map.slots[i] < -1 || map.slots[i] >= limit) std::abort();
        }
    }

    ConfigInf first = c;
    if (g_mother.LoadConfig(path.c_str()) != 0) std::abort();
    if (std::memcmp(&first, &g_mother.config, sizeof first) != 0) std::abort();
    return 0;
}
