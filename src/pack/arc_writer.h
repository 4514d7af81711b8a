// Builds data archives: the write direction of the archive reader, used by the
// packer tool, the tests and the demo data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ArcSource {
    std::string name;  // bare base name as stored in the table
    std::vector<uint8_t> data;
};

struct ArcBuildResult {
    bool ok = false;
    std::string error;  // why the archive could not be built
    std::vector<uint8_t> bytes;
};

enum class ArcPacking {
    kCompressed,  // each entry compressed where that makes it smaller
    kStored,      // every entry stored plain: quick to build, as the reader takes both
};

// Entries are compressed unless that does not make them strictly smaller, then
// scrambled; the table comes last. Names must be bare base names (no '/' or
// '\\'), non-empty, ASCII, and unique without regard to case.
ArcBuildResult ArcBuild(const std::vector<ArcSource>& sources,
                        ArcPacking packing = ArcPacking::kCompressed);
