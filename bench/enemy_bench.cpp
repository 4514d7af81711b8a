// Enemy calculation: 500 enemies, each running a movement script (a phase
// stepped and turned into a sine weave every frame) and turning on its
// motion record; and the damage step: 100 enemies with life under 256 live
// hit objects standing in for the player's shots, 20 of them also probing
// for a one-touch death. One calculation frame on the null platform per
// iteration.
#include <benchmark/benchmark.h>

#include <climits>

#include "bench_support.h"
#include "bullet/hit.h"
#include "core/func.h"
#include "core/memctrl.h"
#include "core/mother.h"
#include "enemy/enemy.h"
#include "enemy/enemyctl.h"
#include "enemy/enemyhooks.h"
#include "game/gamestate.h"
#include "platform/null/null_gfx.h"
#include "player/player.h"
#include "script/eclops.h"
#include "sprite/sprtlib.h"
#include "tools/demo/demo_stage.h"
#include "tools/format/ecl_builder.h"

namespace {

constexpr int kEnemies = 500;
constexpr const char* kScript = "bench.ecl";

std::vector<uint8_t> MovementScript() {
    using namespace ecl::core;
    EclFile file;
    file.Add("main").Frame(0).Wait(0, 1000000).Return();
    file.Add("move")
        .Frame(12)
        .PushFloat(0, 0.0f)
        .PopFloat(0, EclOperand::LocalF(0))
        .Label("loop")
        .PushFloat(0, EclOperand::LocalF(0))
        .PushFloat(0, 0.05f)
        .Op(kOpAddFloat, 0)
        .PopFloat(0, EclOperand::LocalF(0))
        .PushFloat(0, EclOperand::LocalF(0))
        .Op(kOpSin, 0)
        .PushFloat(0, 24.0f)
        .Op(kOpMulFloat, 0)
        .PopFloat(0, EclOperand::LocalF(4))
        .PushFloat(0, EclOperand::LocalF(0))
        .Op(kOpCos, 0)
        .PushFloat(0, 24.0f)
        .Op(kOpMulFloat, 0)
        .PopFloat(0, EclOperand::LocalF(8))
        .Wait(0, 1)
        .Jump(1, "loop", 0)
        .Return();
    return file.Build();
}

void BM_EnemyFrame(benchmark::State& state) {
    BenchArchive archive;
    if (!archive.Open({{kScript, MovementScript()}})) {
        state.SkipWithError(archive.error().c_str());
        return;
    }
    EnemyCtrlInf* ctrl = EnemyCtrlInf::Create(0, kScript);
    if (ctrl == nullptr) {
        state.SkipWithError("the controller could not be created");
        return;
    }
    for (int i = 0; i < kEnemies; ++i) {
        EnemyArgInf args;
        // Spread over the middle of the playfield: the moves round down to
        // 0.01, so the circles drift slowly towards the top left.
        args.position = {static_cast<float>(i % 25) * 8.0f - 80.0f,
                         static_cast<float>(i / 25) * 10.0f + 150.0f, 0.0f};
        EnemyInf* enemy = ctrl->Spawn("move", args, nullptr);
        if (enemy == nullptr) {
            state.SkipWithError("an enemy could not be spawned");
            EnemyCtrlInf::DeleteForSide(0);
            return;
        }
        MotionInf& motion = enemy->data.moves[0].motion;
        motion.SetSpeed(1.0f);
        motion.SetAngle(static_cast<float>(i) * 0.1f);
        motion.SetRate(0.05f);
        motion.flags |= MotionInf::kTurning;
    }
    for (auto _ : state) ctrl->Calc();
    state.counters["enemies"] = static_cast<double>(ctrl->GetEnemyCount());
    EnemyCtrlInf::DeleteForSide(0);
}
BENCHMARK(BM_EnemyFrame)->Unit(benchmark::kMicrosecond);

constexpr int kDamageEnemies = 100;
constexpr int kProbing = 20;
constexpr int kShots = HitCtrlInf::kPoolSize;
constexpr const char* kDamageScript = "damage.ecl";
constexpr int kEnemyAnmIndex = 2;
// Counted down exactly by the frame timer (below 2^24) and longer than any run.
constexpr int kShotFrames = 10000000;

// A shootable enemy showing a sprite, with life enough for the whole run.
std::vector<uint8_t> TargetScript() {
    EclFile file;
    file.Add("target")
        .Frame(0)
        .Op(302, 0, {kEnemyAnmIndex})
        .Op(303, 0, {0, 0})
        .Op(500, 0, {32.0f, 32.0f})
        .Op(511, 0, {1000000000})
        .Wait(0, 1000000)
        .Return();
    return file.Build();
}

// Every frame counts (the player here runs no frames of its own), without
// the player's cap; and no sound.
class BenchHitHooks : public HitCtrlHooks {
  public:
    bool PlayerTicked(int) override { return true; }
    int32_t DamageLimit(int) override { return INT32_MAX; }
};
class QuietEnemyHooks : public EnemyHooks {
  public:
    void PlaySound(int, float) override {}
};

class DamageWorld {
  public:
    bool Init() {
        if (!archive_.Open(
                {{kDamageScript, TargetScript()}, {kDemoEnemyAnm, DemoEnemyAnm().Build()}})) {
            return Fail(archive_.error().c_str());
        }
        g_funcCtrl = &chains_;
        g_mother.device = std::make_unique<plat::NullDevice>(plat::PresentParams());
        manager_ = new SprtCtrlInf();
        g_sprtCtrl = manager_;
        g_hitCtrlHooks = &hitHooks_;
        enemySetHooks(&enemyHooks_);
        player_ = MemCtrlInf::New<PlayerInf>("bench PlayerInf");
        if (player_ == nullptr) return Fail("no player");
        *player_->GetPos() = {0.0f, 440.0f, 0.0f};
        g_gameState.sides[0].player.Set(player_);
        g_gameState.stats.status[0].Reset(0);
        g_gameState.BindStatus(0);
        hits_ = HitCtrlInf::Create(0);
        if (hits_ == nullptr) return Fail("the hit-object manager could not be created");

        ctrl_ = EnemyCtrlInf::Create(0, kDamageScript);
        if (ctrl_ == nullptr) return Fail("the controller could not be created");
        SprtGroupInf* group = preloadAnimAsync(EnemyCtrlInf::kFirstScriptAnmSlot, kDemoEnemyAnm);
        if (group == nullptr) return Fail("cannot load the enemy sprite file");
        while (!manager_->IsAnimLoadDone()) manager_->postloadAnimTick();
        if (!group->IsReady()) return Fail("the enemy sprite file did not build");
        ctrl_->SetAnmGroup(kEnemyAnmIndex, group);

        // A 10 x 10 grid of enemies 30 apart, under a 16 x 16 grid of shots
        // 19 apart over the same area: every enemy under a few shots.
        for (int i = 0; i < kDamageEnemies; ++i) {
            EnemyArgInf args;
            args.position = {static_cast<float>(i % 10) * 30.0f - 135.0f,
                             static_cast<float>(i / 10) * 30.0f + 60.0f, 0.0f};
            EnemyInf* e = ctrl_->Spawn("target", args, nullptr);
            if (e == nullptr) return Fail("an enemy could not be spawned");
            if (i % (kDamageEnemies / kProbing) == 0) e->data.flags |= EnemyDataInf::kFlagOneTouch;
        }
        for (int i = 0; i < kShots; ++i) {
            const FVector at(static_cast<float>(i % 16) * 19.0f - 142.5f,
                             static_cast<float>(i / 16) * 19.0f + 52.5f, 0.0f);
            if (hits_->AddCircle(at, 6.0f, 0.0f, kShotFrames, 1).IsNone())
                return Fail("a hit object could not be made");
        }
        ctrl_->Calc();
        return true;
    }
    ~DamageWorld() {
        EnemyCtrlInf::DeleteForSide(0);
        HitCtrlInf::DeleteForSide(0);
        g_gameState.sides[0].player.Delete();
        g_gameState.sides[0].status = nullptr;
        enemySetHooks(nullptr);
        g_hitCtrlHooks = nullptr;
        delete manager_;
        g_sprtCtrl = nullptr;
        g_mother.device.reset();
        chains_.Shutdown();
        g_funcCtrl = nullptr;
    }
    // The hit objects' step, then the enemies' (each asks them for its damage).
    void Frame() {
        hits_->Calc();
        ctrl_->Calc();
    }
    int Enemies() const { return ctrl_->GetEnemyCount(); }
    int Shots() const { return hits_->CountLive(); }
    // Damage taken by every enemy so far.
    int64_t TotalDamage() {
        int64_t total = 0;
        LinkInf<EnemyInf*>& head = ctrl_->Enemies();
        for (LinkInf<EnemyInf*>* n = head.next; n != &head; n = n->next)
            total += n->item->data.life.totalDamage;
        return total;
    }
    const char* error() const { return error_; }

  private:
    bool Fail(const char* why) {
        error_ = why;
        return false;
    }

    BenchArchive archive_;
    FuncCtrlInf chains_;
    SprtCtrlInf* manager_ = nullptr;
    BenchHitHooks hitHooks_;
    QuietEnemyHooks enemyHooks_;
    PlayerInf* player_ = nullptr;
    HitCtrlInf* hits_ = nullptr;
    EnemyCtrlInf* ctrl_ = nullptr;
    const char* error_ = "";
};

void BM_EnemyDamage(benchmark::State& state) {
    DamageWorld world;
    if (!world.Init()) {
        state.SkipWithError(world.error());
        return;
    }
    const int64_t before = world.TotalDamage();
    for (auto _ : state) world.Frame();
    // Every enemy and shot still there, and the shots did hurt.
    if (world.Enemies() != kDamageEnemies || world.Shots() != kShots ||
        world.TotalDamage() <= before) {
        state.SkipWithError("enemies or shots were lost, or nothing was hurt");
        return;
    }
    state.counters["enemies"] = world.Enemies();
    state.counters["shots"] = world.Shots();
    state.counters["damage/frame"] = benchmark::Counter(
        static_cast<double>(world.TotalDamage() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_EnemyDamage)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
