// Built-in enemy routines and the instructions that choose them: 624 and 631
// set the frame routine, 625 the damage hook, 626 the contact hook, 629 runs
// a frame routine once. An index outside its table does nothing. The hook
// tables hold only "none", so scripts can only clear the hooks. Every
// routine and instruction answers 0.
#include <cmath>
#include <cstdint>
#include <iterator>

#include "bullet/bullet.h"
#include "core/pad.h"
#include "enemy/enemy.h"
#include "enemy/enemyops.h"
#include "game/gamestate.h"
#include "player/player.h"
#include "script/eclvm.h"

namespace ecl::enemy {
namespace {

// Knocks an enemy back after damage, converts bullets near it, or bends its course by the other
// side's input, depending on which routine a script picks by table index. The handlers either
// store the routine's pointer in the enemy's data or call it at once on that data. What the
// routines remember between calls lives outside them: the damage total, the mark on each bullet
// and the enemy's motion.
constexpr float kRecolourReachSq = 1024.0f;
constexpr int kRecolourMinAge = 20;
constexpr float kSteerTurn = kPi / 4.0f;
constexpr float kSteerEase = 0.05f;
constexpr uint32_t kLeft = 0x40;
constexpr uint32_t kRight = 0x80;

// Scripts address routines by position here, so reordering entries changes what existing scripts
// select. Entry 0 is null: 624 stores it to clear the routine, 629 skips it.
constexpr EnemyDataInf::Routine kFrameRoutines[] = {nullptr, RoutineKnockBack, RoutineRecolour,
                                                    RoutineSteer};
constexpr int kFrameRoutineCount = static_cast<int>(std::size(kFrameRoutines));
constexpr int kHookCount = 1;  // "none" only

bool InTable(int32_t index, int count) {
    return index >= 0 && index < count;
}

int Op624FrameRoutine(EnemyInf& e, SptExec& x) {
    const int32_t index = x.Int(0);
    if (InTable(index, kFrameRoutineCount)) e.data.frameRoutine = kFrameRoutines[index];
    return 0;
}

int Op625DamageHook(EnemyInf& e, SptExec& x) {
    if (InTable(x.Int(0), kHookCount)) e.data.damageHook = nullptr;
    return 0;
}

int Op626ContactHook(EnemyInf& e, SptExec& x) {
    if (InTable(x.Int(0), kHookCount)) e.data.contactHook = nullptr;
    return 0;
}

int Op629RunRoutine(EnemyInf& e, SptExec& x) {
    const int32_t index = x.Int(0);
    if (InTable(index, kFrameRoutineCount) && kFrameRoutines[index] != nullptr)
        kFrameRoutines[index](e.data);
    return 0;
}

// The bullet's new type and colour; false to leave it as it is.
bool RecolouredType(int type, int colour, int* newType, int* newColour) {
    *newColour = 1;
    // The outputs count only on true: by the default case the colour is already 1 while the type
    // is unset. Types 0 and 1 alone keep their colour.
    switch (type) {
        case 0:
        case 1:
            *newType = 4;
            *newColour = colour;
            return true;
        case 4:
        case 5:
            *newType = 18;
            return true;
        case 8:
            *newType = 20;
            return true;
        case 9:
            *newType = 31;
            return true;
        case 18:
            *newType = 33;
            return true;
        default:
            return false;
    }
}

}  // namespace

// Works once per batch of damage: the total is zeroed after the one-unit push, so the next call
// does nothing until new damage arrives. Without a player the push is away from the origin.
int RoutineKnockBack(EnemyDataInf& d) {
    if (d.life.totalDamage == 0) return 0;
    PlayerInf* player = gameGetPlayer(d.side);
    const FVector target = player != nullptr ? *player->GetPos() : FVector{};
    FVector away;
    vecSetLength(away, target - d.motion.position, 1.0f);
    d.MoveRecord(1).motion.position -= away;
    d.life.totalDamage = 0;
    return 0;
}

int RoutineRecolour(EnemyDataInf& d) {
    BulletInf* bullets = gameGetBullets(d.side);
    if (bullets == nullptr) return 0;
    const auto id = static_cast<int32_t>(d.id.id);
    LinkInf<BulletDataInf*>& live = bullets->LiveList();
    if (live.next == nullptr) return 0;
    // The list is circular and its head carries no bullet, so the walk ends on returning to the
    // head.
    for (LinkInf<BulletDataInf*>* node = live.next; node != &live; node = node->next) {
        BulletDataInf* b = node->item;
        if (b == nullptr) continue;
        const FVector diff = b->pos - d.motion.position;
        const float distSq = diff.x * diff.x + diff.y * diff.y;
        if (!(distSq < kRecolourReachSq) || b->scriptMark == id || !b->age.IsAfter(kRecolourMinAge))
            continue;
        // Marked even when its type has no conversion. Without the mark, repeated calls by one
        // enemy would carry a type 0 bullet on through 4, 18 and 33; an enemy with another id can
        // still take it a step further.
        b->scriptMark = id;
        int type = 0;
        int colour = 0;
        if (RecolouredType(b->type, b->colour, &type, &colour)) b->SetSprite(type, colour);
    }
    return 0;
}

int RoutineSteer(EnemyDataInf& d) {
    float turn = 0.0f;
    const int device = g_inputTask != nullptr ? g_inputTask->GetPlayerDevice(1 - d.side) : -1;
    if (device >= 0 && device < InputInf::kRecordCount && g_inputState[device] != nullptr) {
        const uint32_t held = g_inputState[device]->current;
        if (held & kLeft) {
            turn = kSteerTurn;
        } else if (held & kRight) {
            turn = -kSteerTurn;
        }
    }
    const float target = kPi / 2.0f + turn;
    const float current = std::atan2(d.motion.velocity.y, d.motion.velocity.x);
    // Covers a twentieth of the remaining angle per call: heading 90 degrees with left held aims
    // at 135, giving 92.25. With no usable device the aim is 90.
    d.MoveRecord(0).motion.SetAngle(mathNormalizeAngle(current + (target - current) * kSteerEase));
    return 0;
}

void RegisterRoutineOps() {
    SetOp(624, Op624FrameRoutine);
    // Shares 624's handler, so the later of the two opcodes to run decides the routine.
    SetOp(631, Op624FrameRoutine);
    SetOp(625, Op625DamageHook);
    SetOp(626, Op626ContactHook);
    SetOp(629, Op629RunRoutine);
}

}  // namespace ecl::enemy
