// Enemies: spawn defaults, the frame order, the composite motion with its
// paths and move limit, leaving the playfield and the slowed frame.
#include "enemy/enemy.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "core/log.h"
#include "core/timer.h"
#include "enemy/enemy_demo_fixture.h"
#include "enemy/enemyctl.h"
#include "game/gamestate.h"
#include "pack/arc_mngr.h"
#include "support/archive_builder.h"
#include "support/null_platform_test.h"
#include "support/sprite_fixture.h"
#include "tools/format/ecl_builder.h"

namespace {

// Spawns enemies from small scripts written in the tests, runs a counted number of frames and
// compares positions, flags, sprites and enemy counts with values worked out by hand. EnemyTest
// drives a bare controller, EnemySpriteTest adds a sprite manager and a loaded animation, the
// MoveInterp tests step a path object with no enemy at all, and EnemyDemoMotionTest runs the whole
// demo stage. Spawning already runs an enemy's first frame and the next walk does not move it, so
// the motion tests use up that walk before they start counting frames.
constexpr const char* kScript = "e4enemy.ecl";

class EnemyTest : public NullPlatformTest {
  protected:
    void SetUp() override {
        NullPlatformTest::SetUp();
        EclFile file;
        // The long wait keeps the script from ending within a test, so what moves the enemy is
        // what the test sets on its records.
        file.Add("stay").Frame(0).Wait(0, 100000).Return();
        archive.Add(kScript, file.Build());
        // The archive has to be written and open before the controller is created, because the
        // controller is given only the script's name.
        ASSERT_TRUE(g_arcMngr.Open(archive.Write().c_str()));
        ctrl = EnemyCtrlInf::Create(0, kScript);
        ASSERT_NE(ctrl, nullptr);
    }
    void TearDown() override {
        EnemyCtrlInf::DeleteForSide(0);
        g_arcMngr.Close();
        // The scroll and the game speed are globals that tests here change or depend on, so they
        // go back to their neutral values even when a test stopped halfway.
        g_enemyScroll = {};
        gameSpeed = 1.0f;
        NullPlatformTest::TearDown();
    }

    // An enemy at `at` whose record 0 moves at `speed` along `angle`.
    EnemyInf* Spawn(FVector at, float speed = 0.0f, float angle = 0.0f, EnemyArgInf a = {}) {
        a.position = at;
        EnemyInf* e = ctrl->Spawn("stay", a, nullptr);
        // The motion is set after the controller's spawn, whose first frame has therefore run
        // without it. The first step at this speed comes in the first frame after Settle().
        e->data.moves[0].motion.speed = speed;
        e->data.moves[0].motion.SetAngle(angle);
        return e;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) ctrl->Calc();
    }
    // The walk after a spawn only clears the bit its first frame set.
    void Settle() { ctrl->Calc(); }

    TestArchive archive;
    EnemyCtrlInf* ctrl = nullptr;
};

