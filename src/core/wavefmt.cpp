/*
 * Turns untrusted-length byte buffers into checked sound descriptions. The wave reader walks the
 * chunks until it has a format and sample data, while the index reader steps through fixed-size
 * records up to the end mark. Both pass their format fields through the same PCM check, and both
 * write their result only once everything has parsed.
 */
#include "core/wavefmt.h"

#include <cstring>

#include "core/bytes.h"

namespace {

bool IsId(const uint8_t* p, const char* id) {
    return std::memcmp(p, id, 4) == 0;
}

constexpr uint16_t kFormatPcm = 1;

// A PCM format the mixer plays, with a block alignment that matches it.
bool ToPcmFormat(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t blockAlign, uint16_t bits,
                 plat::PcmFormat* out) {
    // The rate limit also keeps the cast to int below in range.
    if (tag != kFormatPcm || rate > 1000000) return false;
    plat::PcmFormat format{channels, static_cast<int>(rate), bits};
    if (!format.Valid() || blockAlign != format.BlockAlign()) return false;
    *out = format;
    return true;
}

}  // namespace

bool waveParse(const uint8_t* file, size_t size, WaveDataInf* out) {
    if (!file || size < 12 || !IsId(file, "RIFF") || !IsId(file + 8, "WAVE")) return false;
    const uint32_t riffSize = LoadU32(file + 4);
    // The RIFF size counts from byte 8; a file shorter than it says is cut off.
    if (riffSize < 4 || riffSize > size - 8) return false;
    const size_t end = 8 + static_cast<size_t>(riffSize);

    const uint8_t* fmt = nullptr;
    uint32_t fmtSize = 0;
    const uint8_t* data = nullptr;
    uint32_t dataSize = 0;
    size_t at = 12;
    while (!(fmt && data)) {
        if (end - at < 8) return false;
        const uint32_t chunkSize = LoadU32(file + at + 4);
        // Keeps `at` from passing `end`, so the unsigned `end - at` cannot wrap. With a RIFF size
        // of 36, `end` is 44; a 16-byte chunk at 12 moves `at` to 36, leaving just the 8 bytes of
        // one more header.
        if (chunkSize > end - at - 8) return false;
        const uint8_t* body = file + at + 8;
        // The first chunk of each kind counts; later duplicates are stepped over like unknown
        // chunks.
        if (IsId(file + at, "fmt ") && !fmt) {
            fmt = body;
            fmtSize = chunkSize;
        } else if (IsId(file + at, "data") && !data) {
            data = body;
            dataSize = chunkSize;
        }
        if (fmt && data) break;
        // Reached only when another chunk is still needed, so an odd size in the last one needed
        // is not refused here.
        if (chunkSize & 1) return false;
        at += 8 + static_cast<size_t>(chunkSize);
    }

    if (fmtSize < 16) return false;
    plat::PcmFormat format;
    if (!ToPcmFormat(LoadU16(fmt), LoadU16(fmt + 2), LoadU32(fmt + 4), LoadU16(fmt + 12),
                     LoadU16(fmt + 14), &format)) {
        return false;
    }
    if (dataSize == 0 || dataSize % static_cast<uint32_t>(format.BlockAlign()) != 0) return false;
    *out = {format, data, dataSize};
    return true;
}

bool musicIndexParse(const uint8_t* data, size_t size, std::vector<MusicTrackInf>* tracks) {
    if (!data) return false;
    std::vector<MusicTrackInf> parsed;
    size_t at = 0;
    for (;; at += MusicRecordInf::kSize) {
        // The end record needs only its first four bytes.
        if (at > size || size - at < 4) return false;
        if (LoadU32(data + at) == 0) break;
        if (size - at < MusicRecordInf::kSize) return false;
        const uint8_t* p = data + at;
        MusicTrackInf track;
        MusicRecordInf& r = track.record;
        if (!std::memchr(p, 0, MusicRecordInf::kNameSize)) return false;
        std::memcpy(r.name, p, MusicRecordInf::kNameSize);
        r.offset = LoadU32(p + 16);
        r.size = LoadU32(p + 20);
        r.loopStart = LoadU32(p + 24);
        r.loopEnd = LoadU32(p + 28);
        r.formatTag = LoadU16(p + 32);
        r.channels = LoadU16(p + 34);
        r.samplesPerSec = LoadU32(p + 36);
        r.avgBytesPerSec = LoadU32(p + 40);
        r.blockAlign = LoadU16(p + 44);
        r.bitsPerSample = LoadU16(p + 46);
        r.extraSize = LoadU16(p + 48);

        // With a size of 1000, loop end 0 and loop start 400, the pass ends at 1000 and the loop
        // is 600 bytes long.
        track.passEnd = r.loopEnd ? r.loopEnd : r.size;
        if (ToPcmFormat(r.formatTag, r.channels, r.samplesPerSec, r.blockAlign, r.bitsPerSample,
                        &track.format)) {
            const uint32_t align = r.blockAlign;
            // A loop start strictly before the pass end keeps LoopLength above zero.
            track.playable = r.size > 0 && r.loopEnd <= r.size && r.loopStart < track.passEnd &&
                             r.loopStart % align == 0 && track.passEnd % align == 0;
        }
        parsed.push_back(track);
    }
    *tracks = std::move(parsed);
    return true;
}
