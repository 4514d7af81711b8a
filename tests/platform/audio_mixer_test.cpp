/*
 * Tests the mixer through the null audio device, which produces sound only when Render is called.
 * A test fills a buffer with known samples, starts it, renders an exact number of frames and
 * compares the interleaved left and right samples. Time therefore moves by frame counts and not by
 * a clock, and positions can be checked exactly. Positions are byte offsets into the buffer's own
 * format, so a 16-bit stereo frame advances them by 4.
 */
#include "platform/audio_mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/null/null_audio.h"
#include "tools/format/wave_builder.h"

namespace {

// 16-bit stereo frames, every one (left, right).
std::vector<uint8_t> Frames(int count, int16_t left, int16_t right) {
    // A frame takes four bytes, the left sample first, in the machine's byte order.
    std::vector<uint8_t> pcm(static_cast<size_t>(count) * 4);
    for (int i = 0; i < count; ++i) {
        std::memcpy(&pcm[i * 4], &left, 2);
        std::memcpy(&pcm[i * 4 + 2], &right, 2);
    }
    return pcm;
}

class AudioMixerTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(audio.Open()); }

    // The buffer is made exactly as large as the data and filled in one write. A failure is
    // recorded here, but the pointer is returned all the same.
    std::unique_ptr<plat::SoundBuffer> Buffer(const plat::PcmFormat& format,
                                              const std::vector<uint8_t>& pcm) {
        auto buffer = audio.CreateBuffer(format, static_cast<uint32_t>(pcm.size()));
        EXPECT_TRUE(buffer && buffer->Write(0, pcm.data(), static_cast<uint32_t>(pcm.size())));
        return buffer;
    }

    // Belongs to the fixture, so it outlives the buffers that a test body holds as locals.
    plat::NullAudio audio;
};

}  // namespace

// The gain is 10 to the power of value / 2000: -600 gives 0.5012, so 10000 becomes 5012. Pan
// lowers only the side it moves away from, and its loss adds to that of the volume: -2000 for both
// leaves 1000 on the left and 100 on the right.
TEST_F(AudioMixerTest, VolumeAndPanFollowTheDecibelScale) {
    struct Case {
        int volume;
        int pan;
        int left;
        int right;
    };
    // 10000 at 0 dB; every 20 dB (2000) is a tenth.
    const Case cases[] = {
        {0, 0, 10000, 10000},  {-2000, 0, 1000, 1000},  {-600, 0, 5012, 5012},
        {-10000, 0, 0, 0},     {0, -2000, 10000, 1000}, {0, 2000, 1000, 10000},
        {0, -10000, 10000, 0}, {0, 10000, 0, 10000},    {-2000, -2000, 1000, 100},
        {-20000, 20000, 0, 0},  // clamped to silence and full right
    };
    auto buffer = Buffer(kPcmStereo16, Frames(64, 10000, 10000));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "volume " << c.volume << " pan " << c.pan);
        buffer->SetVolume(c.volume);
        buffer->SetPan(c.pan);
        // The buffer is still looping from the case before, so the new settings have to work on a
        // playing buffer as well.
        buffer->SetPosition(0);
        buffer->Play(true);
        std::vector<int16_t> out = audio.Render(1);
        EXPECT_NEAR(out[0], c.left, 1);
        EXPECT_NEAR(out[1], c.right, 1);
    }
    // Reads back what the last case of the table left behind, so the out-of-range case must stay
    // last. The stored values are the clamped ones.
    EXPECT_EQ(buffer->Volume(), plat::kVolumeSilent);
    EXPECT_EQ(buffer->Pan(), plat::kPanRight);
}

TEST_F(AudioMixerTest, OneShotPlaysThroughThenStopsAtTheStart) {
    // Frame i of the counter holds i on the left and -i on the right, so each output sample tells
    // which frame it came from.
    auto buffer = Buffer(kPcmStereo16, PcmCounter(2, 44100, 100));
    buffer->Play(false);
    std::vector<int16_t> out = audio.Render(110);
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(out[2 * i], i);
        ASSERT_EQ(out[2 * i + 1], -i);
    }
    for (int i = 100; i < 110; ++i) ASSERT_EQ(out[2 * i], 0);
    EXPECT_FALSE(buffer->IsPlaying());
    EXPECT_EQ(buffer->Position(), 0u);
}

