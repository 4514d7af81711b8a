// Enemy routines: the instructions that choose them (indices outside a table
// do nothing), knock-back, bullet recolouring and steering by input.
#include <gtest/gtest.h>

#include <vector>

#include "enemy/enemy_play_fixture.h"

namespace {

// Gives each test one enemy at (0, 100), built with Target. Tests either send it a single
// instruction through Run or call a routine directly on its data, then read the result back from
// that data.
class RoutineOpsTest : public EnemyPlayTest {
  protected:
    void SetUp() override {
        EnemyPlayTest::SetUp();
        enemy = Target(100, {0.0f, 100.0f, 0.0f});
        ASSERT_NE(enemy, nullptr);
    }
    // Encodes one instruction with a single integer operand and executes it in the enemy's main
    // context. The byte vector is a named local because the SptExec gets a raw pointer into it, so
    // it has to live until Exec returns.
    int Run(int16_t opcode, int index) {
        EclFunction f;
        f.Op(opcode, 0, {index});
        const std::vector<uint8_t> bytes = f.Bytes();
        SptExec x(enemy->mainCtx, bytes.data());
        return ecl::enemy::Exec(*enemy, x);
    }
    // A live bullet of a type and colour at `at`, `age` frames old.
    BulletDataInf* BulletOf(int type, int colour, FVector at, int age) {
        BulletDataInf* b = ShootSingle(Pattern(), 0.0f, 0.0f, at);
        // A fatal gtest assertion needs a void function, so a failed shot is handed back as null
        // and the caller asserts on it.
        if (b == nullptr) return nullptr;
        EXPECT_TRUE(b->SetSprite(type, colour));
        b->age.Set(age);
        return b;
    }
    EnemyInf* enemy = nullptr;
};

TEST_F(RoutineOpsTest, InstructionsChooseRoutinesAndIgnoreIndicesOutsideTheirTables) {
    using ecl::enemy::RoutineKnockBack;
    using ecl::enemy::RoutineRecolour;
    using ecl::enemy::RoutineSteer;
    struct Case {
        int16_t opcode;
        int index;
        EnemyDataInf::Routine expected;
    };
    const Case cases[] = {
        {624, 1, RoutineKnockBack}, {624, 2, RoutineRecolour},  {631, 3, RoutineSteer},
        {624, 4, RoutineRecolour},  {631, -1, RoutineRecolour}, {624, 0, nullptr},
    };
    enemy->data.frameRoutine = RoutineRecolour;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.opcode << " " << c.index);
        // An ignored index must leave the routine as it was, so the case starts from a known one.
        // Without this, {624, 4} would still find the RoutineSteer set by {631, 3} before it.
        if (c.index < 0 || c.index > 3) enemy->data.frameRoutine = RoutineRecolour;
        EXPECT_EQ(Run(c.opcode, c.index), 0);
        EXPECT_EQ(enemy->data.frameRoutine, c.expected);
    }
    // The hook tables hold only "none".
    auto hook = [](EnemyDataInf&, int) { return 1; };
    auto contact = [](EnemyDataInf&) { return 0; };
    // Both hooks start non-null, so an ignored index (1 and 5) can be told apart from index 0,
    // which clears them.
    enemy->data.damageHook = hook;
    enemy->data.contactHook = contact;
    EXPECT_EQ(Run(625, 1), 0);
    EXPECT_EQ(Run(626, 5), 0);
    EXPECT_NE(enemy->data.damageHook, nullptr);
    EXPECT_NE(enemy->data.contactHook, nullptr);
    EXPECT_EQ(Run(625, 0), 0);
    EXPECT_EQ(Run(626, 0), 0);
    EXPECT_EQ(enemy->data.damageHook, nullptr);
    EXPECT_EQ(enemy->data.contactHook, nullptr);
    // 629 runs a routine once and keeps none; 0 and unknown indices run nothing.
    enemy->data.frameRoutine = nullptr;
    // Knock-back zeroes the total damage, so this value shows whether a routine ran: the 5
    // survives indices 0, 9 and -3 and is gone after index 1.
    enemy->data.life.totalDamage = 5;
    for (int index : {0, 9, -3}) EXPECT_EQ(Run(629, index), 0);
    EXPECT_EQ(enemy->data.life.totalDamage, 5);
    EXPECT_EQ(Run(629, 1), 0);
    EXPECT_EQ(enemy->data.life.totalDamage, 0);
    EXPECT_EQ(enemy->data.frameRoutine, nullptr);
}

