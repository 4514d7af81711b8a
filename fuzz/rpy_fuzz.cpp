// Any bytes as a replay file: the checks refuse it, or every stage they
// accept has its frames and speed bytes inside the body and a header of its
// own index.
#include <cstdint>
#include <cstdlib>

#include "game/replay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    replay::Parsed parsed;
    if (replay::Parse(data, size, parsed) != 0) return 0;
    const size_t body = parsed.body.size();
    for (int n = 0; n < rpyfmt::kStages; ++n) {
        const replay::Parsed::Stage& s = parsed.stages[n];
        if (!s.present) continue;
        if (s.header + rpyfmt::kStageHeaderSize > body || parsed.Header(n).stage != n) std::abort();
        if (s.frameCount < 0 || s.speedCount < 0 ||
            s.speeds + static_cast<size_t>(s.speedCount) > body)
            std::abort();
        for (int f = 0; f < s.frameCount; ++f) (void)parsed.FrameAt(n, f);
    }
    return 0;
}