TEST_F(EnemyTest, SpawnArgumentsAndDefaults) {
    EnemyArgInf a;
    a.life = 1200;
    a.item = 3;
    a.mirror = 1;
    a.vars.ints[1] = 9;
    a.spawner = EnemyID(77);
    EnemyInf* e = Spawn({10.0f, 20.0f, 0.0f}, 0.0f, 0.0f, a);
    const EnemyDataInf& d = e->data;
    EXPECT_EQ(*e->GetPos(), FVector(10.0f, 20.0f, 0.0f));
    EXPECT_EQ(d.moves.size(), 1u);
    EXPECT_EQ(d.life.life, 1200);
    EXPECT_EQ(d.life.maxLife, 1200);
    EXPECT_EQ(d.drop.mainItem, 3);
    EXPECT_TRUE(d.state & EnemyDataInf::kStateMirrored);
    EXPECT_TRUE(d.state & EnemyDataInf::kStateSturdy);
    EXPECT_FALSE(d.state & EnemyDataInf::kStateScroll);
    EXPECT_EQ(d.vars.ints[1], 9);
    EXPECT_EQ(d.parentId, EnemyID(77));
    EXPECT_EQ(d.hurtSize.x, 24.0f);
    EXPECT_EQ(d.bossSlot, -1);
    EXPECT_EQ(d.deathFunction, -1);
    EXPECT_EQ(d.deathEffectScript, 37);
    EXPECT_EQ(d.deathEffectAnm, 1);
    // The mask has one bit per rank, with only the current rank's bit set: rank 0 gives 1, rank 2
    // gives 4.
    EXPECT_EQ(e->mainCtx.rankMask, 1u << g_gameState.GetRank());

    // Life is safe for the first two frames; the death sound follows the id's parity.
    EXPECT_TRUE(e->IsInvulnerable());
    Frames(3);
    EXPECT_FALSE(e->IsInvulnerable());
    EnemyInf* next = Spawn({});
    EXPECT_EQ(e->data.deathSound, 3 + static_cast<int>(e->GetID().id & 1));
    EXPECT_EQ(next->data.deathSound, 3 + static_cast<int>(next->GetID().id & 1));
}

TEST(EnemyTables, DirectionOffsetsAndDeathEffects) {
    struct Turn {
        int from, to, offset;
    };
    // The offset picks a turn script: 1 for turning left, 2 for turning right, 3 for coming to
    // rest from the left and 4 for coming to rest from the right. No change gives 0, and so does a
    // previous direction outside -1..1, such as 5.
    const Turn turns[] = {{-1, 0, 3}, {-1, 1, 2}, {0, -1, 1}, {0, 1, 2},
                          {1, 0, 4},  {1, -1, 1}, {5, 1, 0},  {0, 0, 0}};
    for (const Turn& t : turns) {
        EXPECT_EQ(EnemyInf::DirectionOffset(t.from, t.to), t.offset) << t.from << "->" << t.to;
    }
    // Different arguments may share an effect, as 5 and 91 do. One without an entry of its own,
    // such as 7, gets 37, the script a fresh enemy also starts with.
    const int effects[][2] = {{0, 37},   {5, 33},  {91, 33}, {10, 41}, {96, 41}, {15, 45},
                              {106, 45}, {30, 51}, {35, 50}, {40, 49}, {7, 37}};
    for (const auto& e : effects) EXPECT_EQ(EnemyInf::DeathEffectFor(e[0]), e[1]) << e[0];
}

TEST_F(EnemyTest, RecordsAddUpToThePositionAndTheVelocityIsTheStep) {
    EnemyInf* e = Spawn({0.0f, 100.0f, 0.0f}, 2.0f, 0.0f);
    // A spawned enemy has only record 0; this asks for a second one. The enemy's position is the
    // sum of its records, so a still record 1 acts as a fixed offset.
    EnemyMoveInf& rel = e->data.MoveRecord(1);
    rel.motion.position = {0.0f, 5.0f, 0.0f};
    Settle();
    Frames(2);
    // Two frames at 2 give x = 4, and y is 100 from record 0 plus 5 from record 1.
    EXPECT_FLOAT_EQ(e->GetPos()->x, 4.0f);
    EXPECT_FLOAT_EQ(e->GetPos()->y, 105.0f);
    Frames(1);
    // The third frame takes x from 4 to 6. The enemy's velocity is that difference of 2, and the
    // previous motion still holds 4.
    EXPECT_FLOAT_EQ(e->data.motion.velocity.x, 2.0f);
    EXPECT_FLOAT_EQ(e->data.motion.velocity.y, 0.0f);
    EXPECT_FLOAT_EQ(e->data.prevMotion.position.x, 4.0f);
}

