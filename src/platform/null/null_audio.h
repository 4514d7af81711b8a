// Audio for tests: the real mixer, driven by the test instead of a sound card.
// Output moves only when the test renders it, so positions, notifications and
// fades advance exactly as far as the test says.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/audio_mixer.h"

namespace plat {

class NullAudio : public MixerAudio {
  public:
    bool Open() override;
    void Close() override { open_ = false; }
    bool IsOpen() const override { return open_; }

    // Plays `frames` frames of output and answers them (left, right, ...);
    // while the device is closed nothing moves and the output is silence.
    std::vector<int16_t> Render(int frames);

    bool failOpen = false;  // no device to be had
    int opens = 0;          // successful opens

  private:
    std::atomic<bool> open_{false};
};

// The process-wide null audio (the default of plat::Get()).
NullAudio& DefaultNullAudio();

}  // namespace plat
