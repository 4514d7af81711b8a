// Plane collision tests shared by the game modules: points, circles and
// rotated rectangles against each other, segments, and where a line meets a
// circle or a rectangle. Stateless and allocation-free.
//
// A rectangle is its centre, full width and height and an angle; its corners
// before rotation run c0 (-w/2, -h/2), c1 (-w/2, +h/2), c2 (+w/2, +h/2),
// c3 (+w/2, -h/2), and its edges c0-c1, c1-c2, c2-c3, c3-c0. Which of the tests
// count the boundary as inside is part of their contract (replays depend on it).
#pragma once

#include <cstdint>

#include "core/mathutil.h"

// The point in the rectangle's frame has |x| <= w/2 and |y| <= h/2.
bool hitPointRotRect(float cx, float cy, float w, float h, float angle, float px, float py);

// Rounded-rectangle test: the sides count when touched, the corners only
// when overlapped (r squared strictly above the corner distance squared).
bool hitCircleRotRect(float cx, float cy, float w, float h, float angle, float x, float y, float r);

// Bounding circles that merely touch miss; then corners of either inside the
// other, then any pair of edges crossing.
bool hitRotRectRotRect(float ax, float ay, float aw, float ah, float aAngle, float bx, float by,
                       float bw, float bh, float bAngle);

// Any of the four points lies in the rectangle (boundary inside).
bool hitCornersInRotRect(float cx, float cy, float w, float h, float angle,
                         const FVector2 corners[4]);

// Segments AB and CD meet, touching included. Collinear segments are compared
// with both ordered by x.
bool hitSegmentSegment(float ax, float ay, float bx, float by, float cx, float cy, float dx,
                       float dy);

// Slope and intercept of the line through two points; 1 when it is taken as
// vertical (|x2 - x1| < 0.01: slope 0, intercept x1), else 0.
int32_t lineSlopeIntercept(float& slope, float& intercept, float x1, float y1, float x2, float y2);

// 1 and the crossing point of segments AB and CD, or 0 (outputs untouched).
// Overlapping collinear segments answer the point of CD nearest to A.
int32_t hitSegmentSegmentPoint(float& outX, float& outY, float ax, float ay, float bx, float by,
                               float cx, float cy, float dx, float dy);

// A ray from `start` along `angle` against a circle: 1 with the distances
// along the ray where it enters and leaves (entry negative when the start is
// inside), or 0 with both set to 0.
int32_t hitLineCircle(float& entry, float& exit, const FVector& start, float angle,
                      const FVector& centre, float r);
int32_t hitLineCircleFwd(float& entry, float& exit, const FVector& start, float angle,
                         const FVector& centre, float r);

// An infinite line through `point` along `lineAngle` against a rectangle: 1
// with the crossings in the order met along the line (one crossing goes to
// both), or 0 with the outputs untouched. Only x and y of the outputs are written.
int32_t hitLineRotRect(FVector& first, FVector& second, const FVector& point, float lineAngle,
                       float cx, float cy, float w, float h, float angle);

// Distance from `point` to the segment of length `len` centred on `centre`
// and turned by `angle`; `nearest` gets the closest point of the segment
// (its z is the centre's).
float hitNearestOnSegment(const FVector& centre, float len, float angle, const FVector& point,
                          FVector& nearest);
