/*
 * Tests the player record: its clamped fields, byte layout, reset values, and the rules for score,
 * power, bombs, lives, gauges and counters. Most tests plant raw values in the public fields, call
 * one method, then read the fields back, because a getter would itself clamp and rewrite them.
 * Side effects go through the global g_statusEvents, which the main fixture points at a log; the
 * last fixture leaves the program's own sink in place and listens to the sound manager instead.
 * The extend rules also read the global rank, so the main fixture saves and restores it.
 */
#include "game/status.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/soundmgr.h"
#include "game/gamestate.h"
#include "support/sound_fixture.h"

namespace {

// Records what the record asks of the sound manager and the side panel.
struct EventLog : StatusEventSink {
    // One update of a panel row; the defaulted comparison lets a test match all three numbers at
    // once.
    struct Row {
        int count, pieces, max;
        bool operator==(const Row&) const = default;
    };
    void PlaySound(int id) override { sounds.push_back(id); }
    void Notice(int kind) override { notices.push_back(kind); }
    void UpdateLifeRow(int lives, int pieces, int maxLives) override {
        lifeRows.push_back({lives, pieces, maxLives});
    }
    void UpdateBombRow(int bombs, int pieces, int maxBombs) override {
        bombRows.push_back({bombs, pieces, maxBombs});
    }
    std::vector<int> sounds;
    std::vector<int> notices;
    std::vector<Row> lifeRows;
    std::vector<Row> bombRows;
};

// Gives each test a freshly reset record and an empty log, with the global sink and the rank put
// back afterwards.
class PlayerStatusTest : public ::testing::Test {
  protected:
    void SetUp() override {
        savedRank = g_gameState.stats.rank;
        savedEvents = g_statusEvents;
        g_statusEvents = &events;
        rec.Reset(0);
        // Reset leaves both maximums as they were, so the tests set them here.
        rec.maxLives = 7;
        rec.maxBombs = 7;
        // Cleared last, because Reset reports a bomb row of its own that would otherwise count
        // towards the test.
        events = EventLog();
    }
    void TearDown() override {
        // The log is a member of this fixture, so the global pointer must stop pointing at it
        // before the fixture is destroyed.
        g_statusEvents = savedEvents;
        g_gameState.stats.rank = savedRank;
    }

