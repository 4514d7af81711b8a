// Laser calculation and drawing: the full list of 512 lasers, 128 line lasers
// 400 long travelling down the playfield (16 of them beside the player,
// grazing it without a hit), 128 infinite lasers 600 long turning about
// origins above the playfield, and 256 curve lasers of 128 nodes circling on a
// bending path, 600 frames old. One calculation frame of the laser manager on
// the null platform per iteration; the drawing (strips built and sent to the
// null device) timed apart. The line lasers are put back every 30 frames,
// outside the timing; afterwards it checks that all 512 lasers live and the
// player was grazed but never hit.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "bullet/bullet.h"
#include "bullet/laser.h"
#include "core/memctrl.h"
#include "core/mother.h"
#include "core/rand.h"
#include "game/gamestate.h"
#include "platform/null/null_gfx.h"
#include "player/player.h"
#include "sprite/sprtlib.h"
#include "tools/demo/bullet_anm.h"

namespace {

constexpr int kLines = 128;
constexpr int kGrazing = 16;
constexpr int kInfinite = 128;
constexpr int kCurves = 256;
constexpr int kLasers = kLines + kInfinite + kCurves;
constexpr int kLinePeriod = 30;  // frames between putting the line lasers back
const FVector kPlayerAt{0.0f, 400.0f, 0.0f};

// The null device without the recording: only counts what it is given, so the
// figure is the lasers' own.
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

class LaserWorld {
  public:
    bool Init() {
        if (!archive_.Open({{"bullet.anm", BulletAnmFile().Build()}})) {
            return Fail(archive_.error().c_str());
        }
        auto device = std::make_unique<CountingDevice>();
        device_ = device.get();
        g_mother.device = std::move(device);
        manager_ = new SprtCtrlInf();
        g_sprtCtrl = manager_;
        SprtGroupInf* group = preloadAnimAsync(LaserInf::kAnmSlot, "bullet.anm");
        if (group == nullptr) return Fail("cannot load the bullet sprite file");
        while (!manager_->IsAnimLoadDone()) manager_->postloadAnimTick();
        if (!group->IsReady()) return Fail("the bullet sprite file did not build");

        player_ = MemCtrlInf::New<PlayerInf>("bench PlayerInf");
        if (player_ == nullptr) return Fail("no player");
        *player_->GetPos() = kPlayerAt;
        g_gameState.sides[0].player.Set(player_);
        g_gameState.stats.status[0].Reset(0);
        g_gameState.BindStatus(0);
        randGameplay().Seed(4321);
        lasers_ = LaserInf::Create(0);
        if (lasers_ == nullptr) return Fail("the laser manager could not be created");

        // Line lasers down the playfield, already at their length; the
        // grazing ones 10 to 30 from the player's centre (their boxes reach
        // 4 across it, the graze 40).
        for (int i = 0; i < kLines; ++i) {
            LaserLineArgInf r;
            const float x = i < kGrazing ? (i % 2 == 0 ? 1.0f : -1.0f) * (10.0f + (i / 2) * 2.5f)
                                         : -180.0f + static_cast<float>(i - kGrazing) * 3.2f;
            r.pos = {x, i < kGrazing ? 0.0f : -300.0f, 0.0f};
            r.angle = kHalfPi;
            r.startLength = r.maxLength = 400.0f;
            r.speed = 1.0f;
            r.width = 8.0f;
            r.type = i % 17;
            r.colour = i % 16;
            r.flags = 1;
            r.shotSound = r.stepSound = -1;
            if (lasers_->AddLaser(r) == 0) return Fail("no line laser");
            lineStarts_.push_back({static_cast<LaserLineInf*>(lasers_->List().next->item), r.pos});
        }
        // Turning about origins 250 above the playfield: 600 long, they reach
        // down to y 350 at most, clear of the player.
        for (int i = 0; i < kInfinite; ++i) {
            LaserInfiniteArgInf r;
            r.pos = {-160.0f + static_cast<float>(i) * 2.5f, -250.0f, 0.0f};
            r.angle = static_cast<float>(i) * 0.05f;
            r.turnSpeed = i % 2 == 0 ? 0.01f : -0.01f;
            r.startLength = r.maxLength = 600.0f;
            r.width = 16.0f;
            r.fullFrames = 1 << 30;
            r.type = i % 17;
            r.colour = i % 16;
            r.flags = 2;
            r.shotSound = r.stepSound = -1;
            if (lasers_->AddLaser(r) == 0) return Fail("no infinite laser");
        }
        // Circles of radius 100 (speed 2, a turn of 0.02 a frame) about
        // centres between y 110 and 240: y 10 to 340.
        LaserSteps bend(2);
        bend[0].kind = 3;
        bend[0].ip[0] = -1;  // for good
        bend[0].fp[1] = 0.02f;
        for (int i = 0; i < kCurves; ++i) {
            LaserCurveArgInf r;
            r.pos = {-90.0f + static_cast<float>(i % 16) * 12.0f,
                     10.0f + static_cast<float>(i / 16) * 8.0f, 0.0f};
            r.angle = 0.0f;
            r.speed = 2.0f;
            r.width = 8.0f;
            r.nodeCount = 128;
            r.type = 4;
            r.colour = i % 16;
            r.flags = 1;
            r.steps = bend;
            r.startTime = 600.0f;
            r.shotSound = r.stepSound = -1;
            if (lasers_->AddLaser(r) == 0) return Fail("no curve laser");
        }
        return true;
    }
    ~LaserWorld() {
        LaserInf::DeleteForSide(0);
        g_gameState.sides[0].player.Delete();
        g_gameState.sides[0].status = nullptr;
        delete manager_;
        g_sprtCtrl = nullptr;
        g_mother.device.reset();
    }
    void Calc() { lasers_->CalcAll(); }
    void Draw() {
        manager_->BeginFrame();
        lasers_->DrawAll();
        manager_->Flush();
    }
    // Outside the timing: the line lasers back at their start every 30 frames.
    void KeepLines() {
        if (++frames_ % kLinePeriod != 0) return;
        for (const LineStart& s : lineStarts_) {
            s.laser->pos = s.pos;
            s.laser->travelled = 0.0f;
        }
    }
    int Count() const { return lasers_->GetCount(); }
    int64_t DrawCalls() const { return device_->drawCalls; }
    bool PlayerUntouched() const { return player_->state == PlayerInf::kAlive; }
    int Grazes() const { return g_gameState.stats.status[0].GetGrazeTotal(); }

