/*
 * Decides hits by carrying a point or circle into the rectangle's own frame, where the rectangle
 * is upright and comparing |x| and |y| with its half sizes is enough. Rectangle against rectangle,
 * and line against rectangle, build the turned corners and walk the edges with the segment tests.
 * hitSegmentSegmentPoint asks hitSegmentSegment before it solves for a crossing, so it never
 * answers a point for segments that test holds apart.
 */
#include "bullet/collision.h"

#include <cmath>
#include <utility>

namespace {

// Rotation by minus a shape's angle, with sine and cosine taken once; the
// same arithmetic as vecRotate, so every test agrees bit for bit.
struct IntoFrame {
    float cx, cy, c, s;

    IntoFrame(float centreX, float centreY, float angle)
        : cx(centreX), cy(centreY), c(mathCos(-angle)), s(mathSin(-angle)) {}

    FVector2 operator()(float px, float py) const {
        const float x = px - cx;
        const float y = py - cy;
        return {x * c - y * s, y * c + x * s};
    }
};

bool InsideHalfSize(const FVector2& p, float halfW, float halfH) {
    return mathFabs(p.x) <= halfW && mathFabs(p.y) <= halfH;
}

// The four corners in the fixed order, rotated and moved to the centre.
void BuildCorners(FVector2 out[4], float cx, float cy, float w, float h, float angle) {
    const float hw = w / 2.0f;
    const float hh = h / 2.0f;
    out[0] = {-hw, -hh};
    out[1] = {-hw, hh};
    out[2] = {hw, hh};
    out[3] = {hw, -hh};
    // The corners turn about the origin first and move to the centre afterwards; in the other
    // order they would swing round the world's origin.
    vecRotateArray2(out, out, angle, 4);
    for (int i = 0; i < 4; ++i) out[i] = {out[i].x + cx, out[i].y + cy};
}

// The bounds may come in either order, as callers pass the ends of a segment as they stand:
// Clamp(0, 9, 3) answers 3.
float Clamp(float v, float a, float b) {
    const float lo = a < b ? a : b;
    const float hi = a < b ? b : a;
    return v < lo ? lo : (v > hi ? hi : v);
}

}  // namespace

bool hitPointRotRect(float cx, float cy, float w, float h, float angle, float px, float py) {
    return InsideHalfSize(IntoFrame(cx, cy, angle)(px, py), w / 2.0f, h / 2.0f);
}

bool hitCircleRotRect(float cx, float cy, float w, float h, float angle, float x, float y,
                      float r) {
    const FVector2 p = IntoFrame(cx, cy, angle)(x, y);
    const float hw = w / 2.0f;
    const float hh = h / 2.0f;
    const float ax = mathFabs(p.x);
    const float ay = mathFabs(p.y);
    // The rectangle widened by r, then heightened by r: together the rounded rectangle without its
    // corner discs. With w = h = 2 and r = 1, a circle at (2, 0) touches, since 2 <= 1 + 1.
    if (ax <= hw + r && ay <= hh) return true;
    if (ax <= hw && ay <= hh + r) return true;
    const float rr = r * r;
    const FVector2 corners[4] = {{-hw, -hh}, {-hw, hh}, {hw, hh}, {hw, -hh}};
    for (const FVector2& k : corners) {
        // Strict, unlike the sides. With half sizes 1, r = 5 and the circle at (4, 5), the nearest
        // corner is 3 and 4 away, and 25 > 25 fails: a miss.
        if (rr > vecLengthSq2(p.x - k.x, p.y - k.y)) return true;
    }
    return false;
}

bool hitCornersInRotRect(float cx, float cy, float w, float h, float angle,
                         const FVector2 corners[4]) {
    // One frame serves all four points, so the sine and cosine are taken once.
    const IntoFrame frame(cx, cy, angle);
    for (int i = 0; i < 4; ++i) {
        if (InsideHalfSize(frame(corners[i].x, corners[i].y), w / 2.0f, h / 2.0f)) return true;
    }
    return false;
}

