// The per-player bookkeeping of a game: score, equipment, power, lives, bombs,
// point values and the stone gauges. Replays store the record byte for byte,
// so its layout is part of that file format.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// Clamps a value computed in 64 bits into a 32-bit field's range. Unlike
// std::clamp it stays defined when a range read from a file is upside down.
constexpr int32_t statClamp(int64_t v, int32_t lo, int32_t hi) {
    return v < lo ? lo : v > hi ? hi : static_cast<int32_t>(v);
}

// Where the record's changes are heard and shown. The program's own sink is
// installed from the start and plays the sounds through the sound manager;
// tests may put another in its place. While none is installed the calls are
// skipped.
class StatusEventSink {
  public:
    virtual ~StatusEventSink() = default;
    virtual void PlaySound(int /*id*/) {}
    virtual void Notice(int /*kind*/) {}
    virtual void UpdateLifeRow(int /*lives*/, int /*pieces*/, int /*maxLives*/) {}
    virtual void UpdateBombRow(int /*bombs*/, int /*pieces*/, int /*maxBombs*/) {}
};

extern StatusEventSink* g_statusEvents;

// Stone positions as the rest of the game numbers them.
enum StonePosition : int { kStoneMain = 0, kStoneNormal = 1, kStoneSlow = 2, kStoneSub = 3 };
// Where a position's entry lies in the record's stone tables (stored main,
// slow, normal, sub), and the position of a stored entry; -1 outside 0..3.
int stoneStoredIndex(int position);
int stonePositionOfStored(int stored);
// Stone colours; a stone id divided by 2 is its colour.
enum StoneColor : int { kColorRed = 0, kColorBlue = 1, kColorYellow = 2, kColorGreen = 3 };

struct PlayerStatusInf {
    static constexpr uint64_t kMaxScore = 999'999'999;  // tens of points
    static constexpr int kSoundExtend = 17;
    static constexpr int kSoundBomb = 46;
    static constexpr int kNoticeFullPower = 2;
    static constexpr int kNoticeExtend = 4;
    static constexpr int32_t kNoExtend = 99'999'999;  // life pieces "needed" past the table
    static constexpr int kBombPiecesPerBomb = 3;

    // Plain data in replay order. The stone tables are stored main, slow,
    // normal, sub; the accessors take positions (main, normal, slow, sub).
    uint64_t score = 0;
    int32_t chara = 0;  // 0 Aozel, 1 Velkin
    int32_t inForce[4] = {};
    int32_t selected[4] = {};
    uint8_t followsMain[4] = {};
    int32_t power = 0;
    int32_t maxPower = 0;
    int32_t powerPerLevel = 0;
    int32_t pointItems = 0;
    int32_t pointValue = 0;  // point item base value
    int32_t pointRate = 0;
    int32_t pointRateScale = 0;
    int32_t stoneCharge = 0;
    int32_t stoneChargeMax = 0;
    int32_t stoneTimePercent = 0;
    int32_t spare88 = 0;
    int32_t stoneEnemyGauge = 0;
    int32_t stoneEnemyThreshold = 0;
    int32_t gauge[4] = {};     // by colour
    int32_t level[4] = {};     // by colour
    int32_t incident[4] = {};  // stone enemies that appeared, by colour
    int32_t incidentTotal = 0;
    int32_t pendingColor = -1;
    int32_t redBonus = 0;
    int32_t blueBonus = 0;
    uint8_t red2Flag = 0;
    uint8_t blue2Flag = 0;
    uint8_t pad166[2] = {};
    int32_t green2Bonus = 0;
    int32_t greenBonus = 0;
    uint8_t yellowFlag = 0;
    uint8_t pad177[3] = {};
    int32_t rollValue = 0;
    int32_t lives = -1;
    int32_t maxLives = 0;
    int32_t lifePieces = 0;
    int32_t extends = 0;
    int32_t deaths = 0;
    int32_t bombs = 0;
    int32_t bombPieces = 0;
    int32_t startBombs = 0;
    int32_t maxBombs = 0;
    int32_t enemyCount = 0;   // enemies that appeared
    int32_t defeatCount = 0;  // enemies defeated
    int32_t graze = 0;
    int32_t hitboxPercent = 0;
    int32_t playerIndex = 0;

