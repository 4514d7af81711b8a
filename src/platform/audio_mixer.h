// The mixer behind every audio backend: each playing buffer is read at its own
// rate, scaled by its volume and pan, summed in float and clipped to 16 bits.
// Buffers and the mix share one short lock; mixing never allocates.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/audio.h"

namespace plat {

class MixerCore;

class MixerAudio : public Audio {
  public:
    MixerAudio();
    ~MixerAudio() override;
    MixerAudio(const MixerAudio&) = delete;
    MixerAudio& operator=(const MixerAudio&) = delete;

    std::unique_ptr<SoundBuffer> CreateBuffer(const PcmFormat& format, uint32_t bytes) override;
    std::unique_ptr<SoundBuffer> DuplicateBuffer(const SoundBuffer& original) override;

    // Writes `frames` stereo frames at kOutputRate (left, right, 16 bits) of
    // every playing buffer and moves them on; notifications run from here.
    void Mix(int16_t* out, int frames);

  private:
    // Shared with the buffers, which may outlive the service.
    std::shared_ptr<MixerCore> core_;
};

// Amplitude factor of a level in hundredths of a decibel; 0 at -10000.
float MixerGain(int hundredthsDb);

}  // namespace plat
