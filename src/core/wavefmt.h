// The two sound formats the game reads: RIFF wave files (sound effects) and
// the music index, which describes the raw PCM tracks of the music archive.
// Both readers check every size against the bytes they were given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/audio.h"

// The playable part of a wave file: its format and its sample bytes, which
// point into the file's buffer.
struct WaveDataInf {
    plat::PcmFormat format;
    const uint8_t* data = nullptr;
    uint32_t size = 0;
};

// Reads "RIFF", size, "WAVE" and the chunks after it up to the RIFF size,
// looking for "fmt " and "data". False (and `out` untouched) for anything
// that is not plain 8- or 16-bit PCM in one or two channels, a "data" chunk
// that is empty or not whole frames, a size that runs past the file, or an
// odd-sized chunk ahead of the ones needed (whether it is padded cannot be
// told, so the chunks after it cannot be found reliably).
bool waveParse(const uint8_t* file, size_t size, WaveDataInf* out);

// One record of the music index, as stored (52 bytes, little-endian).
struct MusicRecordInf {
    static constexpr size_t kSize = 52;
    static constexpr size_t kNameSize = 16;

    char name[kNameSize];  // NUL-terminated
    uint32_t offset;       // of the PCM data in the music archive
    uint32_t size;         // bytes of PCM data
    uint32_t loopStart;    // bytes from the data start
    uint32_t loopEnd;      // bytes from the data start; 0: the end of the data
    uint16_t formatTag;
    uint16_t channels;
    uint32_t samplesPerSec;
    uint32_t avgBytesPerSec;
    uint16_t blockAlign;
    uint16_t bitsPerSample;
    uint16_t extraSize;
};

// A track of the index with its checked values.
struct MusicTrackInf {
    MusicRecordInf record{};
    plat::PcmFormat format;
    // Where a pass ends: the loop end, or the data's end when that is 0.
    uint32_t passEnd = 0;
    // Whether the track can be streamed: PCM the mixer plays, data that is
    // not empty, loop points on whole frames with the loop start before the
    // pass end and the loop end inside the data. A track that is not playable
    // is never streamed, so no pass is ever empty.
    bool playable = false;

    uint32_t LoopLength() const { return passEnd - record.loopStart; }
};

// Reads the index: records up to the end record (first four bytes 0). False
// when the end record is missing from the bytes given or a name is not
// terminated within its 16 bytes. Tracks that are not playable are kept (a
// name still finds them) but marked.
bool musicIndexParse(const uint8_t* data, size_t size, std::vector<MusicTrackInf>* tracks);