TEST_F(EnemyTest, TheMoveLimitStopsTheEnemyAndRecordZeroStaysClamped) {
    EnemyInf* e = Spawn({0.0f, 100.0f, 0.0f}, 4.0f, 0.0f);
    e->data.MoveRecord(1).motion.position = {2.0f, 0.0f, 0.0f};
    e->data.state |= EnemyDataInf::kStateMoveLimit;
    const float limit[4] = {0.0f, 100.0f, 20.0f, 40.0f};  // x -10..10, y 80..120
    std::copy(std::begin(limit), std::end(limit), e->data.moveLimit);
    Settle();
    Frames(10);
    // Unlimited, ten frames at 4 would bring the sum to 40 + 2 = 42; the limit holds it at 10. The
    // clamp is written back to record 0 as 10 - 2 = 8, with record 1's offset left alone.
    EXPECT_FLOAT_EQ(e->GetPos()->x, 10.0f);
    EXPECT_FLOAT_EQ(e->data.moves[0].motion.position.x, 8.0f);
    // Turning back leaves the edge at once.
    e->data.moves[0].motion.SetAngle(kPi);
    Frames(1);
    // Record 0 goes from 8 to 4, and the offset of 2 makes 6. Had it run on to 40 behind the
    // limit, the enemy would have stuck to the edge for several frames after turning.
    EXPECT_FLOAT_EQ(e->GetPos()->x, 6.0f);
}

TEST_F(EnemyTest, AnEnemyLeavesOnlyAfterItHasBeenOnScreen) {
    // From above the playfield, downwards: kept until it has been on it.
    EnemyInf* e = Spawn({0.0f, -64.0f, 0.0f}, 8.0f, kHalfPi);
    Settle();
    // Seven frames of 8 bring y from -64 to -8, still above the top. Two more bring it to 8, which
    // sets the on-screen bit that removal depends on.
    Frames(7);
    EXPECT_FALSE(e->data.state & EnemyDataInf::kStateOnScreen);
    Frames(2);
    EXPECT_TRUE(e->data.state & EnemyDataInf::kStateOnScreen);
    // Back up: removed the first frame it lies wholly above the top.
    e->data.moves[0].motion.SetAngle(-kHalfPi);
    // One frame up gives y = 0, which still counts as on the field; the next gives -8 and the
    // enemy is removed.
    Frames(1);
    EXPECT_EQ(ctrl->GetEnemyCount(), 1);
    Frames(1);
    EXPECT_EQ(ctrl->GetEnemyCount(), 0);
}

TEST_F(EnemyTest, KeepFlagsHoldTheEnemyPastTheirEdges) {
    struct Case {
        const char* what;
        float angle;
        uint32_t flags;
        bool kept;
    };
    const Case cases[] = {
        {"left", kPi, 0, false},
        {"left, kept sideways", kPi, EnemyDataInf::kFlagKeepOffSide, true},
        {"left, kept at the ends", kPi, EnemyDataInf::kFlagKeepOffEnd, false},
        {"bottom", kHalfPi, 0, false},
        {"bottom, kept at the ends", kHalfPi, EnemyDataInf::kFlagKeepOffEnd, true},
    };
    for (const Case& c : cases) {
        // Ten frames of 50 carry the enemy 500 units, far past either edge, so only the keep flag
        // decides whether it stays.
        EnemyInf* e = Spawn({0.0f, 224.0f, 0.0f}, 50.0f, c.angle);
        e->data.flags = c.flags;
        Settle();
        Frames(10);
        EXPECT_EQ(ctrl->GetEnemyCount(), c.kept ? 1 : 0) << c.what;
        // A kept enemy would otherwise be counted in the next case.
        ctrl->Clear();
    }
}

