// Any bytes as a compiled script file, loaded and, when the loader takes it,
// run: each of its first functions as the main context of an owner with a few
// variables, for a bounded number of frames. No script may crash the program
// or run without end inside one frame.
#include <cstdint>
#include <vector>

#include "core/log.h"
#include "script/eclres.h"
#include "script/eclvm.h"

namespace {

constexpr int kFunctions = 4;
constexpr int kFrames = 40;

// Owner variables -101..-104 (ints) and -105..-108 (floats); every other
// opcode is accepted and does nothing, except that 300 stops for the frame.
class FuzzOwner : public SptInf {
  public:
    int ExecCommand(SptExec& x) override { return x.opcode() == 300 ? -1 : 0; }
    int32_t GetIntVar(int id) override {
        int32_t* p = RefIntVar(id);
        return p != nullptr ? *p : 0;
    }
    int32_t* RefIntVar(int id) override {
        return id <= -101 && id >= -104 ? &ints[-101 - id] : nullptr;
    }
    float GetFloatVar(int id) override {
        float* p = RefFloatVar(id);
        return p != nullptr ? *p : 0.0f;
    }
    float* RefFloatVar(int id) override {
        return id <= -105 && id >= -108 ? &floats[-105 - id] : nullptr;
    }

    int32_t ints[4] = {};
    float floats[4] = {};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> image(data, data + size);
    SptResourceInf res;
    if (res.Load(image.data(), image.size()) >= 0) {
        for (int function = 0; function < res.functionCount && function < kFunctions; ++function) {
            FuzzOwner owner;
            owner.mainCtx.rankMask = static_cast<uint8_t>(1u << (function % 5));
            owner.StartMain(&res, function);
            for (int frame = 0; frame < kFrames; ++frame) {
                if (owner.RunAll(frame % 7 == 6 ? 0.0f : 1.0f) != 0) break;
            }
        }
    }
    g_log = LogInf();
    return 0;
}
