// One frame of the stage background with 1,000 instances: the script step
// and camera, the view test of every instance and the drawing of the visible
// ones (fogged ground tiles the device transforms, billboard trees) through
// the sprite manager into the null graphics device; beside it, shape sprites
// rebuilding their vertex lists at the end of their script frame (rings,
// arcs, bands and world-space rings of 65 vertex pairs). The camera moves
// forward over the ground, so the visible set changes from frame to frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "core/func.h"
#include "core/main.h"
#include "core/mother.h"
#include "game/background.h"
#include "platform/null/null_gfx.h"
#include "sprite/sprtlib.h"
#include "tools/demo/demo_background.h"
#include "tools/format/anm_builder.h"

namespace {

constexpr int kGroundRows = 160;  // of kDemoGroundColumns tiles: 800
constexpr int kTreeRows = 100;    // of two trees: 200
constexpr int kShapeSprites = 100;
constexpr int kShapePairs = 65;
constexpr int kShapeSlot = 10;
constexpr const char* kStd = "bench.std";
constexpr const char* kShapeAnm = "shapes.anm";

// Stage 1's objects and script over 1,000 instances. Spread: the ground and
// the rows of trees reach far beyond the draw distance, most are culled.
// Dense: a wood of 1,000 trees right ahead of the camera, most are drawn.
std::vector<uint8_t> StdBytes(bool dense) {
    StdFileDef f = DemoStage1Std();
    f.instances.clear();
    if (dense) {
        for (int i = 0; i < kGroundRows * kDemoGroundColumns + kTreeRows * 2; ++i) {
            const float x = static_cast<float>(i % 20) * 20.0f - 190.0f;
            const float y = static_cast<float>(i / 20) * 20.0f + 300.0f;
            f.instances.push_back({1, {x, y, 0.0f}});
        }
        return f.Build();
    }
    for (int row = 0; row < kGroundRows; ++row) {
        for (int column = 0; column < kDemoGroundColumns; ++column) {
            const float x =
                (static_cast<float>(column) - (kDemoGroundColumns - 1) / 2.0f) * kDemoTile;
            f.instances.push_back({0, {x, static_cast<float>(row - 1) * kDemoTile, 0.0f}});
        }
    }
    for (int row = 0; row < kTreeRows; ++row) {
        for (float x : {-176.0f, 176.0f}) {
            f.instances.push_back({1, {x, static_cast<float>(row) * 256.0f, 0.0f}});
        }
    }
    return f.Build();
}

// Five shape scripts: screen ring (600), arc (601), band and flat ring in
// the world (609, 610) and a world ring (633), each of kShapePairs pairs;
// each goes on every frame (a jump back at time 1), so each rebuilds.
std::vector<uint8_t> ShapeAnmBytes() {
    const AnmOperand i0 = AnmScript::Var(10000);
    const AnmOperand i1 = AnmScript::Var(10001);
    AnmEntry entry = AnmEntry::Dynamic("@shapes", 64, 64);
    entry.AddSprite(0, 0, 64, 64);
    const auto common = [&](AnmScript& s) {
        s.Sprite(0, 0).SetInt(0, i0, kShapePairs).SetInt(0, i1, 2);
    };
    AnmScript ring;
    common(ring);
    ring.Shape(0, 600, {kShapePairs}).Pos(0, 320, 240).Scale(0, 8.0f, 40.0f);
    ring.RotateSpeed(0, 0, 0, 0.01f).Label("frame").Jump(1, "frame", 0);
    AnmScript arc;
    common(arc);
    arc.Shape(0, 601, {kShapePairs}).Pos(0, 200, 200).Scale(0, 6.0f, 30.0f);
    arc.Rotate(0, 2.0f, 0, 0).RotateSpeed(0, 0, 0, 0.02f).Label("frame").Jump(1, "frame", 0);
    AnmScript band;
    common(band);
    band.Shape(0, 609, {kShapePairs});
    band.SetFloat(0, AnmScript::FloatVar(10004), 3.0f)
        .SetFloat(0, AnmScript::FloatVar(10005), 40.0f);
    band.SetFloat(0, AnmScript::FloatVar(10006), 120.0f).Label("frame").Jump(1, "frame", 0);
    AnmScript flat;
    common(flat);
    flat.Shape(0, 610, {kShapePairs});
    flat.SetFloat(0, AnmScript::FloatVar(10004), 6.0f)
        .SetFloat(0, AnmScript::FloatVar(10005), 20.0f);
    flat.SetFloat(0, AnmScript::FloatVar(10006), 90.0f).Label("frame").Jump(1, "frame", 0);
    AnmScript world;
    world.Sprite(0, 0).Shape(0, 633, {kShapePairs});
    world.SetFloat(0, AnmScript::FloatVar(10004), 10.0f)
        .SetFloat(0, AnmScript::FloatVar(10005), 60.0f);
    world.RotateSpeed(0, 0, 0, 0.03f).Label("frame").Jump(1, "frame", 0);
    for (AnmScript* s : {&ring, &arc, &band, &flat, &world}) entry.AddScript(std::move(*s));
    AnmFile file;
    file.Add(std::move(entry));
    return file.Build();
}

// The null device without the recording: only counts what it is given.
class CountingDevice : public plat::NullDevice {
  public:
    CountingDevice() : NullDevice(plat::PresentParams()) {}
    bool DrawPrimitiveUP(plat::PrimitiveType type, int primitiveCount, plat::VertexFormat format,
                         const void* vertices, size_t vertexCount) override {
        if (CheckedVertexCount(type, primitiveCount, vertices, vertexCount) == 0) return false;
        ++drawCalls;
        (void)format;
        return true;
    }
    int64_t drawCalls = 0;
};

class BackgroundWorld {
  public:
    bool Init(bool dense) {
        if (!archive_.Open({{kStd, StdBytes(dense)},
                            {kDemoBg1Anm, DemoStage1BgAnm().Build()},
                            {kShapeAnm, ShapeAnmBytes()}})) {
            return Fail(archive_.error().c_str());
        }
        g_funcCtrl = &chains_;
        g_app.layout = appLayoutForMode(kModeWindow640, 0, 0, false);
        auto device = std::make_unique<CountingDevice>();
        device_ = device.get();
        g_mother.device = std::move(device);
        g_mother.SetupViews();
        g_mother.views[MotherInf::kStageCameraView] = g_mother.views[0];
        manager_ = std::make_unique<SprtCtrlInf>();
        g_sprtCtrl = manager_.get();

        // Loaded ahead, as the game's loading does: the background's own wait
        // would block this thread, which builds the textures.
        SprtGroupInf* shapes = preloadAnimAsync(kShapeSlot, kShapeAnm);
        SprtGroupInf* stage = preloadAnimAsync(BackGroundInf::kAnmSlot, kDemoBg1Anm);
        if (shapes == nullptr || stage == nullptr) return Fail("cannot load the animation files");
        while (!manager_->IsAnimLoadDone()) manager_->postloadAnimTick();
        bg_ = BackGroundInf::Create(kStd, 0);
        if (bg_ == nullptr || !shapes->IsReady()) return Fail("cannot set up the background");
        bg_->Enable();

        shapes_ = std::make_unique<SprtInf[]>(kShapeSprites);
        for (int i = 0; i < kShapeSprites; ++i) {
            SprtInf& s = shapes_[i];
            s.Reset();
            shapes->SetupSprtNoParent(&s, i % 5);
        }
        return true;
    }
    ~BackgroundWorld() {
        if (shapes_) {
            for (int i = 0; i < kShapeSprites; ++i) shapes_[i].FreeUserData();
        }
        BackGroundInf::DeleteSlot(0);
        manager_.reset();
        g_sprtCtrl = nullptr;
        g_mother.device.reset();
        chains_.Shutdown();
        g_funcCtrl = nullptr;
    }
    void Frame() {
        bg_->Calc();
        for (int i = 0; i < kShapeSprites; ++i) shapes_[i].RunScript();
        manager_->BeginFrame();
        bg_->DrawBase();
        bg_->DrawOverlay();
        g_mother.SelectView(2);
        for (int i = 0; i < kShapeSprites; ++i) manager_->DrawSprt(&shapes_[i]);
        manager_->Flush();
    }
    const BackGroundInf& Background() const { return *bg_; }
    int64_t DrawCalls() const { return device_->drawCalls; }

