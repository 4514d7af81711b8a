// The infinite laser: its phases (phases of no frames included), growth,
// turning, the offset and the boss it follows, its hit box, cutting (it grows
// back, the parts beyond fly off as line lasers) and cancel-proof for life.
#include "bullet/laser_fixture.h"
#include "enemy/enemyctl.h"
#include "tools/format/ecl_builder.h"

namespace {

// Lasers are built from records, handed to the fixture's shared laser list, stepped a frame at a
// time with Calc and compared with exact figures. Several tests write straight into the live laser
// or its record between frames, so where Calc stands relative to such a write decides what is
// being checked. Where another behaviour is under test, a first phase of 1000 frames keeps the
// laser harmless throughout. The laser pointer is read only while the laser is still listed.
constexpr FVector kInfiniteAt{100.0f, 50.0f, 0.0f};

TEST_F(LaserTest, InfinitePhases) {
    const struct {
        const char* what;
        // Phases follow one another from frame 1. With 60, 10, 120 and 10, widening covers frames
        // 61 to 70, full 71 to 190 and shrinking 191 to 200, so the laser is gone at 201. Widening
        // starts from a width of 2: frame 66 is 5 frames in, giving 16 * 5 / 10 = 8.
        int warn, widen, full, shrink;
        // State and width after so many frames; the frame it is gone.
        struct {
            int frames, state;
            float width;
        } marks[3];
        // One more than the sum of the phases, except when all are zero: the laser then still
        // lives through frame 1 as widening and goes at 2.
        int gone;
    } cases[] = {
        {"all phases",
         60,
         10,
         120,
         10,
         {{60, LaserDataInf::kHarmless, 2.0f},
          {66, LaserDataInf::kWidening, 8.0f},
          {200, LaserDataInf::kShrinking, 1.6f}},
         201},
        {"no full phase",
         60,
         10,
         0,
         10,
         {{60, LaserDataInf::kHarmless, 2.0f},
          {71, LaserDataInf::kShrinking, 16.0f},
          {75, LaserDataInf::kShrinking, 9.6f}},
         81},
        {"no full and no shrinking phase",
         60,
         10,
         0,
         0,
         {{60, LaserDataInf::kHarmless, 2.0f},
          {61, LaserDataInf::kWidening, 2.0f},
          {70, LaserDataInf::kWidening, 14.4f}},
         71},
        {"no phase at all", 0, 0, 0, 0, {{1, LaserDataInf::kWidening, 2.0f}}, 2},
    };
    for (const auto& c : cases) {
        LaserInfiniteInf* l =
            AddInfinite(Infinite(kInfiniteAt, kHalfPi, c.warn, c.widen, c.full, c.shrink));
        int done = 0;
        for (const auto& m : c.marks) {
            // Marks left out of a case are zero-filled, so a frame count of 0 ends the list.
            if (m.frames == 0) break;
            Calc(m.frames - done);
            done = m.frames;
            EXPECT_EQ(l->state, m.state) << c.what << " " << m.frames;
            EXPECT_FLOAT_EQ(l->width, m.width) << c.what << " " << m.frames;
        }
        // Stops one frame short, to pin the exact frame of removal: 81 - 1 - 75 = 5 more frames in
        // the second case, none where the last mark is already the final frame.
        Calc(c.gone - 1 - done);
        EXPECT_EQ(lasers->GetCount(), 1) << c.what;
        Calc();
        EXPECT_EQ(lasers->GetCount(), 0) << c.what;
        lasers->DeleteAll();
    }
}

TEST_F(LaserTest, InfiniteGrowsTurnsAndKeepsToItsOrigin) {
    LaserInfiniteArgInf r = Infinite(kInfiniteAt, 0.0f, 1000, 1, 1, 1);
    r.speed = 8.0f;
    r.turnSpeed = 0.1f;
    r.distance = 10.0f;
    LaserInfiniteInf* l = AddInfinite(r);
    Calc(10);
    EXPECT_FLOAT_EQ(l->length, 80.0f);
    // Ten turns of 0.1 give 1 radian.
    EXPECT_NEAR(l->angle, 1.0f, 1e-5f);
    // The distance is laid along the present angle, from the origin.
    EXPECT_NEAR(l->pos.x, kInfiniteAt.x + std::cos(1.0f) * 10.0f, 1e-4f);
    EXPECT_NEAR(l->pos.y, kInfiniteAt.y + std::sin(1.0f) * 10.0f, 1e-4f);
    // The offset moves it from the origin every frame without adding up.
    l->rec.distance = 0.0f;
    l->rec.offset = {5.0f, -3.0f, 0.0f};
    // Four frames rather than one, since an offset that added up would show as 20 instead of 5.
    Calc(4);
    EXPECT_FLOAT_EQ(l->pos.x, kInfiniteAt.x + 5.0f);
    EXPECT_FLOAT_EQ(l->pos.y, kInfiniteAt.y - 3.0f);
    // This replaces the origin in the record, and the next frame lays the offset on it again: -20
    // + 5 = -15.
    l->SetPosition({-20.0f, 60.0f, 0.0f});
    Calc();
    EXPECT_FLOAT_EQ(l->pos.x, -15.0f);
    EXPECT_FLOAT_EQ(l->rec.pos.x, -20.0f);
    // 415 frames at 8 would make 3320, so 300 is the length limit at work.
    Calc(400);
    EXPECT_FLOAT_EQ(l->length, 300.0f);
}

TEST_F(LaserTest, InfiniteFollowsBossZeroWhileThereIsOne) {
    EclFile file;
    // The long wait keeps the enemy in place, so its position stays the one given at the spawn.
    file.Add("stay").Frame(0).Wait(0, 100000).Return();
    AddFile("lasers.ecl", file.Build());
    EnemyCtrlInf* ctrl = EnemyCtrlInf::Create(0, "lasers.ecl");
    ASSERT_NE(ctrl, nullptr);
    EnemyArgInf a;
    a.position = {-40.0f, 80.0f, 0.0f};
    EnemyInf* boss = ctrl->Spawn("stay", a, nullptr);
    ASSERT_NE(boss, nullptr);
    LaserInfiniteArgInf r = Infinite(kInfiniteAt, kHalfPi, 1000, 1, 1, 1);
    r.flags = 3;
    LaserInfiniteInf* l = AddInfinite(r);
    Calc();
    EXPECT_FLOAT_EQ(l->pos.x, kInfiniteAt.x);
    ctrl->SetBoss(0, boss);
    Calc();
    EXPECT_FLOAT_EQ(l->pos.x, -40.0f);
    EXPECT_FLOAT_EQ(l->pos.y, 80.0f);
    ctrl->SetBoss(0, nullptr);
    Calc();
    // Following leaves the record's own origin untouched, so the laser returns to it once there is
    // no boss.
    EXPECT_FLOAT_EQ(l->pos.x, kInfiniteAt.x);
    EnemyCtrlInf::DeleteForSide(0);
}

TEST_F(LaserTest, InfiniteHitBoxOnlyWhileWideningOrFull) {
    const struct {
        int state;
        float length, width;
        int boxes;
        float boxLength, height;
    } cases[] = {
        {LaserDataInf::kActive, 200.0f, 16.0f, 1, 190.0f, 8.0f},
        {LaserDataInf::kWidening, 200.0f, 50.0f, 1, 190.0f, 28.0f},
        {LaserDataInf::kActive, 16.0f, 16.0f, 0, 0.0f, 0.0f},
        {LaserDataInf::kHarmless, 200.0f, 16.0f, 0, 0.0f, 0.0f},
        {LaserDataInf::kShrinking, 200.0f, 16.0f, 0, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        LaserInfiniteInf* l = AddInfinite(Infinite(kInfiniteAt, kHalfPi, 1, 1, 1, 1));
        // No frame runs between these writes and BuildHitData, so the box is built from exactly
        // the values of the case. The box takes 95 percent of the length (200 gives 190) and half
        // of a width of 16, but 28 for a width of 50.
        l->state = c.state;
        l->length = c.length;
        l->width = c.width;
        ASSERT_EQ(l->BuildHitData(), c.boxes) << c.state;
        if (c.boxes == 1) {
            EXPECT_FLOAT_EQ(l->Box(0)->length, c.boxLength);
            EXPECT_FLOAT_EQ(l->Box(0)->height, c.height);
            EXPECT_FLOAT_EQ(l->Box(0)->speed, 0.0f);
        }
        lasers->DeleteAll();
    }
}

TEST_F(LaserTest, InfiniteCutGrowsBackAndSendsThePartsBeyondOff) {
    LaserInfiniteArgInf r = Infinite(kInfiniteAt, kHalfPi, 1000, 1, 1, 1);
    r.startLength = 100.0f;
    r.maxLength = 100.0f;
    r.flags = 2;
    // Cut at pieces 2 and 3 (centres 40 and 56 along it).
    LaserInfiniteInf* l = AddInfinite(r);
    Calc();
    // The circle spans 39 to 57 along the laser, so it takes in the centres 40 and 56 but not 24
    // or 72.
    EXPECT_EQ(lasers->CancelInCircle({kInfiniteAt.x, kInfiniteAt.y + 48.0f, 0.0f}, 9.0f, 0, false),
              2);
    EXPECT_FLOAT_EQ(l->length, 32.0f);
    EXPECT_EQ(l->DeleteCounter(), 0);
    ASSERT_EQ(lasers->GetCount(), 2);
    const auto* piece = static_cast<LaserLineInf*>(List().front());
    EXPECT_EQ(piece->kind, LaserDataInf::kLine);
    EXPECT_FLOAT_EQ(piece->pos.y, kInfiniteAt.y + 64.0f);
    // Only whole pieces fly off: 64 to 96 is two pieces of 16, and the last 4 units of the 100 are
    // dropped. The travel limit below still counts them, 100 - 64 = 36.
    EXPECT_FLOAT_EQ(piece->length, 32.0f);
    EXPECT_FLOAT_EQ(piece->speed, 8.0f);
    EXPECT_FLOAT_EQ(piece->rec.maxTravel, 100.0f - 64.0f);
    EXPECT_EQ(piece->rec.flags, 1);
    EXPECT_TRUE(piece->rec.steps.empty());
    // It grows back at its speed.
    Calc();
    EXPECT_FLOAT_EQ(l->length, 40.0f);
    // Cut at the first piece: out of sight, then regrowing; its phases go on.
    l->length = 100.0f;
    // Read before the cut, so that a cut which restarted the phase would show in the last check.
    const int timer = l->stateTimer.current;
    lasers->CancelInCircle({kInfiniteAt.x, kInfiniteAt.y + 8.0f, 0.0f}, 1.0f, 0, false);
    EXPECT_FLOAT_EQ(l->length, 0.0f);
    Calc();
    EXPECT_FLOAT_EQ(l->length, 8.0f);
    EXPECT_EQ(l->stateTimer.current, timer + 1);
}

TEST_F(LaserTest, InfiniteKindSevenMakesItCancelProofForLife) {
    LaserInfiniteArgInf r = Infinite(kInfiniteAt, kHalfPi, 1000, 1, 1, 1);
    r.startLength = 100.0f;
    r.steps = StepsOf({StepOf(7, {}, {3}), StepOf(30, {}, {2})});
    LaserInfiniteInf* l = AddInfinite(r);
    // Long enough for a protection that wore off after a few frames to be gone.
    Calc(100);
    EXPECT_EQ(lasers->CancelInCircle(kInfiniteAt, 200.0f, 0, true), 0);
    lasers->CancelAll(0, true);
    EXPECT_EQ(l->state, LaserDataInf::kHarmless);
    // With the last argument false the same circle cuts the laser despite its protection, so that
    // argument decides whether cancel-proof counts. The cut leaves the laser in the list for
    // ForceCancelAll, which ends it regardless.
    EXPECT_GT(lasers->CancelInCircle(kInfiniteAt, 200.0f, 0, false), 0);
    lasers->ForceCancelAll();
    EXPECT_EQ(l->state, LaserDataInf::kCancelled);
}

}  // namespace
