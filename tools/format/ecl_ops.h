// The enemy script instructions, variables and values the demo's scripts use,
// with their operands.
#pragma once

#include <cstdint>

inline constexpr int16_t kOpSpawnAt = 301;           // name, x, y, life, stored value, item
inline constexpr int16_t kOpAnmFile = 302;           // animation index
inline constexpr int16_t kOpMainSprite = 303;        // slot, script
inline constexpr int16_t kOpDirSprite = 306;         // slot, first direction script
inline constexpr int16_t kOpEffect = 334;            // effect kind, at the enemy
inline constexpr int16_t kOpPath = 401;              // frames, mode, x, y
inline constexpr int16_t kOpAngleSpeed = 404;        // angle, speed
inline constexpr int16_t kOpAngleSpeedInterp = 405;  // frames, mode, angle, speed
inline constexpr int16_t kOpHurtSize = 500;          // width, height
inline constexpr int16_t kOpSetFlags = 502;          // flags
inline constexpr int16_t kOpDropCount = 507;         // item kind, count
inline constexpr int16_t kOpDropScatter = 508;       // width, height
inline constexpr int16_t kOpLife = 511;              // life
inline constexpr int16_t kOpBossSlot = 512;          // slot
inline constexpr int16_t kOpEvent = 514;             // index, life threshold, time limit, function
inline constexpr int16_t kOpDialogue = 518;          // dialogue (or music / stage end)
inline constexpr int16_t kOpWaitDialogue = 519;
inline constexpr int16_t kOpWaitBosses = 520;
inline constexpr int16_t kOpCardEnd = 523;
inline constexpr int16_t kOpRankInt = 529;     // variable, Easy, Normal, Hard, Lunatic
inline constexpr int16_t kOpCardByRank = 531;  // id + rank, frames, boss record, name
inline constexpr int16_t kOpMarks = 534;       // count
inline constexpr int16_t kOpRankWait = 542;    // Easy, Normal, Hard, Lunatic frames
inline constexpr int16_t kOpStageLogo = 548;
inline constexpr int16_t kOpDeathFunction = 550;  // name
inline constexpr int16_t kOpDie = 560;
inline constexpr int16_t kOpCountDefeat = 564;
inline constexpr int16_t kOpFire = 601;           // slot
inline constexpr int16_t kOpShotType = 602;       // slot, type, colour
inline constexpr int16_t kOpShotAngle = 604;      // slot, angle 1, angle 2
inline constexpr int16_t kOpShotSpeed = 605;      // slot, speed 1, speed 2
inline constexpr int16_t kOpShotCount = 606;      // slot, ways, rows
inline constexpr int16_t kOpShotAim = 607;        // slot, aim mode
inline constexpr int16_t kOpStep = 609;           // slot, index, no-wait, kind, 2 ints, 2 floats
inline constexpr int16_t kOpStepLong = 610;       // slot, index, no-wait, kind, 4 ints, 4 floats
inline constexpr int16_t kOpScore = 630;          // points, with a pop-up
inline constexpr int16_t kOpLaserSizes = 700;     // slot, start, max, travel, width
inline constexpr int16_t kOpLaserTimes = 701;     // slot, 4 frames, flags
inline constexpr int16_t kOpLaserLine = 702;      // slot
inline constexpr int16_t kOpLaserInfinite = 703;  // slot, id
inline constexpr int16_t kOpLaserTurn = 709;      // id, turn per frame
inline constexpr int16_t kOpLaserCancel = 710;    // id
inline constexpr int16_t kOpLaserCurve = 711;     // slot
inline constexpr int16_t kOpCancelToItems = 712;  // width, height
inline constexpr int16_t kOpLaserBeam = 713;      // slot, id
inline constexpr int16_t kOpStone = 1001;         // stone colour
inline constexpr int16_t kOpPointValue = 1003;    // stone gauge worth

// The enemy's own variables.
inline constexpr int kVarI0 = -9985, kVarI1 = -9984, kVarI2 = -9983, kVarI3 = -9982;
inline constexpr int kVarF0 = -9981, kVarF1 = -9980, kVarF2 = -9979, kVarF3 = -9978;

// Interpolation modes. Mode 7 adds its end value every frame: over
// kTurnFrames, longer than any enemy lives, it turns a path for good.
inline constexpr int kEaseOut = 4;
inline constexpr int kInterpPerFrame = 7;
inline constexpr int kTurnFrames = 1000;

// Item kinds.
inline constexpr int kItemPower = 1, kItemPoint = 2, kItemPowerLevel = 3, kItemLifePiece = 4,
                     kItemBombPiece = 6;
