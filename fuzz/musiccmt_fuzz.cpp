// Any bytes as the music comment table: at most 32 tracks, every stored text
// within its field and without a newline.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "menu/musicroom.h"

namespace {

void Check(const std::string& s, size_t limit) {
    if (s.size() > limit) std::abort();
    if (s.find('\n') != std::string::npos || s.find('\r') != std::string::npos) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MusicCommentTable table;
    table.Parse(data, size);
    if (table.count < 0 || table.count > MusicCommentTable::kTracks) std::abort();
    for (int i = 0; i < MusicCommentTable::kTracks; ++i) {
        Check(table.files[i], MusicCommentTable::kFileBytes);
        Check(table.titles[i], MusicCommentTable::kTextBytes);
        for (const std::string& c : table.comments[i]) Check(c, MusicCommentTable::kTextBytes);
        if (i >= table.count && !table.files[i].empty()) std::abort();
    }
    return 0;
}
