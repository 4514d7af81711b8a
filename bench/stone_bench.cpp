// The second yellow stone's closing ring over a full pool: the heaviest frames
// of the stone weapons. The game is set up as the stone tests set it up
// (DemoModuleGame: the game's module table on the demo data, the stone
// manager from its start-up row), with the first character, the second
// yellow as main stone at full power and the player at the bottom centre;
// then 2000 standing bullets, 50
// columns by 40 rows over the playfield above the player, and the attack's
// end starts the ring: every frame its radius grows by 10 and every bullet
// inside becomes one of the player's shots.
//
// Timed, on the null platform: the stone manager's, the bullet manager's and
// the player's shots' calculation of each frame (the drawing, the sprite
// manager and the rest of the game are not), by the thread's CPU clock around
// each frame. The sprite manager's pass runs after each frame, untimed, as in
// the game, so deleted sprites are freed.
// - The sweep: each iteration refills the pool and restarts the ring outside
//   the timing, then runs the ring's 60 frames, timing each, as the game
//   meets them. It prints the mean frame and the heaviest frame (by its mean
//   over the iterations) with the bullets converted in it.
// - The whole pool in one frame: each iteration refills the pool and puts
//   the ring at its last radius, 590, taking in the whole playfield; one
//   frame then converts all 2000 bullets at once. No game frame can convert
//   more, so this bounds the heaviest frame.
// Each converted bullet fires the stone's attack group, five shots with their
// sprites and hit objects, so the whole pool makes 10,000 shots: the set-up
// between iterations is slow, and each runs a fixed few iterations.
// Afterwards each checks that the pool was emptied and shots were made.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "bench_support.h"
#include "bullet/bullet.h"
#include "bullet/etama.h"
#include "core/fps.h"
#include "core/func.h"
#include "core/main.h"
#include "core/mother.h"
#include "core/rand.h"
#include "core/timer.h"
#include "game/gamestate.h"
#include "platform/null/null_gfx.h"
#include "player/player.h"
#include "player/stone.h"
#include "player/stoneweapon.h"
#include "sprite/sprtlib.h"
#include "tools/demo/demo_module_game.h"

namespace {

constexpr int kBullets = BulletInf::kPoolSize;
constexpr int kColumns = 50;
constexpr int kChara = 0;
constexpr int kLevel = 4;
constexpr int kStageRow = 1;
constexpr int kRingFrames = StoneYellow2Inf::kRingFrames;
const FVector kPlayerAt{0.0f, 400.0f, 0.0f};
// Frames for cancelled bullets to vanish between iterations, at most.
constexpr int kSettleFrames = 600;

class StoneWorld {
  public:
    bool Init() {
        if (!archive_.Open(DemoModuleGame::Files())) return Fail(archive_.error().c_str());

        g_funcCtrl = &chains_;
        g_app = AppInf();
        g_fps = nullptr;
        gameSpeed = 1.0f;
        g_mother.SetQuitRequest(0);
        g_mother.device = std::make_unique<plat::NullDevice>(plat::PresentParams());
        manager_ = new SprtCtrlInf();
        g_sprtCtrl = manager_;

        // The game's set-up as the stone tests make it.
        if (!modules_.Open()) return Fail(modules_.error().c_str());
        randGameplay().Seed(4321);
        const int stones[4] = {kStoneYellow2, 8, 8, 8};  // the others follow the main stone
        if (!modules_.Start(kChara, stones, kLevel, kStageRow))
            return Fail(modules_.error().c_str());
        weapons_ = modules_.weapons();
        player_ = modules_.player();
        bullets_ = gameGetBullets(0);
        if (bullets_ == nullptr) return Fail("no bullets");
        ring_ = dynamic_cast<StoneYellow2Inf*>(weapons_->StoneAt(kStoneMain));
        if (ring_ == nullptr) return Fail("the main stone is not the second yellow");
        player_->SetPos(kPlayerAt.x, kPlayerAt.y);

        // The attack starts at a full charge and ends at once: the ring.
        weapons_->AddCharge(g_gameState.stats.status[0].GetStoneChargeMax());
        if (weapons_->GetAttackState() != WeaponStoneInf::kRunning)
            return Fail("the attack did not start");
        ring_->attackTimer.Set(0);
        weapons_->Calc();
        if (weapons_->GetAttackState() != WeaponStoneInf::kIdle || ring_->ringTimer.current <= 0)
            return Fail("the attack did not end in the ring");
        return true;
    }

    ~StoneWorld() {
        modules_.Close();
        delete manager_;
        g_sprtCtrl = nullptr;
        g_mother.device.reset();
        chains_.Shutdown();
        g_funcCtrl = nullptr;
    }

    // Outside the timing: the shots of the last iteration released, its
    // bullets vanished,
    // a full pool of standing bullets, the ring at the frame whose radius is
    // `radius`. False when the pool is not full.
    bool Prepare(float radius) {
        ring_->ringTimer.Set(0);
        player_->shots.ClearAll();
        for (int i = 0; i < kSettleFrames && !Empty(); ++i) {
            bullets_->CalcAll();
            player_->shots.Calc();
            manager_->OnCalcGame();
        }
        // The released shots' sprites are only marked; the manager frees them.
        manager_->OnCalcGame();
        if (!Empty()) return Fail("the last iteration's bullets and shots did not go");
        const EtamaArgRef still = EtamaArgInf::Create();
        still->aimMode = 1;
        still->shotSound = still->stepSound = -1;
        for (int i = 0; i < kBullets; ++i) {
            EtamaShotInf shot;
            shot.ways = 1;
            shot.rows = 1;
            shot.type = i % 17;
            shot.colour = i % 16;
            // 7.6 apart across the playfield's width, 9 apart from y 20 to
            // 371, clear of the player's hit at y 400.
            shot.pos = {static_cast<float>(i % kColumns) * 7.6f - 186.0f,
                        static_cast<float>(i / kColumns) * 9.0f + 20.0f, 0.0f};
            bullets_->Shoot(shot, still);
        }
        if (Uncancelled() != kBullets) {
            std::fprintf(stderr, "stone_bench: %d bullets\n", Uncancelled());
            return false;
        }
        ring_->ringTimer.Set(kRingFrames - static_cast<int>(radius / StoneYellow2Inf::kRingGrowth));
        return true;
    }

