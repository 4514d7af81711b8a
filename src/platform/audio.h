// Sound output: buffers of PCM that play once or looping into one stereo mix
// at 44100 Hz. Volume and pan keep DirectSound's scale: hundredths of a
// decibel, volume -10000 (silence) to 0 (as recorded), pan -10000 (left only)
// to 10000 (right only), where a negative pan lowers the right channel by its
// size and a positive pan the left.
#pragma once

#include <cstdint>
#include <memory>

namespace plat {

// Linear PCM: 8-bit samples are unsigned, 16-bit samples signed little-endian;
// stereo frames are left then right.
struct PcmFormat {
    int channels = 2;  // 1 or 2
    int samplesPerSec = 44100;
    int bitsPerSample = 16;  // 8 or 16

    int BlockAlign() const { return channels * bitsPerSample / 8; }
    // Whether the mixer can play it.
    bool Valid() const {
        return (channels == 1 || channels == 2) && (bitsPerSample == 8 || bitsPerSample == 16) &&
               samplesPerSec >= 1000 && samplesPerSec <= 192000;
    }
    bool operator==(const PcmFormat&) const = default;
};

inline constexpr int kVolumeSilent = -10000;
inline constexpr int kVolumeFull = 0;
inline constexpr int kPanLeft = -10000;
inline constexpr int kPanRight = 10000;

// Called by the mixer when playback passes a notification position. It runs
// on the mixing thread while the mixer is locked: it must be quick and must
// not call back into the audio service.
using NotifyFn = void (*)(void* context);

class SoundBuffer {
  public:
    virtual ~SoundBuffer() = default;

    virtual const PcmFormat& Format() const = 0;
    virtual uint32_t Size() const = 0;  // bytes, a whole number of frames

    // Copies bytes into the buffer; false (and nothing copied) when the range
    // does not lie inside it.
    virtual bool Write(uint32_t offset, const void* data, uint32_t bytes) = 0;

    // Plays from the current position; a buffer that does not loop stops at
    // its end and goes back to 0.
    virtual void Play(bool loop) = 0;
    // Stops; the position stays.
    virtual void Stop() = 0;
    virtual bool IsPlaying() const = 0;
    // The byte the mixer reads next; everything before it has been mixed, so
    // it is both the play and the write cursor.
    virtual uint32_t Position() const = 0;
    virtual void SetPosition(uint32_t byte) = 0;

    // Values outside the ranges are clamped.
    virtual void SetVolume(int hundredthsDb) = 0;
    virtual void SetPan(int hundredthsDb) = 0;
    virtual int Volume() const = 0;
    virtual int Pan() const = 0;

    // `fn` runs each time playback moves past one of the byte positions.
    // Replaces any earlier set; count 0 removes them.
    virtual void SetNotifications(const uint32_t* positions, int count, NotifyFn fn,
                                  void* context) = 0;
};

class Audio {
  public:
    static constexpr int kOutputRate = 44100;

    virtual ~Audio() = default;

    // Opens the output device; false when there is none. Opening an open
    // device does nothing.
    virtual bool Open() = 0;
    // Closes the device; buffers still alive are kept but no longer heard.
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;

    // A stopped buffer of `bytes` bytes of silence at position 0, volume 0 and
    // pan 0; null when the device is closed or the format or size is unusable.
    virtual std::unique_ptr<SoundBuffer> CreateBuffer(const PcmFormat& format, uint32_t bytes) = 0;
    // Another buffer over the same samples with its own position, volume and
    // pan, so one sound can play several times at once; null when the device
    // is closed or `original` is not one of this service's buffers.
    virtual std::unique_ptr<SoundBuffer> DuplicateBuffer(const SoundBuffer& original) = 0;
};

}  // namespace plat
