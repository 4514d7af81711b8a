// Any bytes as a compiled script file: the loader must refuse it or register
// functions whose names and instructions all lie inside the image, each
// function ending in an instruction it cannot run past. An enemy
// resource reads the extra header too (no archive is open, so every include
// fails cleanly).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/log.h"
#include "script/ecl_format.h"
#include "script/eclres.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> image(data, data + size);
    {
        SptResourceInf res;
        if (res.Load(image.data(), image.size()) >= 0) {
            if (!sptCheckImage(image.data(), image.size())) std::abort();
            const uint8_t* end = image.data() + image.size();
            for (int i = 0; i < res.functionCount; ++i) {
                const SptFuncEntry* f = res.Function(i);
                if (f->entry < image.data() || f->end > end || f->Code() > f->end) std::abort();
                const char* name = f->name;
                if (std::memchr(name, 0, end - reinterpret_cast<const uint8_t*>(name)) == nullptr) {
                    std::abort();
                }
                if (res.FindFunction(name) < 0) std::abort();
                // The function's instructions fill it exactly; the last one
                // cannot run past its end.
                int last = -1;
                const uint8_t* p = f->Code();
                while (p < f->end) {
                    if (f->end - p < ecl::kInsHeadSize) std::abort();
                    const int s = ecl::Read16(p + ecl::kInsOffSize);
                    if (s < ecl::kInsHeadSize || s > f->end - p) std::abort();
                    last = static_cast<int16_t>(ecl::Read16(p + ecl::kInsOffOpcode));
                    p += s;
                }
                if (last != ecl::kOpEnd && last != ecl::kOpReturn && last != ecl::kOpJump)
                    std::abort();
            }
        }
    }
    {
        EclAnmTable table{};
        EclResourceInf res(0, &table);
        res.Load(image.data(), image.size());
        for (SprtGroupInf* g : table) {
            if (g != nullptr) std::abort();  // no sprite manager: nothing loads
        }
    }
    g_log = LogInf();
    return 0;
}