TEST_F(EnemyTest, ScrollAndParentFollowingMoveRecordZero) {
    g_enemyScroll = {0.0f, 1.5f, 0.0f};
    EnemyArgInf a;
    a.scroll = 1;
    EnemyInf* scrolled = Spawn({0.0f, 100.0f, 0.0f}, 0.0f, 0.0f, a);
    EnemyInf* parent = Spawn({30.0f, 50.0f, 0.0f}, 1.0f, 0.0f);
    EnemyInf* child = ctrl->Spawn("stay", EnemyArgInf{}, parent);
    child->data.aux |= EnemyDataInf::kAuxFollowParent;
    // Following puts the parent's position into record 0, so the child's own offset must be in
    // record 1: y is 50 + 10 = 60.
    child->data.MoveRecord(1).motion.position = {0.0f, 10.0f, 0.0f};
    Settle();
    Frames(4);
    EXPECT_FLOAT_EQ(scrolled->GetPos()->y, 100.0f + 1.5f * 5);  // the spawn's frame too
    // The child reads its parent's position before the parent moves this frame.
    EXPECT_FLOAT_EQ(child->GetPos()->x, parent->GetPos()->x - 1.0f);
    EXPECT_FLOAT_EQ(child->GetPos()->y, 60.0f);
}

TEST_F(EnemyTest, ASlowedEnemyRunsAtItsOwnSpeedAndRestoresTheGames) {
    EnemyInf* slow = Spawn({0.0f, 100.0f, 0.0f}, 2.0f, 0.0f);
    EnemyInf* normal = Spawn({0.0f, 200.0f, 0.0f}, 2.0f, 0.0f);
    // Only this enemy is slowed. The other one shows that the changed game speed does not leak: at
    // half speed it would reach x = 4 in four frames instead of 8.
    slow->data.slowFactor = 0.5f;
    Settle();
    const int slowClock = slow->data.clock.current;
    const int normalClock = normal->data.clock.current;
    Frames(4);
    EXPECT_EQ(gameSpeed, 1.0f);
    EXPECT_FLOAT_EQ(slow->GetPos()->x, 4.0f);
    EXPECT_FLOAT_EQ(normal->GetPos()->x, 8.0f);
    // The clock slows along with the motion: four frames at half speed advance it by 2.
    EXPECT_EQ(slow->data.clock.current - slowClock, 2);
    EXPECT_EQ(normal->data.clock.current - normalClock, 4);
    EXPECT_TRUE(slow->data.state & EnemyDataInf::kStateSlowed);
}