bool hitRotRectRotRect(float ax, float ay, float aw, float ah, float aAngle, float bx, float by,
                       float bw, float bh, float bAngle) {
    // Half of each diagonal is the radius of a circle round that rectangle; centres at least the
    // sum apart are turned down before any corner is built.
    const float reach = vecHypot(aw / 2.0f, ah / 2.0f) + vecHypot(bw / 2.0f, bh / 2.0f);
    if (vecDistance2(ax, bx, ay, by) >= reach) return false;

    FVector2 a[4];
    FVector2 b[4];
    BuildCorners(a, ax, ay, aw, ah, aAngle);
    BuildCorners(b, bx, by, bw, bh, bAngle);
    if (hitCornersInRotRect(ax, ay, aw, ah, aAngle, b)) return true;
    if (hitCornersInRotRect(bx, by, bw, bh, bAngle, a)) return true;

    // Needed for crossed bars: 10 x 2 and 2 x 10 on the same centre overlap, yet neither has a
    // corner inside the other.
    for (int i = 0; i < 4; ++i) {
        const FVector2& a0 = a[i];
        const FVector2& a1 = a[(i + 1) % 4];
        for (int j = 0; j < 4; ++j) {
            const FVector2& b0 = b[j];
            const FVector2& b1 = b[(j + 1) % 4];
            if (hitSegmentSegment(a0.x, a0.y, a1.x, a1.y, b0.x, b0.y, b1.x, b1.y)) return true;
        }
    }
    return false;
}

bool hitSegmentSegment(float ax, float ay, float bx, float by, float cx, float cy, float dx,
                       float dy) {
    // The signs tell on which side of line AB the points C and D lie; a positive product puts both
    // on one side. For A (0, 0), B (2, 0), C (1, -1), D (1, 1) they are 2 and -2, so the test goes
    // on.
    const float s1 = (ax - bx) * (cy - ay) + (ay - by) * (ax - cx);
    const float s2 = (ax - bx) * (dy - ay) + (ay - by) * (ax - dx);
    if (s1 * s2 > 0.0f) return false;

    if (s1 == 0.0f && s2 == 0.0f) {
        // All four on one line. The y comparisons use the points as ordered by
        // x, which judges falling lines and vertical ones by their given order.
        if (ax > bx) {
            std::swap(ax, bx);
            std::swap(ay, by);
        }
        if (cx > dx) {
            std::swap(cx, dx);
            std::swap(cy, dy);
        }
        return dx >= ax && dy >= ay && bx >= cx && by >= cy;
    }

    // The same question the other way round, A and B against line CD. Both halves are needed: a
    // line may part C from D well beyond the end of AB.
    const float t1 = (cx - dx) * (ay - cy) + (cy - dy) * (cx - ax);
    const float t2 = (cx - dx) * (by - cy) + (cy - dy) * (cx - bx);
    return t1 * t2 <= 0.0f;
}

int32_t lineSlopeIntercept(float& slope, float& intercept, float x1, float y1, float x2, float y2) {
    const float dx = x2 - x1;
    // Keeps the division below away from tiny widths. Callers must look at the result, because the
    // intercept then holds an x, not a y.
    if (mathFabs(dx) < 0.01f) {
        slope = 0.0f;
        intercept = x1;
        return 1;
    }
    slope = (y2 - y1) / dx;
    // Through (1, 3) and (3, 7): dx is 2, the slope 4 / 2 = 2 and the intercept 3 - 4 * 1 / 2 = 1.
    intercept = y1 - (y2 - y1) * x1 / dx;
    return 0;
}

int32_t hitSegmentSegmentPoint(float& outX, float& outY, float ax, float ay, float bx, float by,
                               float cx, float cy, float dx, float dy) {
    if (!hitSegmentSegment(ax, ay, bx, by, cx, cy, dx, dy)) return 0;

    float mA, cA, mB, cB;
    const bool aVertical = lineSlopeIntercept(mA, cA, ax, ay, bx, by) != 0;
    const bool bVertical = lineSlopeIntercept(mB, cB, cx, cy, dx, dy) != 0;

    if (!aVertical && !bVertical) {
        if (mA == mB) {
            // Overlapping on one line: the crossing formula would be 0/0.
            // Answer the point of CD nearest to A instead.
            outX = Clamp(ax, cx, dx);
            outY = mA * outX + cA;
            return 1;
        }
        // Where mA * x + cA equals mB * x + cB. For y = x and y = -x + 4 that is 4 / 2 = 2, and y
        // follows as 2.
        outX = (cB - cA) / (mA - mB);
        outY = (cB - cA) * mA / (mA - mB) + cA;
        return 1;
    }
    if (aVertical && bVertical) {
        // Near-vertical segments can pass the first test and still stand apart in x at their first
        // points; they are answered as a miss here, the outputs still untouched.
        if (mathFabs(ax - cx) >= 0.001f) return 0;
        // A itself when it lies on CD; otherwise the end of CD nearest to it,
        // not a point that may be far off the other segment.
        outX = ax;
        outY = Clamp(ay, cy, dy);
        return 1;
    }
    // The vertical segment gives x directly; the other one's line is then evaluated there.
    if (aVertical) {
        outX = ax;
        outY = mB * ax + cB;
    } else {
        outX = cx;
        outY = mA * cx + cA;
    }
    return 1;
}

