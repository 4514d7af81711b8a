// Builds sound data in code: PCM (sine tones, silence, clicks, counting
// ramps), RIFF wave files around it, and the music archive with its index,
// for the tests and the demo data. Misuse (a name that does not fit its
// field, a format the game cannot play) throws std::invalid_argument.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio.h"

// The mixer's own format: 16-bit stereo at 44100 Hz.
inline constexpr plat::PcmFormat kPcmStereo16{2, 44100, 16};

// PCM of `frames` frames: a sine of `hz` at `amplitude` (0..1 of full scale),
// the same in every channel.
std::vector<uint8_t> PcmSine(const plat::PcmFormat& format, int frames, double hz,
                             double amplitude = 0.5);
std::vector<uint8_t> PcmSilence(const plat::PcmFormat& format, int frames);
// Silence with a one-frame click of `level` (16-bit scale) every `period` frames,
// starting at frame 0.
std::vector<uint8_t> PcmClicks(const plat::PcmFormat& format, int frames, int period,
                               int16_t level);
// 16-bit PCM whose frame n holds n & 0x7fff on the left and -(n & 0x7fff) on
// the right, so every frame tells where it came from.
std::vector<uint8_t> PcmCounter(int channels, int rate, int frames);

// A chunk placed in the file as given (odd sizes get no pad byte).
struct WaveChunk {
    std::string id;  // 4 characters
    std::vector<uint8_t> body;
};

// "RIFF", size, "WAVE", then `before`, "fmt " (16 bytes, PCM), "data".
std::vector<uint8_t> BuildWave(const plat::PcmFormat& format, const std::vector<uint8_t>& pcm,
                               const std::vector<WaveChunk>& before = {});

// One record of the music index with every stored field.
struct MusicIndexRecord {
    std::string name;  // at most 15 characters
    uint32_t offset = 0;
    uint32_t size = 0;
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;
    uint16_t formatTag = 1;
    uint16_t channels = 2;
    uint32_t samplesPerSec = 44100;
    uint32_t avgBytesPerSec = 176400;
    uint16_t blockAlign = 4;
    uint16_t bitsPerSample = 16;
    uint16_t extraSize = 0;
};

// The index: 52 bytes per record, then the end record unless `terminate` is
// false.
std::vector<uint8_t> EncodeMusicIndex(const std::vector<MusicIndexRecord>& records,
                                      bool terminate = true);

struct MusicTrack {
    std::string name;  // as the game asks for it, e.g. "qelo_01.wav"
    plat::PcmFormat format;
    std::vector<uint8_t> pcm;
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;  // 0: the end of the data
};

struct MusicArchive {
    std::vector<MusicIndexRecord> records;
    std::vector<uint8_t> index;  // the index file
    std::vector<uint8_t> data;   // the music archive: the tracks' PCM back to back
};

MusicArchive BuildMusicArchive(const std::vector<MusicTrack>& tracks);