    // New-game state of the record for player `index`.
    void Reset(int index);

    // Score, in tens of points.
    uint64_t GetScore();
    void SetScore(uint64_t v);
    // Adds value / 10, stopping at the maximum.
    void AddScore(uint64_t value);

    int GetChara() const { return chara; }
    void SetChara(int c) { chara = c; }
    // Main stone in force.
    int GetShotType() const { return inForce[0]; }

    // Stones by position; -1 (and no change) for a position outside 0..3.
    int GetSlotStone(int position) const;
    void SetSlotStone(int position, int id);
    int GetStoneLevel(int position) const;  // the stone in force
    void SetStoneLevel(int position, int id);
    int GetStoneFlag(int position) const;  // follows the main stone
    void SetStoneFlag(int position, int flag);
    int GetStoneFlag3() const { return GetStoneFlag(kStoneSub); }

    int GetPower();
    void SetPower(int n);
    int GetMaxPower();
    void SetMaxPower(int n);
    int GetPowerPerLevel();
    void SetPowerPerLevel(int n);
    int GetPowerLevel();
    // Both answer whether the power level changed.
    int AddPower(int n);
    int ReducePower(int n);

    int GetPointItemCount();
    void SetPointItemCount(int n);
    void AddPointItemCount(int n);
    int GetPointValue();
    void SetPointValue(int n);
    int GetPointRate();
    void SetPointRate(int n);
    void AddPointRate(int n);
    int GetPointRateScale();
    void SetPointRateScale(int n);
    // Value of one point item: base / 2 + base * rate / scale.
    int GetPointItemValue();

    int GetStoneCharge();
    void SetStoneCharge(int n);
    int GetStoneChargeMax();
    void SetStoneChargeMax(int n);
    int GetStoneTimePercent();
    void SetStoneTimePercent(int n);

    int GetStoneEnemyCounter();
    void SetStoneEnemyCounter(int n);
    void AddGauge(int n);
    void SubStoneGauge(int n);
    int GetStoneEnemyThreshold();
    void SetStoneEnemyThreshold(int n);
    void AddStoneBonus(int n);

    // Colour gauges and levels; a colour outside 0..3 reads 0 and changes nothing.
    int GetColorGauge(int color);
    void SetColorGauge(int color, int n);
    void AddColorGauge(int color, int n);
    int GetColorLevel(int color);
    void SetColorLevel(int color, int n);
    void AddColorLevel(int color, int n);
    int GetIncidentLevel(int color);
    int GetIncidentTotal();
    // One more stone enemy of that colour.
    void AddIncident(int color);
    int GetPendingColor();
    void SetPendingColor(int n);

    int GetRedGauge() { return GetColorGauge(kColorRed); }
    int GetBlueGauge() { return GetColorGauge(kColorBlue); }
    int GetYellowGauge() { return GetColorGauge(kColorYellow); }
    int GetGreenGauge() { return GetColorGauge(kColorGreen); }
    void AddRedGauge(int n) { AddColorGauge(kColorRed, n); }
    void AddBlueGauge(int n) { AddColorGauge(kColorBlue, n); }
    void AddYellowGauge(int n) { AddColorGauge(kColorYellow, n); }
    void AddGreenGauge(int n) { AddColorGauge(kColorGreen, n); }
    int GetRedLevel() { return GetColorLevel(kColorRed); }
    int GetBlueLevel() { return GetColorLevel(kColorBlue); }
    int GetYellowLevel() { return GetColorLevel(kColorYellow); }
    int GetGreenLevel() { return GetColorLevel(kColorGreen); }
    void AddRedLevel(int n) { AddColorLevel(kColorRed, n); }
    void AddBlueLevel(int n) { AddColorLevel(kColorBlue, n); }
    void AddYellowLevel(int n) { AddColorLevel(kColorYellow, n); }
    void AddGreenLevel(int n) { AddColorLevel(kColorGreen, n); }