TEST(MoveInterp, PathModes) {
    struct Case {
        const char* what;
        int mode;
        FVector start, target, tangent1, tangent2;
        int duration;
        int frames;
        FVector expected;
    };
    const FVector zero{};
    // Mode 7 adds the target each step: 1 + 3 * 1 = 4 and 2 - 3 * 1 = -1. In mode 17 tangent2 is
    // the starting velocity and the target is added to it after each step, so three steps give 2 +
    // 3 + 4 = 9. Halfway through a Hermite curve the end point weighs 0.5, so 8 gives 4, and the
    // first tangent weighs 0.125, so 8 gives 1.
    const Case cases[] = {
        {"velocity adds the target", 7, {1, 2, 0}, {1, -1, 0}, zero, zero, 10, 3, {4, -1, 0}},
        {"acceleration", 17, zero, {1, 0, 0}, zero, {2, 0, 0}, 10, 3, {9, 0, 0}},
        {"linear half way", 0, zero, {10, 20, 0}, zero, zero, 4, 2, {5, 10, 0}},
        {"linear at the end holds the target", 0, zero, {10, 20, 0}, zero, zero, 4, 9, {10, 20, 0}},
        {"velocity at the end holds start", 7, zero, {1, 0, 0}, zero, zero, 2, 5, {1, 0, 0}},
        {"hermite half way", 8, zero, {8, 0, 0}, zero, zero, 4, 2, {4, 0, 0}},
        {"hermite tangents", 8, zero, zero, {8, 0, 0}, zero, 4, 2, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        MoveInterpInf p;
        p.mode = c.mode;
        p.start = c.start;
        p.target = c.target;
        p.tangent1 = c.tangent1;
        p.tangent2 = c.tangent2;
        p.duration = c.duration;
        p.timer.Set(0);
        FVector got;
        for (int i = 0; i < c.frames; ++i) got = p.Step();
        EXPECT_FLOAT_EQ(got.x, c.expected.x) << c.what;
        EXPECT_FLOAT_EQ(got.y, c.expected.y) << c.what;
        // The path stops running on the step that reaches its duration, and further steps keep
        // returning the held value.
        EXPECT_EQ(p.Runs(), c.frames < c.duration) << c.what;
    }
}

TEST(MoveInterp, EachAxisCanHaveItsOwnMode) {
    MoveInterpInf p;
    p.perAxis = 1;
    // With perAxis set this mode must be ignored: linear on all axes would give 0.5 for x and z
    // after two of four frames.
    p.mode = 0;
    p.modeX = 7;   // +1 per frame
    p.modeY = 0;   // linear to 8
    p.modeZ = 17;  // accelerating
    p.target = {1.0f, 8.0f, 1.0f};
    p.duration = 4;
    p.timer.Set(0);
    // The first result is dropped but the step counts, since modes 7 and 17 build on the step
    // before. After two steps x is 1 + 1 = 2, y is 8 * 2 / 4 = 4 and z is 0 + 1 = 1.
    p.Step();
    const FVector got = p.Step();
    EXPECT_FLOAT_EQ(got.x, 2.0f);
    EXPECT_FLOAT_EQ(got.y, 4.0f);
    EXPECT_FLOAT_EQ(got.z, 1.0f);
}

TEST_F(EnemyTest, APathDrivesItsRecordWhileItRuns) {
    EnemyInf* e = Spawn({0.0f, 100.0f, 0.0f});
    MoveInterpInf& path = e->data.moves[0].path;
    path.mode = 0;
    // A path sets its record's position outright, so it has to start where the enemy stands or the
    // enemy would jump. From here it covers 10 a frame.
    path.start = {0.0f, 100.0f, 0.0f};
    path.target = {40.0f, 100.0f, 0.0f};
    path.duration = 4;
    path.timer.Set(0);
    Settle();
    Frames(2);
    EXPECT_FLOAT_EQ(e->GetPos()->x, 20.0f);
    // Five frames in all, one more than the path lasts, show that the enemy rests on the target
    // instead of overshooting.
    Frames(3);
    EXPECT_FLOAT_EQ(e->GetPos()->x, 40.0f);
    EXPECT_FALSE(path.Runs());
    // Afterwards speed and angle move it again.
    e->data.moves[0].motion.speed = 1.0f;
    Frames(1);
    EXPECT_FLOAT_EQ(e->GetPos()->x, 41.0f);
}

TEST_F(EnemyTest, InterpolatorsSteerTheRecord) {
    EnemyInf* e = Spawn({0.0f, 100.0f, 0.0f});
    EnemyMoveInf& m = e->data.moves[0];
    m.speedInterp.Start(2, 0, 0.0f, 4.0f);
    m.angleInterp.Start(2, 0, 0.0f, kHalfPi);
    Settle();
    Frames(2);
    EXPECT_FLOAT_EQ(m.motion.speed, 4.0f);
    EXPECT_FLOAT_EQ(m.motion.angle, kHalfPi);
    // In circle mode the angle interpolator is left alone.
    m.motion.SetModePolar();
    m.motion.velocity = {0.0f, 100.0f, 0.0f};  // the circle's centre
    m.motion.speed = 0.0f;
    m.angleInterp.Start(2, 0, 0.0f, 1.0f);
    // The pair is the radius and its growth per frame. Both reach their ends after two frames, and
    // that last frame then adds the growth once.
    m.circleInterp.Start(2, 0, FVector2(0.0f, 0.0f), FVector2(30.0f, 0.5f));
    Frames(2);
    EXPECT_FLOAT_EQ(m.motion.radius, 30.0f + 0.5f);  // the last frame also grows it
    // The duration is still set after two frames, so the interpolator was neither advanced nor
    // finished.
    EXPECT_EQ(m.angleInterp.duration, 2);
}

}  // namespace

