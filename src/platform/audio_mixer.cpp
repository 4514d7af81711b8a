/*
 * Mixes voices, which read shared PCM samples at their own speed, into 16-bit stereo. CreateBuffer
 * and DuplicateBuffer build a voice, which registers itself with the core; the core's Mix walks
 * the registered voices, lets the playing ones add scaled floats to one accumulator and clips the
 * sum. One mutex in the core guards the voice list, the sample bytes and the playback state, so a
 * setter waits while a mix runs.
 */
#include "platform/audio_mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace plat {

namespace {

// Frames mixed per pass over the voices; longer requests take several passes.
constexpr int kChunkFrames = 1024;
// Positions are frames in 32.32 fixed point.
constexpr uint64_t kOne = uint64_t{1} << 32;
// Nothing larger is a sound buffer of this game.
constexpr uint32_t kMaxBufferBytes = 1u << 30;

// The samples of a buffer, shared with its duplicates.
struct Samples {
    PcmFormat format;
    std::unique_ptr<uint8_t[]> bytes;
    uint32_t size = 0;
    uint32_t frames = 0;
};

// Reads one frame on the 16-bit scale whatever the format. Mono gives its single sample to both
// sides, because Channels - 1 is then 0. In 8 bits, 0x80 becomes 0, 0 becomes -32768 and 255
// becomes 32512.
template <int Bits, int Channels>
inline void Fetch(const uint8_t* data, uint32_t frame, float& left, float& right) {
    if constexpr (Bits == 16) {
        int16_t s[Channels];
        std::memcpy(s, data + static_cast<size_t>(frame) * Channels * 2, sizeof s);
        left = s[0];
        right = s[Channels - 1];
    } else {
        const uint8_t* p = data + static_cast<size_t>(frame) * Channels;
        left = static_cast<float>((p[0] - 128) * 256);
        right = static_cast<float>((p[Channels - 1] - 128) * 256);
    }
}

struct RunState {
    const Samples* samples;
    bool loop;
    uint64_t pos;
    uint64_t step;
    float gainLeft;
    float gainRight;
};

// Mixes n frames into acc; the caller makes sure they lie before the end.
template <int Bits, int Channels, bool Resample>
void MixRun(RunState& st, float* acc, int n) {
    const uint8_t* data = st.samples->bytes.get();
    uint64_t pos = st.pos;
    for (int i = 0; i < n; ++i) {
        const auto frame = static_cast<uint32_t>(pos >> 32);
        float left, right;
        Fetch<Bits, Channels>(data, frame, left, right);
        if constexpr (Resample) {
            const auto fraction = static_cast<uint32_t>(pos);
            if (fraction != 0) {
                uint32_t next = frame + 1;
                // At the last frame a looping voice blends toward frame 0, while a one-shot holds
                // its last frame; reading frame + 1 there would leave the buffer.
                if (next >= st.samples->frames) next = st.loop ? 0 : frame;
                float left2, right2;
                Fetch<Bits, Channels>(data, next, left2, right2);
                const float t = static_cast<float>(fraction) * (1.0f / 4294967296.0f);
                left += (left2 - left) * t;
                right += (right2 - right) * t;
            }
        }
        acc[2 * i] += left * st.gainLeft;
        acc[2 * i + 1] += right * st.gainRight;
        pos += st.step;
    }
    st.pos = pos;
}

using RunFn = void (*)(RunState&, float*, int);

template <bool Resample>
RunFn PickRun(const PcmFormat& f) {
    if (f.bitsPerSample == 16) {
        return f.channels == 2 ? &MixRun<16, 2, Resample> : &MixRun<16, 1, Resample>;
    }
    return f.channels == 2 ? &MixRun<8, 2, Resample> : &MixRun<8, 1, Resample>;
}

// Rounds halves away from zero: 1.5 gives 2 and -1.5 gives -2. The limits come first because
// converting an out-of-range float to an integer is undefined.
int16_t Clip(float v) {
    if (v >= 32767.0f) return 32767;
    if (v <= -32768.0f) return -32768;
    return static_cast<int16_t>(v >= 0.0f ? v + 0.5f : v - 0.5f);
}

}  // namespace

// Amplitude falls tenfold per 20 dB, hence the divisor 2000: -600 gives about 0.501 and -2000
// gives 0.1.
float MixerGain(int hundredthsDb) {
    if (hundredthsDb <= kVolumeSilent) return 0.0f;
    if (hundredthsDb >= 0) return 1.0f;
    return std::pow(10.0f, static_cast<float>(hundredthsDb) / 2000.0f);
}

class MixerVoice;

class MixerCore {
  public:
    MixerCore() { voices.reserve(128); }

