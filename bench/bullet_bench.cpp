// Bullet calculation: a full pool of 2000 bullets, each running timed
// transform steps (endless turning loops, wall bounces, stop-and-redirect)
// and tested against the player, 500 of them circling inside the
// player's graze band without ever touching it. One calculation frame of the
// bullet manager on the null platform per iteration; reports the time per
// frame, and checks outside the timing that every bullet is still live and
// the player was grazed but never hit.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "bullet/bullet.h"
#include "core/memctrl.h"
#include "core/mother.h"
#include "core/rand.h"
#include "game/gamestate.h"
#include "platform/null/null_gfx.h"
#include "player/player.h"
#include "sprite/sprtlib.h"
#include "tools/lib/bullet_anm.h"

namespace {

constexpr int kBullets = BulletInf::kPoolSize;
constexpr int kInGrazeBand = 500;
const FVector kPlayerAt{0.0f, 400.0f, 0.0f};

EtamaTransformInf StepOf(int kind, float f0, float f1, int i0, int i1 = 0, int i2 = 0) {
    EtamaTransformInf t;
    t.kind = kind;
    t.fp[0] = f0;
    t.fp[1] = f1;
    t.ip[0] = i0;
    t.ip[1] = i1;
    t.ip[2] = i2;
    return t;
}

EtamaArgRef PatternOf(std::vector<EtamaTransformInf> steps) {
    EtamaArgRef p = EtamaArgInf::Create();
    p->aimMode = 1;
    p->shotSound = -1;
    p->stepSound = -1;
    steps.push_back({});
    p->transforms = std::move(steps);
    return p;
}

class BulletWorld {
  public:
    bool Init() {
        if (!archive_.Open({{"bullet.anm", BulletAnmFile().Build()}})) {
            return Fail(archive_.error().c_str());
        }
        // The null device takes the picture's texture.
        g_mother.device = std::make_unique<plat::NullDevice>(plat::PresentParams());
        manager_ = new SprtCtrlInf();
        g_sprtCtrl = manager_;
        SprtGroupInf* group = preloadAnimAsync(BulletInf::kAnmSlot, "bullet.anm");
        if (group == nullptr) return Fail("cannot load the bullet sprite file");
        while (!manager_->IsAnimLoadDone()) manager_->postloadAnimTick();
        if (!group->IsReady()) return Fail("the bullet sprite file did not build");

        player_ = MemCtrlInf::New<PlayerInf>("bench PlayerInf");
        if (player_ == nullptr) return Fail("no player");
        *player_->GetPos() = kPlayerAt;
        g_gameState.sides[0].player.Set(player_);
        g_gameState.stats.status[0].Reset(0);
        g_gameState.BindStatus(0);
        bullets_ = BulletInf::Create(0);
        if (bullets_ == nullptr) return Fail("the bullet manager could not be created");
        randGameplay().Seed(4321);

        // Endless turning: a circle of radius speed / turn, beside the start.
        const EtamaArgRef circle =
            PatternOf({StepOf(3, 0.0f, 0.05f, 120), StepOf(16, 0.0f, 0.0f, 0, 0)});
        const EtamaArgRef tightCircle =
            PatternOf({StepOf(3, 0.0f, 0.1f, 120), StepOf(16, 0.0f, 0.0f, 0, 0)});
        // Bouncing off all four walls of the upper playfield (y 104 to 344,
        // clear of the player's graze band).
        bullets_->SetBounceArea(384.0f, 240.0f);
        const EtamaArgRef bounce = PatternOf({StepOf(6, -999.0f, 0.0f, 1000000, 0xf)});
        // Slowing to a stop and turning a third of a turn every 30 frames:
        // small triangles that stay where they are.
        const EtamaArgRef redirect =
            PatternOf({StepOf(4, 2.0f * kPi / 3.0f, 1.5f, 30, 1000000, 0)});
        const EtamaArgRef patterns[3] = {circle, bounce, redirect};

        for (int i = 0; i < kBullets; ++i) {
            EtamaShotInf shot;
            shot.ways = 1;
            shot.rows = 1;
            shot.type = i % 17;
            shot.colour = i % 16;
            shot.angle1 = static_cast<float>(i) * 0.37f;
            if (i < kInGrazeBand) {
                // Circles of radius 5 starting 15 to 29 pixels from the
                // player: 5 to 39 pixels away, always within the graze reach
                // (40) and never over the player's centre (a hit needs it
                // within the bullet's radius, at most 4 here).
                const float around = static_cast<float>(i) * 2.39996f;
                const float d = 15.0f + static_cast<float>(i % 15);
                shot.pos = {kPlayerAt.x + d * std::cos(around), kPlayerAt.y + d * std::sin(around),
                            0.0f};
                shot.speed1 = shot.speed2 = 0.5f;
                bullets_->Shoot(shot, tightCircle);
            } else {
                // Circles of radius 20 to 40 that stay on the playfield.
                shot.pos = {static_cast<float>(i % 25) * 8.0f - 100.0f,
                            static_cast<float>(i / 25 % 30) * 6.0f + 130.0f, 0.0f};
                shot.speed1 = shot.speed2 = 1.0f + static_cast<float>(i % 3) * 0.5f;
                bullets_->Shoot(shot, patterns[i % 3]);
            }
        }
        return true;
    }
    ~BulletWorld() {
        BulletInf::DeleteForSide(0);
        g_gameState.sides[0].player.Delete();
        g_gameState.sides[0].status = nullptr;
        delete manager_;
        g_sprtCtrl = nullptr;
        g_mother.device.reset();
    }
    void Frame() { bullets_->CalcAll(); }
    int Live() const { return bullets_->GetLiveCount(); }
    bool PlayerUntouched() const { return player_->state == PlayerInf::kAlive; }
    int Grazes() const { return g_gameState.stats.status[0].GetGrazeTotal(); }

  private:
    static bool Fail(const char* why) {
        std::fprintf(stderr, "bullet_bench: %s\n", why);
        return false;
    }

    BenchArchive archive_;  // outlives the manager
    SprtCtrlInf* manager_ = nullptr;
    PlayerInf* player_ = nullptr;
    BulletInf* bullets_ = nullptr;
};

void BM_BulletFrame(benchmark::State& state) {
    BulletWorld world;
    if (!world.Init()) {
        state.SkipWithError("set-up failed");
        return;
    }
    for (int i = 0; i < 60; ++i) world.Frame();
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        world.Frame();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double usPerFrame = seconds * 1e6 / static_cast<double>(state.iterations());
    if (world.Live() != kBullets || !world.PlayerUntouched() || world.Grazes() == 0) {
        const std::string why = std::to_string(world.Live()) + " bullets live, the player " +
                                (world.PlayerUntouched() ? "untouched" : "hit") + ", " +
                                std::to_string(world.Grazes()) + " grazes";
        state.SkipWithError(why.c_str());
        return;
    }
    state.counters["us_per_frame"] = usPerFrame;
    state.counters["bullets"] = static_cast<double>(world.Live());
    state.counters["grazes"] = static_cast<double>(world.Grazes());
    std::printf("bullet frame: %.1f us for %d bullets, %d grazes\n", usPerFrame, world.Live(),
                world.Grazes());
}
BENCHMARK(BM_BulletFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
