// Enemy laser instructions 700-714 and 539, the laser halves of the cancels
// 613, 615/616 and 627/628, and the bullets' kind-27 laser step.
#include <gtest/gtest.h>

#include <vector>

#include "bullet/laser_fixture.h"
#include "enemy/enemy.h"
#include "enemy/enemyctl.h"
#include "enemy/enemyops.h"
#include "enemy/ins_table.h"
#include "script/eclvm.h"
#include "tools/format/ecl_builder.h"

namespace {

// Runs single enemy instructions against a live enemy and checks the lasers and bullets they leave
// behind. The fixture spawns an enemy whose script just waits, so its own script makes no lasers.
// Ready fills a slot and Run executes instructions at once, without a frame passing, so a slot's
// values must be set before the instruction that makes a laser from them. New lasers are read from
// the front of List(); effects that need a frame, such as steps and removal, are checked after
// Calc or Frames. The last test uses no enemy and lets a bullet make the laser.
constexpr int kForceLasers = 539, kLaserSizes = 700, kLaserTimes = 701, kLaserLine = 702,
              kLaserInfinite = 703, kLaserPosition = 704, kLaserOffset = 705, kLaserSpeed = 706,
              kLaserWidth = 707, kLaserAngle = 708, kLaserTurn = 709, kLaserCancel = 710,
              kLaserCurve = 711, kCancelRect = 712, kLaserBeam = 713, kLaserParam = 714;

// The enemy stands at (50, 100); the origins, rectangles and circles expected below are worked out
// from that point, so moving it means recomputing them.
class LaserOpsTest : public LaserTest {
  protected:
    void SetUp() override {
        LaserTest::SetUp();
        EclFile file;
        file.Add("stay").Frame(0).Wait(0, 100000).Return();
        AddFile("e4laser.ecl", file.Build());
        ctrl = EnemyCtrlInf::Create(0, "e4laser.ecl");
        // A failed assertion leaves SetUp here and the test body is skipped, but TearDown still
        // runs.
        ASSERT_NE(ctrl, nullptr);
        EnemyArgInf a;
        a.position = {50.0f, 100.0f, 0.0f};
        enemy = ctrl->Spawn("stay", a, nullptr);
        ASSERT_NE(enemy, nullptr);
    }
    void TearDown() override {
        // Goes before the base fixture's TearDown, the reverse of SetUp, so the enemies are
        // deleted while the base fixture still stands.
        EnemyCtrlInf::DeleteForSide(0);
        LaserTest::TearDown();
    }

    // A result other than 0 is reported with its opcode and the rest of the list still runs, so
    // one bad instruction can cause later failures in the same test.
    void Run(std::initializer_list<Ins> list) {
        for (const Ins& i : list) {
            EclFunction f;
            f.Op(i.opcode, 0, i.args);
            // Kept in a named local because SptExec is handed a bare pointer into it; the bytes
            // have to outlive the Exec call below.
            const std::vector<uint8_t> bytes = f.Bytes();
            SptExec x(enemy->mainCtx, bytes.data());
            EXPECT_EQ(ecl::enemy::Exec(*enemy, x), 0) << i.opcode;
        }
    }
    // A slot ready for a laser: type 4 colour 3, angle 0.5, speed 2, sizes
    // 10, 80 and 300, width 12, times 5 6 7 8, flags 4.
    void Ready(int slot) {
        Run({{kTypeColour, {slot, 4, 3}},
             {kAngles, {slot, 0.5f, 0.0f}},
             {kSpeeds, {slot, 2.0f, 2.0f}},
             {kLaserSizes, {slot, 10.0f, 80.0f, 300.0f, 12.0f}},
             {kLaserTimes, {slot, 5, 6, 7, 8, 4}}});
    }