// With a sprite manager: the enemy's sprites follow it.
class EnemySpriteTest : public SpriteTest {
  protected:
    void SetUp() override {
        SpriteTest::SetUp();
        EclFile file;
        file.Add("stay").Frame(0).Wait(0, 100000).Return();
        AddFile(kScript, file.Build());
        ctrl = EnemyCtrlInf::Create(0, kScript);
        ASSERT_NE(ctrl, nullptr);
        // Scripts 0..4: a direction-animated sprite's rest and turn scripts.
        group = LoadAnm(
            EnemyCtrlInf::kFirstScriptAnmSlot, "e4enemy.anm",
            PictureFile({ShowScript(), ShowScript(), ShowScript(), ShowScript(), ShowScript()}));
        ASSERT_NE(group, nullptr);
        // The number under which the group is registered must match the mainAnmFile that Spawn()
        // sets, or turning would look for its scripts in another file.
        ctrl->SetAnmGroup(2, group);
    }
    void TearDown() override {
        EnemyCtrlInf::DeleteForSide(0);
        SpriteTest::TearDown();
    }

    // An enemy moving along `angle` with a main sprite of script 0.
    EnemyInf* Spawn(float speed, float angle) {
        EnemyArgInf a;
        a.position = {0.0f, 100.0f, 0.0f};
        EnemyInf* e = ctrl->Spawn("stay", a, nullptr);
        e->data.moves[0].motion.speed = speed;
        e->data.moves[0].motion.SetAngle(angle);
        e->data.mainAnmFile = 2;
        group->CreateSprite(&e->data.anmSlots[0].sprite, nullptr, 0, nullptr, 0.0f, 8);
        // This is the walk that does not move the enemy, so a test's own first Calc() is the first
        // frame with motion.
        ctrl->Calc();
        return e;
    }

    EnemyCtrlInf* ctrl = nullptr;
    SprtGroupInf* group = nullptr;
};

TEST_F(EnemySpriteTest, TheMainSpriteTurnsWithTheDirectionAndGivesTheExtent) {
    EnemyInf* e = Spawn(2.0f, kPi);
    e->data.state |= EnemyDataInf::kStateDirSprite;
    e->data.MoveRecord(0);
    ctrl->Calc();
    EXPECT_EQ(e->data.direction, -1);
    SprtInf* s = e->data.anmSlots[0].sprite.GetSprt();
    ASSERT_NE(s, nullptr);
    // The direction script was left at its default, so turning left shows script 0 + 1, and coming
    // to rest from the left below shows 0 + 3.
    EXPECT_EQ(s->scriptNo, 1);
    EXPECT_EQ(e->data.mainExtent, FVector2(16.0f, 16.0f));
    EXPECT_FLOAT_EQ(s->ownerOffset.x, e->GetPos()->x);

    e->data.moves[0].motion.speed = 0.0f;  // from moving left to standing
    ctrl->Calc();
    s = e->data.anmSlots[0].sprite.GetSprt();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(e->data.direction, 0);
    EXPECT_EQ(s->scriptNo, 3);
}

TEST_F(EnemySpriteTest, TurnScriptsCountFromTheDirectionScriptAndWrap) {
    // Turning left from rest shows the direction script + 1, in a wrapping
    // sum; a number outside the file's scripts shows nothing.
    struct Case {
        int base;
        int shown;  // -1: no sprite
    };
    // The file has scripts 0 to 4, so 3 + 1 = 4 is the last that exists. INT_MAX + 1 wraps round
    // to INT_MIN, and INT_MIN + 1 is negative as well, so neither shows a sprite.
    const Case cases[] = {{-1, 0}, {3, 4}, {INT_MAX, -1}, {INT_MIN, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        EnemyInf* e = Spawn(2.0f, kPi);
        e->data.state |= EnemyDataInf::kStateDirSprite;
        e->data.dirBaseScript = c.base;
        ctrl->Calc();
        EXPECT_EQ(e->data.direction, -1);
        SprtInf* s = e->data.anmSlots[0].sprite.GetSprt();
        if (c.shown < 0) {
            EXPECT_EQ(s, nullptr);
        } else {
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->scriptNo, c.shown);
        }
    }
}

