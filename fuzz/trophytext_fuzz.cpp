// Any bytes as the achievement table: records land only inside the table,
// every stored text reads back within its field, without a newline, and a
// record's texts read back for its own number only.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "menu/trophy.h"

namespace {

void Check(const uint8_t (&field)[trophy::kFieldBytes]) {
    const std::string s = trophy::Unscramble(field, trophy::kFieldBytes);
    if (s.size() >= static_cast<size_t>(trophy::kFieldBytes)) std::abort();
    if (s.find('\n') != std::string::npos || s.find('\r') != std::string::npos) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<TrophyMsgInf> records(trophy::kCount);
    TrophyMsgInf::Parse(records.data(), data, size);
    for (int n = 0; n < trophy::kCount; ++n) {
        const TrophyMsgInf& r = records[static_cast<size_t>(n)];
        if (r.id != -1 && r.id != n) std::abort();
        if (r.id == -1) continue;
        Check(r.title);
        for (const auto& set : r.text)
            for (const auto& line : set) Check(line);
    }
    return 0;
}
