// The cost of the sound output: 12 sound effects and the music stream mixed
// for 10 seconds of audio, with the stream's refills, on one core.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/soundstream.h"
#include "platform/null/null_audio.h"

namespace {

constexpr int kSeconds = 10;
constexpr int kChunkFrames = 1024;  // one callback of the SDL device

std::vector<uint8_t> Sine(const plat::PcmFormat& f, double seconds, double hz) {
    const int frames = static_cast<int>(f.samplesPerSec * seconds);
    std::vector<uint8_t> pcm;
    for (int n = 0; n < frames; ++n) {
        const double v = std::sin(6.283185307179586 * hz * n / f.samplesPerSec) * 12000.0;
        for (int c = 0; c < f.channels; ++c) {
            if (f.bitsPerSample == 8) {
                pcm.push_back(static_cast<uint8_t>(static_cast<int>(v) / 256 + 128));
            } else {
                const auto s = static_cast<int16_t>(v);
                pcm.push_back(static_cast<uint8_t>(s));
                pcm.push_back(static_cast<uint8_t>(s >> 8));
            }
        }
    }
    return pcm;
}

struct Signal {
    bool raised = false;
    static void Raise(void* self) { static_cast<Signal*>(self)->raised = true; }
};

// Twelve looping effects of the formats the game's waves come in.
std::vector<std::unique_ptr<plat::SoundBuffer>> Effects(plat::Audio& audio) {
    static const plat::PcmFormat kFormats[] = {
        {2, 44100, 16}, {1, 44100, 16}, {1, 22050, 16}, {1, 22050, 8}};
    std::vector<std::unique_ptr<plat::SoundBuffer>> effects;
    for (int i = 0; i < 12; ++i) {
        const plat::PcmFormat& f = kFormats[i % 4];
        const std::vector<uint8_t> pcm = Sine(f, 0.3 + 0.05 * i, 300.0 + 40 * i);
        auto buffer = audio.CreateBuffer(f, static_cast<uint32_t>(pcm.size()));
        buffer->Write(0, pcm.data(), static_cast<uint32_t>(pcm.size()));
        buffer->SetVolume(-300 * (i % 5));
        buffer->SetPan(-1000 + 180 * i);
        buffer->Play(true);
        effects.push_back(std::move(buffer));
    }
    return effects;
}

void BM_EffectsAndMusic(benchmark::State& state) {
    plat::NullAudio audio;
    audio.Open();
    auto effects = Effects(audio);

    // Music from memory, refilled here whenever playback passes a block end.
    const plat::PcmFormat stereo{2, 44100, 16};
    const std::vector<uint8_t> pcm = Sine(stereo, 30.0, 220.0);
    MusicTrackInf track;
    track.record.size = static_cast<uint32_t>(pcm.size());
    track.record.loopStart = 44100 * 4;
    track.format = stereo;
    track.passEnd = track.record.size;
    track.playable = true;
    auto source = std::make_unique<CWaveFile>();
    source->OpenFromMemory(pcm.data(), track);
    Signal signal;
    auto stream = CStreamingSound::Create(audio, std::move(source), &Signal::Raise, &signal);
    stream->Play(0, CSound::kPlayLooping);

    std::vector<int16_t> out(kChunkFrames * 2);
    for (auto _ : state) {
        for (int done = 0; done < kSeconds * plat::Audio::kOutputRate; done += kChunkFrames) {
            audio.Mix(out.data(), kChunkFrames);
            if (signal.raised) {
                signal.raised = false;
                stream->HandleWaveStreamNotification(true);
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
    // Percent of one core: CPU time per iteration over its 10 seconds of audio.
    state.counters["core_percent"] =
        benchmark::Counter(kSeconds / 100.0, benchmark::Counter::kIsIterationInvariantRate |
                                                 benchmark::Counter::kInvert);
}
BENCHMARK(BM_EffectsAndMusic)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
