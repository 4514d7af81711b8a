/*
 * Keeps one handler slot for each opcode from 300 to 1003 and sends the current instruction of an
 * enemy script to its handler. The families fill the table through SetOp, so RegisterOps has to
 * run before Exec can find a handler. For an empty slot Exec answers 0 and the script goes on.
 */
#include "enemy/enemyops.h"

#include <array>
#include <mutex>

#include "enemy/enemy.h"
#include "script/eclvm.h"

namespace ecl::enemy {
namespace {

std::array<OpFunc, kLastOp - kFirstOp + 1> g_ops{};

}  // namespace

void SetOp(int opcode, OpFunc func) {
    if (opcode >= kFirstOp && opcode <= kLastOp) g_ops[opcode - kFirstOp] = func;
}

OpFunc GetOp(int opcode) {
    return opcode >= kFirstOp && opcode <= kLastOp ? g_ops[opcode - kFirstOp] : nullptr;
}

void RegisterOps() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterSpawnOps();
        RegisterMotionOps();
        RegisterPatternOps();
        RegisterStateOps();
        RegisterLaserOps();
        RegisterStageOps();
        RegisterRoutineOps();
    });
}

int Exec(EnemyInf& e, SptExec& x) {
    const OpFunc func = GetOp(x.opcode());
    return func != nullptr ? func(e, x) : 0;
}

// With a = pi/4 the inner angle is -pi/4 and the result 3pi/4.
float MirrorAngle(const EnemyDataInf& d, float a) {
    if ((d.state & EnemyDataInf::kStateMirrored) == 0) return a;
    return mathNormalizeAngle(-mathNormalizeAngle(a - kPi / 2.0f) + kPi / 2.0f);
}

EnemyMoveInf* CurrentRecord(EnemyDataInf& d) {
    return d.MoveRecordAt(d.moveIndex);
}

}  // namespace ecl::enemy

int EnemyInf::ExecCommand(SptExec& x) {
    return ecl::enemy::Exec(*this, x);
}
