// One frame of the sprite manager's calculation step with 20,000 live sprites,
// each running a typical animation script: an eased move, a turn, a colour
// change and a fade restarted every 60 frames, a counter stepped every frame,
// and a wait for the next frame. Reports sprites per millisecond.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "core/mathutil.h"
#include "core/rand.h"
#include "core/timer.h"
#include "sprite/sprtlib.h"
#include "tools/format/anm_builder.h"

namespace {

constexpr int kSprites = 20000;
constexpr int kSlot = 1;
constexpr char kFileName[] = "bench.anm";

// Script variables.
constexpr int kI0 = 10000;
constexpr int kRandAngle = 10010;
constexpr int kRandSigned = 10012;
constexpr int kFloatRange = 10027;

AnmScript TypicalScript() {
    const AnmOperand randSigned = AnmScript::FloatVar(kRandSigned);
    AnmScript s;
    s.Sprite(0, 0).SetFloat(0, AnmScript::FloatVar(kFloatRange), 200.0f);
    s.Label("top")
        .MoveTo(0, 60, 4, randSigned, randSigned, 0.0f)
        .Op(411, 0, {60, 0, AnmScript::FloatVar(kRandAngle)})  // turn
        .Op(408, 0, {60, 0, 255, 128, 0})                      // colour
        .FadeTo(0, 60, 0, 0)
        .SetInt(0, AnmScript::Var(kI0), 0);
    s.Label("step")
        .Op(102, 1, {AnmScript::Var(kI0), 1})  // add
        .Branch(208, 1, AnmScript::Var(kI0), 59, "step", 0)
        .Jump(1, "top", 0);
    return s;
}

// One entry: a blank 256x256 texture, one 32x32 rectangle, one script.
std::vector<uint8_t> AnmFileBytes() {
    AnmEntry entry = AnmEntry::Dynamic("@bench", 256, 256);
    entry.AddSprite(0, 0, 32, 32);
    entry.AddScript(TypicalScript());
    AnmFile file;
    file.Add(std::move(entry));
    return file.Build();
}

class SpriteWorld {
  public:
    bool Init() {
        if (!archive_.Open({{kFileName, AnmFileBytes()}})) return Fail(archive_.error().c_str());

        manager_ = new SprtCtrlInf();
        g_sprtCtrl = manager_;
        group_ = preloadAnimAsync(kSlot, kFileName);
        if (group_ == nullptr) return Fail("cannot load the animation file");
        while (!manager_->IsAnimLoadDone()) manager_->postloadAnimTick();
        if (!group_->IsReady()) return Fail("the animation file did not build");

        g_rand[kRandPresentation].Seed(12345);
        for (int i = 0; i < kSprites; ++i) {
            const FVector pos(static_cast<float>(i % 384), static_cast<float>(i / 384 * 8), 0);
            SprtID id;
            group_->CreateSprtEx(&id, nullptr, 0, &pos, 0.0f, 10, 0);
            if (id.id == 0) return Fail("a sprite was refused");
            // Spread the restarts over the frames.
            for (int k = 0; k < i % 60; ++k) manager_->getSprt(id)->RunScript();
        }
        return true;
    }
    ~SpriteWorld() {
        delete manager_;
        g_sprtCtrl = nullptr;
    }
    void Frame() { manager_->UpdateMainList(); }

  private:
    static bool Fail(const char* why) {
        std::fprintf(stderr, "sprite_bench: %s\n", why);
        return false;
    }

    BenchArchive archive_;  // outlives the manager
    SprtCtrlInf* manager_ = nullptr;
    SprtGroupInf* group_ = nullptr;
};

void BM_SpriteFrame(benchmark::State& state) {
    SpriteWorld world;
    if (!world.Init()) {
        state.SkipWithError("set-up failed");
        return;
    }
    for (int i = 0; i < 120; ++i) world.Frame();
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        world.Frame();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["sprites_per_ms"] =
        static_cast<double>(kSprites) * static_cast<double>(state.iterations()) / (seconds * 1e3);
}
BENCHMARK(BM_SpriteFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
