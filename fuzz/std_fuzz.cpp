// Any bytes as a stage background file: the loader must refuse it cleanly or
// lay it out; a file it takes then runs its script for a bounded number of
// frames (jumps, labels, fog changes, sway) without reading outside it.
#include <cstdint>
#include <span>

#include "game/background.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    StdFile file;
    if (file.Load(std::span<const uint8_t>(data, size)) != 0) return 0;
    BackGroundInf* bg = new BackGroundInf();
    if (bg->LoadFile(std::move(file)) == 0) {
        for (int frame = 0; frame < 64; ++frame) bg->RunScript();
        bg->JumpToLabel(static_cast<int>(size));
        for (int frame = 0; frame < 8; ++frame) bg->RunScript();
    }
    delete bg;
    return 0;
}
