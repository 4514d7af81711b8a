/*
 * Keeps one player's record inside its ranges and reports what the player should hear or see.
 * Nearly all fields pass through Read, Write and Add, which clamp on the way in and on the way
 * out. On top of these, the power, life and bomb adders carry the game rules: they turn pieces
 * into lives or bombs, drop what exceeds a maximum, and send sounds, notices and panel rows to
 * g_statusEvents. The stone tables are reached by position and translated to their stored order.
 */
#include "game/status.h"

#include "core/soundmgr.h"
#include "game/front.h"
#include "game/gamestate.h"

namespace {

// The program's own: sounds through the sound manager, notices and rows to
// the side panel (skipped while there is none).
class ProgramStatusEvents final : public StatusEventSink {
  public:
    void PlaySound(int id) override { g_soundManager.PlaySE(id, 0); }
    void Notice(int kind) override {
        // The panel is looked up for each event, so no pointer to a closed one is kept.
        if (FrontInf* front = FrontInf::GetInstance()) front->Notice(kind, 0);
    }
    void UpdateLifeRow(int lives, int pieces, int maxLives) override {
        if (FrontInf* front = FrontInf::GetInstance()) front->UpdateLifeRow(lives, pieces, maxLives);
    }
    void UpdateBombRow(int bombs, int pieces, int maxBombs) override {
        if (FrontInf* front = FrontInf::GetInstance()) front->UpdateBombRow(bombs, pieces, maxBombs);
    }
};

ProgramStatusEvents g_programStatusEvents;

}  // namespace

// Points at a static object, so whoever swaps in another sink must keep that one alive and must
// not delete this one.
StatusEventSink* g_statusEvents = &g_programStatusEvents;

namespace {

// Every field may hold anything after a raw write (a replay's bytes): getters
// clamp and write the clamped value back, setters clamp, adders add in 64 bits
// and then clamp.
int Read(int32_t& field, int32_t lo, int32_t hi) {
    field = statClamp(field, lo, hi);
    return field;
}

void Write(int32_t& field, int64_t v, int32_t lo, int32_t hi) {
    field = statClamp(v, lo, hi);
}

// The raw field is not clamped before the sum: 900 left in a 0 to 400 field, plus -600, gives 300,
// not 0.
void Add(int32_t& field, int64_t n, int32_t lo, int32_t hi) {
    field = statClamp(int64_t{field} + n, lo, hi);
}

constexpr int32_t kInt32Min = INT32_MIN;
constexpr int32_t kInt32Max = INT32_MAX;

// Stored order of the stone tables is main, slow, normal, sub.
constexpr int kStoredIndex[4] = {0, 2, 1, 3};

bool ValidPosition(int position) {
    return position >= 0 && position < 4;
}

}  // namespace

// Position 1 (normal) lies at index 2 and position 2 (slow) at index 1; main and sub keep their
// own numbers.
int stoneStoredIndex(int position) {
    return ValidPosition(position) ? kStoredIndex[position] : -1;
}

int stonePositionOfStored(int stored) {
    // The order only swaps the middle two, so it is its own inverse.
    return ValidPosition(stored) ? kStoredIndex[stored] : -1;
}

namespace {

bool ValidColor(int color) {
    return color >= 0 && color < 4;
}

constexpr int kRankExtra = 4;
constexpr int kExtendsExtra = 9;    // extends that come in the extra rank
constexpr int kExtendsNormal = 30;  // in every other rank
constexpr int32_t kPiecesPerExtend = 3;

// Once the extends are used up the threshold is 99,999,999, which life pieces, capped at 10,
// cannot reach, so no further life is granted.
int32_t ExtendThreshold(int extendsSoFar, int extendCount) {
    return extendsSoFar < extendCount ? kPiecesPerExtend : PlayerStatusInf::kNoExtend;
}

}  // namespace

