// The line laser: growing and travelling, the maximum travel, the grace
// frames off the playfield, its hit box, cutting by pieces, reflections off
// the walls, its pattern step and the step lists that must not keep a frame
// running.
#include <cmath>

#include "bullet/laser_fixture.h"

namespace {

constexpr FVector kLineAt{0.0f, 100.0f, 0.0f};

TEST_F(LaserTest, LineGrowsOutOfItsOriginThenTravels) {
    const struct {
        const char* what;
        float start, max;
        int frames;
        float length, tailX, travelled;
    } cases[] = {
        {"growing", 0.0f, 100.0f, 10, 40.0f, 0.0f, 0.0f},
        {"capped at its length", 0.0f, 100.0f, 25, 100.0f, 0.0f, 0.0f},
        {"then travelling", 0.0f, 100.0f, 30, 100.0f, 20.0f, 20.0f},
        // Longer than it may grow: detached from the start.
        {"detached", 60.0f, 40.0f, 5, 60.0f, 20.0f, 20.01f},
    };
    for (const auto& c : cases) {
        LaserLineArgInf r = Line(kLineAt, 0.0f, 0.0f, 4.0f);
        r.startLength = c.start;
        r.maxLength = c.max;
        LaserLineInf* l = AddLine(r);
        Calc(c.frames);
        EXPECT_FLOAT_EQ(l->length, c.length) << c.what;
        EXPECT_FLOAT_EQ(l->pos.x, c.tailX) << c.what;
        EXPECT_NEAR(l->travelled, c.travelled, 1e-4f) << c.what;
        lasers->DeleteAll();
    }
}

TEST_F(LaserTest, LineHeadStopsAtTheMaximumTravel) {
    // Down the playfield, clear of the player.
    const FVector at{100.0f, 20.0f, 0.0f};
    LaserLineArgInf r = Line(at, kHalfPi, 100.0f, 4.0f);
    r.maxTravel = 300.0f;
    LaserLineInf* l = AddLine(r);
    int frames = 0;
    float longest = 0.0f;
    while (lasers->GetCount() > 0 && frames < 200) {
        Calc();
        ++frames;
        if (lasers->GetCount() == 0) break;
        const FVector head = l->GetEndPoint();
        longest = std::max(longest, head.y - at.y);
        if (frames == 60) {
            EXPECT_FLOAT_EQ(l->length, 60.0f);
        }
    }
    EXPECT_FLOAT_EQ(longest, 300.0f);
    // 51 frames to reach it, 24 more to shrink away.
    EXPECT_EQ(frames, 75);
}

TEST_F(LaserTest, LineOffThePlayfieldStaysThirtyFrames) {
    LaserLineInf* l = AddLine(Line({0.0f, -300.0f, 0.0f}, 0.0f, 50.0f));
    Calc(30);
    EXPECT_EQ(lasers->GetCount(), 1);
    EXPECT_EQ(l->firstGrace.current, 0);
    Calc();
    EXPECT_EQ(lasers->GetCount(), 0);
    // A kind-8 step lengthens the second grace.
    LaserLineArgInf r = Line({0.0f, -300.0f, 0.0f}, 0.0f, 50.0f);
    r.steps = StepsOf({StepOf(8, {}, {40})});
    AddLine(r);
    Calc(40);
    EXPECT_EQ(lasers->GetCount(), 1);
    Calc();
    EXPECT_EQ(lasers->GetCount(), 0);
    // Within the width of the edge it stays.
    AddLine(Line({-200.0f, 100.0f, 0.0f}, kHalfPi, 50.0f, 0.0f, 20.0f));
    Calc(100);
    EXPECT_EQ(lasers->GetCount(), 1);
}

TEST_F(LaserTest, LineHitBox) {
    const struct {
        const char* what;
        float length, width;
        int flags, state;
        int boxes;
        float boxLength, height;
    } cases[] = {
        {"four fifths", 100.0f, 8.0f, 1, LaserDataInf::kActive, 1, 80.0f, 4.0f},
        {"whole length", 100.0f, 8.0f, 3, LaserDataInf::kActive, 1, 100.0f, 4.0f},
        {"wide", 100.0f, 40.0f, 1, LaserDataInf::kActive, 1, 80.0f, 12.0f},
        {"width 3", 100.0f, 3.0f, 1, LaserDataInf::kActive, 0, 0.0f, 0.0f},
        {"length 16", 16.0f, 8.0f, 1, LaserDataInf::kActive, 0, 0.0f, 0.0f},
        {"harmless", 100.0f, 8.0f, 1, LaserDataInf::kHarmless, 0, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        LaserLineArgInf r = Line(kLineAt, kHalfPi, c.length, 0.0f, c.width);
        r.flags = c.flags;
        LaserLineInf* l = AddLine(r);
        l->state = c.state;
        ASSERT_EQ(l->BuildHitData(), c.boxes) << c.what;
        const LaserHitDataInf* box = l->Box(0);
        if (c.boxes == 0) {
            EXPECT_EQ(box->flags & LaserHitDataInf::kValid, 0u) << c.what;
        } else {
            EXPECT_FLOAT_EQ(box->length, c.boxLength) << c.what;
            EXPECT_FLOAT_EQ(box->height, c.height) << c.what;
            EXPECT_NEAR(box->centre.y, kLineAt.y + c.length / 2.0f, 1e-3f) << c.what;
            EXPECT_FLOAT_EQ(box->angle, kHalfPi) << c.what;
        }
        lasers->DeleteAll();
    }
    // A harmless laser lying over the player never hits it.
    LaserLineArgInf r = Line({0.0f, 350.0f, 0.0f}, kHalfPi, 100.0f);
    r.steps = StepsOf({StepOf(10)});
    AddLine(r);
    Calc(5);
    EXPECT_FALSE(Struck());
}

TEST_F(LaserTest, LineCutIntoPieces) {
    // A 100-unit laser along x from 0: pieces of 16 with centres 8, 24, ... 88.
    const struct {
        const char* what;
        float centre, radius;
        int cancelled;
        bool removed;
        float tail, length;
        int newLasers;
        float newTail, newLength;
    } cases[] = {
        {"first piece", 8.0f, 1.0f, 1, false, 16.0f, 84.0f, 0, 0.0f, 0.0f},
        {"pieces 2 and 3", 48.0f, 9.0f, 2, false, 0.0f, 32.0f, 1, 64.0f, 32.0f},
        {"pieces 0 to 4", 40.0f, 33.0f, 5, true, 0.0f, 0.0f, 0, 0.0f, 0.0f},
        {"between two centres", 16.0f, 7.0f, 0, false, 0.0f, 100.0f, 0, 0.0f, 0.0f},
        {"every piece", 50.0f, 60.0f, 6, true, 0.0f, 0.0f, 0, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        LaserLineArgInf r = Line(kLineAt, 0.0f, 100.0f);
        // The piece laser must not move on by the creation distance again.
        r.pos.x -= 30.0f;
        r.distance = 30.0f;
        LaserLineInf* l = AddLine(r);
        EXPECT_EQ(lasers->CancelInCircle({c.centre, kLineAt.y, 0.0f}, c.radius, 0, false),
                  c.cancelled)
            << c.what;
        EXPECT_EQ(l->DeleteCounter() != 0, c.removed) << c.what;
        ASSERT_EQ(lasers->GetCount(), 1 + c.newLasers) << c.what;
        if (!c.removed) {
            EXPECT_FLOAT_EQ(l->pos.x, c.tail) << c.what;
            EXPECT_FLOAT_EQ(l->length, c.length) << c.what;
            EXPECT_FLOAT_EQ(l->rec.maxLength, c.length) << c.what;
            EXPECT_EQ(l->travelled != 0.0f, c.tail != 0.0f) << c.what;
        }
        if (c.newLasers == 1) {
            const auto* piece = static_cast<LaserLineInf*>(List().front());
            EXPECT_FLOAT_EQ(piece->pos.x, c.newTail) << c.what;
            EXPECT_FLOAT_EQ(piece->length, c.newLength) << c.what;
        }
        lasers->DeleteAll();
    }
}

TEST_F(LaserTest, LineRectangleCancelCutsWhereItCrosses) {
    LaserLineInf* l = AddLine(Line(kLineAt, 0.0f, 100.0f));
    Calc();
    // A thin upright rectangle across x = 40 touches pieces 2 and 3 only at
    // their shared end; one 4 wide at x = 56 touches piece 3.
    EXPECT_EQ(lasers->CancelInRotRect({58.0f, 100.0f, 0.0f}, {4.0f, 40.0f, 0.0f}, 0.0f, 0, true),
              1);
    EXPECT_FLOAT_EQ(l->length, 48.0f);
    ASSERT_EQ(lasers->GetCount(), 2);
    EXPECT_FLOAT_EQ(List().front()->pos.x, 64.0f);
    // The same rectangle turned a quarter lies along the laser.
    lasers->DeleteAll();
    l = AddLine(Line(kLineAt, 0.0f, 100.0f));
    Calc();
    // It covers 30 to 70: pieces 1 to 4.
    EXPECT_EQ(lasers->CancelInRotRect({50.0f, 100.0f, 0.0f}, {4.0f, 40.0f, 0.0f}, kHalfPi, 0, true),
              4);
}

TEST_F(LaserTest, LineReflectionsHandOnTheirCount) {
    // Up at 8 a frame, reflecting off the top wall only.
    LaserLineArgInf r = Line({100.0f, 100.0f, 0.0f}, -kHalfPi, 40.0f, 8.0f);
    r.steps = StepsOf({StepOf(6, {-1.0f}, {3, 1})});
    AddLine(r);
    const int32_t first = lasers->nextId;
    std::vector<int32_t> counts;
    for (int f = 0; f < 200 && lasers->GetCount() > 0; ++f) {
        const int32_t before = lasers->nextId;
        Calc();
        if (lasers->nextId != before) {
            const auto* made = static_cast<LaserLineInf*>(List().front());
            // Starts on the wall, mirrored downwards.
            EXPECT_NEAR(made->pos.y, 0.0f, 1e-3f);
            EXPECT_TRUE(SameAngle(made->angle, kHalfPi));
            EXPECT_FLOAT_EQ(made->speed, 8.0f);
            counts.push_back(made->rec.steps[0].ip[0]);
        }
    }
    EXPECT_EQ(lasers->nextId - first, 1);
    EXPECT_EQ(counts, (std::vector<int32_t>{2}));
    // The new laser goes down and leaves at the bottom without reflecting
    // again: only the top wall counts.
    EXPECT_EQ(lasers->GetCount(), 0);
}

TEST_F(LaserTest, LineReflectionChainEndsAfterThreeReflections) {
    // Top and bottom walls: the reflections bounce between them.
    LaserLineArgInf r = Line({100.0f, 100.0f, 0.0f}, -kHalfPi, 40.0f, 8.0f);
    r.steps = StepsOf({StepOf(6, {-1.0f}, {3, 3})});
    AddLine(r);
    const int32_t first = lasers->nextId;
    std::vector<int32_t> counts;
    for (int f = 0; f < 600 && lasers->GetCount() > 0; ++f) {
        const int32_t before = lasers->nextId;
        Calc();
        if (lasers->nextId != before)
            counts.push_back(static_cast<LaserLineInf*>(List().front())->rec.steps[0].ip[0]);
    }
    EXPECT_EQ(lasers->nextId - first, 3);
    EXPECT_EQ(counts, (std::vector<int32_t>{2, 1, 0}));
    EXPECT_EQ(lasers->GetCount(), 0);
}

TEST_F(LaserTest, LinePatternStepFiresFromTheHead) {
    // The bullets copy the laser's first two steps and start after them
    // (A.ip[1] 2), so they do not fire again.
    const struct {
        const char* what;
        LaserSteps steps;
        int bullets;
        bool cancelled;
    } cases[] = {
        {"fires",
         StepsOf({StepOf(13, {0.5f, 0.0f, 2.0f, 2.0f}, {1, 2, 1, 1}), StepOf(0, {}, {4, 3, 0})}), 1,
         false},
        {"fires and ends",
         StepsOf({StepOf(13, {0.5f, 0.0f, 2.0f, 2.0f}, {1, 2, 1, 1}), StepOf(0, {}, {4, 3, 1})}), 1,
         true},
        // No second entry: it reads as zeros (type 0, colour 0, no cancel).
        {"second entry past the list",
         {StepOf(13, {0.5f, 0.0f, 2.0f, 2.0f}, {1, 2, 1, 1})},
         1,
         false},
    };
    for (const auto& c : cases) {
        LaserLineArgInf r = Line(kLineAt, 0.0f, 50.0f);
        r.steps = c.steps;
        LaserLineInf* l = AddLine(r);
        Calc();
        ASSERT_EQ(Live().size(), static_cast<size_t>(c.bullets)) << c.what;
        if (c.bullets > 0) {
            const BulletDataInf* b = Live().front();
            EXPECT_NEAR(b->pos.x, 50.0f, 1e-3f) << c.what;
            EXPECT_FLOAT_EQ(b->angle, 0.5f) << c.what;
        }
        EXPECT_EQ(l->state == LaserDataInf::kCancelled, c.cancelled) << c.what;
        lasers->DeleteAll();
        bullets->CancelAll(0);
        Frames(5);
    }
}

TEST_F(LaserTest, StepListsThatNeverWaitStillEndTheFrame) {
    const struct {
        const char* what;
        LaserSteps steps;
    } cases[] = {
        {"endless loop of instant steps", StepsOf({StepOf(7, {}, {1}), StepOf(16, {}, {0, 0})})},
        {"timed steps of no frames",
         StepsOf({StepOf(2, {0.0f, -999999.0f}, {0}), StepOf(16, {}, {0, 0})})},
        {"a list longer than 24 steps", LaserSteps(200, StepOf(11, {}, {-1}))},
        {"a loop target outside the list", StepsOf({StepOf(16, {}, {-5, 0})})},
    };
    for (const auto& c : cases) {
        LaserLineArgInf r = Line(kLineAt, 0.0f, 50.0f);
        r.steps = c.steps;
        AddLine(r);
        LaserInfiniteArgInf inf = Infinite(kLineAt, 0.0f, 1, 1, 10, 1);
        inf.steps = c.steps;
        AddInfinite(inf);
        LaserCurveArgInf curve = Curve(kLineAt, 0.0f, 2.0f, 10);
        curve.steps = c.steps;
        AddCurve(curve);
        Calc(3);
        EXPECT_EQ(lasers->GetCount(), 3) << c.what;
        lasers->DeleteAll();
    }
    // The curve laser's loop always jumps.
    LaserCurveArgInf curve = Curve(kLineAt, 0.0f, 2.0f, 10);
    curve.steps = StepsOf({StepOf(20, {}, {1}), StepOf(16, {}, {0, 5})});
    AddCurve(curve);
    Calc(2);
    EXPECT_EQ(lasers->GetCount(), 1);
}

TEST_F(LaserTest, LineAcceleratesAndTurnsByItsSteps) {
    // Kind 2: 0.5 more speed a frame for 4 frames along +y.
    LaserLineArgInf r = Line(kLineAt, 0.0f, 50.0f, 2.0f);
    r.steps = StepsOf({StepOf(2, {0.5f, kHalfPi, 0.0f}, {4})});
    LaserLineInf* l = AddLine(r);
    Calc(6);
    EXPECT_FLOAT_EQ(l->speed, 4.0f);
    EXPECT_FALSE(l->IsActiveBit(2));
    EXPECT_FLOAT_EQ(l->velocity.y, 2.0f);
    EXPECT_NEAR(l->angle, std::atan2(2.0f, 2.0f), 1e-5f);
    // Kind 4: stop over 4 frames, turn a quarter and go on at 3, once.
    lasers->DeleteAll();
    r.steps = StepsOf({StepOf(4, {kHalfPi, 3.0f}, {4, 1, 0})});
    l = AddLine(r);
    Calc(5);
    EXPECT_FALSE(l->IsActiveBit(4));
    EXPECT_TRUE(SameAngle(l->angle, kHalfPi));
    EXPECT_FLOAT_EQ(l->speed, 3.0f);
    EXPECT_NEAR(l->velocity.y, 3.0f, 1e-5f);
}

}  // namespace
