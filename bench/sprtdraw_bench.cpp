// One drawn frame of 20,000 sprites through the sprite manager's draw path:
// corners, snapping, culling, colours, states and the quad batch, submitted to
// the null graphics device. The sprites come in runs of 64 sharing a texture
// (four textures) and a blend mode (all ten), a quarter of them turned, a few
// off screen. Reports the draw calls per frame.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/rand.h"
#include "core/sprtlib.h"
#include "game/mother.h"
#include "pack/ArcMngr.h"
#include "pack/ArcWriter.h"
#include "platform/null/null_gfx.h"

namespace {

constexpr int kSprites = 20000;
constexpr int kRunLength = 64;
constexpr int kTextures = 4;
constexpr int kFirstSlot = 1;

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, size_t at, uint16_t v) {
    std::memcpy(&b[at], &v, sizeof v);
}
void Put32(Bytes& b, size_t at, uint32_t v) {
    std::memcpy(&b[at], &v, sizeof v);
}

// One entry: a blank 256x256 texture, one 16x16 rectangle and a script that
// shows it.
Bytes AnmFileBytes() {
    constexpr size_t kSpriteTable = 0x40;
    constexpr size_t kScriptTable = kSpriteTable + 4;
    constexpr size_t kRecord = kScriptTable + 8;
    constexpr size_t kName = kRecord + 40;
    constexpr size_t kScript = kName + 8;
    constexpr size_t kScriptSize = 12 + 8;  // sprite 0, end
    Bytes b(kScript + kScriptSize, 0);
    Put32(b, 0x00, 8);
    Put16(b, 0x04, 1);
    Put16(b, 0x06, 1);
    Put16(b, 0x0a, 256);
    Put16(b, 0x0c, 256);
    Put16(b, 0x0e, 1);
    Put32(b, 0x10, kName);
    Put32(b, kSpriteTable, kRecord);
    Put32(b, kScriptTable, 0);
    Put32(b, kScriptTable + 4, kScript);
    const float record[9] = {0, 0, 16, 16, 0, 0, 1, 1, 0};
    for (int i = 0; i < 9; ++i) Put32(b, kRecord + 4 + 4 * i, std::bit_cast<uint32_t>(record[i]));
    std::memcpy(&b[kName], "@bench", 7);
    Put16(b, kScript, 300);
    Put16(b, kScript + 2, 12);
    Put16(b, kScript + 12, 0xffff);
    Put16(b, kScript + 14, 8);
    return b;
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
        const ArcBuildResult archive = ArcBuild(files);
        if (!archive.ok) return Fail(archive.error.c_str());
        path_ = "/tmp/qelo_sprtdraw_bench_" + std::to_string(getpid()) + ".dat";
        FILE* f = std::fopen(path_.c_str(), "wb");
        if (f == nullptr) return Fail("cannot write the archive");
        std::fwrite(archive.bytes.data(), 1, archive.bytes.size(), f);
        std::fclose(f);
        if (!g_arcMngr.Open(path_.c_str())) return Fail("cannot open the archive");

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
        g_arcMngr.Close();
        if (!path_.empty()) std::remove(path_.c_str());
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

    std::string path_;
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
