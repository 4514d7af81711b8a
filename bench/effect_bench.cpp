// One frame of the bullet-cancel spark (effect kind 4) after a full pool's
// cancel: 2,000 live sparks of every age, each growing its zigzag line
// (Calc) and drawing it as a coloured line strip (Draw) into the null
// device. Reports the draw calls per frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "core/memctrl.h"
#include "core/mother.h"
#include "core/rand.h"
#include "platform/null/null_gfx.h"
#include "sprite/effects/effects.h"
#include "sprite/sprtlib.h"

namespace {

constexpr int kSparks = 2000;
constexpr int kLife = EffectShortLineEffectInf::kPoints;

// Counts what it is given without recording it.
class CountingDevice : public plat::NullDevice {
  public:
    CountingDevice() : NullDevice(plat::PresentParams()) {}
    bool DrawPrimitiveUP(plat::PrimitiveType type, int primitiveCount, plat::VertexFormat,
                         const void* vertices, size_t vertexCount) override {
        if (CheckedVertexCount(type, primitiveCount, vertices, vertexCount) == 0) return false;
        ++drawCalls;
        return true;
    }
    int64_t drawCalls = 0;
};

class SparkWorld {
  public:
    explicit SparkWorld(std::unique_ptr<plat::GfxDevice> device) {
        g_mother.device = std::move(device);
        manager_ = new SprtCtrlInf();
        g_sprtCtrl = manager_;
        g_rand[kRandPresentation].Seed(4242);
        carriers_ = std::make_unique<SprtInf[]>(kSparks);
        for (int i = 0; i < kSparks; ++i) {
            SprtInf& s = carriers_[i];
            s.Reset();
            s.flags |= SprtInf::kFlagVisible;
            Start(s, i);
            // Every age at once, as a cancel's sparks are a frame later for the next cancel.
            for (int f = 0; f < i % (kLife - 1); ++f) s.effect->Calc();
        }
    }
    ~SparkWorld() {
        for (int i = 0; i < kSparks; ++i) carriers_[i].DropEffect();
        delete manager_;
        g_sprtCtrl = nullptr;
        g_mother.device.reset();
    }
    void Frame() {
        manager_->BeginFrame();
        for (int i = 0; i < kSparks; ++i) {
            SprtInf& s = carriers_[i];
            if (s.effect->Calc() != 0) Start(s, i);  // an ended spark is replaced
            manager_->DrawSprt(&s);
        }
        manager_->Flush();
    }

  private:
    static void Start(SprtInf& s, int i) {
        EffectArgInf args;
        args.pos = {static_cast<float>(i % 40) * 16.0f, static_cast<float>(i / 40) * 9.0f, 0.0f};
        args.color = 0xFFFFFFFFu;
        effectAttachShortLine(&s, &args, 0);
    }

    SprtCtrlInf* manager_ = nullptr;
    std::unique_ptr<SprtInf[]> carriers_;
};

void BM_CancelSparkFrame(benchmark::State& state) {
    auto device = std::make_unique<CountingDevice>();
    CountingDevice* counting = device.get();
    SparkWorld world(std::move(device));
    world.Frame();
    const int64_t before = counting->drawCalls;
    for (auto _ : state) world.Frame();
    state.counters["draw_calls"] =
        static_cast<double>(counting->drawCalls - before) / static_cast<double>(state.iterations());
    state.counters["sparks"] = kSparks;
}
BENCHMARK(BM_CancelSparkFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