TEST_F(AudioMixerTest, LoopingBufferWrapsAndStopKeepsThePosition) {
    auto buffer = Buffer(kPcmStereo16, PcmCounter(2, 44100, 100));
    // Starts at frame 90, so 30 frames give 90 to 99 and then 0 to 19, leaving the position at
    // frame 20.
    buffer->SetPosition(90 * 4);
    buffer->Play(true);
    std::vector<int16_t> out = audio.Render(30);
    for (int i = 0; i < 30; ++i) ASSERT_EQ(out[2 * i], (90 + i) % 100);
    EXPECT_EQ(buffer->Position(), 20u * 4);
    buffer->Stop();
    audio.Render(10);
    EXPECT_EQ(buffer->Position(), 20u * 4);
    // Play goes on from the kept position; it does not rewind.
    buffer->Play(true);
    EXPECT_EQ(audio.Render(1)[0], 20);
}

// Two buffers at 30000 add up to 60000, which must stop at 32767. Wrapping to 16 bits would give
// -5536 instead.
TEST_F(AudioMixerTest, SumIsClippedToSixteenBits) {
    auto loud = Buffer(kPcmStereo16, Frames(16, 30000, -30000));
    auto copy = audio.DuplicateBuffer(*loud);
    ASSERT_TRUE(copy);
    loud->Play(true);
    copy->Play(true);
    std::vector<int16_t> out = audio.Render(4);
    EXPECT_EQ(out[0], 32767);
    EXPECT_EQ(out[1], -32768);
}

TEST_F(AudioMixerTest, DuplicatesShareSamplesButPlayOnTheirOwn) {
    auto original = Buffer(kPcmStereo16, PcmCounter(2, 44100, 1000));
    auto copy = audio.DuplicateBuffer(*original);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->Size(), original->Size());
    // Moves the original on to frame 100 while the copy stays at 0, so the next frame mixes 100
    // with 0 and the two positions end up at 101 and 1.
    original->Play(false);
    audio.Render(100);
    copy->SetPan(plat::kPanLeft);  // its left side only
    copy->Play(false);
    std::vector<int16_t> out = audio.Render(1);
    EXPECT_EQ(out[0], 100 + 0);
    EXPECT_EQ(out[1], -100);
    EXPECT_EQ(original->Position(), 101u * 4);
    EXPECT_EQ(copy->Position(), 1u * 4);

    // A second open device refuses to duplicate a buffer that another device made.
    plat::NullAudio other;
    ASSERT_TRUE(other.Open());
    EXPECT_EQ(other.DuplicateBuffer(*original), nullptr);
}

TEST_F(AudioMixerTest, NotificationsFireOncePerPassedPosition) {
    // The callback is a plain function with a context pointer, so the counter is passed as that
    // pointer and must live as long as the notifications are set.
    struct Counter {
        int calls = 0;
        static void Hit(void* self) { ++static_cast<Counter*>(self)->calls; }
    } counter;
    auto buffer = Buffer(kPcmStereo16, Frames(100, 0, 0));
    // The last byte of frames 9 and 99; one past the end is ignored.
    const uint32_t positions[] = {39, 399, 400};
    buffer->SetNotifications(positions, 3, &Counter::Hit, &counter);
    buffer->Play(true);
    // Frames 0 to 8 end at byte 35, short of position 39. The next single frame covers bytes 36 to
    // 39 and fires the first call; the 89 after it play frames 10 to 98 and fire none.
    audio.Render(9);
    EXPECT_EQ(counter.calls, 0);
    audio.Render(1);
    EXPECT_EQ(counter.calls, 1);
    audio.Render(89);
    EXPECT_EQ(counter.calls, 1);
    audio.Render(1);  // frame 99, then wrapping
    EXPECT_EQ(counter.calls, 2);
    // From frame 0, 250 frames make two full passes and half of a third: three calls for frame 9
    // and two for frame 99, so 2 becomes 7.
    audio.Render(250);  // passes frame 9 three times and frame 99 twice
    EXPECT_EQ(counter.calls, 7);
    // A null callback with no positions removes the notifications; the 200 frames that follow
    // would otherwise add four calls.
    buffer->SetNotifications(nullptr, 0, nullptr, nullptr);
    audio.Render(200);
    EXPECT_EQ(counter.calls, 7);
}

