#include "game/playtrace.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "bullet/bullet.h"
#include "bullet/laser.h"
#include "core/fps.h"
#include "core/log.h"
#include "enemy/card.h"
#include "enemy/enemyctl.h"
#include "enemy/stoneenemy.h"
#include "game/front.h"
#include "game/gamestate.h"
#include "game/stageclear.h"
#include "game/status.h"
#include "player/stoneweapon.h"

namespace {

constexpr int kFramesPerLine = 60;

int g_enabled = -1;  // not read yet

// What a line shows, in order; another count is one more row.
struct TraceField {
    const char* name;
    int64_t (*value)();
    bool tenths = false;  // the value is in tenths, shown with one decimal
};

// A figure of side 0's player status; 0 without one.
template <auto Get>
int64_t StatusValue() {
    PlayerStatusInf* status = gameGetStats(0);
    return status != nullptr ? static_cast<int64_t>((status->*Get)()) : 0;
}

const TraceField kFields[] = {
    {"lives", StatusValue<&PlayerStatusInf::GetLives>},
    {"bombs", StatusValue<&PlayerStatusInf::GetBombs>},
    {"power", StatusValue<&PlayerStatusInf::GetPower>},
    {"graze", StatusValue<&PlayerStatusInf::GetGrazeTotal>},
    // Kept in tens of points.
    {"score", [] { return StatusValue<&PlayerStatusInf::GetScore>() * 10; }},
    {"defeated", StatusValue<&PlayerStatusInf::GetDefeatCount>},
    {"bullets",
     [] {
         const BulletInf* b = gameGetBullets(0);
         return int64_t{b != nullptr ? b->GetLiveCount() : 0};
     }},
    {"lasers",
     [] {
         const LaserInf* l = gameGetLaser(0);
         return int64_t{l != nullptr ? l->GetCount() : 0};
     }},
    {"dialogue",
     [] {
         const FrontInf* front = FrontInf::GetInstance();
         return int64_t{front != nullptr && front->IsMsgActive() ? 1 : 0};
     }},
    // Stage logos the panel has shown.
    {"logo",
     [] {
         const FrontInf* front = FrontInf::GetInstance();
         return int64_t{front != nullptr ? front->logosShown : 0};
     }},
    // The running card's bonus; -1 without one.
    {"card",
     [] {
         const CardInf* card = gameGetCard(0);
         return int64_t{card != nullptr && card->IsActive() ? card->bonus : -1};
     }},
    // Whether a boss (a mid-boss too) is alive in any boss slot.
    {"boss",
     [] {
         EnemyCtrlInf* ctrl = gameGetEnemyCtrl(0);
         if (ctrl == nullptr) return int64_t{0};
         for (int slot = 0; slot < EnemyCtrlInf::kBossSlots; ++slot) {
             if (ctrl->GetBoss(slot) != nullptr) return int64_t{1};
         }
         return int64_t{0};
     }},
    // The main stone's charge and attack state, the stone-enemy counter and
    // whether a stone enemy is out.
    {"charge", StatusValue<&PlayerStatusInf::GetStoneCharge>},
    {"attack",
     [] {
         const WeaponStoneInf* w = gameGetWeaponStone(0);
         return int64_t{w != nullptr ? w->GetAttackState() : 0};
     }},
    {"counter", StatusValue<&PlayerStatusInf::GetStoneEnemyCounter>},
    {"stoneEnemy", [] { return int64_t{StoneEnemyCtrlInf::IsStoneEnemyActive() ? 1 : 0}; }},
    // The stage clear screen's bonus; -1 while none is shown.
    {"clear",
     [] {
         const StageClearInf* clear = StageClearInf::GetInstance();
         return int64_t{clear != nullptr && clear->state != StageClearInf::kStart ? clear->bonus
                                                                                  : -1};
     }},
    // The continues used and the credits left for more.
    {"continues", [] { return int64_t{g_gameState.GetStageCounter()}; }},
    {"credits", [] { return int64_t{g_gameState.credits}; }},
    // The frame-rate meter's last value, as the corner shows it.
    {"fps",
     [] {
         return g_fps != nullptr ? int64_t{std::lround((g_fps->GetFps() + 0.05f) * 10.0f)}
                                 : int64_t{0};
     },
     true},
};

}  // namespace

bool playTraceEnabled() {
    if (g_enabled < 0) {
        const char* value = std::getenv("QELO_TRACE_PLAY");
        g_enabled = value != nullptr && std::strcmp(value, "1") == 0 ? 1 : 0;
    }
    return g_enabled == 1;
}

void playTraceSetEnabled(bool on) {
    g_enabled = on ? 1 : 0;
}

std::string playTraceLine(int seconds) {
    std::string line = "play " + std::to_string(seconds) + "s:";
    for (const TraceField& f : kFields) {
        line += ' ';
        line += f.name;
        line += ' ';
        const int64_t v = f.value();
        if (f.tenths) {
            line += std::to_string(v / 10) + '.' + std::to_string(v % 10);
        } else {
            line += std::to_string(v);
        }
    }
    return line;
}

void playTraceFrame(int playFrames) {
    if (playFrames <= 0 || playFrames % kFramesPerLine != 0 || !playTraceEnabled()) return;
    g_log.Printf("%s\r\n", playTraceLine(playFrames / kFramesPerLine).c_str());
}
