// Collision geometry: every test by a table of cases, with the boundaries
// each one counts as inside or outside and the degenerate shapes.
#include "bullet/collision.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

namespace {

// An eighth of a full turn. It stands a square on its corner, so a 10 by 10 one reaches 5 *
// sqrt(2), about 7.07, along the axes instead of 5.
constexpr float kQuarter = kPi / 4.0f;

// w and h are full sizes around the centre (cx, cy), and angle is in radians: 10 by 20 at angle 0
// covers -5 to 5 in x and -10 to 10 in y.
struct PointCase {
    const char* name;
    float cx, cy, w, h, angle, px, py;
    bool hit;
};

TEST(CollisionTest, PointInRotatedRectangle) {
    // The border belongs to the rectangle, which is why one of zero size is still hit at its
    // centre. A quarter turn lays the 20 side along x, so (9, 0) is within its half of 10, while
    // (0, 9) is past the other half of 5.
    const PointCase cases[] = {
        {"centre", 0, 0, 10, 20, 0, 0, 0, true},
        {"on a side", 0, 0, 10, 20, 0, 5, 0, true},
        {"on a corner", 0, 0, 10, 20, 0, -5, 10, true},
        {"just outside a side", 0, 0, 10, 20, 0, 5.001f, 0, false},
        {"moved centre", 100, 50, 10, 20, 0, 104, 59, true},
        {"turned: long side across", 0, 0, 10, 20, kHalfPi, 9, 0, true},
        {"turned: short side along", 0, 0, 10, 20, kHalfPi, 0, 9, false},
        {"zero size, on it", 3, 4, 0, 0, 0, 3, 4, true},
        {"zero size, beside it", 3, 4, 0, 0, 0, 3, 4.001f, false},
    };
    for (const PointCase& c : cases) {
        EXPECT_EQ(hitPointRotRect(c.cx, c.cy, c.w, c.h, c.angle, c.px, c.py), c.hit) << c.name;
        // Only the second corner is the point under test. The other three lie far outside every
        // rectangle in the table, so the corner test has to find that one and agree with the point
        // test.
        const FVector2 corners[4] = {{1000, 1000}, {c.px, c.py}, {-1000, 0}, {0, 1000}};
        EXPECT_EQ(hitCornersInRotRect(c.cx, c.cy, c.w, c.h, c.angle, corners), c.hit) << c.name;
    }
}

struct CircleRectCase {
    const char* name;
    float cx, cy, w, h, angle, x, y, r;
    bool hit;
};

TEST(CollisionTest, CircleAgainstRotatedRectangle) {
    // Sides and corners treat an exact touch differently. At (8, 0) with r 3 the gap to the side
    // is 8 - 5 = 3, a hit. At (8, 9) with r 5 the corner is sqrt(3*3 + 4*4) = 5 away, a miss, and
    // y 8.9 brings it to about 4.92, a hit. A zero radius at the corner still hits, because the
    // point itself lies on the rectangle.
    const CircleRectCase cases[] = {
        {"centre inside", 0, 0, 10, 10, 0, 1, 1, 1, true},
        {"touches a side at exactly r", 0, 0, 10, 10, 0, 8, 0, 3, true},
        {"touches the top at exactly r", 0, 0, 10, 10, 0, 0, -8, 3, true},
        {"clear of a side", 0, 0, 10, 10, 0, 8.01f, 0, 3, false},
        {"touches a corner at exactly r", 0, 0, 10, 10, 0, 8, 9, 5, false},
        {"overlaps a corner", 0, 0, 10, 10, 0, 8, 8.9f, 5, true},
        {"turned rectangle", 0, 0, 10, 2, kHalfPi, 0, 7, 2, true},
        {"turned rectangle, its thin side", 0, 0, 10, 2, kHalfPi, 3.1f, 0, 2, false},
        {"zero-size rectangle, touching", 0, 0, 0, 0, 0, 3, 0, 3, true},
        {"zero-size rectangle, inside the circle", 0, 0, 0, 0, 0, 2.1f, 2.1f, 3, true},
        {"zero-size rectangle, beyond", 0, 0, 0, 0, 0, 2.2f, 2.2f, 3, false},
        {"zero radius on a side", 0, 0, 10, 10, 0, 5, 2, 0, true},
        {"zero radius at a corner", 0, 0, 10, 10, 0, 5, 5, 0, true},
    };
    for (const CircleRectCase& c : cases) {
        EXPECT_EQ(hitCircleRotRect(c.cx, c.cy, c.w, c.h, c.angle, c.x, c.y, c.r), c.hit) << c.name;
    }
}

struct RectRectCase {
    const char* name;
    float ax, ay, aw, ah, aa, bx, by, bw, bh, ba;
    bool hit;
};

TEST(CollisionTest, RotatedRectangleAgainstRotatedRectangle) {
    // Sharing a side counts, as 5 + 5 equals the distance of 10, unless the bounding circles
    // reject the pair first. The diamond reaches 7.07 towards the square: from x = 12 its tip is
    // at 4.93, inside the side at 5, and from 12.2 it is at 5.13, outside.
    const RectRectCase cases[] = {
        {"same centre", 0, 0, 10, 10, 0, 0, 0, 4, 4, 1, true},
        {"sharing a side", 0, 0, 10, 10, 0, 10, 0, 10, 10, 0, true},
        {"a hair apart", 0, 0, 10, 10, 0, 10.01f, 0, 10, 10, 0, false},
        // 3-4-5 halves: the bounding circles of radius 5 meet at one point.
        {"bounding circles only touch", 0, 0, 6, 8, 0, 10, 0, 6, 8, 0, false},
        // No corner of either lies in the other; only the edges cross.
        {"a cross", 0, 0, 20, 2, 0, 0, 0, 2, 20, 0, true},
        {"diamond's tip inside", 0, 0, 10, 10, 0, 12, 0, 10, 10, kQuarter, true},
        {"diamond's tip short of it", 0, 0, 10, 10, 0, 12.2f, 0, 10, 10, kQuarter, false},
        {"zero-size rectangle inside", 0, 0, 10, 10, 0, 2, 2, 0, 0, 0, true},
        // The bounding-circle rejection is inclusive: two points never hit.
        {"two zero-size rectangles at one point", 1, 1, 0, 0, 0, 1, 1, 0, 0, 0, false},
    };
    for (const RectRectCase& c : cases) {
        EXPECT_EQ(hitRotRectRotRect(c.ax, c.ay, c.aw, c.ah, c.aa, c.bx, c.by, c.bw, c.bh, c.ba),
                  c.hit)
            << c.name;
        // The answer must not depend on the order of the arguments. The zero-size rectangle has
        // its corners inside the large one but not the reverse, so a corner search in one
        // direction only would get one of the two calls wrong.
        EXPECT_EQ(hitRotRectRotRect(c.bx, c.by, c.bw, c.bh, c.ba, c.ax, c.ay, c.aw, c.ah, c.aa),
                  c.hit)
            << c.name << " (swapped)";
    }
}

// Against a brute-force sampling of area overlap on random rectangles: the
// exact test must never miss a sampled overlap, and the sampling must find
// most of what the exact test reports.
TEST(CollisionTest, RotatedRectanglesAgreeWithSampling) {
    // A fixed seed repeats the same pairs on each run with one standard library. The standard
    // fixes the engine's numbers but not how the distributions use them, so another library may
    // test other rectangles and count other disagreements.
    std::mt19937 gen(12345);
    std::uniform_real_distribution<float> pos(-20.0f, 20.0f);
    // Sizes start at 1, which leaves degenerate shapes to the table above and keeps the sampling
    // step, size / 40, between 0.025 and 0.5.
    std::uniform_real_distribution<float> size(1.0f, 20.0f);
    std::uniform_real_distribution<float> turn(-kPi, kPi);
    int disagreements = 0;
    for (int n = 0; n < 300; ++n) {
        // Declarators in one declaration are evaluated left to right, so the draws reach the
        // variables in a fixed order. Written as arguments of a single call, their order would be
        // unspecified.
        const float ax = pos(gen), ay = pos(gen), aw = size(gen), ah = size(gen), aa = turn(gen);
        const float bx = pos(gen), by = pos(gen), bw = size(gen), bh = size(gen), ba = turn(gen);
        bool sampled = false;
        // Both ends are included, so the 41 by 41 grid runs from -0.5 to 0.5 of B's size and takes
        // in its edges and corners. One hit is enough to prove an overlap, hence the early exit
        // from both loops.
        for (int i = 0; i <= 40 && !sampled; ++i) {
            for (int j = 0; j <= 40 && !sampled; ++j) {
                // Points of B on a grid, tested against A.
                FVector p((i / 40.0f - 0.5f) * bw, (j / 40.0f - 0.5f) * bh, 0.0f);
                // The turn must come before B's centre is added in the next call, since the point
                // is still relative to that centre here.
                vecRotate(p, p, ba);
                sampled = hitPointRotRect(ax, ay, aw, ah, aa, bx + p.x, by + p.y);
            }
        }
        const bool exact = hitRotRectRotRect(ax, ay, aw, ah, aa, bx, by, bw, bh, ba);
        // Only this direction is a hard failure: a shared point proves the overlap, while finding
        // none proves nothing, as a thin overlap can fall between grid points.
        if (sampled) {
            EXPECT_TRUE(exact) << "case " << n;
        }
        if (exact != sampled) ++disagreements;
    }
    // Leaves room for such thin overlaps, yet still catches an exact test that reports hits too
    // freely, which the check inside the loop cannot notice.
    EXPECT_LT(disagreements, 10);
}

// The first segment runs from a to b and the second from c to d. The order of the ends matters for
// some collinear cases below.
struct SegmentCase {
    const char* name;
    float ax, ay, bx, by, cx, cy, dx, dy;
    bool hit;
};

TEST(CollisionTest, SegmentAgainstSegment) {
    // For the lines that cross beyond the segments, y = x and x + y = 3 meet at (1.5, 1.5), past
    // the first segment's end at (1, 1). Shared ends count as a hit, both at an angle and along
    // one line.
    const SegmentCase cases[] = {
        {"crossing", 0, 0, 10, 10, 0, 10, 10, 0, true},
        {"one end touching the other's middle", 0, 0, 10, 0, 5, 0, 5, 5, true},
        {"ends touching", 0, 0, 10, 0, 10, 0, 10, 5, true},
        {"parallel", 0, 0, 10, 0, 0, 1, 10, 1, false},
        {"lines cross beyond the segments", 0, 0, 1, 1, 3, 0, 0, 3, false},
        {"collinear, overlapping", 0, 0, 10, 0, 5, 0, 15, 0, true},
        {"collinear, ends touching", 0, 0, 10, 0, 10, 0, 20, 0, true},
        {"collinear, apart", 0, 0, 10, 0, 11, 0, 20, 0, false},
        {"collinear, given right to left", 10, 0, 0, 0, 20, 0, 5, 0, true},
        {"collinear rising diagonal", 0, 0, 10, 10, 5, 5, 15, 15, true},
        // The collinear rule compares y with the points ordered by x, so a
        // falling line and a vertical one are judged by their given order.
        {"collinear falling diagonal", 0, 10, 10, 0, 5, 5, 15, -5, false},
        {"collinear vertical, upwards", 0, 0, 0, 10, 0, 5, 0, 20, true},
        {"collinear vertical, second downwards", 0, 0, 0, 10, 0, 20, 0, 5, false},
        {"zero-length segment on the other", 5, 0, 5, 0, 0, 0, 10, 0, true},
    };
    for (const SegmentCase& c : cases) {
        EXPECT_EQ(hitSegmentSegment(c.ax, c.ay, c.bx, c.by, c.cx, c.cy, c.dx, c.dy), c.hit)
            << c.name;
    }
}

TEST(CollisionTest, LineSlopeAndIntercept) {
    struct Case {
        float x1, y1, x2, y2;
        int32_t vertical;
        float slope, intercept;
    };
    // For a vertical line the slope is 0 and the intercept holds the x of the first point instead
    // of a y, so the single point (5, 7) gives 5. A caller has to look at the result before using
    // the two outputs.
    const Case cases[] = {
        {0, 0, 2, 4, 0, 2, 0},        // rising
        {1, 1, 3, 2, 0, 0.5f, 0.5f},  // crossing x = 0 at 0.5
        {3, 0, 3.005f, 10, 1, 0, 3},  // |dx| < 0.01 counts as vertical
        {3, 0, 2.995f, 10, 1, 0, 3},  // in either direction
        {0, 0, 0.01f, 1, 0, 100, 0},  // 0.01 itself does not
        {5, 7, 5, 7, 1, 0, 5},        // a single point
    };
    for (const Case& c : cases) {
        // No case expects -1, so an output that was left unwritten shows up, including the slope
        // of a vertical line.
        float slope = -1.0f;
        float intercept = -1.0f;
        EXPECT_EQ(lineSlopeIntercept(slope, intercept, c.x1, c.y1, c.x2, c.y2), c.vertical);
        EXPECT_FLOAT_EQ(slope, c.slope);
        EXPECT_FLOAT_EQ(intercept, c.intercept);
    }
}

TEST(CollisionTest, SegmentCrossingPoint) {
    struct Case {
        const char* name;
        float ax, ay, bx, by, cx, cy, dx, dy;
        int32_t result;
        float x, y;  // -99 when the outputs must stay untouched
    };
    // When the segments overlap along a line, A is the answer if it lies on CD, as (7, 0) does.
    // Otherwise it is an end of CD: from A at (0, 0) the overlap begins at (5, 5). The nearly
    // vertical pair each span 0.005 in x, below the 0.01 limit of the slope test above, and their
    // starts are 0.005 apart, more than the 0.001 allowed.
    const Case cases[] = {
        {"crossing", 0, 0, 10, 10, 0, 10, 10, 0, 1, 5, 5},
        {"apart", 0, 0, 1, 1, 3, 0, 0, 3, 0, -99, -99},
        {"first vertical", 5, -5, 5, 5, 0, 0, 10, 0, 1, 5, 0},
        {"second vertical", 0, 0, 10, 0, 5, -5, 5, 5, 1, 5, 0},
        {"both vertical, start on the other", 0, 6, 0, 10, 0, 5, 0, 20, 1, 0, 6},
        // Overlaps answer a point of the overlap: the end of CD nearest to A,
        // not A itself off the other segment, nor 0/0.
        {"both vertical, start off the other", 0, 0, 0, 10, 0, 5, 0, 20, 1, 0, 5},
        {"collinear diagonal", 0, 0, 10, 10, 5, 5, 15, 15, 1, 5, 5},
        {"collinear horizontal, start inside", 7, 0, 20, 0, 0, 0, 10, 0, 1, 7, 0},
        // Nearly vertical lines: further apart than 0.001 at their starts
        // they give no point although they cross.
        {"two nearly vertical lines", 0, 0, 0.005f, 10, 0.005f, 0, 0, 10, 0, -99, -99},
    };
    for (const Case& c : cases) {
        // Set again for each case, so that a result of 0 can be seen to leave both outputs alone.
        float x = -99.0f;
        float y = -99.0f;
        EXPECT_EQ(hitSegmentSegmentPoint(x, y, c.ax, c.ay, c.bx, c.by, c.cx, c.cy, c.dx, c.dy),
                  c.result)
            << c.name;
        EXPECT_FLOAT_EQ(x, c.x) << c.name;
        EXPECT_FLOAT_EQ(y, c.y) << c.name;
    }
}

TEST(CollisionTest, RayAgainstCircle) {
    struct Case {
        const char* name;
        FVector start;
        float angle;
        FVector centre;
        float r;
        int32_t result;
        float entry, exit;
    };
    // Entry and exit are distances along the ray, the centre's distance minus and plus half the
    // chord: 10 - 2 and 10 + 2 for the first case. A negative entry is accepted while the exit is
    // ahead. The start just outside has its crossings at about -2.82 and -0.18, both behind, so it
    // misses.
    const Case cases[] = {
        {"ahead", {0, 0, 0}, 0, {10, 0, 0}, 2, 1, 8, 12},
        {"start inside: negative entry", {0, 0, 0}, 0, {1, 0, 0}, 2, 1, -1, 3},
        {"centre behind, start inside", {0, 0, 0}, 0, {-1, 0, 0}, 2, 1, -3, 1},
        {"wholly behind", {0, 0, 0}, 0, {-10, 0, 0}, 2, 0, 0, 0},
        {"behind, start just outside", {0, 0, 0}, 0, {-1.5f, 1.5f, 0}, 2, 0, 0, 0},
        {"to the side", {0, 0, 0}, 0, {10, 3, 0}, 2, 0, 0, 0},
        {"grazing the edge", {0, 0, 0}, 0, {10, 2, 0}, 2, 1, 10, 10},
        {"zero radius on the ray", {0, 0, 0}, 0, {10, 0, 0}, 0, 1, 10, 10},
        {"zero radius beside it", {0, 0, 0}, 0, {10, 1, 0}, 0, 0, 0, 0},
        {"downwards from elsewhere", {5, 5, 0}, kHalfPi, {5, 15, 0}, 2, 1, 8, 12},
    };
    for (const Case& c : cases) {
        // Both functions are held to the same table, so a change in the behaviour of one has to be
        // made in the other. The braced list compiles only while their signatures match.
        for (auto fn : {&hitLineCircle, &hitLineCircleFwd}) {
            float entry = -99.0f;
            float exit = -99.0f;
            EXPECT_EQ(fn(entry, exit, c.start, c.angle, c.centre, c.r), c.result) << c.name;
            // A miss must write 0 to both outputs, unlike the segment crossing above, which leaves
            // them as they were.
            EXPECT_NEAR(entry, c.entry, 1e-4f) << c.name;
            EXPECT_NEAR(exit, c.exit, 1e-4f) << c.name;
        }
    }
}

TEST(CollisionTest, LineAgainstRotatedRectangle) {
    struct Case {
        const char* name;
        FVector point;
        float lineAngle;
        float cx, cy, w, h, angle;
        int32_t result;
        FVector2 first, second;
    };
    // The outputs are ordered along the line's direction, so turning it by kPi swaps them, and
    // going upwards the box is entered at y 120 and left at 80. Crossings behind the given point
    // count too: along the top edge the point is (0, 5) and the first crossing is (-5, 5).
    const Case cases[] = {
        {"across, rightwards", {-50, 0, 0}, 0, 0, 0, 10, 10, 0, 1, {-5, 0}, {5, 0}},
        {"across, leftwards", {-50, 0, 0}, kPi, 0, 0, 10, 10, 0, 1, {5, 0}, {-5, 0}},
        {"upwards through a moved box",
         {3, 300, 0},
         -kHalfPi,
         0,
         100,
         20,
         40,
         0,
         1,
         {3, 120},
         {3, 80}},
        {"along the top edge", {0, 5, 0}, 0, 0, 0, 10, 10, 0, 1, {-5, 5}, {5, 5}},
        // Through two opposite corners: each corner counts once, so the far
        // one is found after both edges meeting at the near one.
        {"corner to corner", {0, 0, 0}, -kQuarter, 0, 0, 10, 10, 0, 1, {-5, 5}, {5, -5}},
        {"missing", {0, 6, 0}, 0, 0, 0, 10, 10, 0, 0, {-99, -99}, {-99, -99}},
    };
    for (const Case& c : cases) {
        // The different z values show that only x and y are written, and that neither output is
        // copied whole over the other.
        FVector first(-99, -99, 7);
        FVector second(-99, -99, 8);
        EXPECT_EQ(
            hitLineRotRect(first, second, c.point, c.lineAngle, c.cx, c.cy, c.w, c.h, c.angle),
            c.result)
            << c.name;
        EXPECT_NEAR(first.x, c.first.x, 1e-3f) << c.name;
        EXPECT_NEAR(first.y, c.first.y, 1e-3f) << c.name;
        EXPECT_NEAR(second.x, c.second.x, 1e-3f) << c.name;
        EXPECT_NEAR(second.y, c.second.y, 1e-3f) << c.name;
        EXPECT_EQ(first.z, 7.0f) << c.name;
        EXPECT_EQ(second.z, 8.0f) << c.name;
    }

    // A line that only touches a diamond's tip reports the tip in both outputs.
    FVector tip(-5, -5, 0);
    // Turns the square's corner (-5, -5) to the diamond's top, at about (0, -7.07).
    vecRotate(tip, tip, kQuarter);
    FVector first, second;
    // Using the computed tip.y instead of a written -7.07 puts the line on the corner itself; a
    // rounded number could pass just above it and miss.
    ASSERT_EQ(hitLineRotRect(first, second, {-50, tip.y, 0}, 0, 0, 0, 10, 10, kQuarter), 1);
    EXPECT_NEAR(first.x, tip.x, 1e-3f);
    EXPECT_EQ(first.y, tip.y);
    EXPECT_EQ(second.x, first.x);
    EXPECT_EQ(second.y, first.y);
}

TEST(CollisionTest, NearestPointOnSegment) {
    struct Case {
        const char* name;
        FVector centre;
        float len, angle;
        FVector point;
        float distance;
        FVector nearest;
    };
    // The segment extends len / 2 either way from its centre. Past an end the distance is taken to
    // that end: for (8, 4) it is sqrt(3*3 + 4*4) = 5 from (5, 0). In the turned case the ends are
    // (10, 5) and (10, 15), and the z values 7 and 3 differ to show that z plays no part in the
    // distance.
    const Case cases[] = {
        {"beside the middle", {0, 0, 0}, 10, 0, {3, 4, 0}, 4, {3, 0, 0}},
        {"beyond the far end", {0, 0, 0}, 10, 0, {8, 4, 0}, 5, {5, 0, 0}},
        {"beyond the near end", {0, 0, 0}, 10, 0, {-9, -3, 0}, 5, {-5, 0, 0}},
        {"level with an end", {0, 0, 0}, 10, 0, {5, 2, 0}, 2, {5, 0, 0}},
        {"zero length", {1, 1, 0}, 0, 0, {4, 5, 0}, 5, {1, 1, 0}},
        {"on the centre of a zero length", {1, 1, 0}, 0, 0, {1, 1, 0}, 0, {1, 1, 0}},
        {"turned, keeps the centre's z",
         {10, 10, 7},
         10,
         kHalfPi,
         {12, 20, 3},
         std::hypot(2.0f, 5.0f),
         {10, 15, 7}},
    };
    for (const Case& c : cases) {
        // The nearest point is written even at distance 0 or for a zero length, where it is the
        // centre, and these starting values would expose a skipped write.
        FVector nearest(-99, -99, -99);
        EXPECT_NEAR(hitNearestOnSegment(c.centre, c.len, c.angle, c.point, nearest), c.distance,
                    1e-4f)
            << c.name;
        EXPECT_NEAR(nearest.x, c.nearest.x, 1e-4f) << c.name;
        EXPECT_NEAR(nearest.y, c.nearest.y, 1e-4f) << c.name;
        EXPECT_EQ(nearest.z, c.nearest.z) << c.name;
    }
}

}  // namespace