TEST_F(AudioMixerTest, OtherRatesAndSampleSizesAreConverted) {
    // Mono 22050 Hz plays at half speed, the frames between interpolated.
    auto slow = Buffer({1, 22050, 16}, PcmCounter(1, 22050, 100));
    // 0 is full volume, not silence.
    slow->SetVolume(0);
    slow->Play(false);
    std::vector<int16_t> out = audio.Render(8);
    const int expected[] = {0, 0, 1, 1, 2, 2, 3, 3};
    for (int i = 0; i < 8; ++i) {
        // Output frame i reads the source at i / 2, so odd frames fall halfway between two
        // samples. Frame 3 is ideally 1.5, and the tolerance accepts 1 or 2, whichever way the
        // mixer rounds.
        EXPECT_NEAR(out[2 * i], expected[i] + (i % 2) * 0.5, 0.51) << i;
        EXPECT_EQ(out[2 * i], out[2 * i + 1]);
    }
    // Eight output frames used up four source frames of 2 bytes each.
    EXPECT_EQ(slow->Position(), 4u * 2);
    // Silenced so that its samples do not add to the next render.
    slow->Stop();

    // 8-bit samples are unsigned around 128.
    auto bytes = Buffer({1, 44100, 8}, {128 + 64, 128 - 64});
    // 192 is 64 above the middle and scales by 256 to 16384; 64 lies as far below it and gives
    // -16384. Mono goes to both sides.
    bytes->Play(false);
    out = audio.Render(2);
    EXPECT_EQ(out[0], 64 * 256);
    EXPECT_EQ(out[1], 64 * 256);
    EXPECT_EQ(out[2], -64 * 256);
}

TEST_F(AudioMixerTest, BuffersNeedAnOpenDeviceAndWritesMustFit) {
    auto buffer = audio.CreateBuffer(kPcmStereo16, 4001);
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->Size(), 4000u);  // whole frames
    const uint8_t byte = 1;
    // The size was rounded down from 4001, so byte 3999 is the last one that can be written. A
    // write that would run over the end is refused.
    EXPECT_TRUE(buffer->Write(3999, &byte, 1));
    EXPECT_FALSE(buffer->Write(4000, &byte, 1));
    EXPECT_FALSE(buffer->Write(3999, &byte, 2));
    // Three channels are not supported, and 3 bytes do not hold a single stereo frame.
    EXPECT_EQ(audio.CreateBuffer({3, 44100, 16}, 600), nullptr);
    EXPECT_EQ(audio.CreateBuffer(kPcmStereo16, 3), nullptr);

    // The buffer is playing when the device closes. It remains a valid object, but rendering gives
    // silence and its position does not move.
    buffer->Play(true);
    audio.Close();
    EXPECT_EQ(audio.CreateBuffer(kPcmStereo16, 400), nullptr);
    EXPECT_EQ(audio.DuplicateBuffer(*buffer), nullptr);
    std::vector<int16_t> out = audio.Render(10);
    EXPECT_EQ(out, std::vector<int16_t>(20, 0));
    EXPECT_EQ(buffer->Position(), 0u);
}

// At -10000 the gain is exactly zero and not the 0.00001 the formula would give, and values above
// 0 do not amplify.
TEST(AudioMixerGain, TwentyDecibelsAreAFactorOfTen) {
    EXPECT_FLOAT_EQ(plat::MixerGain(0), 1.0f);
    EXPECT_FLOAT_EQ(plat::MixerGain(-2000), 0.1f);
    EXPECT_FLOAT_EQ(plat::MixerGain(-4000), 0.01f);
    EXPECT_EQ(plat::MixerGain(-10000), 0.0f);
    EXPECT_EQ(plat::MixerGain(500), 1.0f);
}
