// Enemy instructions 500-573 and 1001-1003: the fields they write, the
// appeared and defeated tallies, drops on request, life, boss slots and
// events, rank values and waits, the death and the kill-alls, and the
// indices from scripts that are out of range.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "enemy/enemy_play_fixture.h"
#include "enemy/ins_table.h"

namespace {

// Runs enemy instructions one at a time against live enemies and checks the fields, tallies and
// shared state they leave behind. A helper encodes one instruction into bytes, wraps them in an
// executor on the enemy's main context and hands both to ecl::enemy::Exec, so no script clock has
// to advance. SetUp makes one enemy with 100 life that most tests share. The table tests make
// fresh enemies for each row and remove them at its end, so no row sees another's fields. The
// tallies and the controller's values do outlive a row, so those tests compare differences or
// reset the value first.
class StateOpsTest : public EnemyPlayTest {
  protected:
    // Tests reach both functions by name. "suicide" is spawned, and I1 still being 0 proves that
    // nothing after its 560 ran. "marks" is looked up as a death function and puts 7 in the
    // controller's stoneEventValue, which outlives the enemy that died.
    void AddExtraFunctions(EclFile& file) override {
        // Dies, then would mark I1: the death ends it first.
        file.Add("suicide")
            .Frame(0)
            .Op(560, 0, {})
            .PushInt(0, 9)
            .PopInt(0, I(1))
            .Wait(0, kForever)
            .Return();
        // A death function that leaves a mark on the controller.
        file.Add("marks").Frame(0).Op(1002, 0, {7}).Return();
    }
    // The base set-up comes first because Target needs the controller it makes. A fatal failure
    // here keeps the test body from running, so tests may use the enemy without a null check.
    void SetUp() override {
        EnemyPlayTest::SetUp();
        enemy = Target(100);
        ASSERT_NE(enemy, nullptr);
    }

    // Gives back what Exec returned: 0 for an ordinary instruction, -1 once the instruction has
    // ended the enemy.
    int Run(const Ins& i) {
        EclFunction f;
        f.Op(i.opcode, 0, i.args);
        return RunBytes(f);
    }
    // The string stands between the two operand lists, so an instruction whose text comes first
    // passes an empty list before it, as 550 does.
    int RunString(int16_t opcode, std::vector<EclOperand> before, const std::string& text,
                  std::vector<EclOperand> after = {}) {
        EclFunction f;
        f.OpString(opcode, 0, std::move(before), text, std::move(after));
        return RunBytes(f);
    }
    // A null enemy means the shared one. The byte vector is a named local because the executor
    // gets only a pointer into it, so the bytes must live until Exec returns.
    int RunBytes(const EclFunction& f, EnemyInf* e = nullptr) {
        if (e == nullptr) e = enemy;
        const std::vector<uint8_t> bytes = f.Bytes();
        SptExec x(e->mainCtx, bytes.data());
        return ecl::enemy::Exec(*e, x);
    }