    // The timed frame.
    void Frame() {
        weapons_->Calc();
        bullets_->CalcAll();
        player_->shots.Calc();
    }
    // The rest of the game's frame that matters here, untimed: the sprite
    // manager runs the sprites' scripts and frees the deleted ones.
    void Sprites() { manager_->OnCalcGame(); }

    bool RingRunning() const { return ring_->ringTimer.current > 0; }
    int Uncancelled() const {
        int n = 0;
        LinkInf<BulletDataInf*>& head = bullets_->LiveList();
        for (auto* node = head.next; node != &head; node = node->next)
            n += node->item->state != BulletDataInf::kCancelled;
        return n;
    }
    int Shots() const { return player_->shots.CountActive(); }
    bool PlayerAlive() const { return player_->state == PlayerInf::kAlive; }

  private:
    bool Empty() const { return bullets_->LiveList().IsEmpty() && Shots() == 0; }
    static bool Fail(const char* why) {
        std::fprintf(stderr, "stone_bench: %s\n", why);
        return false;
    }

    BenchArchive archive_;  // outlives the managers
    FuncCtrlInf chains_;
    SprtCtrlInf* manager_ = nullptr;
    DemoModuleGame modules_;
    WeaponStoneInf* weapons_ = nullptr;
    StoneYellow2Inf* ring_ = nullptr;
    PlayerInf* player_ = nullptr;
    BulletInf* bullets_ = nullptr;
};

// The thread's CPU time: on a shared machine the wall clock also counts the
// time other programs take the core.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double Seconds(double since) {
    return ThreadSeconds() - since;
}

void BM_StoneRingSweep(benchmark::State& state) {
    StoneWorld world;
    if (!world.Init()) {
        state.SkipWithError("set-up failed");
        return;
    }
    std::array<double, kRingFrames> frameSeconds{};
    std::array<int, kRingFrames> converted{};
    int shots = 0;
    int left = kBullets;
    for (auto _ : state) {
        if (!world.Prepare(0.0f)) {
            state.SkipWithError("no full pool");
            return;
        }
        double sweep = 0.0;
        int live = world.Uncancelled();
        for (int f = 0; f < kRingFrames && world.RingRunning(); ++f) {
            const double start = ThreadSeconds();
            world.Frame();
            const double s = Seconds(start);
            sweep += s;
            frameSeconds[f] += s;
            world.Sprites();
            const int now = world.Uncancelled();
            converted[f] = live - now;
            live = now;
            shots = std::max(shots, world.Shots());
        }
        left = live;
        state.SetIterationTime(sweep);
    }
    if (left != 0 || shots == 0 || !world.PlayerAlive()) {
        const std::string why = std::to_string(left) + " bullets left, " + std::to_string(shots) +
                                " shots, the player " + (world.PlayerAlive() ? "alive" : "hit");
        state.SkipWithError(why.c_str());
        return;
    }
    const double n = static_cast<double>(state.iterations());
    const auto heaviest = std::max_element(frameSeconds.begin(), frameSeconds.end());
    const int at = static_cast<int>(heaviest - frameSeconds.begin());
    double total = 0.0;
    for (double s : frameSeconds) total += s;
    const double meanUs = total * 1e6 / n / kRingFrames;
    const double heaviestUs = *heaviest * 1e6 / n;
    state.counters["mean_us_per_frame"] = meanUs;
    state.counters["heaviest_us"] = heaviestUs;
    state.counters["heaviest_converted"] = converted[at];
    state.counters["max_shots"] = shots;
    std::printf(
        "stone ring sweep: %.1f us a frame over %d frames; heaviest frame %.1f us (radius %d, "
        "%d bullets converted); at most %d shots live\n",
        meanUs, kRingFrames, heaviestUs, at * 10, converted[at], shots);
}
BENCHMARK(BM_StoneRingSweep)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(3);

void BM_StoneRingWholePool(benchmark::State& state) {
    StoneWorld world;
    if (!world.Init()) {
        state.SkipWithError("set-up failed");
        return;
    }
    double seconds = 0.0;
    int left = kBullets;
    int shots = 0;
    for (auto _ : state) {
        if (!world.Prepare(static_cast<float>(kRingFrames - 1) * StoneYellow2Inf::kRingGrowth)) {
            state.SkipWithError("no full pool");
            return;
        }
        const double start = ThreadSeconds();
        world.Frame();
        const double s = Seconds(start);
        seconds += s;
        state.SetIterationTime(s);
        left = world.Uncancelled();
        shots = world.Shots();
    }
    if (left != 0 || shots == 0 || !world.PlayerAlive()) {
        const std::string why = std::to_string(left) + " bullets left, " + std::to_string(shots) +
                                " shots, the player " + (world.PlayerAlive() ? "alive" : "hit");
        state.SkipWithError(why.c_str());
        return;
    }
    const double usPerFrame = seconds * 1e6 / static_cast<double>(state.iterations());
    state.counters["us_per_frame"] = usPerFrame;
    state.counters["shots"] = shots;
    std::printf("stone ring, whole pool in one frame: %.1f us, %d bullets converted, %d shots\n",
                usPerFrame, kBullets, shots);
}
BENCHMARK(BM_StoneRingWholePool)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
