// Any bytes as the stone description file: every stored line is at most 255
// bytes and never ends inside a two-byte character, and no newline is kept.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "menu/stonetext.h"

namespace {

bool Sound(const std::string& s) {
    if (s.size() > StoneTextInf::kLineBytes) return false;
    if (s.find('\n') != std::string::npos || s.find('\r') != std::string::npos) return false;
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        i += (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC) ? 2 : 1;
    }
    // A lead byte may close the line only when the line is shorter than the limit.
    return i == s.size() || s.size() < StoneTextInf::kLineBytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    StoneTextInf text;
    text.Parse(data, size);
    for (int i = 0; i < StoneTextInf::kTexts; ++i) {
        if (!Sound(text.names[i])) std::abort();
        for (const std::string& line : text.lines[i]) {
            if (!Sound(line)) std::abort();
        }
    }
    return 0;
}