TEST_F(EnemySpriteTest, RotationModesFaceTheDirectionOfTravel) {
    struct Case {
        int mode;
        float heading;
        float rotation;
        float scaleSign;
    };
    // Mode 1 takes the heading as it is, and modes 3, 4 and 5 add a half turn, a quarter turn and
    // minus a quarter turn. Mode 2 mirrors the sprite when it heads left, so that it is never
    // upside down: 135 degrees becomes 135 - 180 = -45 with a negative x scale.
    const Case cases[] = {
        {1, kHalfPi, kHalfPi, 1.0f}, {2, kPi * 0.75f, -kPi * 0.25f, -1.0f},
        {2, 0.25f, 0.25f, 1.0f},     {3, 0.0f, kPi, 1.0f},
        {4, 0.0f, kHalfPi, 1.0f},    {5, 0.0f, -kHalfPi, 1.0f},
    };
    for (const Case& c : cases) {
        // Fast enough that rounding the position to 0.01 hardly turns the heading.
        EnemyInf* e = Spawn(40.0f, c.heading);
        SprtInf* s = e->data.anmSlots[0].sprite.GetSprt();
        ASSERT_NE(s, nullptr);
        // The mode lies above the two lowest bits of this byte; the assignment clears its other
        // bits.
        s->renderFlags[2] = static_cast<uint8_t>(c.mode << 2);
        // A further slot without a sprite makes the walk pass over an empty one as well.
        e->data.anmSlots.push_back({});
        ctrl->Calc();
        EXPECT_NEAR(s->rotation.z, c.rotation, 1e-3f) << c.mode;
        EXPECT_EQ(e->data.hitAngle, s->rotation.z) << c.mode;
        // Multiplying by the expected sign lets one comparison check both mirrored and unmirrored
        // cases.
        EXPECT_GT(s->scale.x * c.scaleSign, 0.0f) << c.mode;
        ctrl->Clear();
    }
}

namespace {

// In the demo game: an enemy that has been on screen and whose motion its
// script makes no number leaves as if it flew off, unless its keep flag
// holds it.
class EnemyDemoMotionTest : public EnemyDemoTest {};

TEST_F(EnemyDemoMotionTest, AMotionWithoutANumberTakesASeenEnemyOff) {
    // Every ordered comparison with NaN is false, so a plain test for being past an edge would
    // never catch such a position.
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        float angle, speed;
        int flags;
        bool kept;
    };
    const Case cases[] = {
        {"angle", kNaN, 1.0f, 0, false},
        {"speed", 1.0f, kNaN, 0, false},
        {"angle, kept sideways", kNaN, 1.0f, static_cast<int>(EnemyDataInf::kFlagKeepOffSide),
         true},
        {"standing", 0.0f, 0.0f, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fatal assertion inside Start() only returns from Start(); this wrapper makes it stop
        // the test too. The script waits ten frames before it sets the motion, so the enemy has
        // been on screen by then.
        ASSERT_NO_FATAL_FAILURE(Start([&](EclFile& f) {
            f.Add("Drift")
                .Frame(0)
                .Op(502, 0, {c.flags})
                .Wait(0, 10)
                .Op(404, 0, {c.angle, c.speed})
                .Wait(0, 100000)
                .Return();
        }));
        ASSERT_NE(Spawn("Drift"), nullptr);
        Frames(5);
        // Frame 5 is still inside the script's first wait, so the enemy must be there in every
        // case. The 20 frames that follow run well past the change of motion.
        EXPECT_EQ(enemies->GetEnemyCount(), 1);
        Frames(20);
        EXPECT_EQ(enemies->GetEnemyCount(), c.kept ? 1 : 0);
        EXPECT_FALSE(g_log.HasError()) << g_log.Text();
        // The modules are torn down before the next case builds the stage again with its own
        // script.
        End();
    }
}

}  // namespace