    void Mix(int16_t* out, int frames);

    std::mutex mutex;
    // Not owned: a voice adds itself when built and takes itself out when destroyed.
    std::vector<MixerVoice*> voices;
    float accum[kChunkFrames * 2];
};

class MixerVoice final : public SoundBuffer {
  public:
    MixerVoice(std::shared_ptr<MixerCore> core, std::shared_ptr<Samples> samples)
        : core_(std::move(core)), samples_(std::move(samples)) {
        const PcmFormat& f = samples_->format;
        // Same-rate buffers (nearly all of them) take the plain copy loop.
        step_ = (static_cast<uint64_t>(f.samplesPerSec) << 32) / Audio::kOutputRate;
        // A 22050 Hz buffer steps half a frame (1 << 31) and interpolates; at 44100 Hz the step is
        // exactly kOne, so the fraction stays 0.
        run_ = step_ == kOne ? PickRun<false>(f) : PickRun<true>(f);
        std::lock_guard lock(core_->mutex);
        core_->voices.push_back(this);
    }

    // Waits for a running mix, so that no mix still uses this voice once its members go.
    ~MixerVoice() override {
        std::lock_guard lock(core_->mutex);
        auto& v = core_->voices;
        v.erase(std::find(v.begin(), v.end(), this));
    }

    const PcmFormat& Format() const override { return samples_->format; }
    uint32_t Size() const override { return samples_->size; }
    const MixerCore* Core() const { return core_.get(); }
    const std::shared_ptr<Samples>& SharedSamples() const { return samples_; }

    bool Write(uint32_t offset, const void* data, uint32_t bytes) override {
        // Compared by subtraction because offset + bytes could wrap. With size 1000 and offset
        // 990, 20 bytes are refused since 20 > 10.
        if (offset > samples_->size || bytes > samples_->size - offset) return false;
        std::lock_guard lock(core_->mutex);
        // Duplicates share these bytes and so play the new data too; the common lock keeps a mix
        // from reading half a write.
        if (bytes) std::memcpy(samples_->bytes.get() + offset, data, bytes);
        return true;
    }

    void Play(bool loop) override {
        std::lock_guard lock(core_->mutex);
        playing_ = true;
        loop_ = loop;
    }
    void Stop() override {
        std::lock_guard lock(core_->mutex);
        playing_ = false;
    }
    bool IsPlaying() const override {
        std::lock_guard lock(core_->mutex);
        return playing_;
    }
    uint32_t Position() const override {
        std::lock_guard lock(core_->mutex);
        return static_cast<uint32_t>(pos_ >> 32) * static_cast<uint32_t>(Align());
    }
    void SetPosition(uint32_t byte) override {
        std::lock_guard lock(core_->mutex);
        // Rounds down to a whole frame; a byte at or past the end goes to 0.
        const uint32_t frame = byte / static_cast<uint32_t>(Align());
        pos_ = frame < samples_->frames ? static_cast<uint64_t>(frame) << 32 : 0;
    }

    void SetVolume(int hundredthsDb) override {
        std::lock_guard lock(core_->mutex);
        volume_ = std::clamp(hundredthsDb, kVolumeSilent, kVolumeFull);
        UpdateGains();
    }
    void SetPan(int hundredthsDb) override {
        std::lock_guard lock(core_->mutex);
        pan_ = std::clamp(hundredthsDb, kPanLeft, kPanRight);
        UpdateGains();
    }
    int Volume() const override {
        std::lock_guard lock(core_->mutex);
        return volume_;
    }
    int Pan() const override {
        std::lock_guard lock(core_->mutex);
        return pan_;
    }

    void SetNotifications(const uint32_t* positions, int count, NotifyFn fn,
                          void* context) override {
        // Declared before the lock, so that building the new list and, after the swap, freeing the
        // old one both happen outside it.
        std::vector<uint32_t> frames;
        for (int i = 0; i < count; ++i) {
            if (positions[i] < samples_->size) {
                frames.push_back(positions[i] / static_cast<uint32_t>(Align()));
            }
        }
        std::lock_guard lock(core_->mutex);
        notifyFrames_.swap(frames);
        notify_ = notifyFrames_.empty() ? nullptr : fn;
        notifyContext_ = context;
    }

