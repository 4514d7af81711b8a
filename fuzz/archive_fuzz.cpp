// Any bytes as a data archive: opening must either fail cleanly or give a table
// whose every entry can be read (or refused) without touching memory out of bounds.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "pack/arc_mngr.h"

namespace {

const std::string& ArchivePath() {
    static const std::string path = "/tmp/qelo-archive-fuzz-" + std::to_string(getpid()) + ".dat";
    return path;
}

bool WriteInput(const uint8_t* data, size_t size) {
    FILE* f = std::fopen(ArchivePath().c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!WriteInput(data, size)) return 0;
    ArcMngr arc;
    if (arc.Open(ArchivePath().c_str())) {
        std::vector<uint8_t> buffer;
        for (int i = 0; i < arc.Count(); ++i) {
            const ARCFILE_INFO& e = arc.Entry(i);
            // Sizes were checked against the file; keep each read small all the same.
            if (e.size > (1u << 20)) continue;
            buffer.assign(e.size + 1, 0);
            arc.Read(e.name, buffer.data());
        }
    }
    std::remove(ArchivePath().c_str());
    return 0;
}