    EnemyCtrlInf* ctrl = nullptr;
    EnemyInf* enemy = nullptr;
};

// The slot is filled once and used four times, so making a laser does not use up its values.
TEST_F(LaserOpsTest, EachKindTakesItsFieldsFromTheSlot) {
    Ready(2);
    Run({{kLaserLine, {2}}});
    auto* line = static_cast<LaserLineInf*>(List().front());
    EXPECT_EQ(line->kind, LaserDataInf::kLine);
    EXPECT_FLOAT_EQ(line->pos.x, 50.0f);
    EXPECT_FLOAT_EQ(line->angle, 0.5f);
    EXPECT_FLOAT_EQ(line->speed, 2.0f);
    EXPECT_FLOAT_EQ(line->length, 10.0f);
    EXPECT_FLOAT_EQ(line->rec.maxLength, 80.0f);
    EXPECT_FLOAT_EQ(line->rec.maxTravel, 300.0f);
    EXPECT_FLOAT_EQ(line->width, 12.0f);
    // The slot's flags are 4, and the kinds treat them differently: the line has 5 (4 + 1), the
    // infinite laser below 6 (4 + 2), and the curve just 1, without the slot's 4.
    EXPECT_EQ(line->rec.flags, 5);
    EXPECT_EQ(line->type, 4);
    EXPECT_EQ(line->colourIndex, 3);

    Run({{kLaserInfinite, {2, 77}}});
    auto* inf = static_cast<LaserInfiniteInf*>(List().front());
    EXPECT_EQ(inf->kind, LaserDataInf::kInfinite);
    EXPECT_EQ(inf->id, 77);
    EXPECT_FLOAT_EQ(inf->rec.width, 12.0f);
    // The four times are taken in order: 5 is the first and 8 the last.
    EXPECT_EQ(inf->rec.warnFrames, 5);
    EXPECT_EQ(inf->rec.shrinkFrames, 8);
    EXPECT_EQ(inf->rec.flags, 6);

    Run({{kLaserCurve, {2}}});
    auto* curve = static_cast<LaserCurveInf*>(List().front());
    EXPECT_EQ(curve->kind, LaserDataInf::kCurve);
    // The node count equals the slot's first time, 5. That is why a slot without times cannot make
    // a curve.
    EXPECT_EQ(curve->NodeCount(), 5);
    EXPECT_EQ(curve->rec.flags, 1);

    Run({{kLaserBeam, {2, 78}}});
    auto* beam = static_cast<LaserBeamInf*>(List().front());
    EXPECT_EQ(beam->kind, LaserDataInf::kBeam);
    EXPECT_EQ(beam->id, 78);
    // A beam starts at the third size, 300, where the line above started at the first, 10.
    EXPECT_FLOAT_EQ(beam->length, 300.0f);
    EXPECT_EQ(lasers->GetCount(), 4);
}

TEST_F(LaserOpsTest, AVolleyFromTheSlotReplacesItsSizes) {
    Ready(3);
    // Order matters: Ready set the sizes to 10, 80 and 300, and the shot then writes its origin
    // over those three. A script that wants its own sizes has to run 700 after the shot.
    Run({{kCounts, {3, 1, 1}}, {kFire, {3}}, {kLaserLine, {3}}});
    auto* line = static_cast<LaserLineInf*>(List().front());
    // The volley's origin: the enemy at (50, 100, 0).
    EXPECT_FLOAT_EQ(line->rec.startLength, 50.0f);
    EXPECT_FLOAT_EQ(line->rec.maxLength, 100.0f);
    EXPECT_FLOAT_EQ(line->rec.maxTravel, 0.0f);
}

TEST_F(LaserOpsTest, AFreshSlotMakesAnEmptyLineLaser) {
    Run({{kLaserLine, {5}}});
    // Fatal on purpose, since front() of an empty list would be undefined.
    ASSERT_EQ(lasers->GetCount(), 1);
    const LaserDataInf* l = List().front();
    EXPECT_FLOAT_EQ(l->length, 0.0f);
    EXPECT_FLOAT_EQ(l->width, 0.0f);
    EXPECT_FLOAT_EQ(l->speed, 0.0f);
    // A curve laser needs nodes: none is made.
    Run({{kLaserCurve, {5}}});
    EXPECT_EQ(lasers->GetCount(), 1);
}

TEST_F(LaserOpsTest, SlotStepsReachEveryKind) {
    Ready(1);
    // The 7 is the step's kind and the 9 its first integer, which ends up as the laser's
    // cancelProof. The step is stored in the slot first, so both lasers made afterwards carry it.
    Run({{kStep, {1, 0, 0, 7, 9, 0, 0, 0.0f, 0.0f}}, {kLaserLine, {1}}, {kLaserCurve, {1}}});
    for (LaserDataInf* l : List()) {
        // Steps act in Calc, not when the laser is made. The second laser is looked at after two
        // calls, so the value must also hold from one frame to the next.
        Calc();
        EXPECT_EQ(l->cancelProof, 9) << l->kind;
    }
}

TEST_F(LaserOpsTest, IdInstructionsReachTheNewestOrEveryOne) {
    Ready(0);
    Run({{kLaserInfinite, {0, 5}}, {kLaserInfinite, {0, 5}}, {kLaserLine, {0}}});
    // Newest first: the line is l[0], the second infinite laser l[1] and the first one l[2].
    const std::vector<LaserDataInf*> l = List();
    auto* newer = static_cast<LaserInfiniteInf*>(l[1]);
    auto* older = static_cast<LaserInfiniteInf*>(l[2]);
    LaserLineInf* line = static_cast<LaserLineInf*>(l[0]);
    // 702 takes no id operand, so the line's id has to be read back from the laser.
    const int32_t lineId = line->id;
    Run({{kLaserSpeed, {5, 9.0f}},
         {kLaserWidth, {5, 3.0f}},
         {kLaserAngle, {5, 7.0f}},
         {kLaserPosition, {5, 1.0f, 2.0f}},
         {kLaserOffset, {5, 3.0f, 4.0f}},
         {kLaserTurn, {5, 0.25f}}});
    EXPECT_FLOAT_EQ(newer->speed, 9.0f);
    EXPECT_FLOAT_EQ(newer->width, 3.0f);
    EXPECT_FLOAT_EQ(newer->angle, 7.0f);
    EXPECT_FLOAT_EQ(newer->rec.pos.x, 1.0f);
    EXPECT_FLOAT_EQ(newer->rec.offset.y, 4.0f);
    EXPECT_FLOAT_EQ(newer->rec.turnSpeed, 0.25f);
    // Still the slot's speed: the setters stop at the newest laser with the id, while 710 further
    // down reaches both.
    EXPECT_FLOAT_EQ(older->speed, 2.0f);
    // 705 and 709 leave other kinds alone.
    Run({{kLaserOffset, {lineId, 30.0f, 40.0f}},
         {kLaserTurn, {lineId, 1.0f}},
         {kLaserSpeed, {lineId, 6.0f}}});
    // Shows that the id does find the line, so 705 passed it over because of its kind and not
    // because the lookup failed.
    EXPECT_FLOAT_EQ(line->speed, 6.0f);
    EXPECT_FLOAT_EQ(line->rec.pos.x, 50.0f);
    // Unknown ids change nothing.
    Run({{kLaserSpeed, {999, 1.0f}}, {kLaserCancel, {999}}, {kLaserParam, {999, 1}}});
    EXPECT_EQ(lasers->GetCount(), 3);
    // 710 cancels both, cancel-proof or not, and leaves them with id 0.
    newer->cancelProof = 10;
    Run({{kLaserCancel, {5}}});
    EXPECT_EQ(newer->state, LaserDataInf::kCancelled);
    EXPECT_EQ(older->state, LaserDataInf::kCancelled);
    EXPECT_EQ(newer->id, 0);
    EXPECT_EQ(line->state, LaserDataInf::kActive);
    // Id 0 reaches them again, once each, and ends.
    Run({{kLaserCancel, {0}}});
    EXPECT_EQ(older->id, 0);
    // Cancelled lasers stay in the list until this frame, which keeps newer and older valid up to
    // here. Afterwards the line alone is left.
    Calc();
    EXPECT_EQ(lasers->GetCount(), 1);
}

TEST_F(LaserOpsTest, BeamParameterFlag) {
    Run({{kLaserBeam, {0, 4}}, {kLaserParam, {4, 3}}});
    auto* beam = static_cast<LaserBeamInf*>(List().front());
    // The operand 3 is not stored as it stands; the option reads 1.
    EXPECT_EQ(beam->rec.option, 1);
    Run({{kLaserCancel, {4}}});
    Calc();
    EXPECT_EQ(lasers->GetCount(), 0);
}

// Around the enemy at (50, 100) the box spans x 0 to 100 and y 90 to 110, which takes in (80,
// 100). Turned a quarter it spans x 40 to 60 and y 50 to 150, which takes in (50, 130) instead. A
// turn the other way gives the same box.
TEST_F(LaserOpsTest, TheRectangleCancelTurnsWithTheMainSprite) {
    // Bullets 30 to the right of the enemy and 30 below: a 100 x 20 box
    // covers the one to the right, or turned a quarter the one below.
    const struct {
        const char* what;
        bool sprite;  // a main sprite turned by `turn`
        float turn;
        float kept;  // the y of the bullet left
    } cases[] = {
        {"no main sprite: angle 0", false, kHalfPi, 130.0f},
        {"a main sprite not turned", true, 0.0f, 130.0f},
        {"a main sprite turned a quarter", true, kHalfPi, 100.0f},
        {"a main sprite turned three quarters", true, -kHalfPi, 100.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A reference to the enemy's own sprite handle, so the sprite created through it is the
        // one 712 looks at.
        SprtID& main = enemy->data.anmSlots[0].sprite;
        if (c.sprite) {
            SprtGroupInf* group = manager->Group(BulletInf::kAnmSlot);
            ASSERT_NE(group, nullptr);
            group->CreateSprite(&main, nullptr, 0, nullptr, 0.0f, 8);
            ASSERT_NE(main.GetSprt(), nullptr);
            main.GetSprt()->rotation.z = c.turn;
        }
        bullets->Shoot(Volley(1, 1, 0.0f, 0.0f, 0.0f, 0.0f, {80.0f, 100.0f, 0.0f}), Pattern(0));
        bullets->Shoot(Volley(1, 1, 0.0f, 0.0f, 0.0f, 0.0f, {50.0f, 130.0f, 0.0f}), Pattern(0));
        Frames(1);
        ASSERT_EQ(Live().size(), 2u);
        Run({{kCancelRect, {100.0f, 20.0f}}});
        // Gives the cancelled bullet time to drop out of Live(), which would otherwise still count
        // two.
        Frames(3);
        ASSERT_EQ(Live().size(), 1u);
        EXPECT_FLOAT_EQ(Live()[0]->pos.y, c.kept);
        EXPECT_EQ(lasers->GetCount(), 0);
        // Empties the handle again so that no turn carries over into the next case.
        main.Delete();
        bullets->CancelAll(0);
        Frames(3);
        ASSERT_TRUE(Live().empty());
    }
}

TEST_F(LaserOpsTest, EnemyCancelsReachLasers) {
    const struct {
        const char* what;
        Ins ins;
        bool nearGoes, farGoes, proofGoes;
    } cases[] = {
        {"613 all", {kCancelAll, {}}, true, true, true},
        {"615 circle", {kCancelForce, {150.0f}}, true, false, false},
        {"627 circle", {kCancelCircle, {150.0f}}, true, false, false},
        {"539 forced", {kForceLasers, {}}, true, true, true},
    };
    for (const auto& c : cases) {
        LaserLineInf* nearby = AddLine(Line({50.0f, 120.0f, 0.0f}, 0.0f, 96.0f));
        // Its nearest point to the enemy is its right end, about (-54, 300), some 225 away and
        // outside the circle of 150.
        LaserLineInf* far = AddLine(Line({-150.0f, 300.0f, 0.0f}, 0.0f, 96.0f));
        LaserLineArgInf r = Line({50.0f, 100.0f, 0.0f}, kHalfPi, 96.0f);
        // Step kind 7 makes the laser cancel-proof. It starts on the enemy itself, so in the
        // circle cases nothing but that protection can save it.
        r.steps = StepsOf({StepOf(7, {}, {100})});
        LaserLineInf* proof = AddLine(r);
        // Without this frame the step would not have run yet and the third laser would be as open
        // to cancels as the others.
        Calc();
        Run({c.ins});
        const auto gone = [](const LaserDataInf* l) {
            // Either sign counts, because a laser may be marked for deletion without being in the
            // cancelled state.
            return l->state == LaserDataInf::kCancelled || l->DeleteCounter() != 0;
        };
        EXPECT_EQ(gone(nearby), c.nearGoes) << c.what;
        EXPECT_EQ(gone(far), c.farGoes) << c.what;
        EXPECT_EQ(gone(proof), c.proofGoes) << c.what;
        lasers->DeleteAll();
    }
}

// ---------------------------------------------------------------------------
// Kind 27: a bullet fires a laser

TEST_F(LaserTest, BulletsFireLinesAndInfiniteLasersByStep) {
    // In a, -999999 leaves the laser on the bullet's own angle and 3 is its speed. The integers
    // are the laser kind (0 line, 1 infinite), type, colour and a flag that cancels the bullet: 1
    // for a line, 0x10000 for an infinite laser. With kind 2 no laser is made and the bullet
    // stays, although its flag is 1.
    const struct {
        const char* what;
        EtamaTransformInf a, b;
        int kind;
        bool bulletGoes;
    } cases[] = {
        {"line", StepOf(27, {-999999.0f, 3.0f, 10.0f, 60.0f}, {0, 4, 3, 0}),
         StepOf(0, {100.0f, 8.0f, 0.0f, 0.0f}, {-1, -1, 0}), LaserDataInf::kLine, false},
        {"line, the bullet cancelled", StepOf(27, {-999999.0f, 3.0f, 10.0f, 60.0f}, {0, 4, 3, 1}),
         StepOf(0, {100.0f, 8.0f, 0.0f, 0.0f}, {-1, -1, 0}), LaserDataInf::kLine, true},
        {"infinite", StepOf(27, {-999999.0f, 3.0f, 10.0f, 60.0f}, {1, 4, 3, 0}),
         StepOf(0, {16.0f, 0.0f}, {5, 5, 5, 5}), LaserDataInf::kInfinite, false},
        {"infinite, the bullet cancelled",
         StepOf(27, {-999999.0f, 3.0f, 10.0f, 60.0f}, {1, 4, 3, 0x10000}),
         StepOf(0, {16.0f, 0.0f}, {5, 5, 5, 5}), LaserDataInf::kInfinite, true},
        {"neither kind", StepOf(27, {0.0f, 3.0f, 10.0f, 60.0f}, {2, 4, 3, 1}), StepOf(0), -1,
         false},
    };
    for (const auto& c : cases) {
        BulletDataInf* b =
            ShootSingle(Pattern(1, {c.a, c.b, {}}), 0.25f, 2.0f, {-100.0f, 100.0f, 0.0f});
        ASSERT_NE(b, nullptr) << c.what;
        Frames(2);
        if (c.kind < 0) {
            EXPECT_EQ(lasers->GetCount(), 0) << c.what;
        } else {
            ASSERT_EQ(lasers->GetCount(), 1) << c.what;
            const LaserDataInf* l = List().front();
            EXPECT_EQ(l->kind, c.kind) << c.what;
            // From the bullet, along its direction.
            EXPECT_FLOAT_EQ(l->angle, 0.25f) << c.what;
            EXPECT_FLOAT_EQ(l->speed, 3.0f) << c.what;
            EXPECT_EQ(l->type, 4) << c.what;
            EXPECT_EQ(l->colourIndex, 3) << c.what;
            // The bullet moves 2 per frame for two frames, so the laser may start up to 4 away
            // from where the bullet was shot.
            EXPECT_NEAR(l->pos.x, -100.0f, 4.0f) << c.what;
        }
        // A cancelled bullet may already have been freed by now, so both states count as gone.
        EXPECT_EQ(b->state == BulletDataInf::kCancelled || b->state == BulletDataInf::kFree,
                  c.bulletGoes)
            << c.what;
        lasers->DeleteAll();
        bullets->CancelAll(0);
        // Lets the cancelled bullets finish before the next case shoots its own.
        Frames(20);
    }
}

}  // namespace
