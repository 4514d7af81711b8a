// Enemy calculation: 500 enemies, each running a movement script (a phase
// stepped and turned into a sine weave every frame) and turning on its
// motion record. One controller frame on the null platform per iteration.
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "enemy/enemy.h"
#include "enemy/enemyctl.h"
#include "script/eclops.h"
#include "tools/lib/ecl_builder.h"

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

}  // namespace

BENCHMARK_MAIN();
