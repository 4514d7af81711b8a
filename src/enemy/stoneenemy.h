// Stone enemies: when the stone-enemy counter of player 0 reaches the
// stage's threshold, a carrier of the colour whose gauge is fullest comes
// out. Its script attaches a stone, which spawns the attack enemy of that
// colour and level; destroying the attack enemy clears the bullets and
// lasers around it and raises the colour's level. The controller is no task:
// the enemy controller calls its step after its list and its notice from its
// drawing.
#pragma once

#include <cstdint>

#include "core/link.h"
#include "core/timer.h"
#include "enemy/enemy.h"
#include "sprite/interp.h"
#include "sprite/sprtlib.h"

struct GameModuleRow;

// One attached stone.
struct StoneEnemyInf {
    static constexpr int kFirstScript = 312;  // + colour, group "enemy"
    static constexpr int kSparkleDelay = 60;

    LinkInf<StoneEnemyInf*> node{};
    EnemyID carrier{};
    SprtID sprite{};
    Timer timer{};
    int32_t colour = 0;
    int32_t level = 0;

    StoneEnemyInf() { node.item = this; }
    ~StoneEnemyInf();
    StoneEnemyInf(const StoneEnemyInf&) = delete;
    StoneEnemyInf& operator=(const StoneEnemyInf&) = delete;

    // Attaches a stone of the colour (0..3; others are refused) to the
    // carrier (during its first frame, before the controller lists it):
    // null when refused, without a controller or out of memory.
    static StoneEnemyInf* Create(EnemyInf* carrier, int colour);
    void Start(EnemyInf* host, int colourIndex);
    // 1 once the carrier is gone.
    int Calc();
};

class StoneEnemyCtrlInf {
  public:
    static constexpr int kColours = 4;
    static constexpr int kLevels = 5;
    static constexpr int kNoticeFrames = 200;
    static constexpr float kSpawnSpreadX = 144.0f;
    static constexpr float kSpawnY = 120.0f;
    static constexpr int kDrainFrames = 1200;
    static constexpr float kClearRadius = 320.0f;
    static constexpr int kStoneBonus = 300;

    static StoneEnemyCtrlInf* Create();
    static void Delete();
    static StoneEnemyCtrlInf* GetInstance();
    static bool IsStoneEnemyActive();

    StoneEnemyCtrlInf();
    ~StoneEnemyCtrlInf();
    StoneEnemyCtrlInf(const StoneEnemyCtrlInf&) = delete;
    StoneEnemyCtrlInf& operator=(const StoneEnemyCtrlInf&) = delete;

    void CalcSpawn();
    void ShowNotice();
    // The notice shows for 200 frames, blinking white 2 frames in every 8.
    bool NoticeShown();
    uint32_t NoticeColour();
    int GetCurrentColor();
    // The colour a stone enemy would take now: the pending one (cleared
    // when `take`), else the fullest gauge, ties to the earlier colour.
    int ChooseColour(bool take);
    void Attach(StoneEnemyInf* stone);
    StoneEnemyInf* FirstStone();
    int CountStones() const;

    LinkInf<StoneEnemyInf*> stones{};
    Timer noticeTimer{};
    Timer counterTimer{};
    Interp<float> noticeScale{};
    Interp<int> noticeAlpha{};
    Interp<float> counterDrain{};
    uint8_t active = 0;
    // The carrier spawned last; a carrier gone without a stone ends the
    // stone enemy.
    EnemyID carrier{};
};

// Names of a colour's carrier and attack functions, and its colours.
const char* stoneEnemyCarrierName(int colour);
char stoneEnemyLetter(int colour);
int stoneEnemyCarrierLife(int level);

// The controller's row of the game task's module table (create at a fresh
// game, destroy at its end).
void stoneEnemyFillModuleRow(GameModuleRow& row);
