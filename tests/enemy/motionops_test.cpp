// Enemy motion instructions 400-448: positions that take effect at once,
// paths, angle and speed with their interpolations and the mirror, circles
// and ellipses, wandering inside the move limit, following the boss or
// another enemy, the collapse of the records and the record index.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/mathutil.h"
#include "core/rand.h"
#include "core/timer.h"
#include "enemy/enemy.h"
#include "enemy/enemyctl.h"
#include "enemy/enemyops.h"
#include "enemy/ins_table.h"
#include "pack/arc_mngr.h"
#include "script/eclvm.h"
#include "support/archive_builder.h"
#include "support/null_platform_test.h"
#include "tools/format/ecl_builder.h"

namespace {

// Executes enemy motion instructions one at a time and compares the enemy's position and motion
// records with values worked out by hand. The position is the sum of the records: record 0 is the
// base, later ones are laid on top, and an instruction addresses a fixed record or the one picked
// by the record index. Run acts at once, while movement and interpolation advance in Calc, so
// timed tests call Settle once after the spawn and then count Frames. In the circle and ellipse
// modes a record's velocity field holds the centre.
constexpr const char* kMotionScript = "e4motion.ecl";
// As an operand it leaves the field as it is: 400 with (kKeep, 20) takes an enemy from (50, 100)
// to (50, 20).
constexpr float kKeep = -999999.0f;
// Positions are floored to a grid of 0.01 at every move: the record's, then
// the sum's.
constexpr float kGrid = 0.021f;

// Rel has two meanings here. In the position, displace, centre, boss and enemy instructions it
// means record 1 instead of the base. In kPathRel and kPathAxesRel it means a target measured from
// where the path starts.
constexpr int kPosition = 400, kPath = 401, kPositionRel = 402, kAngleSpeed = 404,
              kAngleSpeedInterp = 405, kCircle = 408, kCircleInterp = 409, kWander = 412,
              kToBoss = 414, kToBossRel = 415, kDisplace = 416, kDisplaceRel = 417, kCentre = 418,
              kCentreRel = 419, kEllipse = 420, kEllipseInterp = 421, kMirror = 424, kHermite = 425,
              kCollapse = 427, kAngleSpeedPlain = 428, kAngleSpeedInterpPlain = 429, kToEnemy = 432,
              kToEnemyRel = 433, kPathAxes = 434, kPathRel = 436, kPathAxesRel = 438, kAngle = 440,
              kAngleInterp = 441, kSpeed = 444, kSpeedInterp = 445, kMoveIndex = 448;

// Spawns enemies whose scripts do nothing after their first frame, so that an instruction given by
// Run is not overridden by the script.
class MotionOpsTest : public NullPlatformTest {
  protected:
    void SetUp() override {
        NullPlatformTest::SetUp();
        EclFile file;
        file.Add("stay").Frame(0).Wait(0, 100000).Return();
        // A mirrored spawn flying "right" at 4 per frame, by its script.
        file.Add("fly").Frame(0).Op(kAngleSpeed, 0, {0.0f, 4.0f}).Wait(0, 100000).Return();
        archive.Add(kMotionScript, file.Build());
        ASSERT_TRUE(g_arcMngr.Open(archive.Write().c_str()));
        ctrl = EnemyCtrlInf::Create(0, kMotionScript);
        ASSERT_NE(ctrl, nullptr);
        // A fixed seed makes the random directions of 412 the same on every run.
        randGameplay().Seed(12345);
    }
    void TearDown() override {
        // The enemies go before the archive that their script came from is closed.
        EnemyCtrlInf::DeleteForSide(0);
        g_arcMngr.Close();
        NullPlatformTest::TearDown();
    }

