#include "platform/sdl/sdl_audio.h"

#include <SDL.h>

#include <cstdio>

namespace plat {

namespace {

// About 23 ms per callback: short enough for sound effects to start on the
// frame that asks for them.
constexpr Uint16 kCallbackFrames = 1024;

}  // namespace

SdlAudio::~SdlAudio() {
    Close();
}

bool SdlAudio::Open() {
    if (device_) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "SDL_InitSubSystem (audio): %s\n", SDL_GetError());
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = kOutputRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = kCallbackFrames;
    want.callback = &SdlAudio::Callback;
    want.userdata = this;
    // SDL converts to whatever the device really takes.
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        std::fprintf(stderr, "SDL_OpenAudioDevice: %s\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    device_ = device;
    SDL_PauseAudioDevice(device, 0);
    return true;
}

void SdlAudio::Close() {
    if (!device_) return;
    // Waits for a running callback.
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::Callback(void* self, uint8_t* stream, int length) {
    static_cast<SdlAudio*>(self)->Mix(reinterpret_cast<int16_t*>(stream), length / 4);
}

}  // namespace plat
