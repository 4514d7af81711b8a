// Any bytes as a wave file (first byte even) or as the music index (odd):
// whatever the readers accept must lie inside the bytes and be playable as
// they describe it.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/wavefmt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // A copy of exactly the rest, so that any read past it is caught.
    std::vector<uint8_t> bytes(data + 1, data + size);
    if ((data[0] & 1) == 0) {
        WaveDataInf wave;
        if (!waveParse(bytes.data(), bytes.size(), &wave)) return 0;
        const uint8_t* end = bytes.data() + bytes.size();
        if (!wave.format.Valid() || wave.size == 0) std::abort();
        if (wave.data < bytes.data() || wave.data > end || wave.size > end - wave.data)
            std::abort();
        if (wave.size % static_cast<uint32_t>(wave.format.BlockAlign()) != 0) std::abort();
        return 0;
    }
    std::vector<MusicTrackInf> tracks;
    if (!musicIndexParse(bytes.data(), bytes.size(), &tracks)) return 0;
    if (tracks.size() * MusicRecordInf::kSize + 4 > bytes.size()) std::abort();
    for (const MusicTrackInf& t : tracks) {
        if (!t.playable) continue;
        const MusicRecordInf& r = t.record;
        const auto align = static_cast<uint32_t>(t.format.BlockAlign());
        if (!t.format.Valid() || t.LoopLength() == 0 || t.passEnd > r.size) std::abort();
        if (r.loopStart % align != 0 || t.passEnd % align != 0) std::abort();
    }
    return 0;
}