// Score, character, stone tables, lives, pending colour and the life and bomb maximums keep what
// they hold. The bomb maximum has to be set beforehand, because SetBombs clamps to it: with a
// maximum of 0 the two start bombs become 0.
void PlayerStatusInf::Reset(int index) {
    playerIndex = index;
    power = 0;
    maxPower = 400;
    powerPerLevel = 100;
    startBombs = 2;
    SetBombs(GetStartBombs());
    bombPieces = 0;
    lifePieces = 0;
    extends = 0;
    // The game's own tallies: none carries into the next game.
    deaths = 0;
    enemyCount = 0;
    defeatCount = 0;
    graze = 0;
    stoneCharge = 0;
    stoneChargeMax = 100;
    stoneTimePercent = 1;
    redBonus = 0;
    blueBonus = 0;
    red2Flag = 0;
    blue2Flag = 0;
    green2Bonus = 0;
    greenBonus = 0;
    yellowFlag = 0;
    pointRate = 0;
    pointItems = 0;
    pointValue = 10'000;
    pointRateScale = 5'000;
    stoneEnemyGauge = 0;
    for (int32_t& g : gauge) g = 0;
    stoneEnemyThreshold = 0;
    for (int32_t& l : level) l = 0;
    for (int32_t& i : incident) i = 0;
    incidentTotal = 0;
}

// Score.

uint64_t PlayerStatusInf::GetScore() {
    if (score > kMaxScore) score = kMaxScore;
    return score;
}

void PlayerStatusInf::SetScore(uint64_t v) {
    score = v > kMaxScore ? kMaxScore : v;
}

// The value comes in points and the record holds tens, so 508,630 adds 50,863 and a value below 10
// adds nothing. It must not be negative, as the conversion to unsigned would make it huge and fill
// the score to its cap.
void PlayerStatusInf::AddScore(uint64_t value) {
    // Saturating, so neither a huge value nor a raw score past the cap wraps.
    const uint64_t now = GetScore();
    const uint64_t add = value / 10;
    // Comparing with the room left avoids a sum that could wrap; the subtraction cannot go below
    // zero because GetScore has just capped the score.
    score = add > kMaxScore - now ? kMaxScore : now + add;
}

// Stones.

int PlayerStatusInf::GetSlotStone(int position) const {
    return ValidPosition(position) ? selected[kStoredIndex[position]] : -1;
}

void PlayerStatusInf::SetSlotStone(int position, int id) {
    // The id is stored as given, without a range check; only the position is tested.
    if (ValidPosition(position)) selected[kStoredIndex[position]] = id;
}

int PlayerStatusInf::GetStoneLevel(int position) const {
    return ValidPosition(position) ? inForce[kStoredIndex[position]] : -1;
}

void PlayerStatusInf::SetStoneLevel(int position, int id) {
    if (ValidPosition(position)) inForce[kStoredIndex[position]] = id;
}

int PlayerStatusInf::GetStoneFlag(int position) const {
    // Here an unknown position answers 0, not -1, so it reads as not following the main stone.
    return ValidPosition(position) ? followsMain[kStoredIndex[position]] : 0;
}

void PlayerStatusInf::SetStoneFlag(int position, int flag) {
    // Reduced to 0 or 1 because the field is one byte: a flag of 256 would otherwise be stored as
    // 0.
    if (ValidPosition(position)) followsMain[kStoredIndex[position]] = flag ? 1 : 0;
}

// Power.

int PlayerStatusInf::GetPower() {
    return Read(power, 0, 400);
}

void PlayerStatusInf::SetPower(int n) {
    Write(power, n, 0, 400);
}

int PlayerStatusInf::GetMaxPower() {
    // Both bounds are 400, so the maximum is in effect fixed: whatever was stored reads as 400,
    // and SetMaxPower cannot change it.
    return Read(maxPower, 400, 400);
}

void PlayerStatusInf::SetMaxPower(int n) {
    Write(maxPower, n, 400, 400);
}

int PlayerStatusInf::GetPowerPerLevel() {
    // The lower bound of 100 also keeps this usable as a divisor in GetPowerLevel, AddPower and
    // ReducePower.
    return Read(powerPerLevel, 100, 400);
}

void PlayerStatusInf::SetPowerPerLevel(int n) {
    Write(powerPerLevel, n, 100, 400);
}

