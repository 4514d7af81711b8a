/*
 * Opens without a sound card and mixes only when asked to render.
 */
#include "platform/null/null_audio.h"

namespace plat {

bool NullAudio::Open() {
    if (failOpen) return false;
    if (!open_) ++opens;
    open_ = true;
    return true;
}

std::vector<int16_t> NullAudio::Render(int frames) {
    // Two zeroed samples per frame: 3 frames give 6, and a negative count gives none.
    std::vector<int16_t> out(static_cast<size_t>(frames > 0 ? frames : 0) * 2);
    if (open_ && frames > 0) Mix(out.data(), frames);
    return out;
}

NullAudio& DefaultNullAudio() {
    static NullAudio audio;
    return audio;
}

}  // namespace plat