    PlayerStatusInf rec;
    EventLog events;
    int savedRank = 1;
    StatusEventSink* savedEvents = nullptr;
};

// Reads four bytes at a fixed distance from the start of the record. Copying them avoids reading
// through a pointer of the wrong type or alignment.
int32_t IntAt(const PlayerStatusInf& rec, size_t offset) {
    int32_t v;
    std::memcpy(&v, reinterpret_cast<const char*>(&rec) + offset, sizeof v);
    return v;
}

// Every ranged field: a raw value outside the range reads clamped and is
// written back clamped; the setter clamps too.
struct RangeCase {
    const char* name;
    // A pointer to member, so the test can plant a raw value without passing through the setter.
    int32_t PlayerStatusInf::*field;
    int32_t lo, hi;
    // Takes the record by non-const reference, since a read may write the clamped value back.
    std::function<int(PlayerStatusInf&)> get;
    std::function<void(PlayerStatusInf&, int)> set;  // none for read-only fields
};

// These make small lambdas around a method name, for the table below only; they are undefined
// right after it.
#define GETTER(method) [](PlayerStatusInf& r) { return r.method(); }
#define SETTER(method) [](PlayerStatusInf& r, int n) { r.method(n); }

const std::vector<RangeCase>& RangeCases() {
    // Built once, on the first call. Both ends may be equal, as for maxPower, which then always
    // reads 400. The bombs entry has no setter because SetBombs limits by the record's own
    // maxBombs, not by the fixed 10 here; the bomb rules test covers it.
    static const std::vector<RangeCase> cases = {
        {"power", &PlayerStatusInf::power, 0, 400, GETTER(GetPower), SETTER(SetPower)},
        {"maxPower", &PlayerStatusInf::maxPower, 400, 400, GETTER(GetMaxPower),
         SETTER(SetMaxPower)},
        {"powerPerLevel", &PlayerStatusInf::powerPerLevel, 100, 400, GETTER(GetPowerPerLevel),
         SETTER(SetPowerPerLevel)},
        {"pointItems", &PlayerStatusInf::pointItems, 0, 1'000'000, GETTER(GetPointItemCount),
         SETTER(SetPointItemCount)},
        {"pointValue", &PlayerStatusInf::pointValue, 10'000, 1'000'000, GETTER(GetPointValue),
         SETTER(SetPointValue)},
        {"pointRate", &PlayerStatusInf::pointRate, 0, 1'000'000, GETTER(GetPointRate),
         SETTER(SetPointRate)},
        {"pointRateScale", &PlayerStatusInf::pointRateScale, 5'000, 10'000,
         GETTER(GetPointRateScale), SETTER(SetPointRateScale)},
        {"stoneCharge", &PlayerStatusInf::stoneCharge, 0, 500, GETTER(GetStoneCharge),
         SETTER(SetStoneCharge)},
        {"stoneChargeMax", &PlayerStatusInf::stoneChargeMax, 100, 500, GETTER(GetStoneChargeMax),
         SETTER(SetStoneChargeMax)},
        {"stoneTimePercent", &PlayerStatusInf::stoneTimePercent, 1, 100,
         GETTER(GetStoneTimePercent), SETTER(SetStoneTimePercent)},
        {"stoneEnemyGauge", &PlayerStatusInf::stoneEnemyGauge, 0, 10'000,
         GETTER(GetStoneEnemyCounter), SETTER(SetStoneEnemyCounter)},
        {"stoneEnemyThreshold", &PlayerStatusInf::stoneEnemyThreshold, 0, 5'000,
         GETTER(GetStoneEnemyThreshold), SETTER(SetStoneEnemyThreshold)},
        {"incidentTotal", &PlayerStatusInf::incidentTotal, 0, 999'999, GETTER(GetIncidentTotal),
         nullptr},
        {"pendingColor", &PlayerStatusInf::pendingColor, -1, 4, GETTER(GetPendingColor),
         SETTER(SetPendingColor)},
        {"redBonus", &PlayerStatusInf::redBonus, 0, 100, GETTER(GetRedBonus), SETTER(SetRedBonus)},
        {"blueBonus", &PlayerStatusInf::blueBonus, 0, 100, GETTER(GetBlueBonus),
         SETTER(SetBlueBonus)},
        {"green2Bonus", &PlayerStatusInf::green2Bonus, 0, 100, GETTER(GetGreen2Bonus),
         SETTER(SetGreen2Bonus)},
        {"greenBonus", &PlayerStatusInf::greenBonus, 0, 100, GETTER(GetGreenBonus),
         SETTER(SetGreenBonus)},
        {"rollValue", &PlayerStatusInf::rollValue, 0, 100, GETTER(GetRollValue),
         SETTER(SetRollValue)},
        {"lives", &PlayerStatusInf::lives, -1, 7, GETTER(GetLives), SETTER(SetLives)},
        {"maxLives", &PlayerStatusInf::maxLives, 0, 7, GETTER(GetMaxLives), SETTER(SetMaxLives)},
        {"lifePieces", &PlayerStatusInf::lifePieces, 0, 10, GETTER(GetLifePieces),
         SETTER(SetLifePieces)},
        {"extends", &PlayerStatusInf::extends, 0, 100, GETTER(GetExtends), SETTER(SetExtends)},
        {"deaths", &PlayerStatusInf::deaths, 0, 999, GETTER(GetMissCount), nullptr},
        {"bombs", &PlayerStatusInf::bombs, 0, 10, GETTER(GetBombs), nullptr},
        {"maxBombs", &PlayerStatusInf::maxBombs, 0, 7, GETTER(GetMaxBombs), SETTER(SetMaxBombs)},
        {"bombPieces", &PlayerStatusInf::bombPieces, 0, 10, GETTER(GetBombPieces),
         SETTER(SetBombPieces)},
        {"startBombs", &PlayerStatusInf::startBombs, 2, 10, GETTER(GetStartBombs),
         SETTER(SetStartBombs)},
        {"graze", &PlayerStatusInf::graze, 0, 99'999'999, GETTER(GetGrazeTotal),
         SETTER(SetGrazeTotal)},
        {"enemyCount", &PlayerStatusInf::enemyCount, 0, 999'999, GETTER(GetEnemyCount), nullptr},
        {"defeatCount", &PlayerStatusInf::defeatCount, 0, 999'999, GETTER(GetDefeatCount), nullptr},
        {"hitboxPercent", &PlayerStatusInf::hitboxPercent, 0, 100, GETTER(GetHitboxPercent),
         SETTER(SetHitboxPercent)},
    };
    return cases;
}

#undef GETTER
#undef SETTER

TEST(PlayerStatusRanges, ReadsClampAndWriteBackSettersClamp) {
    for (const RangeCase& c : RangeCases()) {
        SCOPED_TRACE(c.name);
        PlayerStatusInf r;
        // Worked out in 64 bits; the casts below lose nothing, because the neighbours of these
        // ranges all fit in 32 bits. For lives the four values are the two extremes, -2 and 8.
        for (int64_t raw :
             {int64_t{INT32_MIN}, int64_t{c.lo} - 1, int64_t{c.hi} + 1, int64_t{INT32_MAX}}) {
            r.*c.field = static_cast<int32_t>(raw);
            // Each raw value lies outside the range, so the answer is one of the two ends: -2
            // lives read as -1, and 8 as 7.
            const int32_t want = raw < c.lo ? c.lo : c.hi;
            EXPECT_EQ(c.get(r), want) << raw;
            EXPECT_EQ(r.*c.field, want) << "written back, raw " << raw;
        }
        // A value on the edge must pass unchanged, which catches a limit that is off by one.
        r.*c.field = c.hi;
        EXPECT_EQ(c.get(r), c.hi);
        // An empty std::function tests false, so fields without a setter stop after the read
        // checks.
        if (!c.set) continue;
        c.set(r, c.lo - 1);
        EXPECT_EQ(r.*c.field, c.lo);
        c.set(r, c.hi + 1);
        EXPECT_EQ(r.*c.field, c.hi);
        c.set(r, c.lo);
        EXPECT_EQ(r.*c.field, c.lo);
    }
}

TEST(PlayerStatusRanges, ColourGaugesAndLevels) {
    for (int color = kColorRed; color <= kColorGreen; ++color) {
        PlayerStatusInf r;
        // Each of the three starts one or more steps outside its range: the gauge allows 0 to
        // 1,000, the level 0 to 4 and the incident count 0 to 999,999.
        r.gauge[color] = 1'001;
        r.level[color] = -3;
        r.incident[color] = 1'000'000;
        EXPECT_EQ(r.GetColorGauge(color), 1'000);
        EXPECT_EQ(r.GetColorLevel(color), 0);
        EXPECT_EQ(r.GetIncidentLevel(color), 999'999);
        r.SetColorGauge(color, -1);
        r.SetColorLevel(color, 5);
        EXPECT_EQ(r.gauge[color], 0);
        EXPECT_EQ(r.level[color], 4);
    }
    PlayerStatusInf r;
    // A copy to compare byte for byte, so a stray write anywhere in the record shows, not just one
    // in the colour arrays.
    const PlayerStatusInf before = r;
    // A colour out of range reads 0 and writes nothing.
    EXPECT_EQ(r.GetColorGauge(4), 0);
    EXPECT_EQ(r.GetColorLevel(-1), 0);
    r.AddColorGauge(4, 1'000);
    r.AddColorLevel(-1, 1);
    r.AddIncident(4);
    EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0);
}

TEST(PlayerStatusRanges, AddersDoNotOverflowOnRawExtremes) {
    PlayerStatusInf r;
    r.graze = INT32_MAX;
    // The sum of the two does not fit in 32 bits; it must end at the cap and not wrap to a
    // negative number.
    r.AddGrazeTotal(INT32_MAX);
    EXPECT_EQ(r.graze, 99'999'999);
    r.stoneEnemyGauge = 5;
    // Negating this value overflows a 32-bit int. In wider arithmetic 5 minus it is 2,147,483,653,
    // which is then cut to 10,000.
    r.SubStoneGauge(INT32_MIN);  // subtracting the most negative value
    EXPECT_EQ(r.stoneEnemyGauge, 10'000);
    r.gauge[kColorRed] = INT32_MIN;
    // Checked through the getter, because this adder caps the top but leaves a negative sum for
    // the read to raise to 0.
    r.AddRedGauge(-1);
    EXPECT_EQ(r.GetRedGauge(), 0);
}

// Pins fields to fixed byte offsets, so reordering, resizing or inserting a field before them
// fails here.
TEST(PlayerStatusLayout, BytesAtReplayOffsets) {
    PlayerStatusInf r;
    // Eight different bytes, so the first and the last one in memory show both the offset and the
    // byte order.
    r.score = 0x0102030405060708ull;
    // Distinct values for each position make a swap visible. In memory the order is main, slow,
    // normal, sub, which differs from the order of these calls: 13 is found at offset 32 and 12 at
    // 36.
    r.SetSlotStone(kStoneMain, 11);
    r.SetSlotStone(kStoneNormal, 12);
    r.SetSlotStone(kStoneSlow, 13);
    r.SetSlotStone(kStoneSub, 14);
    r.SetStoneLevel(kStoneMain, 21);
    r.SetStoneLevel(kStoneNormal, 22);
    r.SetStoneLevel(kStoneSlow, 23);
    r.SetStoneLevel(kStoneSub, 24);
    r.SetStoneFlag(kStoneNormal, 1);
    r.lives = 5;
    r.bombs = 3;
    r.playerIndex = 1;

    const auto* bytes = reinterpret_cast<const unsigned char*>(&r);
    EXPECT_EQ(bytes[0], 0x08);  // little-endian score
    EXPECT_EQ(bytes[7], 0x01);
    const struct {
        size_t offset;
        int32_t value;
    } ints[] = {{12, 21}, {16, 23}, {20, 22}, {24, 24}, {28, 11}, {32, 13},
                {36, 12}, {40, 14}, {184, 5}, {204, 3}, {236, 1}};
    for (const auto& c : ints) EXPECT_EQ(IntAt(r, c.offset), c.value) << c.offset;
    // Follows-main flags: main 44, slow 45, normal 46, sub 47.
    EXPECT_EQ(bytes[44], 0);
    EXPECT_EQ(bytes[45], 0);
    // Only the normal position's flag was set, so a 1 in any of the neighbouring bytes would mean
    // a wrong offset.
    EXPECT_EQ(bytes[46], 1);
    EXPECT_EQ(bytes[47], 0);
    EXPECT_EQ(r.GetStoneFlag(kStoneNormal), 1);
    EXPECT_EQ(r.GetStoneFlag3(), 0);
}

// A position outside 0 to 3 writes nothing. Stone and level then read as -1, while the flag reads
// as 0.
TEST(PlayerStatusLayout, PositionsOutsideTheTableAreRefused) {
    PlayerStatusInf r;
    const PlayerStatusInf before = r;
    r.SetSlotStone(4, 1);
    r.SetStoneLevel(-1, 1);
    r.SetStoneFlag(4, 1);
    EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0);
    EXPECT_EQ(r.GetSlotStone(4), -1);
    EXPECT_EQ(r.GetStoneLevel(-1), -1);
    EXPECT_EQ(r.GetStoneFlag(4), 0);
}

TEST_F(PlayerStatusTest, ResetSetsTheNewGameValuesAndKeepsTheRest) {
    PlayerStatusInf r;
    // Fills the record with a pattern that is none of the reset values, so a field Reset skips can
    // be told from one it sets. The cast to void pointer keeps the compiler from warning about
    // writing over a class object.
    std::memset(static_cast<void*>(&r), 0x55, sizeof r);
    // Set before the copy is taken, because Reset limits the bombs by this maximum and reports it
    // in the panel row.
    r.maxBombs = 7;
    const PlayerStatusInf before = r;
    events = EventLog();
    r.Reset(1);

    EXPECT_EQ(r.playerIndex, 1);
    EXPECT_EQ(r.power, 0);
    EXPECT_EQ(r.maxPower, 400);
    EXPECT_EQ(r.powerPerLevel, 100);
    EXPECT_EQ(r.startBombs, 2);
    EXPECT_EQ(r.bombs, 2);
    EXPECT_EQ(r.bombPieces, 0);
    EXPECT_EQ(r.lifePieces, 0);
    EXPECT_EQ(r.extends, 0);
    EXPECT_EQ(r.deaths, 0);
    EXPECT_EQ(r.enemyCount, 0);
    EXPECT_EQ(r.defeatCount, 0);
    EXPECT_EQ(r.graze, 0);
    EXPECT_EQ(r.stoneCharge, 0);
    EXPECT_EQ(r.stoneChargeMax, 100);
    EXPECT_EQ(r.stoneTimePercent, 1);
    EXPECT_EQ(r.redBonus + r.blueBonus + r.green2Bonus + r.greenBonus, 0);
    EXPECT_EQ(r.red2Flag + r.blue2Flag + r.yellowFlag, 0);
    EXPECT_EQ(r.pointRate, 0);
    EXPECT_EQ(r.pointItems, 0);
    EXPECT_EQ(r.pointValue, 10'000);
    EXPECT_EQ(r.pointRateScale, 5'000);
    EXPECT_EQ(r.stoneEnemyGauge, 0);
    EXPECT_EQ(r.stoneEnemyThreshold, 0);
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(r.gauge[c], 0);
        EXPECT_EQ(r.level[c], 0);
        EXPECT_EQ(r.incident[c], 0);
    }
    EXPECT_EQ(r.incidentTotal, 0);

    // Left for the game task and the stone weapons.
    EXPECT_EQ(r.score, before.score);
    EXPECT_EQ(r.chara, before.chara);
    EXPECT_EQ(std::memcmp(r.inForce, before.inForce, sizeof r.inForce), 0);
    EXPECT_EQ(std::memcmp(r.selected, before.selected, sizeof r.selected), 0);
    EXPECT_EQ(r.lives, before.lives);
    EXPECT_EQ(r.maxLives, before.maxLives);
    EXPECT_EQ(r.pendingColor, before.pendingColor);
    EXPECT_EQ(r.rollValue, before.rollValue);
    EXPECT_EQ(r.hitboxPercent, before.hitboxPercent);
    EXPECT_EQ(r.maxBombs, 7);

    // Exactly one bomb row is sent, and it already carries the new count.
    ASSERT_EQ(events.bombRows.size(), 1u);
    EXPECT_EQ(events.bombRows[0].count, 2);
    EXPECT_EQ(events.bombRows[0].max, 7);
}

// The maximum limits the bombs in hand only; the start value stays at 2 for a later reset.
TEST_F(PlayerStatusTest, ResetLimitsTheStartBombsByTheMaximum) {
    PlayerStatusInf r;
    r.maxBombs = 1;
    r.Reset(0);
    EXPECT_EQ(r.startBombs, 2);
    EXPECT_EQ(r.bombs, 1);
}

// The fields are read directly, since a getter could clamp a wrong start value and hide it.
TEST(PlayerStatusConstruction, LivesAndPendingColourStartAtMinusOne) {
    const PlayerStatusInf r;
    EXPECT_EQ(r.lives, -1);
    EXPECT_EQ(r.pendingColor, -1);
    EXPECT_EQ(r.score, 0u);
}

// The value is divided by ten and the remainder dropped: 15 adds 1, 9 adds nothing and 1,000 adds
// 100.
TEST_F(PlayerStatusTest, AddScoreAddsTenthsAndStopsAtTheMaximum) {
    constexpr uint64_t kMax = PlayerStatusInf::kMaxScore;
    const struct {
        uint64_t start, value, want;
    } cases[] = {
        {0, 15, 1},
        {0, 9, 0},
        {100, 1'000, 200},
        {kMax - 10, 100, kMax},         // lands exactly on the cap
        {kMax - 10, 1'000, kMax},       // would pass it
        {0, UINT64_MAX, kMax},          // a 64-bit value
        {uint64_t{1} << 63, 10, kMax},  // a raw score past the cap does not wrap
        {UINT64_MAX, UINT64_MAX, kMax},
    };
    for (const auto& c : cases) {
        // Assigned directly, so that scores above the cap can be planted. They come back down to
        // kMax; adding first and comparing afterwards could wrap a 64-bit sum round to a small
        // number.
        rec.score = c.start;
        rec.AddScore(c.value);
        EXPECT_EQ(rec.score, c.want) << c.start << " + " << c.value;
    }
}

// The methods return 1 when the power level, power divided by 100 here, differs afterwards. 250 -
// 100 = 150 goes from level 2 to 1 and returns 1; 180 - 50 = 130 stays on level 1 and returns 0. A
// reduction stops at 100.
TEST_F(PlayerStatusTest, PowerRules) {
    struct Case {
        int power, n;
        bool reduce;
        int want, changed;
        bool fullNotice;
    };
    const Case cases[] = {
        {0, 100, false, 100, 1, false},  {50, 30, false, 80, 0, false},
        {390, 5, false, 395, 0, false},  {350, 100, false, 400, 1, true},  // capped at the maximum
        {400, 10, false, 400, 0, false},                                   // already full: nothing
        {100, 50, true, 100, 0, false},                                    // at one level: nothing
        {250, 100, true, 150, 1, false}, {250, 200, true, 100, 1, false},  // floored at one level
        {180, 50, true, 130, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.power << (c.reduce ? " - " : " + ") << c.n);
        events = EventLog();
        rec.power = c.power;
        const int changed = c.reduce ? rec.ReducePower(c.n) : rec.AddPower(c.n);
        EXPECT_EQ(rec.power, c.want);
        EXPECT_EQ(changed, c.changed);
        // The notice comes with the step that reaches full power, not from adding to power that is
        // already full.
        EXPECT_EQ(events.notices, c.fullNotice ? std::vector<int>{PlayerStatusInf::kNoticeFullPower}
                                               : std::vector<int>{});
    }
    // One short of the maximum is still level 3, as the division drops the rest.
    rec.power = 399;
    EXPECT_EQ(rec.GetPowerLevel(), 3);
}

// Three pieces make a bomb and a surplus is lost: 2 + 2 pieces give one bomb and leave 0. Reaching
// the maximum clears the pieces as well. The sound is for a bomb gained, so using or setting bombs
// is silent.
TEST_F(PlayerStatusTest, BombRules) {
    struct Case {
        const char* what;
        int bombs, pieces, maxBombs;
        std::function<void(PlayerStatusInf&)> act;
        int wantBombs, wantPieces;
        bool sound;
        // How many panel rows the call must send. A bomb made from pieces sends two, pieces added
        // at the maximum send none, and using a bomb with none left still sends one.
        size_t rows;
    };
    const Case cases[] = {
        {"one more bomb", 2, 1, 7, [](auto& r) { r.AddBombs(1); }, 3, 1, true, 1},
        {"reaching the maximum exactly", 6, 2, 7, [](auto& r) { r.AddBombs(1); }, 7, 0, true, 1},
        {"at the maximum", 7, 2, 7, [](auto& r) { r.AddBombs(1); }, 7, 0, false, 1},
        {"two pieces to two make a bomb", 2, 2, 7, [](auto& r) { r.AddBombPieces(2); }, 3, 0, true,
         2},
        {"a piece", 0, 0, 7, [](auto& r) { r.AddBombPieces(1); }, 0, 1, false, 1},
        {"pieces at the maximum", 7, 2, 7, [](auto& r) { r.AddBombPieces(1); }, 7, 0, false, 0},
        {"using a bomb", 3, 0, 7, [](auto& r) { r.UseBomb(); }, 2, 0, false, 1},
        {"using none left", 0, 0, 7, [](auto& r) { r.UseBomb(); }, 0, 0, false, 1},
        {"using one above the maximum", 9, 0, 7, [](auto& r) { r.UseBomb(); }, 7, 0, false, 1},
        {"setting above the maximum", 0, 0, 3, [](auto& r) { r.SetBombs(5); }, 3, 0, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        events = EventLog();
        rec.bombs = c.bombs;
        rec.bombPieces = c.pieces;
        rec.maxBombs = c.maxBombs;
        // From 9 bombs with a maximum of 7, UseBomb ends on 7: one is taken off and the limit is
        // applied to the remaining 8, not the other way round.
        c.act(rec);
        EXPECT_EQ(rec.bombs, c.wantBombs);
        EXPECT_EQ(rec.bombPieces, c.wantPieces);
        EXPECT_EQ(events.sounds,
                  c.sound ? std::vector<int>{PlayerStatusInf::kSoundBomb} : std::vector<int>{});
        // An assertion, because back() below must not be called on an empty list.
        ASSERT_EQ(events.bombRows.size(), c.rows);
        if (c.rows) {
            EXPECT_EQ(events.bombRows.back(),
                      (EventLog::Row{c.wantBombs, c.wantPieces, c.maxBombs}));
        }
    }
}

// Three pieces make an extend, and here the rest is kept: 7 pieces give two lives and leave 1. The
// count stops at 30 extends, or at 9 in rank 4; after that the pieces stay at 3 and no life comes.
// At maximum lives the pieces are cleared and no extend is counted.
TEST_F(PlayerStatusTest, LifeAndExtendRules) {
    struct Case {
        const char* what;
        int rank, lives, pieces, extends;
        std::function<void(PlayerStatusInf&)> act;
        int wantLives, wantPieces, wantExtends;
    };
    const Case cases[] = {
        {"one more life keeps the pieces", 0, 2, 2, 0, [](auto& r) { r.AddLives(1); }, 3, 2, 0},
        {"a life at the maximum clears the pieces", 0, 7, 2, 0, [](auto& r) { r.AddLives(1); }, 7,
         0, 0},
        {"passing the maximum", 0, 6, 2, 0, [](auto& r) { r.AddLives(3); }, 7, 0, 0},
        {"losing the last life", 0, 0, 1, 0, [](auto& r) { r.AddLives(-1); }, -1, 1, 0},
        {"a piece", 0, 2, 0, 0, [](auto& r) { r.AddLifePieces(1); }, 2, 1, 0},
        {"the third piece extends", 0, 2, 2, 0, [](auto& r) { r.AddLifePieces(1); }, 3, 0, 1},
        {"seven pieces extend twice", 0, 2, 0, 0, [](auto& r) { r.AddLifePieces(7); }, 4, 1, 2},
        {"pieces at the maximum", 0, 7, 2, 0, [](auto& r) { r.AddLifePieces(1); }, 7, 0, 0},
        {"no extend after the thirtieth", 0, 2, 2, 30, [](auto& r) { r.AddLifePieces(1); }, 2, 3,
         30},
        {"the extra rank's ninth extend", 4, 2, 2, 8, [](auto& r) { r.AddLifePieces(1); }, 3, 0, 9},
        {"the extra rank's tenth never comes", 4, 2, 2, 9, [](auto& r) { r.AddLifePieces(1); }, 2,
         3, 9},
        {"the tenth comes in rank 3", 3, 2, 2, 9, [](auto& r) { r.AddLifePieces(1); }, 3, 0, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        events = EventLog();
        // The extend limit depends on this global and not on the record, so it has to be set
        // before the call.
        g_gameState.stats.rank = c.rank;
        rec.lives = c.lives;
        rec.lifePieces = c.pieces;
        rec.extends = c.extends;
        c.act(rec);
        EXPECT_EQ(rec.lives, c.wantLives);
        EXPECT_EQ(rec.lifePieces, c.wantPieces);
        EXPECT_EQ(rec.extends, c.wantExtends);
        // Each extend brings one sound and one notice, so the expected lists hold that many equal
        // entries, or none. Lives given by AddLives are no extends and stay silent.
        const int gained = c.wantExtends - c.extends;
        EXPECT_EQ(events.sounds, std::vector<int>(gained, PlayerStatusInf::kSoundExtend));
        EXPECT_EQ(events.notices, std::vector<int>(gained, PlayerStatusInf::kNoticeExtend));
        // Just the last row is checked, since a call may send several on the way. The 7 is the
        // maximum set in SetUp.
        if (!events.lifeRows.empty()) {
            EXPECT_EQ(events.lifeRows.back(), (EventLog::Row{c.wantLives, c.wantPieces, 7}));
        }
    }
}

// The number shown ignores the rank: after 9 extends it is still 3 in rank 4, where AddLifePieces
// gives no tenth one. It changes to kNoExtend after 30.
TEST_F(PlayerStatusTest, NextExtendShownUsesTheOrdinaryTableInEveryRank) {
    g_gameState.stats.rank = 4;
    rec.extends = 9;
    EXPECT_EQ(rec.GetNextExtendPieces(), 3);
    rec.extends = 30;
    EXPECT_EQ(rec.GetNextExtendPieces(), PlayerStatusInf::kNoExtend);
}

TEST_F(PlayerStatusTest, ChangesAreSkippedWithoutAnEventSink) {
    // With a null sink the sounds, notices and panel rows are left out, while the record must
    // change just as it does with one.
    g_statusEvents = nullptr;
    rec.bombs = 2;
    rec.bombPieces = 2;
    rec.AddBombPieces(1);
    rec.lives = 2;
    rec.lifePieces = 2;
    rec.AddLifePieces(1);
    rec.power = 350;
    rec.AddPower(100);
    EXPECT_EQ(rec.bombs, 3);
    EXPECT_EQ(rec.lives, 3);
    EXPECT_EQ(rec.power, 400);
}

TEST_F(PlayerStatusTest, GaugesFillOnceAndKeepTheFirstPendingColour) {
    // One short of full, so no colour becomes pending. The next 5 would make 1,004; the gauge
    // stops at 1,000 and red becomes pending.
    rec.AddRedGauge(999);
    EXPECT_EQ(rec.GetPendingColor(), -1);
    rec.AddRedGauge(5);
    EXPECT_EQ(rec.gauge[kColorRed], 1'000);
    EXPECT_EQ(rec.GetPendingColor(), kColorRed);
    rec.AddYellowGauge(2'000);
    EXPECT_EQ(rec.GetYellowGauge(), 1'000);
    EXPECT_EQ(rec.GetPendingColor(), kColorRed);  // the first fill stays pending

    // The slot must be emptied by hand before another colour can take it; yellow, filled while red
    // was waiting, is not remembered.
    rec.SetPendingColor(-1);
    rec.AddGreenGauge(1'000);
    EXPECT_EQ(rec.GetPendingColor(), kColorGreen);

    // The adder has no floor; reads do.
    rec.AddBlueGauge(-50);
    // The raw field has to be checked first, because the getter on the next line writes the
    // clamped 0 back.
    EXPECT_EQ(rec.gauge[kColorBlue], -50);
    EXPECT_EQ(rec.GetBlueGauge(), 0);
}

TEST_F(PlayerStatusTest, CountersAddThenClamp) {
    const struct {
        const char* what;
        std::function<void(PlayerStatusInf&)> act;
        // Mostly reads the raw field, so the limit must have been applied when adding and not by a
        // later getter.
        std::function<int(PlayerStatusInf&)> read;
        int want;
    } cases[] = {
        {"red level -2 from 1",
         [](auto& r) {
             // 1 - 2 would be -1; the level stops at 0.
             r.level[0] = 1;
             r.AddRedLevel(-2);
         },
         [](auto& r) { return r.level[0]; }, 0},
        {"green level +9", [](auto& r) { r.AddGreenLevel(9); },
         [](auto& r) { return r.GetGreenLevel(); }, 4},
        {"stone-enemy gauge",
         [](auto& r) {
             // AddGauge works on the stone-enemy gauge, not on a colour gauge. 9,900 + 200 passes
             // its limit of 10,000.
             r.AddGauge(9'900);
             r.AddGauge(200);
         },
         [](auto& r) { return r.stoneEnemyGauge; }, 10'000},
        {"stone-enemy gauge after a death",
         [](auto& r) {
             // The loss is larger than what is there, 300 - 500, and leaves 0.
             r.AddGauge(300);
             r.SubStoneGauge(500);
         },
         [](auto& r) { return r.stoneEnemyGauge; }, 0},
        {"stone bonus", [](auto& r) { r.AddStoneBonus(6'000); },
         [](auto& r) { return r.stoneEnemyThreshold; }, 5'000},
        {"point rate", [](auto& r) { r.AddPointRate(-5); }, [](auto& r) { return r.pointRate; }, 0},
        {"point items", [](auto& r) { r.AddPointItemCount(3); },
         [](auto& r) { return r.pointItems; }, 3},
        {"deaths",
         [](auto& r) {
             // Planted just under the limit: 998 + 5 stops at 999.
             r.deaths = 998;
             r.AddMissCount(5);
         },
         [](auto& r) { return r.deaths; }, 999},
        {"graze", [](auto& r) { r.AddGrazeTotal(100'000'000); }, [](auto& r) { return r.graze; },
         99'999'999},
        {"defeats", [](auto& r) { r.AddDefeatCount(1'000'000); },
         [](auto& r) { return r.defeatCount; }, 999'999},
        {"appearances",
         [](auto& r) {
             r.AddEnemyCount(2);
             r.AddEnemyCount(3);
         },
         [](auto& r) { return r.enemyCount; }, 5},
    };
    for (const auto& c : cases) {
        PlayerStatusInf r;
        // Reset sets these counters to 0, so the expected values depend on the case alone.
        r.Reset(0);
        c.act(r);
        EXPECT_EQ(c.read(r), c.want) << c.what;
    }
}

// The total is a count of its own, raised along with the colour: two yellow and one blue make 3.
TEST_F(PlayerStatusTest, IncidentsCountTheColourAndTheTotal) {
    rec.AddIncident(kColorYellow);
    rec.AddIncident(kColorYellow);
    rec.AddIncident(kColorBlue);
    EXPECT_EQ(rec.GetIncidentLevel(kColorYellow), 2);
    EXPECT_EQ(rec.GetIncidentLevel(kColorBlue), 1);
    EXPECT_EQ(rec.GetIncidentTotal(), 3);
    // A colour already at its limit stays there when another incident is added.
    rec.incident[kColorRed] = 999'999;
    rec.AddIncident(kColorRed);
    EXPECT_EQ(rec.incident[kColorRed], 999'999);
}

// The value is base x rate / scale plus half the base. Second row: 10,000 x 5,000 / 5,000 + 5,000
// = 15,000. A larger scale therefore makes an item worth less, as the last two rows show.
TEST_F(PlayerStatusTest, PointItemValueIsComputedInSixtyFourBits) {
    const struct {
        int base, rate, scale, want;
    } cases[] = {
        {10'000, 0, 5'000, 5'000},
        {10'000, 5'000, 5'000, 15'000},
        {1'000'000, 1'000'000, 5'000, 200'500'000},  // base x rate is 10^12
        {1'000'000, 1'000'000, 10'000, 100'500'000},
    };
    // The three inputs sit on or inside their allowed ranges, so clamping does not alter them
    // before the product is formed.
    for (const auto& c : cases) {
        rec.pointValue = c.base;
        rec.pointRate = c.rate;
        rec.pointRateScale = c.scale;
        EXPECT_EQ(rec.GetPointItemValue(), c.want) << c.base << " " << c.rate << " " << c.scale;
    }
}

// The program's own events, with nothing installed by the test: an extend
// and a new bomb are heard through the sound manager in the frame's effects;
// a change that gives nothing is silent.
class StatusSoundTest : public SoundTest {
  protected:
    // The base fixture is set up first; a start that does not return 0 ends the test before any
    // sound is expected.
    void SetUp() override {
        SoundTest::SetUp();
        ASSERT_EQ(Start(), 0);
    }
    // Lists the effects now playing by walking the ids upwards, so the result is in ascending
    // order. An id without a channel is skipped.
    std::vector<int> Playing() {
        std::vector<int> ids;
        for (int id = 0; id < CSoundManager::kSeCount; ++id) {
            const plat::SoundBuffer* channel = g_soundManager.Channel(id);
            if (channel != nullptr && channel->IsPlaying()) ids.push_back(id);
        }
        return ids;
    }
};

TEST_F(StatusSoundTest, ExtendsAndNewBombsAreHeard) {
    struct Case {
        const char* name;
        std::function<void(PlayerStatusInf&)> change;
        std::vector<int> heard;
    };
    const Case cases[] = {
        {"extend",
         [](PlayerStatusInf& r) {
             r.lives = 2;
             r.lifePieces = 2;
             r.AddLifePieces(1);
         },
         {PlayerStatusInf::kSoundExtend}},
        {"bomb from pieces",
         [](PlayerStatusInf& r) {
             r.bombs = 2;
             r.bombPieces = 2;
             r.AddBombPieces(1);
         },
         {PlayerStatusInf::kSoundBomb}},
        {"lives at their maximum", [](PlayerStatusInf& r) { r.AddLifePieces(3); }, {}},
        {"bombs at their maximum", [](PlayerStatusInf& r) { r.AddBombs(1); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerStatusInf rec;
        rec.Reset(0);
        // Starts at both maximums, as the two silent cases need; the other cases lower the counts
        // themselves before adding pieces.
        rec.lives = rec.maxLives = 7;
        rec.bombs = rec.maxBombs = 7;
        c.change(rec);
        // The sound asked for by the change is looked for after a frame has run, not straight
        // after the call.
        Frame();
        EXPECT_EQ(Playing(), c.heard);
        // Stops what this case started, so it is not heard in the next one.
        g_soundManager.StopAllChannels();
    }
}

}  // namespace