TEST_F(RoutineOpsTest, KnockBackPushesOnePixelAwayFromThePlayerPerFrameHit) {
    // The player is at (0, 400), straight below; the relative record is new.
    enemy->data.moves.resize(1);
    // Counts calls that had damage, not the damage itself: 3, 0, 7 and 2 give three pushes, so the
    // relative y ends at -3.
    int pushes = 0;
    for (int damage : {3, 0, 7, 2}) {
        enemy->data.life.totalDamage = damage;
        EXPECT_EQ(ecl::enemy::RoutineKnockBack(enemy->data), 0);
        EXPECT_EQ(enemy->data.life.totalDamage, 0);
        if (damage != 0) ++pushes;
    }
    ASSERT_GE(enemy->data.moves.size(), 2u);
    EXPECT_NEAR(enemy->data.moves[1].motion.position.x, 0.0f, 1e-5f);
    EXPECT_NEAR(enemy->data.moves[1].motion.position.y, -static_cast<float>(pushes), 1e-5f);
}

TEST_F(RoutineOpsTest, RecolouringTreatsNearOldBulletsOncePerEnemy) {
    struct Case {
        int type, colour;
        FVector at;
        int age;
        int newType, newColour;
        bool marked;
    };
    // About 14 pixels from the enemy at (0, 100).
    const FVector near{10.0f, 110.0f, 0.0f};
    const Case cases[] = {
        {0, 5, near, 21, 4, 5, true},
        {1, 3, near, 30, 4, 3, true},
        {4, 2, near, 21, 18, 1, true},
        {8, 6, near, 21, 20, 1, true},
        {9, 0, near, 21, 31, 1, true},
        {18, 2, near, 21, 33, 1, true},
        {2, 5, near, 21, 2, 5, true},                           // marked, unchanged
        {0, 5, near, 20, 0, 5, false},                          // too young
        {0, 5, FVector{40.0f, 100.0f, 0.0f}, 21, 0, 5, false},  // 32 pixels off
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " age " << c.age);
        BulletDataInf* b = BulletOf(c.type, c.colour, c.at, c.age);
        ASSERT_NE(b, nullptr);
        ecl::enemy::RoutineRecolour(enemy->data);
        EXPECT_EQ(b->type, c.newType);
        EXPECT_EQ(b->colour, c.newColour);
        // The mark holds the id of the enemy that treated the bullet. It is set even where the
        // type has no replacement, as with type 2.
        EXPECT_EQ(b->scriptMark == static_cast<int32_t>(enemy->data.id.id), c.marked);
        // Clears the field so that the next routine call meets only its own case's bullet.
        bullets->CancelAll(0);
        bullets->Reset();
    }
    // Once per enemy: a second pass leaves the bullet; another enemy treats it.
    BulletDataInf* b = BulletOf(4, 2, near, 21);
    ASSERT_NE(b, nullptr);
    ecl::enemy::RoutineRecolour(enemy->data);
    ASSERT_EQ(b->type, 18);
    ecl::enemy::RoutineRecolour(enemy->data);
    EXPECT_EQ(b->type, 18);
    // The second enemy stands in the same place but has its own id, so the first one's mark does
    // not stop it.
    EnemyInf* other = Target(100, {0.0f, 100.0f, 0.0f});
    ASSERT_NE(other, nullptr);
    ecl::enemy::RoutineRecolour(other->data);
    EXPECT_EQ(b->type, 33);
}

TEST_F(RoutineOpsTest, SteeringWithoutTheOtherSidesDeviceTurnsTowardsStraightDown) {
    struct Case {
        FVector velocity;
        float angle;
    };
    // Each call turns the heading by 5% of the angle left to straight down, pi/2. Moving right
    // starts at 0 and gains 0.05 * pi/2; moving up starts at -pi/2 and gains 0.05 * pi; moving
    // down stays put.
    const Case cases[] = {
        {{1.0f, 0.0f, 0.0f}, kPi / 2.0f * 0.05f},
        {{0.0f, 1.0f, 0.0f}, kPi / 2.0f},
        {{0.0f, -1.0f, 0.0f}, -kPi / 2.0f + kPi * 0.05f},
    };
    for (const Case& c : cases) {
        // The heading is taken from this velocity, not from the angle the previous case left in
        // moves[0].
        enemy->data.motion.velocity = c.velocity;
        EXPECT_EQ(ecl::enemy::RoutineSteer(enemy->data), 0);
        EXPECT_TRUE(SameAngle(enemy->data.moves[0].motion.angle, c.angle));
    }
}

}  // namespace