  private:
    struct LineStart {
        LaserLineInf* laser;
        FVector pos;
    };
    static bool Fail(const char* why) {
        std::fprintf(stderr, "laser_bench: %s\n", why);
        return false;
    }

    BenchArchive archive_;  // outlives the manager
    SprtCtrlInf* manager_ = nullptr;
    CountingDevice* device_ = nullptr;
    PlayerInf* player_ = nullptr;
    LaserInf* lasers_ = nullptr;
    std::vector<LineStart> lineStarts_;
    int frames_ = 0;
};

bool Check(benchmark::State& state, const LaserWorld& world) {
    if (world.Count() == kLasers && world.PlayerUntouched() && world.Grazes() > 0) return true;
    const std::string why = std::to_string(world.Count()) + " lasers, the player " +
                            (world.PlayerUntouched() ? "untouched" : "hit") + ", " +
                            std::to_string(world.Grazes()) + " grazes";
    state.SkipWithError(why.c_str());
    return false;
}

template <bool Drawing>
void LaserFrame(benchmark::State& state) {
    LaserWorld world;
    if (!world.Init()) {
        state.SkipWithError("set-up failed");
        return;
    }
    for (int i = 0; i < 60; ++i) {
        world.Calc();
        world.KeepLines();
    }
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (Drawing) {
            world.Draw();
        } else {
            world.Calc();
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (Drawing) world.Calc();
        world.KeepLines();
    }
    if (!Check(state, world)) return;
    const double usPerFrame = seconds * 1e6 / static_cast<double>(state.iterations());
    state.counters["us_per_frame"] = usPerFrame;
    if (Drawing) {
        state.counters["draw_calls"] =
            static_cast<double>(world.DrawCalls()) / static_cast<double>(state.iterations());
    }
    std::printf("laser %s: %.1f us for %d lasers (%d grazes)\n",
                Drawing ? "drawing" : "calculation", usPerFrame, world.Count(), world.Grazes());
}

void BM_LaserCalc(benchmark::State& state) {
    LaserFrame<false>(state);
}
void BM_LaserDraw(benchmark::State& state) {
    LaserFrame<true>(state);
}
BENCHMARK(BM_LaserCalc)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_LaserDraw)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
