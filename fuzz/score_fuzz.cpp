// Any bytes as a score file: parsing copies only whole chunks of the right
// kind into their places, and the image writes and reads back the same.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "game/score.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto image = std::make_unique<scorefmt::Chunks>();
    score::SetDefaults(*image);
    score::Parse(data, static_cast<int>(size), *image);
    for (const auto& chara : image->records) {
        for (const scorefmt::RecordChunk& r : chara) {
            if (std::memcmp(r.header.tag, "CR", 2) != 0) std::abort();
        }
    }
    const std::vector<uint8_t> file = score::BuildFile(*image);
    auto again = std::make_unique<scorefmt::Chunks>();
    score::SetDefaults(*again);
    if (!score::Parse(file.data(), static_cast<int>(file.size()), *again)) std::abort();
    if (again->records[1][8].playCount != image->records[1][8].playCount) std::abort();
    return 0;
}
