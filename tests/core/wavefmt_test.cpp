/*
 * Feeds two parsers with buffers built in memory: waveParse, which finds the format and samples of
 * a RIFF wave, and musicIndexParse, which turns packed records into tracks. Most refusal cases
 * start from a valid buffer and damage one property, adjusting other sizes where needed so that no
 * earlier check hides the one under test. A refused parse must leave the caller's output as it
 * was. A readable index with an unusable track is not refused; that track is returned with
 * playable false.
 */
#include "core/wavefmt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tools/format/le_bytes.h"
#include "tools/format/wave_builder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Offsets in a wave built without extra chunks.
constexpr size_t kFmt = 20;       // the fmt body
// The fmt body of 16 bytes ends at 36 and the four-byte data tag follows, so the size field is at
// 40 and the samples begin at 44.
constexpr size_t kDataSize = 40;  // the data chunk's size field

}  // namespace

TEST(WaveParse, FindsFormatAndSamples) {
    struct Case {
        const char* what;
        plat::PcmFormat format;
        std::vector<WaveChunk> before;
    };
    // The chunks put in front have even sizes, 10 and 4, so the parser can step over them; an odd
    // size there is refused, as a later test shows.
    const Case cases[] = {
        {"16-bit stereo", kPcmStereo16, {}},
        {"8-bit mono at 22050 Hz", {1, 22050, 8}, {}},
        {"after other chunks", {1, 11025, 16}, {{"LIST", Bytes(10, 7)}, {"fact", Bytes(4, 1)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes pcm = PcmSine(c.format, 300, 440.0);
        const Bytes file = BuildWave(c.format, pcm, c.before);
        WaveDataInf wave;
        ASSERT_TRUE(waveParse(file.data(), file.size(), &wave));
        EXPECT_EQ(wave.format, c.format);
        EXPECT_EQ(wave.size, pcm.size());
        // The result points into the caller's buffer, so that buffer must outlive every use of
        // wave.data. The samples come last in these files, which puts their start at the end minus
        // their length.
        EXPECT_EQ(wave.data, file.data() + file.size() - pcm.size());
    }
}

TEST(WaveParse, RefusesWhatItCannotReadSafely) {
    // 16 frames of 4 bytes make 64 bytes of samples, the size that the data cases below alter.
    const Bytes good = BuildWave(kPcmStereo16, PcmSilence(kPcmStereo16, 16));
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
    };
    // The sizes near 4 GiB catch bounds checks that add in 32 bits: 44 + 0xfffffff8 wraps to 36,
    // which would look as if it lay inside the file. Offsets from kFmt select a field: -4 is the
    // chunk size, +2 the channels, +4 the rate, +12 the block alignment and +14 the bits per
    // sample.
    const Case cases[] = {
        {"not RIFF", [](Bytes& b) { b[0] = 'X'; }},
        {"not WAVE", [](Bytes& b) { b[8] = 'X'; }},
        {"file shorter than its RIFF size", [](Bytes& b) { b.pop_back(); }},
        {"RIFF size too small for the chunks", [](Bytes& b) { PutU32(b, 4, 30); }},
        {"data runs past the end", [](Bytes& b) { PutU32(b, kDataSize, 1000); }},
        {"data size near 4 GiB", [](Bytes& b) { PutU32(b, kDataSize, 0xfffffff8u); }},
        {"fmt size runs past the end", [](Bytes& b) { PutU32(b, kFmt - 4, 0xfffffff0u); }},
        {"fmt shorter than 16 bytes", [](Bytes& b) { PutU32(b, kFmt - 4, 14); }},
        {"no data chunk", [](Bytes& b) { std::memcpy(&b[kDataSize - 4], "junk", 4); }},
        {"no fmt chunk", [](Bytes& b) { std::memcpy(&b[kFmt - 8], "junk", 4); }},
        {"not PCM", [](Bytes& b) { PutU16(b, kFmt, 3); }},
        {"three channels", [](Bytes& b) { PutU16(b, kFmt + 2, 3); }},
        {"24-bit samples", [](Bytes& b) { PutU16(b, kFmt + 14, 24); }},
        {"block alignment that does not match", [](Bytes& b) { PutU16(b, kFmt + 12, 2); }},
        {"rate of 0", [](Bytes& b) { PutU32(b, kFmt + 4, 0); }},
        {"empty data",
         [](Bytes& b) {
             // The file is cut right after the size field and the RIFF size is rewritten to match,
             // leaving the empty data as the only reason to refuse.
             PutU32(b, kDataSize, 0);
             b.resize(kDataSize + 4);
             PutU32(b, 4, static_cast<uint32_t>(b.size() - 8));
         }},
        {"data not whole frames",
         [](Bytes& b) {
             // 62 bytes are 15.5 frames. The file loses the same 2 bytes and the RIFF size
             // follows, so the sizes still agree with each other.
             PutU32(b, kDataSize, 62);
             b.resize(b.size() - 2);
             PutU32(b, 4, static_cast<uint32_t>(b.size() - 8));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes file = good;
        c.damage(file);
        WaveDataInf wave;
        // A marker value that must survive, showing that a refused parse does not write the
        // output.
        wave.size = 12345;
        EXPECT_FALSE(waveParse(file.data(), file.size(), &wave));
        EXPECT_EQ(wave.size, 12345u);
    }
    WaveDataInf wave;
    // The RIFF header with its WAVE tag takes 12 bytes, so 11 must be refused even though the
    // buffer behind the pointer is valid.
    EXPECT_FALSE(waveParse(good.data(), 11, &wave));
    EXPECT_FALSE(waveParse(nullptr, 0, &wave));
}

// Whether an odd-sized chunk is followed by a pad byte cannot be told, so the
// chunks after it are not searched; one after the needed chunks is harmless.
TEST(WaveParse, OddSizedChunkOnlyAfterTheNeededOnes) {
    // A frame is one byte in this format, so 301 frames give an odd data size.
    const plat::PcmFormat mono8{1, 22050, 8};
    const Bytes pcm = PcmSine(mono8, 301, 440.0);
    WaveDataInf wave;
    const Bytes oddFirst = BuildWave(mono8, pcm, {{"LIST", Bytes(3, 0)}});
    EXPECT_FALSE(waveParse(oddFirst.data(), oddFirst.size(), &wave));

    Bytes oddLast = BuildWave(mono8, pcm);  // odd data, then one more chunk
    const Bytes tail = {'L', 'I', 'S', 'T', 1, 0, 0, 0, 9};
    oddLast.insert(oddLast.end(), tail.begin(), tail.end());
    // The RIFF size leaves out the tag and the size field itself, hence 8 less than the file, and
    // it has to grow to cover the added chunk.
    PutU32(oddLast, 4, static_cast<uint32_t>(oddLast.size() - 8));
    ASSERT_TRUE(waveParse(oddLast.data(), oddLast.size(), &wave));
    EXPECT_EQ(wave.size, 301u);
}

TEST(MusicIndexParse, ReadsRecordsUpToTheEndRecord) {
    const plat::PcmFormat mono{1, 22050, 16};
    // The last two numbers are the loop start and loop end in bytes. 1000 stereo frames take 4000
    // bytes, which is where the second track begins; its 500 mono frames take 1000.
    MusicArchive music = BuildMusicArchive({
        {"qelo_01.wav", kPcmStereo16, PcmSilence(kPcmStereo16, 1000), 400, 3600},
        {"qelo_02.wav", mono, PcmSilence(mono, 500), 0, 0},
    });
    // Bytes after the end record do not matter.
    music.index.resize(music.index.size() + 10, 0xee);
    std::vector<MusicTrackInf> tracks;
    ASSERT_TRUE(musicIndexParse(music.index.data(), music.index.size(), &tracks));
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_STREQ(tracks[0].record.name, "qelo_01.wav");
    EXPECT_EQ(tracks[0].record.offset, 0u);
    EXPECT_EQ(tracks[0].record.size, 4000u);
    EXPECT_EQ(tracks[0].record.loopStart, 400u);
    EXPECT_EQ(tracks[0].passEnd, 3600u);
    // The loop runs from 400 to 3600, so the part before the loop start is not counted.
    EXPECT_EQ(tracks[0].LoopLength(), 3200u);
    EXPECT_EQ(tracks[0].format, kPcmStereo16);
    EXPECT_TRUE(tracks[0].playable);
    EXPECT_EQ(tracks[1].record.offset, 4000u);
    EXPECT_EQ(tracks[1].passEnd, 1000u);  // no loop end: the end of the data
    EXPECT_EQ(tracks[1].format, mono);
    EXPECT_TRUE(tracks[1].playable);

    // Only the end record's first four bytes are needed.
    Bytes shortEnd = EncodeMusicIndex(music.records, false);
    shortEnd.resize(shortEnd.size() + 4, 0);
    EXPECT_TRUE(musicIndexParse(shortEnd.data(), shortEnd.size(), &tracks));
    // The vector already held two tracks, so a count of 2 and not 4 shows that a parse replaces
    // its contents.
    EXPECT_EQ(tracks.size(), 2u);
}

TEST(MusicIndexParse, RefusesAnIndexWithoutItsEndOrWithOpenNames) {
    MusicIndexRecord record;
    record.name = "qelo_01.wav";
    record.size = 4000;
    const Bytes good = EncodeMusicIndex({record});
    struct Case {
        const char* what;
        Bytes index;
    };
    Bytes openName = good;
    // Overwrites the whole name field, so no terminating zero is left in it.
    std::memset(openName.data(), 'a', 16);
    // A record takes 52 bytes. Cutting at 30 ends inside the first one, and 52 + 3 leaves three
    // bytes of the end record, one fewer than the parser needs.
    const Case cases[] = {
        {"no end record", EncodeMusicIndex({record}, false)},
        {"cut inside a record", Bytes(good.begin(), good.begin() + 30)},
        {"end record cut short", Bytes(good.begin(), good.begin() + 52 + 3)},
        {"name without its NUL", openName},
        {"empty", Bytes()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts with three entries so that a refused parse can be seen to keep them.
        std::vector<MusicTrackInf> tracks(3);
        EXPECT_FALSE(musicIndexParse(c.index.data(), c.index.size(), &tracks));
        EXPECT_EQ(tracks.size(), 3u);
    }
}

// A track whose pass could come up empty, or whose loop points lie outside
// its data, would make the stream loop for ever or read past the data.
TEST(MusicIndexParse, MarksTracksThatCannotBeStreamed) {
    struct Case {
        const char* what;
        std::function<void(MusicIndexRecord&)> change;
        bool playable;
    };
    // The changes apply to a track of 4000 bytes that loops from 400 to 3600 in frames of 4 bytes.
    // 3604 and 4004 are multiples of 4, so those cases fail on range alone, while 402 and 3602 are
    // in range but split a frame.
    const Case cases[] = {
        {"loop inside the data", [](MusicIndexRecord&) {}, true},
        {"loop end at the data's end", [](MusicIndexRecord& r) { r.loopEnd = 4000; }, true},
        {"no loop end, loop start inside", [](MusicIndexRecord& r) { r.loopEnd = 0; }, true},
        {"loop of length 0", [](MusicIndexRecord& r) { r.loopStart = r.loopEnd; }, false},
        {"loop start after its end", [](MusicIndexRecord& r) { r.loopStart = 3604; }, false},
        {"loop start at the data's end without a loop end",
         [](MusicIndexRecord& r) {
             // With no loop end the pass runs to the end of the data at 4000, so a loop start of
             // 4000 leaves nothing to repeat.
             r.loopEnd = 0;
             r.loopStart = 4000;
         },
         false},
        {"loop end past the data", [](MusicIndexRecord& r) { r.loopEnd = 4004; }, false},
        {"no data", [](MusicIndexRecord& r) { r.size = r.loopStart = r.loopEnd = 0; }, false},
        {"loop start inside a frame", [](MusicIndexRecord& r) { r.loopStart = 402; }, false},
        {"loop end inside a frame", [](MusicIndexRecord& r) { r.loopEnd = 3602; }, false},
        {"not PCM", [](MusicIndexRecord& r) { r.formatTag = 2; }, false},
        {"block alignment that does not match", [](MusicIndexRecord& r) { r.blockAlign = 2; },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MusicIndexRecord record;
        record.name = "qelo_01.wav";
        record.size = 4000;
        record.loopStart = 400;
        record.loopEnd = 3600;
        c.change(record);
        const Bytes index = EncodeMusicIndex({record});
        std::vector<MusicTrackInf> tracks;
        // The parse succeeds even for a bad track, so one such record does not cost the whole
        // index, and callers have to check playable before streaming.
        ASSERT_TRUE(musicIndexParse(index.data(), index.size(), &tracks));
        ASSERT_EQ(tracks.size(), 1u);
        EXPECT_EQ(tracks[0].playable, c.playable);
    }
}