int PlayerStatusInf::GetPowerLevel() {
    // A power of 250 at 100 per level is level 2; the range allows levels 0 to 4.
    return GetPower() / GetPowerPerLevel();
}

// The full-power notice comes only when the sum passes the maximum: 390 + 20 stops at 400 and
// gives notice, while 390 + 10 reaches 400 silently. At full power the call does nothing and
// answers 0.
int PlayerStatusInf::AddPower(int n) {
    const int max = GetMaxPower();
    if (GetPower() >= max) return 0;
    // The field can be read directly here, since GetPower has just clamped it in place.
    int64_t p = int64_t{power} + n;
    if (p > max) {
        p = max;
        if (g_statusEvents) g_statusEvents->Notice(kNoticeFullPower);
    }
    Write(power, p, 0, 400);
    p = power;
    const int64_t perLevel = GetPowerPerLevel();
    // The earlier level is worked back from the clamped power: for 390 + 20 that is 380 / 100 = 3
    // against 400 / 100 = 4, so the answer is 1.
    return (p - n) / perLevel != p / perLevel;
}

// One level's worth of power is the floor: 250 less 200 stops at 100, and a power already at or
// below 100 is left alone.
int PlayerStatusInf::ReducePower(int n) {
    const int perLevel = GetPowerPerLevel();
    if (GetPower() <= perLevel) return 0;
    int64_t p = int64_t{power} - n;
    if (p < perLevel) p = perLevel;
    Write(power, p, 0, 400);
    p = power;
    return (p + n) / perLevel != p / perLevel;
}

// Point items.

int PlayerStatusInf::GetPointItemCount() {
    return Read(pointItems, 0, 1'000'000);
}

void PlayerStatusInf::SetPointItemCount(int n) {
    Write(pointItems, n, 0, 1'000'000);
}

void PlayerStatusInf::AddPointItemCount(int n) {
    Add(pointItems, n, 0, 1'000'000);
}

