// The curve laser: nodes following the head's path, its hit boxes, the path
// steps (accelerating, curving), cuts by nodes and the lasers they make, trail
// mode, and the records it refuses.
#include <cmath>

#include "bullet/laser_fixture.h"
#include "enemy/enemyctl.h"
#include "tools/format/ecl_builder.h"

namespace {

// Along x from the left, well above the player.
constexpr FVector kAt{-150.0f, 100.0f, 0.0f};

TEST_F(LaserTest, CurveNodesFollowTheStraightPathFramesBehind) {
    LaserCurveInf* l = AddCurve(Curve(kAt, 0.0f, 4.0f, 40));
    Calc(10);
    // Placed at clock 9: node i is 9 - i frames along, the rest at the origin.
    for (int i : {0, 5, 9, 10, 39}) {
        const float along = i <= 9 ? 4.0f * static_cast<float>(9 - i) : 0.0f;
        EXPECT_FLOAT_EQ(l->Nodes()[i].pos.x, kAt.x + along) << i;
        EXPECT_FLOAT_EQ(l->Nodes()[i].pos.y, kAt.y) << i;
    }
    Calc(40);
    EXPECT_FLOAT_EQ(l->Nodes()[39].pos.x, kAt.x + 40.0f);
    EXPECT_FLOAT_EQ(l->Nodes()[0].pos.x - l->Nodes()[1].pos.x, 4.0f);
    EXPECT_EQ(lasers->DrawAll(), 0);
}

TEST_F(LaserTest, CurveBoxesStartWhereTheSpacingsReachSixteen) {
    const struct {
        float speed;
        int firstBox;
    } cases[] = {{4.0f, 3}, {8.0f, 1}, {16.0f, 0}, {1.0f, 15}};
    for (const auto& c : cases) {
        LaserCurveInf* l = AddCurve(Curve({0.0f, 50.0f, 0.0f}, 0.0f, c.speed, 40));
        Calc(2);
        const int boxes = l->BuildHitData();
        EXPECT_EQ(boxes, 39 - c.firstBox) << c.speed;
        // The first box is laid on node firstBox.
        const LaserCurveVtxInf& node = l->Nodes()[c.firstBox];
        EXPECT_FLOAT_EQ(l->Box(0)->length, c.speed * 1.1f) << c.speed;
        EXPECT_FLOAT_EQ(l->Box(0)->height, 8.0f * 0.5f * 1.1f) << c.speed;
        EXPECT_FLOAT_EQ(l->Box(0)->centre.x, node.pos.x + c.speed) << c.speed;
        lasers->DeleteAll();
    }
}

TEST_F(LaserTest, CurveHitsAndGrazesTheirBoxes) {
    // Down through the player.
    AddCurve(Curve({0.0f, 300.0f, 0.0f}, kHalfPi, 4.0f, 40));
    Calc(60);
    EXPECT_TRUE(Struck());
    lasers->DeleteAll();
    Revive();
    // Beside it: a graze in the first grazing frame, then every eighth.
    AddCurve(Curve({12.0f, 300.0f, 0.0f}, kHalfPi, 4.0f, 60));
    const int before = Grazes();
    int frames = 0;
    while (Grazes() == before && frames < 100) {
        Calc();
        ++frames;
    }
    EXPECT_EQ(Grazes(), before + 1);
    Calc(7);
    EXPECT_EQ(Grazes(), before + 1);
    Calc();
    EXPECT_EQ(Grazes(), before + 2);
    EXPECT_FALSE(Struck());
}

TEST_F(LaserTest, CurveAcceleratesAlongItsPathAndTheBodyFollows) {
    LaserCurveArgInf r = Curve(kAt, 0.0f, 1.0f, 40);
    // From time 5, 0.1 faster a frame for 30 frames, then straight on.
    r.steps = StepsOf({StepOf(2, {0.1f, -999.0f}, {30, 5})});
    LaserCurveInf* l = AddCurve(r);
    ASSERT_EQ(l->Path().size(), 1u);
    Calc();
    ASSERT_EQ(l->Path().size(), 3u);
    EXPECT_FLOAT_EQ(l->Path()[1].start, 5.0f);
    EXPECT_FLOAT_EQ(l->Path()[2].start, 35.0f);
    EXPECT_FLOAT_EQ(l->Path()[2].speed, 4.0f);
    Calc(60);
    // Placed at clock 60: the head runs at 4 now; node 30 (time 30) is 25
    // frames into the acceleration and a node behind an accelerating one
    // trails it by its speed.
    EXPECT_NEAR(l->Nodes()[0].pos.x - l->Nodes()[1].pos.x, 4.0f, 1e-3f);
    EXPECT_NEAR(l->Nodes()[30].speed, 3.5f, 1e-4f);
    EXPECT_NEAR(l->Nodes()[29].pos.x - l->Nodes()[30].pos.x, 3.5f, 1e-3f);
    EXPECT_FLOAT_EQ(l->Nodes()[30].angle, 0.0f);
}

TEST_F(LaserTest, CurveOnACurvingPathKeepsItsSum) {
    LaserCurveArgInf r = Curve({0.0f, 200.0f, 0.0f}, 0.0f, 2.0f, 20);
    r.steps = StepsOf({StepOf(3, {0.0f, 0.05f}, {-1, 0})});
    LaserCurveInf* l = AddCurve(r);
    Calc(200);
    // A circle: the head stays within its radius (2 / 0.05 = 40) of the centre.
    const float cx = 0.0f;
    const float cy = 200.0f + 40.0f;
    for (int i = 0; i < 20; ++i) {
        const float d = std::hypot(l->Nodes()[i].pos.x - cx, l->Nodes()[i].pos.y - cy);
        EXPECT_NEAR(d, 40.0f, 0.5f) << i;
    }
    // Evaluated afresh at an earlier time, the same sums come out.
    CurveEquationInf fresh = l->Path().back();
    fresh.last = {};
    fresh.marks.clear();
    LaserCurveVtxInf a{}, b{};
    LaserCurveInf::EvalHead(l->Path().back(), 150.5f, a);
    LaserCurveInf::EvalHead(fresh, 150.5f, b);
    EXPECT_EQ(a.pos.x, b.pos.x);
    EXPECT_EQ(a.pos.y, b.pos.y);
    EXPECT_EQ(a.angle, b.angle);
}

TEST_F(LaserTest, CurveCutByNodes) {
    // After 60 frames at speed 4 the 40 nodes lie 4 apart: node i at
    // x = kAt.x + 236 - 4i.
    const auto nodeX = [](int i) { return kAt.x + 236.0f - 4.0f * static_cast<float>(i); };
    const struct {
        const char* what;
        int from, to;  // nodes cut
        bool removed;
        int kept;
        int made;  // new lasers, with their node count
        int madeNodes;
    } cases[] = {
        {"front 0-9", 0, 9, false, 30, 0, 0},
        {"middle 10-19", 10, 19, false, 10, 1, 20},
        {"leaving a run of 3", 10, 36, false, 10, 0, 0},
        {"leaving a front of 3", 3, 19, true, 0, 1, 20},
        {"every node", 0, 39, true, 0, 0, 0},
    };
    for (const auto& c : cases) {
        LaserCurveInf* l = AddCurve(Curve(kAt, 0.0f, 4.0f, 40));
        Calc(60);
        const float mid = (nodeX(c.from) + nodeX(c.to)) / 2.0f;
        const float radius = (nodeX(c.from) - nodeX(c.to)) / 2.0f + 1.0f;
        const FVector first = l->Nodes()[c.to + 1 < 40 ? c.to + 1 : 0].pos;
        EXPECT_EQ(lasers->CancelInCircle({mid, kAt.y, 0.0f}, radius, 0, false), c.to - c.from + 1)
            << c.what;
        EXPECT_EQ(l->DeleteCounter() != 0, c.removed) << c.what;
        if (!c.removed) {
            EXPECT_EQ(l->NodeCount(), c.kept) << c.what;
        }
        ASSERT_EQ(lasers->GetCount(), 1 + c.made) << c.what;
        if (c.from == 0 && !c.removed) {
            // It goes on from the place of the first node kept.
            EXPECT_FLOAT_EQ(l->Nodes()[0].pos.x, first.x) << c.what;
            Calc();
            EXPECT_FLOAT_EQ(l->Nodes()[0].pos.x, first.x + 4.0f) << c.what;
        }
        if (c.made == 1) {
            auto* made = static_cast<LaserCurveInf*>(List().front());
            EXPECT_EQ(made->NodeCount(), c.madeNodes) << c.what;
            // Continuing where those nodes go next.
            Calc();
            EXPECT_FLOAT_EQ(made->Nodes()[0].pos.x, first.x + 4.0f) << c.what;
            EXPECT_FLOAT_EQ(made->Nodes()[19].pos.x, first.x + 4.0f - 76.0f) << c.what;
        }
        lasers->DeleteAll();
    }
}

TEST_F(LaserTest, CurveInTrailModeHomesAndNeverSplitsOff) {
    LaserCurveArgInf r = Curve({0.0f, 100.0f, 0.0f}, 0.0f, 4.0f, 40);
    // Home on the player (below) for 100 frames.
    r.steps = StepsOf({StepOf(31, {4.0f, 0.0f, 0.2f}, {100})});
    LaserCurveInf* l = AddCurve(r);
    Calc(20);
    EXPECT_EQ(l->trailMode, 1);
    EXPECT_GT(l->velocity.y, 3.0f);
    // Each node took the place of the one in front.
    const FVector second = l->Nodes()[1].pos;
    const FVector head = l->Nodes()[0].pos;
    Calc();
    EXPECT_EQ(l->Nodes()[2].pos.x, second.x);
    EXPECT_EQ(l->Nodes()[1].pos.y, head.y);
    lasers->CancelInCircle(l->Nodes()[15].pos, 0.5f, 0, false);
    EXPECT_EQ(lasers->GetCount(), 1);
    EXPECT_EQ(l->NodeCount(), 15);
}

TEST_F(LaserTest, CurveRecordsItRefuses) {
    const struct {
        const char* what;
        int nodes, type;
        bool made;
    } cases[] = {
        {"two nodes", 2, 4, true},
        {"one node", 1, 4, false},
        {"no nodes", 0, 4, false},
        {"negative", -5, 4, false},
        {"beyond the bound", LaserCurveInf::kMaxNodes + 1, 4, false},
        {"the bound", LaserCurveInf::kMaxNodes, 4, true},
        {"type 1", 8, 1, true},
        // Type 2 draws from the enemies' animation index 3, absent here.
        {"type 2 without its pictures", 8, 2, false},
    };
    for (const auto& c : cases) {
        LaserCurveArgInf r = Curve(kAt, 0.0f, 2.0f, c.nodes);
        r.type = c.type;
        EXPECT_EQ(lasers->AddLaser(r) != 0, c.made) << c.what;
        if (c.made) {
            Calc(3);
            lasers->DrawAll();
        }
        lasers->DeleteAll();
    }
}

TEST_F(LaserTest, CurveCancelAllAndFrozenNodes) {
    LaserCurveArgInf r = Curve(kAt, 0.0f, 4.0f, 12);
    r.steps = StepsOf({StepOf(30, {}, {5}), StepOf(28, {}, {1})});
    LaserCurveInf* l = AddCurve(r);
    Calc(10);
    const float x = l->Nodes()[0].pos.x;
    Calc(5);
    EXPECT_EQ(l->Nodes()[0].pos.x, x);
    EXPECT_EQ(lasers->CancelAll(0, true), 1);
    EXPECT_EQ(l->state, LaserDataInf::kCancelled);
    Calc();
    EXPECT_EQ(lasers->GetCount(), 0);
}

}  // namespace