    // Refers into the shared enemy, so it holds only until a controller step deletes that enemy.
    // Tests that kill it read what they need before calling Calc.
    EnemyDataInf& D() { return enemy->data; }
    // One enemy gone (the next walk deletes it).
    void Drop(EnemyInf* e) {
        e->MarkRemoved();
        ctrl->Calc();
    }
    EnemyInf* enemy = nullptr;
};

// Each row prepares the data, runs one instruction on its own enemy, expects 0 and checks the
// result.
TEST_F(StateOpsTest, InstructionsWriteTheirFields) {
    struct Case {
        const char* what;
        Ins ins;
        // Puts in the opposite of what the instruction should leave. Without it, a row that
        // expects a cleared flag or a zero would pass even if the instruction did nothing.
        std::function<void(EnemyDataInf&)> before;
        std::function<void(EnemyDataInf&)> check;
    };
    auto none = [](EnemyDataInf&) {};
    // Drop kinds count from 1 while the arrays count from 0: kind 2 lands in counts[1], and kind
    // 16 in counts[15]. Instruction 526 stores the square of its argument, so 3 becomes 9.
    const Case cases[] = {
        {"501 body size",
         {501, {10.0f, 6.0f}},
         none,
         [](EnemyDataInf& d) { EXPECT_EQ(d.bodySize, FVector2(10.0f, 6.0f)); }},
        {"504 move limit",
         {504, {1.0f, 2.0f, 3.0f, 4.0f}},
         none,
         [](EnemyDataInf& d) {
             EXPECT_TRUE(d.state & EnemyDataInf::kStateMoveLimit);
             EXPECT_EQ(d.moveLimit[0], 1.0f);
             EXPECT_EQ(d.moveLimit[3], 4.0f);
         }},
        {"505 no move limit",
         {505, {}},
         [](EnemyDataInf& d) { d.state |= EnemyDataInf::kStateMoveLimit; },
         [](EnemyDataInf& d) { EXPECT_FALSE(d.state & EnemyDataInf::kStateMoveLimit); }},
        {"506 clears counts and decay, keeps bonus",
         {506, {}},
         [](EnemyDataInf& d) {
             // The same index is filled in both arrays, so the row shows that 506 empties one and
             // leaves the other.
             d.drop.counts[3] = 5;
             d.drop.bonusCounts[3] = 6;
             d.drop.decayTime = 30;
             d.drop.decayTimer.Set(10);
         },
         [](EnemyDataInf& d) {
             EXPECT_EQ(d.drop.counts[3], 0);
             EXPECT_EQ(d.drop.bonusCounts[3], 6);
             EXPECT_EQ(d.drop.decayTime, 0);
             EXPECT_EQ(d.drop.decayTimer.current, 0);
         }},
        {"507 count of kind 2",
         {507, {2, 7}},
         none,
         [](EnemyDataInf& d) { EXPECT_EQ(d.drop.counts[1], 7); }},
        {"507 kind 16",
         {507, {16, 7}},
         none,
         [](EnemyDataInf& d) { EXPECT_EQ(d.drop.counts[15], 7); }},
        {"508 scatter",
         {508, {12.0f, 8.0f}},
         none,
         [](EnemyDataInf& d) {
             EXPECT_EQ(d.drop.scatterWidth, 12.0f);
             EXPECT_EQ(d.drop.scatterHeight, 8.0f);
         }},
        {"510 main item", {510, {5}}, none, [](EnemyDataInf& d) { EXPECT_EQ(d.drop.mainItem, 5); }},
        {"513 clock",
         {513, {}},
         [](EnemyDataInf& d) { d.clock.Set(77); },
         [](EnemyDataInf& d) { EXPECT_EQ(d.clock.current, 0); }},
        {"515 invulnerable",
         {515, {40}},
         none,
         [](EnemyDataInf& d) { EXPECT_EQ(d.invulnTimer.current, 40); }},
        {"526 spawn exclusion squared",
         {526, {3.0f}},
         none,
         [](EnemyDataInf& d) { EXPECT_EQ(d.spawnExclusion, 9.0f); }},
        {"535 no contact",
         {535, {20}},
         none,
         [](EnemyDataInf& d) { EXPECT_EQ(d.noContactTimer.current, 20); }},
        {"538 ignored by targeting",
         {538, {3}},
         none,
         [](EnemyDataInf& d) { EXPECT_TRUE(d.state & EnemyDataInf::kStateNoTarget); }},
        {"540 bomb script",
         {540, {1, 4}},
         [](EnemyDataInf& d) {
             // Script 2 has to turn up in restoreScript afterwards, while the second argument, 4,
             // becomes the bomb script. The two flags are set beforehand because 540 must clear
             // both.
             d.dirBaseScript = 2;
             d.state |= EnemyDataInf::kStateBombScript;
             d.flags |= EnemyDataInf::kFlagNoShotDamage;
         },
         [](EnemyDataInf& d) {
             EXPECT_TRUE(d.state & EnemyDataInf::kStateBombReact);
             EXPECT_FALSE(d.state & EnemyDataInf::kStateBombScript);
             EXPECT_FALSE(d.flags & EnemyDataInf::kFlagNoShotDamage);
             EXPECT_EQ(d.bombScript, 4);
             EXPECT_EQ(d.restoreScript, 2);
         }},
        {"543 blink off",
         {543, {2}},
         [](EnemyDataInf& d) { d.state |= EnemyDataInf::kStateBlink; },
         [](EnemyDataInf& d) { EXPECT_FALSE(d.state & EnemyDataInf::kStateBlink); }},
        {"544 tag", {544, {6}}, none, [](EnemyDataInf& d) { EXPECT_EQ(d.tag, 6); }},
        {"546 layer base", {546, {3}}, none, [](EnemyDataInf& d) { EXPECT_EQ(d.layerBase, 3); }},
        {"547 hit sound", {547, {22}}, none, [](EnemyDataInf& d) { EXPECT_EQ(d.hitSound, 22); }},
        {"552 mirrored",
         {552, {1}},
         none,
         [](EnemyDataInf& d) { EXPECT_TRUE(d.state & EnemyDataInf::kStateMirrored); }},
        {"557 rectangular boxes",
         {557, {1}},
         none,
         [](EnemyDataInf& d) { EXPECT_TRUE(d.flags & EnemyDataInf::kFlagRectHit); }},
        {"558 hit angle",
         {558, {0.5f}},
         none,
         [](EnemyDataInf& d) { EXPECT_EQ(d.hitAngle, 0.5f); }},
        {"559 bomb damage factor",
         {559, {0.25f}},
         none,
         [](EnemyDataInf& d) { EXPECT_EQ(d.bombDamageFactor, 0.25f); }},
        {"566 life, max kept",
         {566, {300}},
         none,
         [](EnemyDataInf& d) {
             // Only the current life moves; the maximum stays at the 100 the enemy was made with.
             // Fine life counts seven units to one life: 300 * 7 = 2100.
             EXPECT_EQ(d.life.life, 300);
             EXPECT_EQ(d.life.maxLife, 100);
             EXPECT_EQ(d.life.fineLife, 2100);
         }},
        {"567 bonus count",
         {567, {3, 9}},
         none,
         [](EnemyDataInf& d) { EXPECT_EQ(d.drop.bonusCounts[2], 9); }},
        {"568 decay time",
         {568, {120}},
         [](EnemyDataInf& d) { d.drop.decayTimer.Set(50); },
         [](EnemyDataInf& d) {
             // A new decay time also restarts its timer, so the 50 frames already counted are
             // dropped.
             EXPECT_EQ(d.drop.decayTime, 120);
             EXPECT_EQ(d.drop.decayTimer.current, 0);
         }},
        {"572 bomb-free item",
         {572, {4}},
         none,
         [](EnemyDataInf& d) { EXPECT_EQ(d.drop.bombFreeItem, 4); }},
        {"1001 stone marks",
         {1001, {6}},
         [](EnemyDataInf& d) { d.aux |= 3u | (1u << 4); },
         [](EnemyDataInf& d) {
             // Only the low two bits of aux are replaced, by 6 & 3 = 2. Bit 4 lies outside them
             // and stays, so 19 becomes 18.
             EXPECT_TRUE(d.state & EnemyDataInf::kStateStone);
             EXPECT_EQ(d.aux, 2u | (1u << 4));
         }},
        {"1003 point value",
         {1003, {40}},
         none,
         [](EnemyDataInf& d) { EXPECT_EQ(d.pointValue, 40); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EnemyInf* e = Target(100);
        c.before(e->data);
        EclFunction f;
        f.Op(c.ins.opcode, 0, c.ins.args);
        EXPECT_EQ(RunBytes(f, e), 0);
        c.check(e->data);
        Drop(e);
    }
}

// These instructions run on an enemy but write state that is shared: the enemy limit and event
// value of the controller, and the bounce area of the bullet manager.
TEST_F(StateOpsTest, ControllerAndManagerSettings) {
    EXPECT_EQ(Run({553, {12}}), 0);
    EXPECT_EQ(ctrl->enemyLimit, 12);
    EXPECT_EQ(Run({1002, {5}}), 0);
    EXPECT_EQ(ctrl->stoneEventValue, 5);
    EXPECT_EQ(Run({554, {30.0f, 40.0f}}), 0);
    EXPECT_EQ(bullets->bounceW, 30.0f);
    EXPECT_EQ(bullets->bounceH, 40.0f);
}

// 502 sets flag bits and 503 clears them, and the sprites in the slots follow kFlagHidden at once.
// The high bits passed to 502 must not reach the flags word.
TEST_F(StateOpsTest, FlagsHideAndShowTheSlots) {
    SprtInf* main = D().anmSlots[0].sprite.GetSprt();
    ASSERT_NE(main, nullptr);
    // Only the script's 14 bits.
    Run({502, {static_cast<int32_t>(0xFFFF0000u | EnemyDataInf::kFlagHidden)}});
    EXPECT_EQ(D().flags, EnemyDataInf::kFlagHidden);
    EXPECT_FALSE((main->flags & SprtInf::kFlagVisible));
    // Clearing some other flag must leave the sprite hidden; only clearing kFlagHidden brings it
    // back.
    Run({503, {static_cast<int32_t>(EnemyDataInf::kFlagNoContact)}});
    EXPECT_FALSE((main->flags & SprtInf::kFlagVisible));
    Run({503, {static_cast<int32_t>(EnemyDataInf::kFlagHidden)}});
    EXPECT_EQ(D().flags, 0u);
    EXPECT_TRUE((main->flags & SprtInf::kFlagVisible));
}

// The first 500 counts the enemy with weight 1. A 563 of 3 after it brings the tally to 3 in
// total, not 4, and later calls change neither number. A negative weight is stored but adds
// nothing to the tally.
TEST_F(StateOpsTest, TheAppearedTallyCountsAKillableEnemyOnce) {
    struct Case {
        const char* what;
        std::vector<Ins> list;
        int appeared;
        int32_t weight;
    };
    const Case cases[] = {
        {"500 twice", {{500, {10.0f, 10.0f}}, {500, {10.0f, 10.0f}}}, 1, 1},
        {"563 of 3 after 500", {{500, {10.0f, 10.0f}}, {563, {3}}}, 3, 3},
        {"a further 563 changes nothing", {{500, {10.0f, 10.0f}}, {563, {3}}, {563, {5}}}, 3, 3},
        {"563 of 4 alone", {{563, {4}}}, 4, 4},
        {"563 of -2 alone counts none", {{563, {-2}}}, 0, -2},
        {"500 after 563", {{563, {4}}, {500, {10.0f, 10.0f}}}, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EnemyInf* e = Target(100);
        // The tally runs on through all rows, so each row compares against its value after the
        // enemy was made.
        const int appeared = status->GetEnemyCount();
        for (const Ins& i : c.list) {
            EclFunction f;
            f.Op(i.opcode, 0, i.args);
            EXPECT_EQ(RunBytes(f, e), 0);
        }
        EXPECT_EQ(status->GetEnemyCount() - appeared, c.appeared);
        EXPECT_EQ(e->data.killWeight, c.weight);
        Drop(e);
    }
    // The shared enemy took no part in the rows, so it still has the starting hurt size, which 500
    // then replaces.
    EXPECT_EQ(D().hurtSize, FVector2(24.0f, 24.0f));
    Run({500, {6.0f, 8.0f}});
    EXPECT_EQ(D().hurtSize, FVector2(6.0f, 8.0f));
}

// 564 adds the kill weight to the defeats and sets the weight to 0, which is why a second call
// adds nothing. In another phase it must leave the weight alone, so that the enemy can still be
// counted later.
TEST_F(StateOpsTest, TheDefeatCountsOnceAndOnlyInTheSpawnPhase) {
    D().killWeight = 2;
    // One past the phase the enemy was spawned in is enough to make the first 564 do nothing.
    g_gameState.SetStagePhase(D().spawnPhase + 1);
    const int defeats = status->GetDefeatCount();
    Run({564, {}});
    EXPECT_EQ(status->GetDefeatCount(), defeats);
    EXPECT_EQ(D().killWeight, 2);
    g_gameState.SetStagePhase(D().spawnPhase);
    Run({564, {}});
    Run({564, {}});
    // Two calls with weight 2 give 2 rather than 4, because the first one used the weight up.
    EXPECT_EQ(status->GetDefeatCount() - defeats, 2);
    EXPECT_EQ(D().killWeight, 0);
}

TEST_F(StateOpsTest, DropsOnRequest) {
    // Sets up one main item, two of kind 1 and four of kind 16. Three items should come out, as
    // the last four are not released. A drop empties the record, so this has to run again before
    // the next one.
    auto arm = [this] {
        Run({510, {ItemInf::kLife}});
        Run({507, {ItemInf::kPower, 2}});
        Run({507, {16, 4}});  // never released
    };
    // Spell practice: 509 drops nothing and keeps the counts; 556 drops them.
    g_gameState.gameMode = GameStateInf::kGameSpellPractice;
    arm();
    Run({509, {}});
    EXPECT_EQ(items->GetLiveCount(), 0);
    EXPECT_EQ(D().drop.counts[0], 2);
    EXPECT_EQ(D().drop.mainItem, ItemInf::kLife);
    // The game mode doesn't hold 556 back. It empties the whole record, even the count of kind 16
    // that released nothing.
    Run({556, {}});
    EXPECT_EQ(items->GetLiveCount(), 3);
    EXPECT_EQ(D().drop.counts[0], 0);
    EXPECT_EQ(D().drop.counts[15], 0);
    EXPECT_EQ(D().drop.mainItem, 0);

    g_gameState.gameMode = GameStateInf::kGameNormal;
    // Clears the three items of the first half, so the next count starts from 0.
    items->Reset();
    arm();
    Run({509, {}});
    EXPECT_EQ(items->GetLiveCount(), 3);
}

// Follows one enemy into and out of a boss slot. The gauge flag is set to 1 before each 512, so it
// shows whether the instruction got as far as clearing it.
TEST_F(StateOpsTest, LifeAndBossSlots) {
    Run({511, {400}});
    EXPECT_EQ(D().life.life, 400);
    EXPECT_EQ(D().life.maxLife, 400);
    EXPECT_EQ(D().life.segmentLife, 400);
    // Seven fine units to one life: 400 * 7 = 2800.
    EXPECT_EQ(D().life.fineLife, 2800);
    EXPECT_FALSE(D().state & EnemyDataInf::kStateSturdy);

    ctrl->bossGaugeFlags = 1;
    Run({512, {3}});
    EXPECT_EQ(ctrl->bossGaugeFlags, 0u);
    EXPECT_TRUE(D().state & EnemyDataInf::kStateBoss);
    EXPECT_EQ(ctrl->GetBossID(3), D().id);
    EXPECT_EQ(D().bossSlot, 3);
    // A boss's life makes it sturdy.
    Run({511, {INT32_MAX}});
    EXPECT_TRUE(D().state & EnemyDataInf::kStateSturdy);
    // Seven times this life doesn't fit in 32 bits, so fine life stops at the largest value
    // instead of wrapping to a negative one.
    EXPECT_EQ(D().life.fineLife, INT32_MAX);

    ctrl->bossGaugeFlags = 1;
    // A slot of -1 gives up the slot held now: the boss state goes and slot 3 is empty again.
    Run({512, {-1}});
    EXPECT_EQ(ctrl->bossGaugeFlags, 0u);
    EXPECT_FALSE(D().state & EnemyDataInf::kStateBoss);
    EXPECT_TRUE(ctrl->GetBossID(3).IsNone());

    // Not a boss: only the gauge flag.
    EnemyInf* other = Target(100);
    ASSERT_EQ(RunBytes(EclFunction().Op(512, 0, {5}), other), 0);
    ctrl->bossGaugeFlags = 1;
    Run({512, {-1}});
    EXPECT_EQ(ctrl->bossGaugeFlags, 0u);
    // An enemy that holds no slot must not empty one that belongs to another.
    EXPECT_EQ(ctrl->GetBossID(5), other->GetID());

    // Slots beyond the controller's are ignored.
    ctrl->bossGaugeFlags = 1;
    // The number of slots is itself the first index out of range. The gauge flag staying at 1
    // shows that such a call returns before it changes anything.
    Run({512, {EnemyCtrlInf::kBossSlots}});
    Run({512, {INT32_MAX}});
    EXPECT_EQ(ctrl->bossGaugeFlags, 1u);
    EXPECT_FALSE(D().state & EnemyDataInf::kStateBoss);
}

// 514 takes an index, a life threshold, a time limit and a name, and lengthens the list to reach
// the index. Index 2 on an empty list therefore gives three records, and the skipped ones have the
// threshold -1, which means disarmed.
TEST_F(StateOpsTest, EventRecords) {
    const std::string longName(100, 'x');
    EXPECT_EQ(RunString(514, {2, 500, 1800}, "phase2"), 0);
    ASSERT_EQ(D().events.size(), 3u);
    EXPECT_EQ(D().events[0].lifeThreshold, -1);
    EXPECT_EQ(D().events[2].lifeThreshold, 500);
    EXPECT_EQ(D().events[2].timeLimit, 1800);
    // 514 gives both functions the same name; 521 below then replaces only the one for the time
    // limit.
    EXPECT_STREQ(D().events[2].lifeFunction, "phase2");
    EXPECT_STREQ(D().events[2].timeFunction, "phase2");

    // A negative threshold only disarms: time and names stay.
    RunString(514, {2, -1, 60}, "timeout");
    EXPECT_EQ(D().events[2].lifeThreshold, -1);
    EXPECT_EQ(D().events[2].timeLimit, 1800);
    EXPECT_STREQ(D().events[2].lifeFunction, "phase2");

    RunString(521, {2}, "timeout");
    EXPECT_STREQ(D().events[2].lifeFunction, "phase2");
    EXPECT_STREQ(D().events[2].timeFunction, "timeout");

    // Names are cut to 63 characters; an empty name empties both.
    RunString(514, {0, 10, 0}, longName);
    EXPECT_EQ(std::strlen(D().events[0].lifeFunction), 63u);
    RunString(514, {0, 10, 0}, "");
    EXPECT_STREQ(D().events[0].timeFunction, "");

    // Out of range: nothing happens.
    for (int32_t index : {-1, INT32_MIN, 256, INT32_MAX}) {
        RunString(514, {index, 5, 5}, "phase2");
        RunString(521, {index}, "phase2");
    }
    EXPECT_EQ(D().events.size(), 3u);
}

TEST_F(StateOpsTest, BadDropKindsAreIgnored) {
    // Kinds 1 to 16 are valid, so 0 and 17 are the nearest bad ones. Kind 0 would become index -1,
    // and taking 1 from INT32_MIN would overflow, so the check must come before the subtraction.
    for (int32_t kind : {0, -1, 17, INT32_MIN, INT32_MAX}) {
        Run({507, {kind, 5}});
        Run({567, {kind, 5}});
    }
    for (int k = 0; k < EnemyDropInf::kKinds; ++k) {
        EXPECT_EQ(D().drop.counts[k], 0);
        EXPECT_EQ(D().drop.bonusCounts[k], 0);
    }
}

// The slot of the mark comes from the boss slot the enemy holds, not from an argument. The life is
// turned into a share of the maximum: 250 / 1000 = 0.25.
TEST_F(StateOpsTest, GaugeMarkOfTheBossSlot) {
    Run({511, {1000}});
    Run({512, {1}});
    Run({527, {2, 250.0f, 3}});
    ASSERT_EQ(hooks.marks.size(), 1u);
    EXPECT_EQ(hooks.marks[0].slot, 1);
    EXPECT_EQ(hooks.marks[0].mark, 2);
    EXPECT_FLOAT_EQ(hooks.marks[0].fraction, 0.25f);
    EXPECT_EQ(hooks.marks[0].kind, 3);
    // No max life: no division by zero.
    Run({566, {0}});
    // Written directly, because 566 changes the life but keeps the maximum.
    D().life.maxLife = 0;
    Run({527, {0, 10.0f, 0}});
    // If the second 527 had sent no mark, the last one would still be the first with 0.25, so this
    // also proves that one was sent.
    EXPECT_EQ(hooks.marks.back().fraction, 0.0f);
}

// Ranks from 0 up pick the value at that place. A rank past the end takes the last value, so rank
// 4 gives 4 of four but 5 of eight. In the lookups a negative rank also takes the last value,
// while the wait takes its first.
TEST_F(StateOpsTest, RankValuesAndTheRankWait) {
    struct Case {
        int rank;
        int32_t four, eight;
        int32_t wait;
    };
    const Case cases[] = {{0, 1, 1, 10}, {1, 2, 2, 20}, {2, 3, 3, 30},
                          {3, 4, 4, 40}, {4, 4, 5, 40}, {-3, 4, 8, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rank);
        D().rank = c.rank;
        Run({529, {I(0), 1, 2, 3, 4}});
        EXPECT_EQ(D().vars.ints[0], c.four);
        Run({530, {F(0), 1.0f, 2.0f, 3.0f, 4.0f}});
        EXPECT_EQ(D().vars.floats[0], static_cast<float>(c.four));
        Run({570, {I(0), 1, 2, 3, 4, 5, 6, 7, 8}});
        EXPECT_EQ(D().vars.ints[0], c.eight);
        Run({571, {F(0), 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f}});
        EXPECT_EQ(D().vars.floats[0], static_cast<float>(c.eight));

        // The wait takes the game's rank, not the enemy's.
        g_gameState.SetRank(c.rank);
        // A wait sets the clock back by the chosen number of frames, so later instructions come
        // due that much later. Rank 2 takes 30, which leaves 70.
        enemy->mainCtx.clock = 100.0f;
        Run({542, {10, 20, 30, 40}});
        EXPECT_EQ(enemy->mainCtx.clock, 100.0f - static_cast<float>(c.rank < 0 ? 10 : c.wait));
    }
}

TEST_F(StateOpsTest, ExistenceAndDeathFunctionLookups) {
    EnemyInf* other = Target(100);
    // The result is first made 1, so the lookup of id 0 after it has something to change.
    Run({549, {I(2), static_cast<int32_t>(other->GetID().id)}});
    EXPECT_EQ(D().vars.ints[2], 1);
    Run({549, {I(2), 0}});
    EXPECT_EQ(D().vars.ints[2], 0);
    Run({549, {I(2), -1}});
    EXPECT_EQ(D().vars.ints[2], 0);

    RunString(550, {}, "dying");
    EXPECT_EQ(D().deathFunction, enemy->resource->FindFunction("dying"));
    EXPECT_GE(D().deathFunction, 0);
    // An unknown name doesn't leave the previous function in place: the index becomes -1, which
    // means none.
    RunString(550, {}, "no such function");
    EXPECT_EQ(D().deathFunction, -1);
}

// 555 plays the sound and makes the sprite of a death, but the enemy lives on and may run it
// again.
TEST_F(StateOpsTest, TheDeathEffectNowLeavesTheEnemy) {
    D().deathSound = 6;
    D().deathEffectAnm = kAnm;
    D().deathEffectScript = 1;
    const int sprites = group->createdCount;
    EXPECT_EQ(Run({555, {}}), 0);
    EXPECT_EQ(hooks.sounds, std::vector<int>{6});
    EXPECT_EQ(group->createdCount, sprites + 1);
    EXPECT_FALSE(enemy->IsRemoved());

    // A bad animation index makes no sprite.
    D().deathEffectAnm = 99;
    Run({555, {}});
    EXPECT_EQ(group->createdCount, sprites + 1);
}

// Checks 560 from a script that runs by itself and then on an enemy with a death function.
TEST_F(StateOpsTest, TheDeathInstructionEndsTheEnemyOnce) {
    // From its own script: the instruction after it never runs.
    EnemyArgInf a;
    a.position = {0.0f, 100.0f, 0.0f};
    EnemyInf* e = ctrl->Spawn("suicide", a, nullptr);
    ASSERT_NE(e, nullptr);
    // Already true when Spawn returns, because the new enemy's script runs its frame 0 within the
    // call.
    EXPECT_TRUE(e->IsRemoved());
    EXPECT_EQ(e->data.vars.ints[1], 0);
    // The id is copied first because the step that follows deletes the enemy, after which the
    // pointer must not be read.
    const EnemyID first = e->GetID();
    ctrl->Calc();
    EXPECT_EQ(ctrl->FindEnemy(first), nullptr);

    // With a death function: it runs once (its 564 counts the defeat), and
    // the instruction still ends the enemy.
    const int defeats = status->GetDefeatCount();
    D().killWeight = 1;
    RunString(550, {}, "dying");
    // The -1 tells the caller to stop running this enemy's script.
    EXPECT_EQ(Run({560, {}}), -1);
    EXPECT_TRUE(enemy->IsRemoved());
    // The index is cleared so that a second 560 can't run the death function again and count
    // another defeat.
    EXPECT_EQ(D().deathFunction, -1);
    EXPECT_EQ(status->GetDefeatCount() - defeats, 1);
    EXPECT_EQ(Run({560, {}}), -1);
    EXPECT_EQ(status->GetDefeatCount() - defeats, 1);
    const EnemyID id = enemy->GetID();
    ctrl->Calc();
    EXPECT_EQ(ctrl->FindEnemy(id), nullptr);
}

// Each row makes its own four enemies, since a kill-all reaches every enemy on the controller and
// may take the shared one as well.
TEST_F(StateOpsTest, KillAllVariants) {
    struct Case {
        const char* what;
        Ins ins;
        bool plainDies, taggedDies, stoneDies, deathFunctionRuns;
    };
    const Case cases[] = {
        {"525 every one", {525, {}}, true, true, true, true},
        {"545 the tag", {545, {4}}, false, true, false, true},
        {"565 without death functions", {565, {}}, true, true, true, false},
        {"573 sparing stones", {573, {}}, true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EnemyInf* caller = Target(100);
        // Marks the caller as exempt; it has to survive all four variants.
        caller->data.flags |= EnemyDataInf::kFlagNoKillAll;
        EnemyInf* plain = Target(100);
        EnemyInf* tagged = Target(100);
        tagged->data.tag = 4;
        EnemyInf* stone = Target(100);
        stone->data.state |= EnemyDataInf::kStateStone;
        const int defeats = status->GetDefeatCount();
        // With a weight of 0 a wrongly counted defeat would not show in the tally.
        for (EnemyInf* e : {plain, tagged, stone}) e->data.killWeight = 1;
        // The tagged enemy dies in every row, so the mark on the controller depends only on
        // whether the variant runs death functions.
        tagged->data.deathFunction = tagged->resource->FindFunction("marks");
        // The value outlives the row, so a 7 from the row before would pass for a new one.
        ctrl->stoneEventValue = 0;
        EclFunction f;
        f.Op(c.ins.opcode, 0, c.ins.args);
        EXPECT_EQ(RunBytes(f, caller), 0);
        EXPECT_EQ(plain->IsRemoved(), c.plainDies);
        EXPECT_EQ(tagged->IsRemoved(), c.taggedDies);
        EXPECT_EQ(stone->IsRemoved(), c.stoneDies);
        EXPECT_FALSE(caller->IsRemoved());
        // A kill-all's victim counts no defeat.
        EXPECT_EQ(status->GetDefeatCount(), defeats);
        EXPECT_EQ(ctrl->stoneEventValue, c.deathFunctionRuns ? 7 : 0);
        for (EnemyInf* e : {caller, plain, tagged, stone}) e->MarkRemoved();
        ctrl->Calc();
    }
}

}  // namespace
