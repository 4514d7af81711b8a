#include "platform/sdl/sdl_audio.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/temp_dir.h"
#include "support/worker_wait.h"
#include "tools/format/wave_builder.h"

// SDL's dummy driver runs the callback like a sound card would, so the mixer
// runs on SDL's audio thread here too.
TEST(SdlAudio, PlaysABufferThroughTheDummyDriver) {
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    plat::SdlAudio audio;
    ASSERT_TRUE(audio.Open());
    EXPECT_TRUE(audio.Open());
    const plat::PcmFormat format{2, 44100, 16};
    const std::vector<uint8_t> pcm = PcmSine(format, 4410, 440.0);
    auto buffer = audio.CreateBuffer(format, static_cast<uint32_t>(pcm.size()));
    ASSERT_TRUE(buffer);
    ASSERT_TRUE(buffer->Write(0, pcm.data(), static_cast<uint32_t>(pcm.size())));
    buffer->SetVolume(-600);
    buffer->Play(false);
    const auto deadline = std::chrono::steady_clock::now() + kWorkerHangCap;
    while (buffer->IsPlaying() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(buffer->IsPlaying());
    EXPECT_EQ(buffer->Position(), 0u);

    // A buffer may outlive the device; closing and opening again works.
    audio.Close();
    EXPECT_FALSE(audio.IsOpen());
    ASSERT_TRUE(audio.Open());
    buffer->Play(true);
    audio.Close();
}

TEST(SdlAudio, MissingDriverMeansNoDevice) {
    ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
    plat::SdlAudio audio;
    EXPECT_FALSE(audio.Open());
    EXPECT_FALSE(audio.IsOpen());
    EXPECT_EQ(audio.CreateBuffer({2, 44100, 16}, 4000), nullptr);
}
