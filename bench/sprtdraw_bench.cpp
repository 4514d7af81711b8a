// One drawn frame of 20,000 sprites through the sprite manager's draw path:
// corners, snapping, culling, colours, states and the quad batch, submitted to
// the null graphics device. The sprites come in runs of 64 sharing a texture
// (four textures) and a blend mode (all ten), a quarter of them turned, a few
// off screen. Reports the draw calls per frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "core/mother.h"
#include "core/rand.h"
#include "platform/null/null_gfx.h"
#include "sprite/sprtlib.h"
#include "tools/format/anm_builder.h"

namespace {

constexpr int kSprites = 20000;
constexpr int kRunLength = 64;
constexpr int kTextures = 4;
constexpr int kFirstSlot = 1;

// One entry: a blank 256x256 texture, one 16x16 rectangle and a script that
// shows it.
std::vector<uint8_t> AnmFileBytes() {
    AnmEntry entry = AnmEntry::Dynamic("@bench", 256, 256);
    entry.AddSprite(0, 0, 16, 16);
    entry.AddScript(AnmScript().Sprite(0, 0));
    AnmFile file;
    file.Add(std::move(entry));
    return file.Build();
}

// The null device without the recording: only counts what it is given, so the
// figure is the sprite path's own.
class CountingDevice : public plat::NullDevice {
  public:
    CountingDevice() : NullDevice(plat::PresentParams()) {}
    bool DrawPrimitiveUP(plat::PrimitiveType type, int primitiveCount, plat::VertexFormat format,
                         const void* vertices, size_t vertexCount) override {
        if (CheckedVertexCount(type, primitiveCount, vertices, vertexCount) == 0) return false;
        ++drawCalls;
        primitives += primitiveCount;
        (void)format;
        return true;
    }
    int64_t drawCalls = 0;
    int64_t primitives = 0;
};

class DrawWorld {
  public:
    bool Init(std::unique_ptr<plat::GfxDevice> device) {
        std::vector<ArcSource> files;
        for (int t = 0; t < kTextures; ++t) files.push_back({Name(t), AnmFileBytes()});
        if (!archive_.Open(files)) return Fail(archive_.error().c_str());

        g_mother.device = std::move(device);
        g_mother.zWriteState = 255;
        ViewInf& view = g_mother.views[g_mother.curView];
        view.clipLeft = 0, view.clipTop = 0, view.clipRight = 640, view.clipBottom = 480;

        manager_ = new SprtCtrlInf();
        g_sprtCtrl = manager_;
        SprtGroupInf* groups[kTextures] = {};
        for (int t = 0; t < kTextures; ++t) {
            groups[t] = preloadAnimAsync(kFirstSlot + t, Name(t).c_str());
            if (groups[t] == nullptr) return Fail("cannot load an animation file");
        }
        while (!manager_->IsAnimLoadDone()) manager_->postloadAnimTick();
        for (SprtGroupInf* g : groups) {
            if (!g->IsReady()) return Fail("an animation file did not build");
        }

        RandInf rand(kRandPresentation);
        rand.Seed(777);
        sprites_ = std::make_unique<SprtInf[]>(kSprites);
        for (int i = 0; i < kSprites; ++i) {
            SprtInf& s = sprites_[i];
            s.Reset();
            const int run = i / kRunLength;
            const int t = run % kTextures;
            s.spriteSlot = kFirstSlot + t;
            groups[t]->SetSprite(&s, 0);
            s.blendMode = static_cast<uint8_t>(run / kTextures % 10);
            // About 5% start off screen and are culled.
            const float x = static_cast<float>(rand.Range(680)) - 20.0f;
            const float y = static_cast<float>(rand.Range(520)) - 20.0f;
            s.pos = {x, y, 0.0f};
            if (i % 4 == 3) {
                s.renderType = 1;
                s.rotation.z = static_cast<float>(rand.Range(628)) / 100.0f - 3.14f;
            }
            s.color = 0xC0000000u | (rand.Range(0x1000000));
            s.color2 = 0xFF808080u;
            if (i % 16 == 5) s.renderFlags[1] = 2 << 2;  // a gradient now and then
        }
        return true;
    }
    ~DrawWorld() {
        delete manager_;
        g_sprtCtrl = nullptr;
        g_mother.device.reset();
    }
    void Frame() {
        manager_->BeginFrame();
        for (int i = 0; i < kSprites; ++i) manager_->DrawSprt(&sprites_[i]);
        manager_->Flush();
    }
    const SprtCtrlInf& Manager() const { return *manager_; }

  private:
    static std::string Name(int t) { return "draw" + std::to_string(t) + ".anm"; }
    static bool Fail(const char* why) {
        std::fprintf(stderr, "sprtdraw_bench: %s\n", why);
        return false;
    }

    BenchArchive archive_;  // outlives the manager and the device
    SprtCtrlInf* manager_ = nullptr;
    std::unique_ptr<SprtInf[]> sprites_;
};

void BM_SpriteDrawFrame(benchmark::State& state) {
    auto device = std::make_unique<CountingDevice>();
    CountingDevice* counting = device.get();
    DrawWorld world;
    if (!world.Init(std::move(device))) {
        state.SkipWithError("set-up failed");
        return;
    }
    world.Frame();
    const int64_t drawsBefore = counting->drawCalls;
    const int64_t trianglesBefore = counting->primitives;
    for (auto _ : state) world.Frame();
    const double frames = static_cast<double>(state.iterations());
    state.counters["draw_calls"] = static_cast<double>(counting->drawCalls - drawsBefore) / frames;
    state.counters["triangles"] =
        static_cast<double>(counting->primitives - trianglesBefore) / frames;
    state.counters["sprites"] = kSprites;
}
BENCHMARK(BM_SpriteDrawFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same into the recording null device, which copies every vertex it is
// given: what a test run costs.
void BM_SpriteDrawFrameRecorded(benchmark::State& state) {
    auto device = std::make_unique<plat::NullDevice>(plat::PresentParams());
    plat::NullDevice* recording = device.get();
    DrawWorld world;
    if (!world.Init(std::move(device))) {
        state.SkipWithError("set-up failed");
        return;
    }
    double draws = 0;
    for (auto _ : state) {
        world.Frame();
        draws += static_cast<double>(recording->draws.size());
        recording->draws.clear();
    }
    state.counters["draw_calls"] = draws / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SpriteDrawFrameRecorded)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
