/*
 * Generates PCM in memory and packs it either into a RIFF file or into one data block with a
 * separate index. The sine, silence and click generators share one loop that asks for a value per
 * frame and converts it to the format's sample size; the counter writes its 16-bit words directly.
 * Containers are appended front to back, so a size field is written only once the bytes it counts
 * exist. No state is kept between calls.
 */
#include "tools/format/wave_builder.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "tools/format/le_bytes.h"

namespace {

// Ids go in as four bare bytes with no terminator; a longer or shorter one would shift every field
// after it.
void PutId(std::vector<uint8_t>& out, const std::string& id) {
    if (id.size() != 4) throw std::invalid_argument("chunk id must have 4 characters: " + id);
    out.insert(out.end(), id.begin(), id.end());
}

void CheckFormat(const plat::PcmFormat& format) {
    if (!format.Valid()) throw std::invalid_argument("PCM format the game cannot play");
}

// One sample (a value on the 16-bit scale) in the format's sample size.
void PutSample(std::vector<uint8_t>& out, const plat::PcmFormat& format, int value) {
    // Clamping comes before the narrowing casts, so a sine with amplitude above 1 flattens at the
    // peaks instead of wrapping to the opposite sign.
    value = std::clamp(value, -32768, 32767);
    if (format.bitsPerSample == 8) {
        // 8-bit wave PCM is unsigned with silence at 128: 0 gives 128, -32768 gives 0 and 32767
        // gives 127 + 128 = 255.
        out.push_back(static_cast<uint8_t>((value >> 8) + 128));
    } else {
        AppendU16(out, static_cast<uint16_t>(value));
    }
}

// Calls sampleAt once per frame, in order from 0, and repeats its value for each channel, which
// interleaves the samples.
template <class Fn>
std::vector<uint8_t> MakePcm(const plat::PcmFormat& format, int frames, Fn sampleAt) {
    CheckFormat(format);
    std::vector<uint8_t> pcm;
    // A negative count would turn into a huge size_t here; held at 0, it yields empty PCM because
    // the loop does not run either.
    pcm.reserve(static_cast<size_t>(std::max(frames, 0)) * format.BlockAlign());
    for (int n = 0; n < frames; ++n) {
        const int value = sampleAt(n);
        for (int c = 0; c < format.channels; ++c) PutSample(pcm, format, value);
    }
    return pcm;
}

}  // namespace

std::vector<uint8_t> PcmSine(const plat::PcmFormat& format, int frames, double hz,
                             double amplitude) {
    // Radians per frame: 441 Hz at 44100 frames a second gives 2 pi / 100, a full cycle every 100
    // frames.
    const double step = 2.0 * std::numbers::pi * hz / format.samplesPerSec;
    return MakePcm(format, frames, [&](int n) {
        return static_cast<int>(std::lround(std::sin(step * n) * amplitude * 32767.0));
    });
}

std::vector<uint8_t> PcmSilence(const plat::PcmFormat& format, int frames) {
    return MakePcm(format, frames, [](int) { return 0; });
}

std::vector<uint8_t> PcmClicks(const plat::PcmFormat& format, int frames, int period,
                               int16_t level) {
    // Must come before the generator runs, since n % 0 is undefined.
    if (period <= 0) throw std::invalid_argument("click period must be positive");
    return MakePcm(format, frames, [&](int n) { return n % period == 0 ? level : 0; });
}

std::vector<uint8_t> PcmCounter(int channels, int rate, int frames) {
    const plat::PcmFormat format{channels, rate, 16};
    CheckFormat(format);
    std::vector<uint8_t> pcm;
    for (int n = 0; n < frames; ++n) {
        // The ramp restarts at 0 on frame 32768, and its peak of 32767 can still be negated in 16
        // bits.
        const int value = n & 0x7fff;
        AppendU16(pcm, static_cast<uint16_t>(value));
        if (channels == 2) AppendU16(pcm, static_cast<uint16_t>(-value));
    }
    return pcm;
}