int32_t hitLineCircle(float& entry, float& exit, const FVector& start, float angle,
                      const FVector& centre, float r) {
    FVector d = centre - start;
    // Turns the line onto the x axis: d.x is now how far along it the centre lies, d.y how far
    // beside it.
    vecRotate(d, d, -angle);
    // Misses when the circle is too far to the side, wholly behind the start, or has its centre
    // behind with the start outside. With d = (-4, 4) and r = 5 only the last applies (32 > 25);
    // without it the answer would be -7 and -1, both behind.
    if (mathFabs(d.y) > r || d.x < -r || (d.x < 0.0f && d.x * d.x + d.y * d.y > r * r)) {
        entry = 0.0f;
        exit = 0.0f;
        return 0;
    }
    // A circle of radius 0 can only be grazed at its centre: entry and exit
    // coincide (the ratio below would be 0/0).
    const float q = r > 0.0f ? d.y / r : 0.0f;
    // The check above keeps |q| at 1 or less, so the root is real. With d = (5, 3) and r = 5, q is
    // 0.6 and k 0.8: entry 1, exit 9.
    const float k = std::sqrt(1.0f - q * q);
    entry = d.x - r * k;
    exit = d.x + r * k;
    return 1;
}

int32_t hitLineCircleFwd(float& entry, float& exit, const FVector& start, float angle,
                         const FVector& centre, float r) {
    return hitLineCircle(entry, exit, start, angle, centre, r);
}

int32_t hitLineRotRect(FVector& first, FVector& second, const FVector& point, float lineAngle,
                       float cx, float cy, float w, float h, float angle) {
    FVector2 corner[4];
    BuildCorners(corner, cx, cy, w, h, angle);
    // The line is handled as a segment reaching 1000 to each side of the point; edges farther off
    // than that are not met.
    FVector reach(1000.0f, 0.0f, 0.0f);
    vecRotate(reach, reach, lineAngle);
    const float sx = point.x - reach.x;
    const float sy = point.y - reach.y;
    const float ex = point.x + reach.x;
    const float ey = point.y + reach.y;

    // A line through a corner meets both edges there; that corner counts once,
    // so the crossing on the far side is still found.
    constexpr float kSamePointSq = 1e-4f;
    FVector2 found[2];
    int count = 0;
    for (int i = 0; i < 4 && count < 2; ++i) {
        const FVector2& e0 = corner[i];
        const FVector2& e1 = corner[(i + 1) % 4];
        float x, y;
        if (!hitSegmentSegmentPoint(x, y, sx, sy, ex, ey, e0.x, e0.y, e1.x, e1.y)) continue;
        if (count == 1 && vecLengthSq2(x - found[0].x, y - found[0].y) < kSamePointSq) continue;
        found[count++] = {x, y};
    }
    if (count == 0) return 0;
    if (count == 1) found[1] = found[0];

    // Edges are met in corner order, not line order, so the distance from the segment's start
    // sorts them. A 2 x 2 square round the point finds x = -1 first; at angle 0 it stays first, at
    // half a turn x = 1 does.
    const float d0 = vecLengthSq2(found[0].x - sx, found[0].y - sy);
    const float d1 = vecLengthSq2(found[1].x - sx, found[1].y - sy);
    const int near = d1 > d0 ? 0 : 1;
    first.x = found[near].x;
    first.y = found[near].y;
    second.x = found[1 - near].x;
    second.y = found[1 - near].y;
    return 1;
}

float hitNearestOnSegment(const FVector& centre, float len, float angle, const FVector& point,
                          FVector& nearest) {
    const FVector2 d = IntoFrame(centre.x, centre.y, angle)(point.x, point.y);
    const float half = len / 2.0f;
    float qx = 0.0f;
    // Limits the foot of the perpendicular to the segment's ends; a length of 0 leaves the centre
    // itself.
    if (-half < d.x && d.x < half) {
        qx = d.x;
    } else if (d.x > 0.0f) {
        qx = half;
    } else if (d.x < 0.0f) {
        qx = -half;
    }
    FVector q(qx, 0.0f, 0.0f);
    vecRotate(q, q, angle);
    nearest = FVector(centre.x + q.x, centre.y + q.y, centre.z);
    // Measured in the segment's frame, as turning keeps lengths. With len 10 and d = (8, 4), qx is
    // 5 and the distance is that of (3, 4), which is 5.
    return vecHypot(d.x - qx, d.y);
}