    // Written by the stone classes when equipped.
    int GetRedBonus();
    void SetRedBonus(int n);
    int GetBlueBonus();
    void SetBlueBonus(int n);
    int GetGreen2Bonus();
    void SetGreen2Bonus(int n);
    int GetGreenBonus();
    void SetGreenBonus(int n);
    int GetRed2Flag() const { return red2Flag; }
    void SetRed2Flag(int f) { red2Flag = static_cast<uint8_t>(f); }
    int GetBlue2Flag() const { return blue2Flag; }
    void SetBlue2Flag(int f) { blue2Flag = static_cast<uint8_t>(f); }
    int GetYellowFlag() const { return yellowFlag; }
    void SetYellowFlag(int f) { yellowFlag = static_cast<uint8_t>(f); }

    int GetRollValue();
    void SetRollValue(int n);

    int GetLives();
    void SetLives(int n);
    int GetMaxLives();
    void SetMaxLives(int n);
    int GetLifePieces();
    void SetLifePieces(int n);
    int GetExtends();
    void SetExtends(int n);
    // Always answers 1.
    int AddLives(int n);
    void AddLifePieces(int n);
    // Life pieces the side panel shows as needed for the next extend.
    int GetNextExtendPieces();

    int GetBombs();
    void SetBombs(int n);
    int GetMaxBombs();
    void SetMaxBombs(int n);
    int GetBombPieces();
    void SetBombPieces(int n);
    int GetStartBombs();
    void SetStartBombs(int n);
    void AddBombs(int n);
    void AddBombPieces(int n);
    void UseBomb();

    int GetMissCount();
    void AddMissCount(int n);
    int GetGrazeTotal();
    void SetGrazeTotal(int n);
    void AddGrazeTotal(int n);
    int GetEnemyCount();
    void AddEnemyCount(int n);
    int GetDefeatCount();
    void AddDefeatCount(int n);

    int GetHitboxPercent();
    void SetHitboxPercent(int n);

    // The side panel's icon rows from the record, for whoever sets lives or
    // bombs past the adders (a continue).
    void RefreshLifeRow();
    void RefreshBombRow();

  private:
    void Extend();
};

static_assert(std::endian::native == std::endian::little);
static_assert(std::is_trivially_copyable_v<PlayerStatusInf>);
static_assert(std::is_standard_layout_v<PlayerStatusInf>);
// No hidden padding: the stored bytes are exactly the fields.
static_assert(std::has_unique_object_representations_v<PlayerStatusInf>);
static_assert(sizeof(PlayerStatusInf) == 240);
static_assert(offsetof(PlayerStatusInf, chara) == 8);
static_assert(offsetof(PlayerStatusInf, inForce) == 12);
static_assert(offsetof(PlayerStatusInf, selected) == 28);
static_assert(offsetof(PlayerStatusInf, followsMain) == 44);
static_assert(offsetof(PlayerStatusInf, power) == 48);
static_assert(offsetof(PlayerStatusInf, pointItems) == 60);
static_assert(offsetof(PlayerStatusInf, stoneCharge) == 76);
static_assert(offsetof(PlayerStatusInf, stoneEnemyGauge) == 92);
static_assert(offsetof(PlayerStatusInf, gauge) == 100);
static_assert(offsetof(PlayerStatusInf, level) == 116);
static_assert(offsetof(PlayerStatusInf, incident) == 132);
static_assert(offsetof(PlayerStatusInf, pendingColor) == 152);
static_assert(offsetof(PlayerStatusInf, red2Flag) == 164);
static_assert(offsetof(PlayerStatusInf, green2Bonus) == 168);
static_assert(offsetof(PlayerStatusInf, yellowFlag) == 176);
static_assert(offsetof(PlayerStatusInf, rollValue) == 180);
static_assert(offsetof(PlayerStatusInf, lives) == 184);
static_assert(offsetof(PlayerStatusInf, deaths) == 200);
static_assert(offsetof(PlayerStatusInf, bombs) == 204);
static_assert(offsetof(PlayerStatusInf, maxBombs) == 216);
static_assert(offsetof(PlayerStatusInf, enemyCount) == 220);
static_assert(offsetof(PlayerStatusInf, graze) == 228);
static_assert(offsetof(PlayerStatusInf, hitboxPercent) == 232);
static_assert(offsetof(PlayerStatusInf, playerIndex) == 236);