    // With the core locked.
    bool Playing() const { return playing_; }
    void MixInto(float* acc, int frames) {
        const Samples& s = *samples_;
        const uint64_t end = static_cast<uint64_t>(s.frames) << 32;
        RunState st{&s, loop_, pos_, step_, gainLeft_, gainRight_};
        int done = 0;
        while (done < frames) {
            // A looping voice can finish a run beyond the end; the modulo keeps the overshoot, so
            // the loop stays in step. It needs a non-zero end, which CreateBuffer ensures by
            // refusing empty buffers.
            if (st.pos >= end) st.pos %= end;
            // Output frames until the end, rounded up. Four frames at a step of 1.5 give ceil(4 /
            // 1.5) = 3, read at 0, 1.5 and 3.
            const uint64_t left = (end - st.pos + st.step - 1) / st.step;
            const int n = static_cast<int>(std::min<uint64_t>(frames - done, left));
            const auto first = static_cast<uint32_t>(st.pos >> 32);
            run_(st, acc + 2 * done, n);
            done += n;
            if (notify_) {
                // Every frame the position moved past, the last one included.
                const uint64_t last = std::min<uint64_t>(st.pos >> 32, s.frames);
                for (uint32_t f : notifyFrames_) {
                    if (f >= first && f < last) notify_(notifyContext_);
                }
            }
            if (st.pos >= end && !loop_) {
                // Played through: stopped, back at the start.
                playing_ = false;
                st.pos = 0;
                break;
            }
        }
        pos_ = st.pos;
    }

  private:
    int Align() const { return samples_->format.BlockAlign(); }
    // Must run after either level changes, since mixing reads just the two gains. Volume -600 with
    // pan 2000 gives about 0.501 right and 0.0501 left.
    void UpdateGains() {
        const float gain = MixerGain(volume_);
        gainLeft_ = gain * (pan_ > 0 ? MixerGain(-pan_) : 1.0f);
        gainRight_ = gain * (pan_ < 0 ? MixerGain(pan_) : 1.0f);
    }

    std::shared_ptr<MixerCore> core_;
    std::shared_ptr<Samples> samples_;
    RunFn run_ = nullptr;
    uint64_t step_ = kOne;
    // Guarded by the core's lock.
    bool playing_ = false;
    bool loop_ = false;
    uint64_t pos_ = 0;
    int volume_ = 0;
    int pan_ = 0;
    float gainLeft_ = 1.0f;
    float gainRight_ = 1.0f;
    std::vector<uint32_t> notifyFrames_;
    NotifyFn notify_ = nullptr;
    void* notifyContext_ = nullptr;
};

void MixerCore::Mix(int16_t* out, int frames) {
    std::lock_guard lock(mutex);
    while (frames > 0) {
        const int n = std::min(frames, kChunkFrames);
        std::fill(accum, accum + 2 * n, 0.0f);
        for (MixerVoice* voice : voices) {
            // Playing() rather than IsPlaying(), which would lock the mutex this thread already
            // holds.
            if (voice->Playing()) voice->MixInto(accum, n);
        }
        for (int i = 0; i < 2 * n; ++i) out[i] = Clip(accum[i]);
        out += 2 * n;
        frames -= n;
    }
}

MixerAudio::MixerAudio() : core_(std::make_shared<MixerCore>()) {}

MixerAudio::~MixerAudio() = default;

std::unique_ptr<SoundBuffer> MixerAudio::CreateBuffer(const PcmFormat& format, uint32_t bytes) {
    if (!IsOpen() || !format.Valid() || bytes > kMaxBufferBytes) return nullptr;
    const auto align = static_cast<uint32_t>(format.BlockAlign());
    auto samples = std::make_shared<Samples>();
    samples->format = format;
    // A trailing partial frame is dropped: 10 bytes of 16-bit stereo make 2 frames and a size of
    // 8.
    samples->frames = bytes / align;
    samples->size = samples->frames * align;
    if (samples->frames == 0) return nullptr;
    samples->bytes.reset(new (std::nothrow) uint8_t[samples->size]);
    if (!samples->bytes) return nullptr;
    // Unsigned 8-bit samples have their zero level at 0x80.
    std::memset(samples->bytes.get(), format.bitsPerSample == 8 ? 0x80 : 0, samples->size);
    return std::make_unique<MixerVoice>(core_, std::move(samples));
}

std::unique_ptr<SoundBuffer> MixerAudio::DuplicateBuffer(const SoundBuffer& original) {
    // A foreign SoundBuffer casts to null; a voice of another MixerAudio has another core, whose
    // lock would not cover mixing here.
    const auto* voice = dynamic_cast<const MixerVoice*>(&original);
    if (!IsOpen() || !voice || voice->Core() != core_.get()) return nullptr;
    // The samples live until the last voice over them goes, so the original may be destroyed
    // first.
    return std::make_unique<MixerVoice>(core_, voice->SharedSamples());
}

void MixerAudio::Mix(int16_t* out, int frames) {
    core_->Mix(out, frames);
}

}  // namespace plat