std::vector<uint8_t> BuildWave(const plat::PcmFormat& format, const std::vector<uint8_t>& pcm,
                               const std::vector<WaveChunk>& before) {
    CheckFormat(format);
    std::vector<uint8_t> body;
    // The form id belongs to the size RIFF states, so it opens the body. With no extra chunks and
    // 4 bytes of PCM the body is 4 + 24 + 12 = 40 bytes and the file 48.
    PutId(body, "WAVE");
    for (const WaveChunk& chunk : before) {
        PutId(body, chunk.id);
        AppendU32(body, static_cast<uint32_t>(chunk.body.size()));
        body.insert(body.end(), chunk.body.begin(), chunk.body.end());
    }
    PutId(body, "fmt ");
    AppendU32(body, 16);
    AppendU16(body, 1);
    AppendU16(body, static_cast<uint16_t>(format.channels));
    AppendU32(body, static_cast<uint32_t>(format.samplesPerSec));
    // Bytes per second: 44100 frames of 4 bytes make 176400.
    AppendU32(body, static_cast<uint32_t>(format.samplesPerSec * format.BlockAlign()));
    AppendU16(body, static_cast<uint16_t>(format.BlockAlign()));
    AppendU16(body, static_cast<uint16_t>(format.bitsPerSample));
    PutId(body, "data");
    AppendU32(body, static_cast<uint32_t>(pcm.size()));
    body.insert(body.end(), pcm.begin(), pcm.end());

    std::vector<uint8_t> file;
    PutId(file, "RIFF");
    AppendU32(file, static_cast<uint32_t>(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

std::vector<uint8_t> EncodeMusicIndex(const std::vector<MusicIndexRecord>& records,
                                      bool terminate) {
    std::vector<uint8_t> out;
    for (const MusicIndexRecord& r : records) {
        // The limit of 15 leaves at least one zero byte in the 16-byte name field. Other fields
        // are written as given, without a format check.
        if (r.name.empty() || r.name.size() > 15) {
            throw std::invalid_argument("track name must have 1 to 15 characters: " + r.name);
        }
        std::string name = r.name;
        name.resize(16, '\0');
        out.insert(out.end(), name.begin(), name.end());
        AppendU32(out, r.offset);
        AppendU32(out, r.size);
        AppendU32(out, r.loopStart);
        AppendU32(out, r.loopEnd);
        AppendU16(out, r.formatTag);
        AppendU16(out, r.channels);
        AppendU32(out, r.samplesPerSec);
        AppendU32(out, r.avgBytesPerSec);
        AppendU16(out, r.blockAlign);
        AppendU16(out, r.bitsPerSample);
        AppendU16(out, r.extraSize);
        // Two zero bytes bring the record from 50 to 52 bytes.
        AppendU16(out, 0);
    }
    // The end record is all zeros; its empty name cannot be mistaken for a track, as empty names
    // are refused above.
    if (terminate) out.resize(out.size() + 52, 0);
    return out;
}

MusicArchive BuildMusicArchive(const std::vector<MusicTrack>& tracks) {
    MusicArchive archive;
    for (const MusicTrack& t : tracks) {
        CheckFormat(t.format);
        MusicIndexRecord r;
        r.name = t.name;
        // Read before this track's PCM is appended, so it is the track's start: after a first
        // track of 1000 bytes, the second gets offset 1000.
        r.offset = static_cast<uint32_t>(archive.data.size());
        r.size = static_cast<uint32_t>(t.pcm.size());
        r.loopStart = t.loopStart;
        r.loopEnd = t.loopEnd;
        r.channels = static_cast<uint16_t>(t.format.channels);
        r.samplesPerSec = static_cast<uint32_t>(t.format.samplesPerSec);
        r.avgBytesPerSec = static_cast<uint32_t>(t.format.samplesPerSec * t.format.BlockAlign());
        r.blockAlign = static_cast<uint16_t>(t.format.BlockAlign());
        r.bitsPerSample = static_cast<uint16_t>(t.format.bitsPerSample);
        archive.records.push_back(r);
        archive.data.insert(archive.data.end(), t.pcm.begin(), t.pcm.end());
    }
    archive.index = EncodeMusicIndex(archive.records);
    return archive;
}
