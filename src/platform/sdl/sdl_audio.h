// Audio over SDL2: one output device at 44100 Hz, 16-bit stereo, whose
// callback runs the mixer.
#pragma once

#include <cstdint>

#include "platform/audio_mixer.h"

namespace plat {

class SdlAudio : public MixerAudio {
  public:
    ~SdlAudio() override;

    bool Open() override;
    void Close() override;
    bool IsOpen() const override { return device_ != 0; }

  private:
    static void Callback(void* self, uint8_t* stream, int length);

    uint32_t device_ = 0;
};

}  // namespace plat