    EnemyInf* Spawn(FVector at = {0.0f, 100.0f, 0.0f}, bool mirrored = false,
                    const char* name = "stay") {
        EnemyArgInf a;
        a.position = at;
        a.mirror = mirrored ? 1 : 0;
        EnemyInf* e = ctrl->Spawn(name, a, nullptr);
        EXPECT_NE(e, nullptr);
        return e;
    }
    // One instruction of the enemy's main context, as its script would run it.
    static int Run(EnemyInf* e, int16_t opcode, std::vector<EclOperand> args = {}) {
        // The instruction is encoded as a script function and executed in the enemy's main
        // context. No frame passes, so a caller sees just the immediate effect.
        EclFunction f;
        f.Op(opcode, 0, std::move(args));
        // Has to stay alive until Exec returns, because SptExec works on a pointer into it.
        const std::vector<uint8_t> bytes = f.Bytes();
        SptExec x(e->mainCtx, bytes.data());
        return ecl::enemy::Exec(*e, x);
    }
    // The walk after a spawn only clears the bit its first frame set.
    void Settle() { ctrl->Calc(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) ctrl->Calc();
    }

    TestArchive archive;
    EnemyCtrlInf* ctrl = nullptr;
};

// Compares x and y with the grid's tolerance; z is not checked.
void ExpectAt(const FVector& got, float x, float y, const char* what) {
    EXPECT_NEAR(got.x, x, kGrid) << what;
    EXPECT_NEAR(got.y, y, kGrid) << what;
}

// ---------------------------------------------------------------------------
// Positions

TEST_F(MotionOpsTest, PositionInstructionsMoveTheEnemyAtOnce) {
    struct Case {
        const char* what;
        std::vector<Ins> ins;
        FVector2 pos;     // the enemy, before any frame
        FVector2 record;  // the record the instructions addressed
        int recordIndex;
    };
    // The spawn is at (50, 100). 402 with (5, -5) leaves record 0 alone, so the sum is (55, 95).
    // In the 448 case record 2 holds (1, 2), record 1 adds nothing, and the sum is (51, 102).
    const Case cases[] = {
        {"400 sets the current record", {{kPosition, {10.0f, 20.0f}}}, {10, 20}, {10, 20}, 0},
        {"400 keeps x", {{kPosition, {kKeep, 20.0f}}}, {50, 20}, {50, 20}, 0},
        {"402 sets record 1 on top of record 0",
         {{kPositionRel, {5.0f, -5.0f}}},
         {55, 95},
         {5, -5},
         1},
        {"416 adds to the current record",
         {{kDisplace, {3.0f, 4.0f, 0.0f}}},
         {53, 104},
         {53, 104},
         0},
        {"417 adds to record 1", {{kDisplaceRel, {3.0f, 4.0f, 0.0f}}}, {53, 104}, {3, 4}, 1},
        {"448 makes 400 address record 2",
         {{kMoveIndex, {2}}, {kPosition, {1.0f, 2.0f}}},
         {51, 102},
         {1, 2},
         2},
    };
    for (const Case& c : cases) {
        EnemyInf* e = Spawn({50.0f, 100.0f, 0.0f});
        for (const Ins& i : c.ins) EXPECT_EQ(Run(e, i.opcode, i.args), 0) << c.what;
        ExpectAt(*e->GetPos(), c.pos.x, c.pos.y, c.what);
        // Records are added when an instruction first needs them, so the index has to be checked
        // before it is used below.
        ASSERT_GT(e->data.moves.size(), static_cast<size_t>(c.recordIndex)) << c.what;
        ExpectAt(e->data.moves[c.recordIndex].motion.position, c.record.x, c.record.y, c.what);
        ctrl->Clear();
    }
}

TEST_F(MotionOpsTest, AnImmediatePositionIsClampedIntoTheMoveLimit) {
    EnemyInf* e = Spawn({0.0f, 100.0f, 0.0f});
    EnemyDataInf& d = e->data;
    // An offset in a second record, so that the clamped sum and record 0 differ and the test can
    // tell which of them was corrected.
    d.MoveRecord(1).motion.position = {4.0f, 0.0f, 0.0f};
    d.state |= EnemyDataInf::kStateMoveLimit;
    // The order is centre x, centre y, width, height.
    const float limit[4] = {0.0f, 100.0f, 20.0f, 40.0f};  // x -10..10, y 80..120
    std::copy(std::begin(limit), std::end(limit), d.moveLimit);

    // The sum is (104, 90), which is 94 past the right edge at 10. Record 0 takes the whole
    // correction, 100 - 94 = 6, and record 1 keeps its 4.
    Run(e, kPosition, {100.0f, 90.0f});
    ExpectAt(*e->GetPos(), 10.0f, 90.0f, "clamped");
    ExpectAt(d.moves[0].motion.position, 6.0f, 90.0f, "record 0 takes the correction");
}

TEST_F(MotionOpsTest, ARecordIndexOutsideTheCapIsIgnored) {
    // One below the range, the first above it, and one so large that growing the records to fit
    // would be ruinous.
    for (const int index : {-1, EnemyDataInf::kMaxMoveRecords, 0x40000000}) {
        EnemyInf* e = Spawn({50.0f, 100.0f, 0.0f});
        Run(e, kMoveIndex, {index});
        // 448 stores the number as given; it is the instructions using it that check the range.
        EXPECT_EQ(e->data.moveIndex, index);
        Run(e, kPosition, {1.0f, 2.0f});
        Run(e, kAngleSpeed, {1.0f, 2.0f});
        Run(e, kCircle, {0.0f, 0.1f, 20.0f, 0.0f});
        // Still just the record the enemy was spawned with: an index out of range must not add
        // any.
        EXPECT_EQ(e->data.moves.size(), 1u) << index;
        ExpectAt(*e->GetPos(), 50.0f, 100.0f, "unmoved");
        ctrl->Clear();
    }
    // The last index allowed still grows the records.
    EnemyInf* e = Spawn();
    Run(e, kMoveIndex, {EnemyDataInf::kMaxMoveRecords - 1});
    Run(e, kPosition, {1.0f, 2.0f});
    EXPECT_EQ(e->data.moves.size(), static_cast<size_t>(EnemyDataInf::kMaxMoveRecords));
}

// ---------------------------------------------------------------------------
// Paths

TEST_F(MotionOpsTest, PathsRunFromWhereTheRecordStands) {
    struct Case {
        const char* what;
        bool mirrored;
        Ins ins;
        FVector2 half;  // after 2 of 4 frames
        FVector2 end;
    };
    // Mode 0 is linear, so two of four frames give the midpoint. The mirror negates a relative x
    // and leaves y alone: (32, -8) from (0, 100) ends at (-32, 92). In the last case the start
    // tangent of 8 has weight 0.125 at half time, which adds 1 to the midpoint's x of 20.
    const Case cases[] = {
        {"401 absolute", false, {kPath, {4, 0, 40.0f, 140.0f}}, {20, 120}, {40, 140}},
        {"401 keeps y", false, {kPath, {4, 0, 40.0f, kKeep}}, {20, 100}, {40, 100}},
        {"436 relative", false, {kPathRel, {4, 0, 32.0f, -8.0f}}, {16, 96}, {32, 92}},
        {"436 relative, mirrored: to the left",
         true,
         {kPathRel, {4, 0, 32.0f, -8.0f}},
         {-16, 96},
         {-32, 92}},
        // x eased, y stepping 1 per frame (held on the last frame).
        {"434 per axis", false, {kPathAxes, {4, 0, 7, 40.0f, 1.0f}}, {20, 102}, {40, 103}},
        {"438 relative per axis, mirrored",
         true,
         {kPathAxesRel, {4, 0, 0, 8.0f, 8.0f}},
         {-4, 104},
         {-8, 108}},
        {"425 hermite",
         false,
         {kHermite, {4, 0.0f, 0.0f, 40.0f, 140.0f, 0.0f, 0.0f}},
         {20, 120},
         {40, 140}},
        {"425 hermite, start tangent",
         false,
         {kHermite, {4, 8.0f, 0.0f, 40.0f, 140.0f, 0.0f, 0.0f}},
         {21, 120},
         {40, 140}},
    };
    for (const Case& c : cases) {
        EnemyInf* e = Spawn({0.0f, 100.0f, 0.0f}, c.mirrored);
        Run(e, c.ins.opcode, c.ins.args);
        // Uses up the frame in which a new enemy does not move yet; without it the half-way check
        // would come a frame early.
        Settle();
        Frames(2);
        ExpectAt(*e->GetPos(), c.half.x, c.half.y, c.what);
        Frames(2);
        ExpectAt(*e->GetPos(), c.end.x, c.end.y, c.what);
        // The last frame has to end the path as well as reach its target, or it would go on
        // holding the record.
        EXPECT_FALSE(e->data.moves[0].path.Runs()) << c.what;
        ctrl->Clear();
    }
}

TEST_F(MotionOpsTest, APathOfNoDurationStopsTheRunningOneWhereItIs) {
    EnemyInf* e = Spawn({0.0f, 100.0f, 0.0f});
    // 80 in 8 frames is 10 per frame, hence x = 20 after two.
    Run(e, kPath, {8, 0, 80.0f, 100.0f});
    Settle();
    Frames(2);
    ExpectAt(*e->GetPos(), 20.0f, 100.0f, "under way");
    Run(e, kPath, {0, 0, 500.0f, 500.0f});
    const MoveInterpInf& path = e->data.moves[0].path;
    EXPECT_FALSE(path.Runs());
    // Still the first path's target: with a duration of 0 the new operands are not stored, so
    // (500, 500) leaves no trace.
    EXPECT_EQ(path.target, FVector(80.0f, 100.0f, 0.0f));
    Frames(3);
    ExpectAt(*e->GetPos(), 20.0f, 100.0f, "stopped");
}

// ---------------------------------------------------------------------------
// Angle and speed

TEST_F(MotionOpsTest, AngleAndSpeedWithAndWithoutTheMirror) {
    struct Case {
        const char* what;
        bool mirrored;
        Ins ins;
        float angle;
        float speed;
        int record;
    };
    // The mirror turns an angle a into pi - a, wrapped into -pi..pi: -0.5 becomes pi + 0.5, which
    // is stored as -pi + 0.5. A kept angle is not mirrored, so it stays at 1.0 even on a mirrored
    // enemy.
    const Case cases[] = {
        {"404", false, {kAngleSpeed, {0.5f, 2.0f}}, 0.5f, 2.0f, 0},
        {"404 mirrored", true, {kAngleSpeed, {0.5f, 2.0f}}, kPi - 0.5f, 2.0f, 0},
        {"404 keeps the angle", true, {kAngleSpeed, {kKeep, 3.0f}}, 1.0f, 3.0f, 0},
        {"404 keeps the speed", false, {kAngleSpeed, {0.5f, kKeep}}, 0.5f, 1.5f, 0},
        {"406 on record 1, mirrored", true, {406, {0.5f, 2.0f}}, kPi - 0.5f, 2.0f, 1},
        {"428 ignores the mirror", true, {kAngleSpeedPlain, {0.5f, 2.0f}}, 0.5f, 2.0f, 0},
        {"440 mirrored", true, {kAngle, {-0.5f}}, -kPi + 0.5f, 1.5f, 0},
        {"444", false, {kSpeed, {4.0f}}, 1.0f, 4.0f, 0},
        {"444 keeps", false, {kSpeed, {kKeep}}, 1.0f, 1.5f, 0},
    };
    for (const Case& c : cases) {
        EnemyInf* e = Spawn({0.0f, 100.0f, 0.0f}, c.mirrored);
        // Both records get the same start, so a kept value can be told from a default of 0 in
        // whichever record the case addresses.
        for (int r = 0; r < 2; ++r) {
            MotionInf& m = e->data.MoveRecord(r).motion;
            m.SetAngle(1.0f);
            m.speed = 1.5f;
            m.SetModePolar();  // every one of them goes back to velocity mode
        }
        Run(e, c.ins.opcode, c.ins.args);
        const MotionInf& m = e->data.moves[c.record].motion;
        EXPECT_NEAR(m.angle, c.angle, 1e-5f) << c.what;
        EXPECT_FLOAT_EQ(m.speed, c.speed) << c.what;
        EXPECT_EQ(m.GetMode(), MotionInf::kModeVelocity) << c.what;
        ctrl->Clear();
    }
}

TEST_F(MotionOpsTest, AngleInterpolationsTurnTheShortWay) {
    struct Case {
        const char* what;
        Ins ins;
    };
    const Case cases[] = {
        {"405", {kAngleSpeedInterp, {4, 0, -3.0f, 2.0f}}},
        {"429", {kAngleSpeedInterpPlain, {4, 0, -3.0f, 2.0f}}},
        {"441", {kAngleInterp, {4, 0, -3.0f}}},
    };
    for (const Case& c : cases) {
        EnemyInf* e = Spawn();
        MotionInf& m = e->data.moves[0].motion;
        // From 3.0 to -3.0 the short way is about 0.28 across pi; the long way is 6.0 through 0.
        m.SetAngle(3.0f);
        m.speed = 2.0f;
        Run(e, c.ins.opcode, c.ins.args);
        Settle();
        Frames(2);
        // Half way round through pi, not through 0.
        EXPECT_GT(std::fabs(m.angle), 3.1f) << c.what;
        Frames(2);
        EXPECT_NEAR(m.angle, -3.0f, 1e-5f) << c.what;
        ctrl->Clear();
    }
}

TEST_F(MotionOpsTest, PerFrameTurnsRunTheOtherWayWhenMirrored) {
    struct Case {
        const char* what;
        bool mirrored;
        Ins ins;
        float angle;  // after 2 frames, from 1.0
    };
    // In mode 7 the operand is added once per frame: 1.0 + 2 x 0.1 = 1.2, or 0.8 when the mirror
    // reverses the turn. 429 pays no heed to the mirror, and kKeep adds nothing.
    const Case cases[] = {
        {"405", false, {kAngleSpeedInterp, {10, 7, 0.1f, 0.0f}}, 1.2f},
        {"405 mirrored", true, {kAngleSpeedInterp, {10, 7, 0.1f, 0.0f}}, 0.8f},
        {"429 mirrored", true, {kAngleSpeedInterpPlain, {10, 7, 0.1f, 0.0f}}, 1.2f},
        {"441 mirrored", true, {kAngleInterp, {10, 7, 0.1f}}, 0.8f},
        {"405 keeps: no turn", false, {kAngleSpeedInterp, {10, 7, kKeep, kKeep}}, 1.0f},
    };
    for (const Case& c : cases) {
        EnemyInf* e = Spawn({0.0f, 100.0f, 0.0f}, c.mirrored);
        MotionInf& m = e->data.moves[0].motion;
        m.SetAngle(1.0f);
        m.speed = 2.0f;
        Run(e, c.ins.opcode, c.ins.args);
        Settle();
        Frames(2);
        EXPECT_NEAR(m.angle, c.angle, 1e-5f) << c.what;
        EXPECT_FLOAT_EQ(m.speed, 2.0f) << c.what;  // a per-frame change of 0
        ctrl->Clear();
    }
}

TEST_F(MotionOpsTest, SpeedInterpolationAndStoppingTheInterpolators) {
    EnemyInf* e = Spawn();
    EnemyMoveInf& r = e->data.moves[0];
    r.motion.speed = 2.0f;
    Run(e, kSpeedInterp, {4, 0, 6.0f});
    Settle();
    Frames(2);
    // Half way from 2 to 6.
    EXPECT_FLOAT_EQ(r.motion.speed, 4.0f);
    Frames(2);
    EXPECT_FLOAT_EQ(r.motion.speed, 6.0f);

    // Keep heads for the current speed; a duration of 0 stops instead.
    Run(e, kSpeedInterp, {4, 0, kKeep});
    EXPECT_FLOAT_EQ(r.speedInterp.end, 6.0f);
    Run(e, kSpeedInterp, {0, 0, 1.0f});
    EXPECT_EQ(r.speedInterp.duration, 0);
    // Started so that the next call has two running interpolators to stop. Its duration of -1 must
    // stop them as 0 does, and is stored as 0.
    Run(e, kAngleSpeedInterp, {4, 0, 1.0f, 1.0f});
    Run(e, kAngleSpeedInterp, {-1, 0, 1.0f, 1.0f});
    EXPECT_EQ(r.angleInterp.duration, 0);
    EXPECT_EQ(r.speedInterp.duration, 0);
    Frames(2);
    // No trace of the stopped run towards 1.0.
    EXPECT_FLOAT_EQ(r.motion.speed, 6.0f);
}

TEST_F(MotionOpsTest, AMirroredEnemysScriptFliesTheOtherWay) {
    EnemyInf* plain = Spawn({0.0f, 100.0f, 0.0f}, false, "fly");
    EnemyInf* mirrored = Spawn({0.0f, 200.0f, 0.0f}, true, "fly");
    Settle();
    Frames(2);
    // Two frames at 4 make 8; the margin allows for the flooring to the grid.
    EXPECT_GT(plain->GetPos()->x, 7.9f);
    EXPECT_LT(mirrored->GetPos()->x, -7.9f);
    // 424 switches the mirror of later instructions.
    Run(plain, kMirror, {3});
    EXPECT_TRUE(plain->data.state & EnemyDataInf::kStateMirrored);
    Run(mirrored, kMirror, {2});
    EXPECT_FALSE(mirrored->data.state & EnemyDataInf::kStateMirrored);
}

// ---------------------------------------------------------------------------
// Circles and ellipses

TEST_F(MotionOpsTest, ACircleKeepsItsCentreAndAnEllipseRecentres) {
    EnemyInf* e = Spawn({0.0f, 100.0f, 0.0f});
    EnemyMoveInf& r = e->data.moves[0];
    // The operands are angle, turn per frame, radius and the radius's rate of change. Coming from
    // velocity mode, the centre is the position the record had, so the enemy jumps from (0, 100)
    // to (20, 100).
    Run(e, kCircle, {0.0f, 0.1f, 20.0f, 0.0f});
    EXPECT_EQ(r.motion.GetMode(), MotionInf::kModePolar);
    ExpectAt(r.motion.velocity, 0.0f, 100.0f, "centre where it stood");
    ExpectAt(*e->GetPos(), 20.0f, 100.0f, "on the circle at once");
    Run(e, kCircle, {kHalfPi, kKeep, kKeep, kKeep});
    ExpectAt(r.motion.velocity, 0.0f, 100.0f, "the same centre");
    // Had the second call recentred, the enemy would be at (20, 120).
    ExpectAt(*e->GetPos(), 0.0f, 120.0f, "a quarter round");
    EXPECT_FLOAT_EQ(r.motion.speed, 0.1f);
    EXPECT_FLOAT_EQ(r.motion.radius, 20.0f);

    // An ellipse twice as wide round the circle's centre; its second call
    // recentres where it stands.
    Run(e, kEllipse, {0.0f, 0.1f, 20.0f, 0.0f, 0.0f, 2.0f});
    EXPECT_EQ(r.motion.GetMode(), MotionInf::kModeEllipse);
    ExpectAt(r.motion.velocity, 0.0f, 100.0f, "the circle's centre");
    // Radius 20 times the width scale 2 puts it 40 to the right of the centre.
    ExpectAt(*e->GetPos(), 40.0f, 100.0f, "on the ellipse");
    // Already in ellipse mode, so the centre becomes (40, 100), where the enemy stood; the kept
    // radius of 20 then puts it at y 120.
    Run(e, kEllipse, {kHalfPi, kKeep, kKeep, kKeep, kKeep, kKeep});
    ExpectAt(r.motion.velocity, 40.0f, 100.0f, "recentred");
    ExpectAt(*e->GetPos(), 40.0f, 120.0f, "a quarter round the new centre");

    // Then it goes round by the angular speed.
    Settle();
    Frames(1);
    EXPECT_NEAR(r.motion.angle, kHalfPi + 0.1f, 1e-5f);
}

TEST_F(MotionOpsTest, CircleAndEllipseInterpolations) {
    EnemyInf* e = Spawn({0.0f, 100.0f, 0.0f});
    EnemyMoveInf& r = e->data.moves[0];
    Run(e, kCircle, {0.0f, 0.0f, 10.0f, 0.0f});
    // The operands after duration and mode are turn per frame, radius and rate. The turn runs
    // through speedInterp, because speed is the angular speed in this mode.
    Run(e, kCircleInterp, {4, 0, 0.2f, 30.0f, kKeep});
    Settle();
    Frames(4);
    EXPECT_FLOAT_EQ(r.motion.speed, 0.2f);
    EXPECT_FLOAT_EQ(r.motion.radius, 30.0f);
    EXPECT_FLOAT_EQ(r.motion.rate, 0.0f);
    ExpectAt(r.motion.velocity, 0.0f, 100.0f, "409 keeps the centre");

    // 421 always recentres where the record stands.
    const FVector before = r.motion.position;
    Run(e, kEllipseInterp, {4, 0, kKeep, kKeep, kKeep, 1.0f, 2.0f});
    EXPECT_EQ(r.motion.GetMode(), MotionInf::kModeEllipse);
    EXPECT_EQ(r.motion.velocity, before);
    // No Settle here: the enemy's first frame is long past, so these four count in full.
    Frames(4);
    EXPECT_NEAR(r.motion.secondAngle, 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(r.motion.scaleX, 2.0f);
    EXPECT_FLOAT_EQ(r.motion.radius, 30.0f);

    // A duration of 0 stops all of them and moves nothing.
    Run(e, kCircleInterp, {4, 0, 1.0f, 1.0f, 1.0f});
    Run(e, kEllipseInterp, {4, 0, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f});
    // Read after the two starting calls, because 421 may move the enemy when it recentres, and the
    // check is about the stopping call alone.
    const FVector at = *e->GetPos();
    Run(e, kEllipseInterp, {0, 0, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f});
    EXPECT_EQ(r.speedInterp.duration, 0);
    EXPECT_EQ(r.circleInterp.duration, 0);
    EXPECT_EQ(r.ellipseInterp.duration, 0);
    EXPECT_EQ(*e->GetPos(), at);
}

TEST_F(MotionOpsTest, TheCentreInstructionsAddressRecordZeroOrOne) {
    EnemyInf* e = Spawn({0.0f, 100.0f, 0.0f});
    Run(e, kCircle, {0.0f, 0.0f, 20.0f, 0.0f});
    // Index 2 is set to show that 418 disregards it. The records stay at one, since neither 448
    // nor 418 adds any.
    Run(e, kMoveIndex, {2});
    Run(e, kCentre, {50.0f, kKeep});
    const EnemyDataInf& d = e->data;
    ExpectAt(d.moves[0].motion.velocity, 50.0f, 100.0f, "418 on record 0");
    // The new centre 50 plus the radius of 20; the kept y stays at 100.
    ExpectAt(*e->GetPos(), 70.0f, 100.0f, "at once");
    EXPECT_EQ(d.moves.size(), 1u);

    Run(e, kMoveIndex, {1});
    Run(e, kCircle, {0.0f, 0.0f, 5.0f, 0.0f});  // record 1 round (0, 0)
    Run(e, kCentreRel, {0.0f, 10.0f});
    ExpectAt(d.moves[1].motion.position, 5.0f, 10.0f, "419 on record 1");
    // Record 0 at (70, 100) plus record 1 at (5, 10).
    ExpectAt(*e->GetPos(), 75.0f, 110.0f, "the sum");
}

// ---------------------------------------------------------------------------
// Wandering

TEST_F(MotionOpsTest, WanderingHeadsBackTowardsTheMiddleOfTheLimit) {
    // The limit: x -100..100, y 150..250; a quarter of its size out from the
    // centre turns the enemy back. It applies whether or not it is switched on.
    struct Case {
        const char* what;
        FVector at;
        // A plain function pointer is enough because the lambdas below capture nothing.
        bool (*ok)(float a);
    };
    // The turning points are 50 from the centre in x and 25 in y, so x = -80 and 80, and y = 160
    // and 240, lie beyond them. To the sides the angle must be within pi/3 of straight back; above
    // and below just its sign counts, and y grows downwards.
    const Case cases[] = {
        {"left: heads right",
         {-80.0f, 200.0f, 0.0f},
         [](float a) { return std::fabs(a) <= kPi / 3.0f + 1e-5f; }},
        {"right: heads left",
         {80.0f, 200.0f, 0.0f},
         [](float a) { return std::fabs(a) >= kPi * 2.0f / 3.0f - 1e-5f; }},
        {"above: heads down", {0.0f, 160.0f, 0.0f}, [](float a) { return a >= 0.0f; }},
        {"below: heads up", {0.0f, 240.0f, 0.0f}, [](float a) { return a <= 0.0f; }},
    };
    for (const Case& c : cases) {
        std::vector<EnemyInf*> enemies;
        // The direction is drawn at random, so one enemy could pass by luck; forty make that
        // unlikely.
        for (int i = 0; i < 40; ++i) {
            EnemyInf* e = Spawn(c.at);
            const float limit[4] = {0.0f, 200.0f, 200.0f, 100.0f};
            std::copy(std::begin(limit), std::end(limit), e->data.moveLimit);
            Run(e, kWander, {30, 0, 3.0f});
            enemies.push_back(e);
        }
        Settle();
        Frames(1);
        for (EnemyInf* e : enemies) {
            const EnemyMoveInf& r = e->data.moves[0];
            EXPECT_TRUE(c.ok(r.motion.angle)) << c.what << ": " << r.motion.angle;
            // Start and end are equal, so the direction holds while the speed runs from 3 down to
            // 0 over the 30 frames.
            EXPECT_FLOAT_EQ(r.angleInterp.start, r.angleInterp.end) << c.what;
            EXPECT_FLOAT_EQ(r.speedInterp.start, 3.0f) << c.what;
            EXPECT_FLOAT_EQ(r.speedInterp.end, 0.0f) << c.what;
        }
        ctrl->Clear();
    }
}

// ---------------------------------------------------------------------------
// Other enemies, the mirror, the collapse

TEST_F(MotionOpsTest, FollowingTheBossOrAnotherEnemy) {
    EnemyInf* boss = Spawn({30.0f, 40.0f, 0.0f});
    EnemyInf* e = Spawn({0.0f, 100.0f, 0.0f});
    const EnemyDataInf& d = e->data;

    // An empty boss place must leave the record untouched rather than move it to the origin.
    Run(e, kToBoss);  // no boss yet: nothing
    EXPECT_EQ(d.moves[0].motion.position, FVector(0.0f, 100.0f, 0.0f));
    ctrl->SetBoss(0, boss);
    Run(e, kToBoss);
    EXPECT_EQ(d.moves[0].motion.position, FVector(30.0f, 40.0f, 0.0f));
    Run(e, kToBossRel);
    // The boss's full position goes into record 1, not the distance to it. With record 0 also at
    // (30, 40) the enemy itself is now at (60, 80).
    EXPECT_EQ(d.moves[1].motion.position, FVector(30.0f, 40.0f, 0.0f));

    EnemyInf* other = Spawn({-60.0f, 70.0f, 0.0f});
    // Read while the enemy exists; the pointer is not used again once the frame after MarkRemoved
    // has run.
    const int id = static_cast<int>(other->GetID().id);
    Run(e, kToEnemy, {id});
    EXPECT_EQ(d.moves[0].motion.position, FVector(-60.0f, 70.0f, 0.0f));
    Run(e, kToEnemyRel, {id});
    EXPECT_EQ(d.moves[1].motion.position, FVector(-60.0f, 70.0f, 0.0f));
    other->MarkRemoved();
    Frames(1);
    Run(e, kToEnemy, {id});  // gone: nothing
    Run(e, kToEnemy, {0});
    EXPECT_EQ(d.moves[0].motion.position, FVector(-60.0f, 70.0f, 0.0f));
}

TEST_F(MotionOpsTest, CollapsingTheRecordsLeavesTheEnemyWhereItIs) {
    EnemyInf* e = Spawn({0.0f, 100.0f, 0.0f});
    Run(e, kPositionRel, {5.0f, 7.0f});
    Run(e, kMoveIndex, {3});
    Run(e, kPosition, {1.0f, 1.0f});
    Run(e, kAngleSpeed, {0.0f, 2.0f});
    // (0, 100) + (5, 7) + (1, 1). Record 2 was added on the way to record 3 and contributes
    // nothing, and the speed of 2 has not acted because no frame has passed.
    ExpectAt(*e->GetPos(), 6.0f, 108.0f, "before");

    Run(e, kCollapse);
    const EnemyDataInf& d = e->data;
    EXPECT_EQ(d.moves.size(), 1u);
    ExpectAt(d.moves[0].motion.position, 6.0f, 108.0f, "record 0 holds it all");
    // The collapse keeps the position but drops the motion of record 3.
    EXPECT_EQ(d.moves[0].motion.velocity, FVector());
    Settle();
    // With the speed of 2 still in force, x would be 12 after these frames instead of 6.
    Frames(3);
    ExpectAt(*e->GetPos(), 6.0f, 108.0f, "and stays");
}

}  // namespace