int PlayerStatusInf::GetPointValue() {
    return Read(pointValue, 10'000, 1'000'000);
}

void PlayerStatusInf::SetPointValue(int n) {
    Write(pointValue, n, 10'000, 1'000'000);
}

int PlayerStatusInf::GetPointRate() {
    return Read(pointRate, 0, 1'000'000);
}

void PlayerStatusInf::SetPointRate(int n) {
    Write(pointRate, n, 0, 1'000'000);
}

void PlayerStatusInf::AddPointRate(int n) {
    Add(pointRate, n, 0, 1'000'000);
}

int PlayerStatusInf::GetPointRateScale() {
    // Divides in GetPointItemValue, so the lower bound of 5,000 also rules out a division by zero.
    return Read(pointRateScale, 5'000, 10'000);
}

void PlayerStatusInf::SetPointRateScale(int n) {
    Write(pointRateScale, n, 5'000, 10'000);
}

int PlayerStatusInf::GetPointItemValue() {
    // base * rate reaches 10^12; the sum stays below 2^31 with the fields clamped.
    const int64_t base = GetPointValue();
    // Multiplying before dividing keeps small rates from vanishing. Base 10,000 with rate 5,000
    // and scale 5,000 gives 5,000 + 10,000 = 15,000; the largest possible result is 200,500,000.
    const int64_t v = base / 2 + base * GetPointRate() / GetPointRateScale();
    return statClamp(v, 0, kInt32Max);
}

// Stone charge.

int PlayerStatusInf::GetStoneCharge() {
    return Read(stoneCharge, 0, 500);
}

void PlayerStatusInf::SetStoneCharge(int n) {
    Write(stoneCharge, n, 0, 500);
}

int PlayerStatusInf::GetStoneChargeMax() {
    return Read(stoneChargeMax, 100, 500);
}

void PlayerStatusInf::SetStoneChargeMax(int n) {
    Write(stoneChargeMax, n, 100, 500);
}

int PlayerStatusInf::GetStoneTimePercent() {
    return Read(stoneTimePercent, 1, 100);
}

void PlayerStatusInf::SetStoneTimePercent(int n) {
    Write(stoneTimePercent, n, 1, 100);
}

// Stone enemies.

int PlayerStatusInf::GetStoneEnemyCounter() {
    return Read(stoneEnemyGauge, 0, 10'000);
}

void PlayerStatusInf::SetStoneEnemyCounter(int n) {
    Write(stoneEnemyGauge, n, 0, 10'000);
}

void PlayerStatusInf::AddGauge(int n) {
    Add(stoneEnemyGauge, n, 0, 10'000);
}

void PlayerStatusInf::SubStoneGauge(int n) {
    // Widened before the sign is flipped, because negating the lowest 32-bit value would overflow.
    // Taking more than the gauge holds leaves 0.
    Add(stoneEnemyGauge, -int64_t{n}, 0, 10'000);
}

int PlayerStatusInf::GetStoneEnemyThreshold() {
    return Read(stoneEnemyThreshold, 0, 5'000);
}

void PlayerStatusInf::SetStoneEnemyThreshold(int n) {
    Write(stoneEnemyThreshold, n, 0, 5'000);
}

void PlayerStatusInf::AddStoneBonus(int n) {
    // The amount goes into the stone enemy threshold, which stops at 5,000; no bonus field is
    // touched.
    Add(stoneEnemyThreshold, n, 0, 5'000);
}

// Colour gauges and levels.

int PlayerStatusInf::GetColorGauge(int color) {
    return ValidColor(color) ? Read(gauge[color], 0, 1'000) : 0;
}

void PlayerStatusInf::SetColorGauge(int color, int n) {
    if (ValidColor(color)) Write(gauge[color], n, 0, 1'000);
}

// Fills a colour's gauge and, when it is full, may mark the colour as pending. Red at 950 plus 80
// stops at 1,000 and becomes pending; if blue fills next, red stays pending. The gauge is not
// emptied here, so adding to a full one tests again and can mark it once the pending colour has
// been cleared.
void PlayerStatusInf::AddColorGauge(int color, int n) {
    // A negative sum stays stored until something reads it: 50 - 80 leaves -30, and 40 more gives
    // 10, but with a GetColorGauge call in between it gives 40.
    if (!ValidColor(color)) return;
    // No lower bound here: the getter floors it.
    Add(gauge[color], n, kInt32Min, kInt32Max);
    if (gauge[color] < 1'000) return;
    gauge[color] = 1'000;
    if (GetPendingColor() < 0) pendingColor = color;
}

int PlayerStatusInf::GetColorLevel(int color) {
    return ValidColor(color) ? Read(level[color], 0, 4) : 0;
}

void PlayerStatusInf::SetColorLevel(int color, int n) {
    if (ValidColor(color)) Write(level[color], n, 0, 4);
}

void PlayerStatusInf::AddColorLevel(int color, int n) {
    if (ValidColor(color)) Add(level[color], n, 0, 4);
}

int PlayerStatusInf::GetIncidentLevel(int color) {
    // A running count, not a small level: the stage clear screen prints it per colour and
    // multiplies the sum of all four by the point rate.
    return ValidColor(color) ? Read(incident[color], 0, 999'999) : 0;
}

int PlayerStatusInf::GetIncidentTotal() {
    return Read(incidentTotal, 0, 999'999);
}

void PlayerStatusInf::AddIncident(int color) {
    if (!ValidColor(color)) return;
    Add(incident[color], 1, 0, 999'999);
    // The total has its own cap, so once it stops at 999,999 it can be lower than the four counts
    // added together.
    Add(incidentTotal, 1, 0, 999'999);
}

int PlayerStatusInf::GetPendingColor() {
    return Read(pendingColor, -1, 4);
}

void PlayerStatusInf::SetPendingColor(int n) {
    Write(pendingColor, n, -1, 4);
}

// Stone bonuses.

int PlayerStatusInf::GetRedBonus() {
    // The red, blue and both green bonuses share the range 0 to 100 and are cleared by Reset.
    return Read(redBonus, 0, 100);
}

void PlayerStatusInf::SetRedBonus(int n) {
    Write(redBonus, n, 0, 100);
}

int PlayerStatusInf::GetBlueBonus() {
    return Read(blueBonus, 0, 100);
}

void PlayerStatusInf::SetBlueBonus(int n) {
    Write(blueBonus, n, 0, 100);
}

int PlayerStatusInf::GetGreen2Bonus() {
    return Read(green2Bonus, 0, 100);
}

void PlayerStatusInf::SetGreen2Bonus(int n) {
    Write(green2Bonus, n, 0, 100);
}

int PlayerStatusInf::GetGreenBonus() {
    return Read(greenBonus, 0, 100);
}

void PlayerStatusInf::SetGreenBonus(int n) {
    Write(greenBonus, n, 0, 100);
}

int PlayerStatusInf::GetRollValue() {
    return Read(rollValue, 0, 100);
}

void PlayerStatusInf::SetRollValue(int n) {
    Write(rollValue, n, 0, 100);
}

// Lives.

int PlayerStatusInf::GetLives() {
    // The range goes one below zero, and -1 is also the value a fresh record starts with.
    return Read(lives, -1, 7);
}

void PlayerStatusInf::SetLives(int n) {
    Write(lives, n, -1, 7);
}

int PlayerStatusInf::GetMaxLives() {
    return Read(maxLives, 0, 7);
}

void PlayerStatusInf::SetMaxLives(int n) {
    Write(maxLives, n, 0, 7);
}

int PlayerStatusInf::GetLifePieces() {
    return Read(lifePieces, 0, 10);
}

void PlayerStatusInf::SetLifePieces(int n) {
    Write(lifePieces, n, 0, 10);
}

int PlayerStatusInf::GetExtends() {
    return Read(extends, 0, 100);
}

void PlayerStatusInf::SetExtends(int n) {
    Write(extends, n, 0, 100);
}

// Leftover pieces are dropped if lives were already full or the sum passes the maximum. With a
// maximum of 7, going from 6 to 7 keeps them, and the next AddLifePieces clears them. A negative n
// takes lives away, down to -1.
int PlayerStatusInf::AddLives(int n) {
    const int max = GetMaxLives();
    if (GetLives() >= max) lifePieces = 0;
    int64_t l = int64_t{lives} + n;
    if (l > max) {
        l = max;
        lifePieces = 0;
    }
    Write(lives, l, -1, 7);
    RefreshLifeRow();
    return 1;
}

// Turns every three pieces into a life and keeps the rest: 2 held plus 2 gives one life and leaves
// 1. The cap of 10 applies before the loop, so one call grants three lives at most. With lives
// already full, the new pieces are discarded along with the old.
void PlayerStatusInf::AddLifePieces(int n) {
    if (GetLives() >= GetMaxLives()) {
        lifePieces = 0;
        return;
    }
    Add(lifePieces, n, 0, 10);
    // One look-up for the whole call, as the extends count moves inside the loop.
    const int count = g_gameState.GetRank() == kRankExtra ? kExtendsExtra : kExtendsNormal;
    const int32_t threshold = ExtendThreshold(GetExtends(), count);
    while (lifePieces >= threshold) {
        // Paid before Extend, because AddLives may set the pieces to 0, which also ends the loop,
        // and a later subtraction would then make them negative.
        lifePieces -= threshold;
        Extend();
    }
    RefreshLifeRow();
}

void PlayerStatusInf::Extend() {
    if (AddLives(1)) {
        if (g_statusEvents) {
            g_statusEvents->PlaySound(kSoundExtend);
            g_statusEvents->Notice(kNoticeExtend);
        }
    }
    // Counted even when lives were already full, so such an extend still uses up a place in the
    // table.
    Add(extends, 1, 0, 100);
}

int PlayerStatusInf::GetNextExtendPieces() {
    // The panel shows the table of the ordinary ranks in the extra rank too.
    return ExtendThreshold(GetExtends(), kExtendsNormal);
}

void PlayerStatusInf::RefreshLifeRow() {
    if (g_statusEvents) {
        g_statusEvents->UpdateLifeRow(GetLives(), GetLifePieces(), GetMaxLives());
    }
}

// Bombs.

int PlayerStatusInf::GetBombs() {
    return Read(bombs, 0, 10);
}

void PlayerStatusInf::SetBombs(int n) {
    // Bounded by the current bomb maximum, not by the wider 0 to 10 that GetBombs accepts.
    Write(bombs, n, 0, GetMaxBombs());
    RefreshBombRow();
}

int PlayerStatusInf::GetMaxBombs() {
    return Read(maxBombs, 0, 7);
}

void PlayerStatusInf::SetMaxBombs(int n) {
    Write(maxBombs, n, 0, 7);
}

int PlayerStatusInf::GetBombPieces() {
    return Read(bombPieces, 0, 10);
}

void PlayerStatusInf::SetBombPieces(int n) {
    Write(bombPieces, n, 0, 10);
}

int PlayerStatusInf::GetStartBombs() {
    return Read(startBombs, 2, 10);
}

void PlayerStatusInf::SetStartBombs(int n) {
    Write(startBombs, n, 2, 10);
}

// Going from 6 to 7 with a maximum of 7 plays the sound; another one at 7 is silent. Unlike
// AddLives, just reaching the maximum already drops the pieces.
void PlayerStatusInf::AddBombs(int n) {
    const int max = GetMaxBombs();
    const int64_t b = int64_t{GetBombs()} + n;
    if (b >= max) bombPieces = 0;
    if (b > max) {
        bombs = max;
    } else {
        Write(bombs, b, 0, max);
        if (g_statusEvents) g_statusEvents->PlaySound(kSoundBomb);
    }
    RefreshBombRow();
}

// Gives at most one bomb a call: 2 held plus 4 gives one bomb and leaves 0 pieces, where life
// pieces would carry over.
void PlayerStatusInf::AddBombPieces(int n) {
    if (GetBombs() >= GetMaxBombs()) {
        bombPieces = 0;
        return;
    }
    Add(bombPieces, n, 0, 10);
    if (bombPieces >= kBombPiecesPerBomb) {
        // Cleared before AddBombs, so the row it refreshes already shows no pieces.
        bombPieces = 0;  // the excess is dropped
        AddBombs(1);
    }
    // Needed for the case where no bomb was gained; otherwise AddBombs has refreshed the row
    // already.
    RefreshBombRow();
}

// With no bombs left the count stays at 0 and the caller gets no sign of it, so it has to check
// GetBombs first.
void PlayerStatusInf::UseBomb() {
    Add(bombs, -1, 0, GetMaxBombs());
    RefreshBombRow();
}

void PlayerStatusInf::RefreshBombRow() {
    if (g_statusEvents) {
        // The getters put clamped values on the panel, even after a raw write to the fields.
        g_statusEvents->UpdateBombRow(GetBombs(), GetBombPieces(), GetMaxBombs());
    }
}

// Tallies.

int PlayerStatusInf::GetMissCount() {
    // Reads the deaths field, which stops at 999.
    return Read(deaths, 0, 999);
}

void PlayerStatusInf::AddMissCount(int n) {
    Add(deaths, n, 0, 999);
}

int PlayerStatusInf::GetGrazeTotal() {
    return Read(graze, 0, 99'999'999);
}

void PlayerStatusInf::SetGrazeTotal(int n) {
    Write(graze, n, 0, 99'999'999);
}

void PlayerStatusInf::AddGrazeTotal(int n) {
    // Widened to 64 bits inside Add, so a large n stops at 99,999,999 instead of wrapping.
    Add(graze, n, 0, 99'999'999);
}

int PlayerStatusInf::GetEnemyCount() {
    return Read(enemyCount, 0, 999'999);
}

void PlayerStatusInf::AddEnemyCount(int n) {
    Add(enemyCount, n, 0, 999'999);
}

int PlayerStatusInf::GetDefeatCount() {
    return Read(defeatCount, 0, 999'999);
}

void PlayerStatusInf::AddDefeatCount(int n) {
    Add(defeatCount, n, 0, 999'999);
}

int PlayerStatusInf::GetHitboxPercent() {
    // Not set by Reset, so the value carries over into a new game until SetHitboxPercent changes
    // it.
    return Read(hitboxPercent, 0, 100);
}

void PlayerStatusInf::SetHitboxPercent(int n) {
    Write(hitboxPercent, n, 0, 100);
}
