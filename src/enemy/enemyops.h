// The enemy instruction set: opcodes 300..1003 of an enemy script, which the
// script machine hands to the enemy (EnemyInf::ExecCommand). One table maps
// each opcode to its handler; an opcode without one does nothing. The
// handler families register themselves in EnemyRegisterOps.
#pragma once

#include <cstdint>

#include "core/mathutil.h"

class EnemyInf;
class SptExec;
struct EnemyDataInf;
struct EnemyMoveInf;

namespace ecl::enemy {

inline constexpr int kFirstOp = 300;
inline constexpr int kLastOp = 1003;

// 0 continue, -1 stop the context for the frame and retry, 1 test the same
// instruction again at once.
using OpFunc = int (*)(EnemyInf& e, SptExec& x);

void SetOp(int opcode, OpFunc func);
OpFunc GetOp(int opcode);
// Fills the table once (every family below); safe to call again.
void RegisterOps();
// The owner's command: the handler of the current opcode, or nothing.
int Exec(EnemyInf& e, SptExec& x);

// The families.
void RegisterSpawnOps();    // 300-344, 800-802
void RegisterMotionOps();   // 400-448
void RegisterPatternOps();  // 600-621, 623, 627, 628, 632, 633
void RegisterStateOps();    // 500-515, 521, 525-527, 529, 530, 535, 538, 540, 542-547,
                            // 549, 550, 552-560, 563-568, 570-573, 1001-1003
void RegisterLaserOps();    // 700-714, 539
void RegisterStageOps();    // 516-520, 522-524, 528, 531-534, 536, 537, 541, 548, 551, 561,
                            // 562, 622, 630
void RegisterRoutineOps();  // 624-626, 629, 631

// The built-in frame routines 1..3: knock-back away from the player, bullet
// recolouring near the enemy, steering by the other side's input.
int RoutineKnockBack(EnemyDataInf& d);
int RoutineRecolour(EnemyDataInf& d);
int RoutineSteer(EnemyDataInf& d);

// A float operand that leaves its field unchanged.
inline bool IsKeep(float v) {
    return static_cast<double>(v) <= -999999.0;
}
// The mirror of an angle while the enemy is mirrored (state bit 3): pi - a,
// normalised.
float MirrorAngle(const EnemyDataInf& d, float a);
// The motion record moveIndex (growing the array); null when moveIndex lies
// outside the records a script may address.
EnemyMoveInf* CurrentRecord(EnemyDataInf& d);

}  // namespace ecl::enemy