  private:
    static bool Fail(const char* why) {
        std::fprintf(stderr, "background_bench: %s\n", why);
        return false;
    }

    BenchArchive archive_;  // outlives the manager and the device
    FuncCtrlInf chains_;
    CountingDevice* device_ = nullptr;
    std::unique_ptr<SprtCtrlInf> manager_;
    BackGroundInf* bg_ = nullptr;
    std::unique_ptr<SprtInf[]> shapes_;
};

void BM_BackgroundFrame(benchmark::State& state) {
    BackgroundWorld world;
    if (!world.Init(state.range(0) != 0)) {
        state.SkipWithError("set-up failed");
        return;
    }
    world.Frame();
    const int64_t drawsBefore = world.DrawCalls();
    double drawn = 0, culled = 0;
    for (auto _ : state) {
        world.Frame();
        drawn += world.Background().drawnInstances;
        culled += world.Background().culledInstances;
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["instances"] = static_cast<double>(world.Background().File().instances.size());
    state.counters["drawn"] = drawn / frames;
    state.counters["culled"] = culled / frames;
    state.counters["draw_calls"] = static_cast<double>(world.DrawCalls() - drawsBefore) / frames;
    state.counters["shapes"] = kShapeSprites;
}
// Argument 0: the instances spread along the stage; 1: dense ahead.
BENCHMARK(BM_BackgroundFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
