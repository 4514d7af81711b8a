// Primitive drawing: flat-coloured rectangles, triangles, lines, points,
// circles, rings, ellipses, rounded rectangles, stars, polygons and
// polylines, tessellated into the frame's primitive arena and drawn one call
// each; and the render types that draw a sprite as one of them.
#include <cmath>
#include <cstdint>
#include <span>

#include "core/main.h"
#include "core/mathutil.h"
#include "core/mother.h"
#include "sprite/sprtlib.h"

namespace {

// The quad batch's vertex-format cache value (sprtdraw.cpp).
constexpr int kFormatQuadBatch = 1;

// The span an anchor gives a length along one axis.
void Span(int anchor, float length, float& lo, float& hi) {
    // Anchor 0 centres the length on the origin, 1 starts it there and 2 ends it there: a length
    // of 10 gives -5..5, 0..10 or -10..0. With any other anchor both ends are 0, so the shape
    // collapses along that axis.
    switch (anchor) {
        case 0:
            lo = -length / 2.0f, hi = length / 2.0f;
            return;
        case 1:
            lo = 0.0f, hi = length;
            return;
        case 2:
            lo = -length, hi = 0.0f;
            return;
        default:
            lo = hi = 0.0f;
    }
}

// The colour bits stay as they are and alpha is halved rounding down, so 255 becomes 127 and 1
// becomes 0.
uint32_t HalfAlpha(uint32_t argb) {
    return (argb & 0x00ffffffu) | (((argb >> 24) >> 1) << 24);
}

// Writes vertices at the arena position: local points turned by the angle
// about (x, y), a place of the view's space.
class Writer {
  public:
    // InTarget is applied once, to the origin. The local offsets are added to its result
    // unconverted, so callers pass sizes already in the target's units.
    Writer(sprtVERTEXD* out, const SprtCtrlInf& ctrl, float x, float y, float angle = 0.0f)
        : Writer(out, ctrl.InTarget({x, y, 0.0f}), angle) {}

    // Turns (u, v) about the origin before moving it there: at a quarter turn (10, 0) lands at (x,
    // y + 10). An angle of exactly 0 skips the products and adds the offsets alone.
    void Local(float u, float v, uint32_t color) {
        if (turned_) {
            Put(x_ + u * c_ - v * s_, y_ + u * s_ + v * c_, color);
        } else {
            Put(x_ + u, y_ + v, color);
        }
    }
    // Nothing here checks the room left. The count given to PrimRoom must cover every vertex put
    // through this writer.
    void Put(float x, float y, uint32_t color) { out_[n_++] = {x, y, 0.0f, 1.0f, color}; }
    int Count() const { return n_; }

  private:
    Writer(sprtVERTEXD* out, const FVector& at, float angle)
        : out_(out),
          x_(at.x),
          y_(at.y),
          c_(mathCos(angle)),
          s_(mathSin(angle)),
          turned_(angle != 0.0f) {}

    // Points into the arena at the place PrimRoom returned. The writer doesn't own it, and
    // PrimDraw reads the same vertices back from primWrite_.
    sprtVERTEXD* out_;
    float x_, y_, c_, s_;
    bool turned_;
    int n_ = 0;
};

// The n + 1 angles of a rim: from the start, 2 pi / n apart, kept in [-pi, pi].
template <class F>
void ForRim(float start, int n, F f) {
    // Dividing by n needs n of at least 1; DrawRim and RoundRect both return before this for less.
    const float step = kTwoPi / static_cast<float>(n);
    float a = start;
    // The bound is inclusive, so f runs n + 1 times and the last angle comes back to the start, up
    // to rounding, which closes the rim. With n = 4 and a start of 0 the angles are 0, a quarter,
    // a half, three quarters and a full turn, wrapped into range.
    for (int i = 0; i <= n; ++i) {
        f(i, a);
        a = mathAddAngle(a, step);
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Arena

sprtVERTEXD* SprtCtrlInf::PrimRoom(int64_t count) {
    // The count is 64-bit so that sums such as 2n + 2 can't overflow for a large int n before they
    // are compared with the arena size. A refused request leaves before Flush, with nothing
    // changed.
    if (primArena_ == nullptr || count < 0 || primWrite_ + count > kPrimArenaVertices) {
        return nullptr;
    }
    // Flushing comes first so that sprites batched earlier are drawn before this primitive. The
    // place is read after it, and is only lent: primWrite_ moves in PrimDraw, so a second PrimRoom
    // without a PrimDraw between would hand out the same vertices.
    Flush();
    return primArena_ + primWrite_;
}

// Ends what PrimRoom began: draws the vertices just written at primWrite_, then moves past them.
// Call it once per successful PrimRoom, after the last vertex is written.
void SprtCtrlInf::PrimDraw(plat::PrimitiveType type, int primitives, int written, int advance,
                           bool depthAlways) {
    g_mother.DisableZWrite();
    // With depthAlways false the depth comparison in force is left alone. When it is true, Always
    // stays set on return, as nothing here puts the former comparison back.
    if (depthAlways) g_mother.SetRenderState(plat::CmpFunc::Always);
    vertexFormatCache = kFormatQuadBatch;
    SetTexStageMode(2);
    // Too few points give a count of zero or less, as with a two-point polygon. The draw and its
    // counter are then skipped, but the states above are set and the arena still advances.
    if (primitives > 0) {
        if (plat::GfxDevice* dev = g_mother.device.get()) {
            dev->DrawUP<sprtVERTEXD>(
                type, primitives,
                std::span<const sprtVERTEXD>(primArena_ + primWrite_, static_cast<size_t>(written)));
        }
        ++counters[3];
    }
    // Must follow the draw, which finds its vertices through the old primWrite_.
    primWrite_ += advance;
}

// ---------------------------------------------------------------------------
// Rectangles, triangles, lines, points

int SprtCtrlInf::FillRect(float x, float y, float w, float h, float angle, uint32_t left,
                          uint32_t right, int anchorX, int anchorY) {
    // A refused request returns 0, just as a drawn shape does, so callers can't tell the two
    // apart.
    sprtVERTEXD* v = PrimRoom(4);
    if (v == nullptr) return 0;
    float l, r, t, b;
    Span(anchorX, w, l, r);
    Span(anchorY, h, t, b);
    Writer out(v, *this, x, y, angle);
    // Strip order is a Z, not a walk round the edge: top left, top right, bottom left, bottom
    // right. The two triangles share the diagonal from top right to bottom left; going round the
    // corners instead would leave part of the rectangle uncovered.
    out.Local(l, t, left);
    out.Local(r, t, right);
    out.Local(l, b, left);
    out.Local(r, b, right);
    PrimDraw(plat::PrimitiveType::TriangleStrip, 2, 4, 4, false);
    return 0;
}

// A one-pixel soft edge: the rectangle a pixel larger at half alpha under it.
int SprtCtrlInf::FillRectSoft(float x, float y, float w, float h, float angle, uint32_t left,
                              uint32_t right, int anchorX, int anchorY) {
    // The larger one goes first so that the solid one covers its middle. Centred, a width of 10
    // gives -5.5..5.5 under -5..5, half a pixel showing on each side; with anchor 1 it gives 0..11
    // under 0..10, the whole pixel on the far side.
    FillRect(x, y, w + 1.0f, h + 1.0f, angle, HalfAlpha(left), HalfAlpha(right), anchorX, anchorY);
    return FillRect(x, y, w, h, angle, left, right, anchorX, anchorY);
}

int SprtCtrlInf::RectOutline(float x, float y, float w, float h, float angle, uint32_t left,
                             uint32_t right, int anchorX, int anchorY) {
    // Four sides need five vertices, because a line strip closes only when its first corner is
    // written again. The corners go round the edge here, unlike in FillRect.
    sprtVERTEXD* v = PrimRoom(5);
    if (v == nullptr) return 0;
    float l, r, t, b;
    Span(anchorX, w, l, r);
    Span(anchorY, h, t, b);
    Writer out(v, *this, x, y, angle);
    out.Local(l, t, left);
    out.Local(r, t, right);
    out.Local(r, b, right);
    out.Local(l, b, left);
    out.Local(l, t, left);
    PrimDraw(plat::PrimitiveType::LineStrip, 4, 5, 5, false);
    return 0;
}

// The tip points along +x before turning, and the base is the side parallel to y.
int SprtCtrlInf::FillTriangle(float x, float y, float w, float h, float angle, uint32_t base,
                              uint32_t tip, int anchorX, int anchorY) {
    sprtVERTEXD* v = PrimRoom(3);
    if (v == nullptr) return 0;
    // Along x the base and the tip; along y the two base corners and the tip.
    float bx = 0.0f, tx = 0.0f;
    // The centred case puts the centroid, not the middle of the width, on the origin, so the
    // triangle turns about its balance point. With w = 30 the base is at -10 and the tip at 20,
    // and the three x values sum to 0.
    switch (anchorX) {
        case 0:
            bx = -w / 3.0f, tx = 2.0f * w / 3.0f;
            break;
        case 1:
            bx = 0.0f, tx = w;
            break;
        case 2:
            bx = -w, tx = 0.0f;
            break;
        default:
            break;
    }
    float b1 = 0.0f, b2 = 0.0f, ty = 0.0f;
    switch (anchorY) {
        case 0:
            b1 = -h / 2.0f, b2 = h / 2.0f, ty = 0.0f;
            break;
        case 1:
            b1 = 0.0f, b2 = h, ty = h / 2.0f;
            break;
        case 2:
            b1 = -h, b2 = 0.0f, ty = -h / 2.0f;
            break;
        default:
            break;
    }
    Writer out(v, *this, x, y, angle);
    out.Local(bx, b1, base);
    out.Local(tx, ty, tip);
    out.Local(bx, b2, base);
    PrimDraw(plat::PrimitiveType::TriangleStrip, 1, 3, 3, false);
    return 0;
}

// The line lies along local x, and the anchor picks which part of it stays at (x, y) when it
// turns: the middle, the start or the end.
int SprtCtrlInf::DrawLine(float x, float y, float length, float angle, uint32_t start,
                          uint32_t end, int anchor) {
    sprtVERTEXD* v = PrimRoom(2);
    if (v == nullptr) return 0;
    float a, b;
    Span(anchor, length, a, b);
    Writer out(v, *this, x, y, angle);
    out.Local(a, 0.0f, start);
    out.Local(b, 0.0f, end);
    PrimDraw(plat::PrimitiveType::LineStrip, 1, 2, 2, false);
    return 0;
}

int SprtCtrlInf::DrawPoint(float x, float y, uint32_t color) {
    sprtVERTEXD* v = PrimRoom(1);
    if (v == nullptr) return 0;
    Writer out(v, *this, x, y);
    out.Local(0.0f, 0.0f, color);
    PrimDraw(plat::PrimitiveType::PointList, 1, 1, 1, false);
    return 0;
}

// ---------------------------------------------------------------------------
// Circles, ellipses and stars: rim points at a radius per vertex number,
// (rx cos a, ry sin a) turned by the angle.

namespace {

// Two radius pairs let one rim routine draw both smooth shapes and stars. Equal pairs give a
// circle or ellipse; different ones alternate between tips and notches.
struct Rim {
    float rx0, ry0;  // even vertex numbers
    float rx1, ry1;  // odd ones
};

Rim Round(float r) {
    return {r, r, r, r};
}

}  // namespace

// A fan (centre, then the rim), an outline (the rim) or a ring (inner and
// outer point per rim position) of n segments.
namespace {

enum class RimShape { Fan, Outline, Ring };

// Each count includes the closing rim position. For n = 8 a ring needs 18 vertices (two at each of
// 9 positions), a fan 10 (the centre and 9) and an outline 9.
int64_t RimRoom(RimShape shape, int n) {
    const int64_t k = n;
    return shape == RimShape::Ring ? 2 * k + 2 : shape == RimShape::Fan ? k + 2 : k + 1;
}

}  // namespace

namespace {

// Shared by circles, ellipses and stars. start slides the vertices along the rim, while angle
// turns the finished shape. room must be at least what RimRoom gives for the shape, since that is
// what gets written.
int DrawRim(SprtCtrlInf& ctrl, RimShape shape, int64_t room, float x, float y, float start,
                   float angle, int n, const Rim& inner, const Rim& outer, uint32_t c0,
                   uint32_t c1, bool depthAlways) {
    if (n < 1) return 0;
    sprtVERTEXD* v = ctrl.PrimRoom(room);
    if (v == nullptr) return 0;
    Writer out(v, ctrl, x, y, angle);
    if (shape == RimShape::Fan) out.Local(0.0f, 0.0f, c0);
    // The parity of the vertex number picks the radius pair. Vertex n falls back on vertex 0 only
    // if both use the same pair, so a star needs an even n; a smooth rim closes with any n.
    ForRim(start, n, [&](int i, float a) {
        const float c = mathCos(a), s = mathSin(a);
        const bool odd = (i & 1) != 0;
        if (shape == RimShape::Ring) {
            // The inner point goes before the outer one at each position, so the strip zigzags
            // across the band. A fan or outline doesn't use inner at all.
            out.Local((odd ? inner.rx1 : inner.rx0) * c, (odd ? inner.ry1 : inner.ry0) * s, c0);
        }
        out.Local((odd ? outer.rx1 : outer.rx0) * c, (odd ? outer.ry1 : outer.ry0) * s,
                  shape == RimShape::Outline ? c0 : c1);
    });
    const plat::PrimitiveType type = shape == RimShape::Fan    ? plat::PrimitiveType::TriangleFan
                                     : shape == RimShape::Ring ? plat::PrimitiveType::TriangleStrip
                                                               : plat::PrimitiveType::LineStrip;
    // Each of the n segments is one triangle in a fan, one line in an outline and two triangles in
    // a ring.
    const int primitives = shape == RimShape::Ring ? 2 * n : n;
    ctrl.PrimDraw(type, primitives, out.Count(), out.Count(), depthAlways);
    return 0;
}

}  // namespace

// r is a radius, not a diameter. The circle has no turn of its own, so the rotation is passed as
// the start angle and only moves the corners of the n-sided figure.
int SprtCtrlInf::FillCircle(float x, float y, float r, float start, int n, uint32_t centre,
                            uint32_t rim) {
    return DrawRim(*this, RimShape::Fan, RimRoom(RimShape::Fan, n), x, y, start, 0.0f, n,
                   Round(r), Round(r), centre, rim, true);
}

int SprtCtrlInf::CircleOutline(float x, float y, float r, float start, int n, uint32_t color) {
    return DrawRim(*this, RimShape::Outline, RimRoom(RimShape::Outline, n), x, y, start, 0.0f, n,
                   Round(r), Round(r), color, color, false);
}

int SprtCtrlInf::DrawRing(float x, float y, float r, float thickness, float start, int n,
                          uint32_t inner, uint32_t outer) {
    // r is the middle of the band: a radius of 20 and a thickness of 4 give 18 and 22. A thickness
    // above 2r would make the inner radius negative.
    const float t = thickness / 2.0f;
    return DrawRim(*this, RimShape::Ring, RimRoom(RimShape::Ring, n), x, y, start, 0.0f, n,
                   Round(r - t), Round(r + t), inner, outer, false);
}

int SprtCtrlInf::FillEllipse(float x, float y, float rx, float ry, float angle, int n,
                             uint32_t centre, uint32_t rim) {
    // Here the rotation must go in as the turn, with a start of 0. As a start angle it would only
    // slide the vertices along an ellipse that still lay along the axes.
    const Rim e{rx, ry, rx, ry};
    return DrawRim(*this, RimShape::Fan, RimRoom(RimShape::Fan, n), x, y, 0.0f, angle, n, e, e,
                   centre, rim, true);
}

// Room for one more vertex than it writes.
int SprtCtrlInf::EllipseOutline(float x, float y, float rx, float ry, float angle, int n,
                                uint32_t color) {
    const Rim e{rx, ry, rx, ry};
    return DrawRim(*this, RimShape::Outline, RimRoom(RimShape::Fan, n), x, y, 0.0f, angle, n, e,
                   e, color, color, true);
}

int SprtCtrlInf::DrawEllipseRing(float x, float y, float rx, float ry, float thickness,
                                 float angle, int n, uint32_t inner, uint32_t outer) {
    // Half the thickness is added to or taken from both radii, so the band has the full thickness
    // where it crosses the ellipse's two axes.
    const float t = thickness / 2.0f;
    const Rim in{rx - t, ry - t, rx - t, ry - t};
    const Rim out{rx + t, ry + t, rx + t, ry + t};
    return DrawRim(*this, RimShape::Ring, RimRoom(RimShape::Ring, n), x, y, 0.0f, angle, n, in,
                   out, inner, outer, true);
}

int SprtCtrlInf::FillStar(float x, float y, float a, float b, float start, int n,
                          uint32_t centre, uint32_t rim) {
    // Even vertices lie at a and odd ones at b, so n counts tips and notches together: n = 10
    // draws a five-pointed star. Since x and y share a radius, the start angle is enough to turn
    // the whole star.
    const Rim star{a, a, b, b};
    return DrawRim(*this, RimShape::Fan, RimRoom(RimShape::Fan, n), x, y, start, 0.0f, n, star,
                   star, centre, rim, true);
}

int SprtCtrlInf::StarOutline(float x, float y, float a, float b, float start, int n,
                             uint32_t color) {
    const Rim star{a, a, b, b};
    return DrawRim(*this, RimShape::Outline, RimRoom(RimShape::Outline, n), x, y, start, 0.0f, n,
                   star, star, color, color, false);
}

int SprtCtrlInf::DrawStarRing(float x, float y, float a, float b, float thickness, float start,
                              int n, uint32_t inner, uint32_t outer) {
    // The thickness is measured along the radius through each vertex, not square to the star's
    // edges. With a = 20, b = 10 and thickness 4 the inner star uses 18 and 8, the outer one 22
    // and 12.
    const float t = thickness / 2.0f;
    const Rim in{a - t, a - t, b - t, b - t};
    const Rim out{a + t, a + t, b + t, b + t};
    return DrawRim(*this, RimShape::Ring, RimRoom(RimShape::Ring, n), x, y, start, 0.0f, n, in,
                   out, inner, outer, false);
}

// ---------------------------------------------------------------------------
// Rounded rectangles: the rim of a circle of the corner radius, starting at
// -pi, each quarter of it pushed out to its corner.

namespace {

// Picks the corner whose circle centre vertex i belongs to. For n = 16, vertices 0-3, 4-7, 8-11
// and 12-15 take the four corners in turn, and the jump in offset between groups makes the
// straight sides. A multiple of 4 shares the vertices out evenly.
void CornerOffset(int i, int n, float hx, float hy, float& ox, float& oy) {
    // Vertex n goes back to the first corner to meet vertex 0. Left to the last branch it would
    // stay at the fourth corner, and the side between them would be missing. This needs n of at
    // least 4, or vertex 0 isn't in the first corner either.
    if (i < n / 4 || i == n) {
        ox = -hx, oy = -hy;
    } else if (i < 2 * n / 4) {
        ox = hx, oy = -hy;
    } else if (i < 3 * n / 4) {
        ox = hx, oy = hy;
    } else {
        ox = -hx, oy = hy;
    }
}

// hx and hy reach from the middle of the shape to the centres of the corner circles, not to its
// edges. The edges lie a further radius out.
int RoundRect(SprtCtrlInf& ctrl, RimShape shape, float x, float y, float hx, float hy,
              float radius, float thickness, float angle, int n, uint32_t c0, uint32_t c1) {
    if (n < 1) return 0;
    // An outline reserves as much as a fan, one vertex more than it writes, so it is refused one
    // vertex sooner than its own count would require.
    const int64_t room = shape == RimShape::Ring ? RimRoom(RimShape::Ring, n)
                                                 : RimRoom(RimShape::Fan, n);
    sprtVERTEXD* v = ctrl.PrimRoom(room);
    if (v == nullptr) return 0;
    Writer out(v, ctrl, x, y, angle);
    if (shape == RimShape::Fan) out.Local(0.0f, 0.0f, c0);
    const float t = thickness / 2.0f;
    // The start must be -pi: CornerOffset assumes the first quarter of the rim has negative x and
    // y, the second positive x and negative y, and so on. Another start would push vertices
    // towards the wrong corners.
    ForRim(-kPi, n, [&](int i, float a) {
        const float c = mathCos(a), s = mathSin(a);
        float ox, oy;
        CornerOffset(i, n, hx, hy, ox, oy);
        if (shape == RimShape::Ring) {
            out.Local((radius - t) * c + ox, (radius - t) * s + oy, c0);
            out.Local((radius + t) * c + ox, (radius + t) * s + oy, c1);
        } else {
            out.Local(radius * c + ox, radius * s + oy, shape == RimShape::Fan ? c1 : c0);
        }
    });
    const plat::PrimitiveType type = shape == RimShape::Fan    ? plat::PrimitiveType::TriangleFan
                                     : shape == RimShape::Ring ? plat::PrimitiveType::TriangleStrip
                                                               : plat::PrimitiveType::LineStrip;
    const int primitives = shape == RimShape::Ring ? 2 * n : n;
    ctrl.PrimDraw(type, primitives, out.Count(), out.Count(), true);
    return 0;
}

}  // namespace

int SprtCtrlInf::FillRoundRect(float x, float y, float w, float h, float radius, float angle,
                               int n, uint32_t centre, uint32_t rim) {
    // Taking a radius off each side leaves the box of corner centres. For 100 by 60 with radius
    // 10, hx is 40 and hy 20, and the edges come out at 50 and 30 as asked. A radius over half a
    // side would make that half-extent negative.
    return RoundRect(*this, RimShape::Fan, x, y, (w - 2.0f * radius) / 2.0f,
                     (h - 2.0f * radius) / 2.0f, radius, 0.0f, angle, n, centre, rim);
}

int SprtCtrlInf::RoundRectOutline(float x, float y, float w, float h, float radius, float angle,
                                  int n, uint32_t color) {
    return RoundRect(*this, RimShape::Outline, x, y, (w - 2.0f * radius) / 2.0f,
                     (h - 2.0f * radius) / 2.0f, radius, 0.0f, angle, n, color, color);
}

int SprtCtrlInf::DrawRoundRectFrame(float x, float y, float innerW, float innerH, float radius,
                                    float thickness, float angle, int n, uint32_t inner,
                                    uint32_t outer) {
    // innerW and innerH are the box of corner centres, with the radii already taken off by the
    // caller, unlike the full size FillRoundRect takes. The radius runs to the middle of the band.
    return RoundRect(*this, RimShape::Ring, x, y, innerW / 2.0f, innerH / 2.0f, radius, thickness,
                     angle, n, inner, outer);
}

// ---------------------------------------------------------------------------
// Polygons and polylines

int SprtCtrlInf::FillPolygon(int m, float ox, float oy, const FVector2* points,
                             const uint32_t* colors) {
    // Both arrays must hold at least m entries; only null pointers and an m below 1 are caught.
    if (m < 1 || points == nullptr || colors == nullptr) return 0;
    sprtVERTEXD* v = PrimRoom(static_cast<int64_t>(m) + 1);
    if (v == nullptr) return 0;
    Writer out(v, *this, ox, oy);
    for (int i = 0; i < m; ++i) out.Local(points[i].x, points[i].y, colors[i]);
    // The fan spreads from points[0], so the outline should be convex, or at least wholly visible
    // from that point. Five points give three triangles; fewer than three points draw nothing.
    PrimDraw(plat::PrimitiveType::TriangleFan, m - 2, m, m, false);
    return 0;
}

int SprtCtrlInf::DrawPolyline(int m, float ox, float oy, const FVector2* points,
                              const uint32_t* colors) {
    if (m < 1 || points == nullptr || colors == nullptr) return 0;
    sprtVERTEXD* v = PrimRoom(static_cast<int64_t>(m) + 1);
    if (v == nullptr) return 0;
    Writer out(v, *this, ox, oy);
    for (int i = 0; i < m; ++i) out.Local(points[i].x, points[i].y, colors[i]);
    // m points make m - 1 lines, and nothing joins the last to the first. A caller wanting a
    // closed line repeats the first point at the end.
    PrimDraw(plat::PrimitiveType::LineStrip, m - 1, m, m, false);
    return 0;
}

// Draws the line as a band: each point becomes two, pushed half the width to either side of the
// local direction, and a triangle strip joins the pairs.
int SprtCtrlInf::DrawThickPolyline(int m, float ox, float oy, const FVector2* points,
                                   const uint32_t* colors, float width, bool closed) {
    if (m < 1 || points == nullptr || colors == nullptr) return 0;
    sprtVERTEXD* v = PrimRoom(2 * static_cast<int64_t>(m));
    if (v == nullptr) return 0;
    auto diff = [&](int a, int b) {
        return FVector2{points[a].x - points[b].x, points[a].y - points[b].y};
    };
    auto add = [](FVector2 a, FVector2 b) { return FVector2{a.x + b.x, a.y + b.y}; };
    const int last = m - 1;
    // A lone point has no direction.
    const FVector2 first = m > 1 ? (closed ? add(diff(1, 0), diff(0, last)) : diff(1, 0))
                                 : FVector2{0.0f, 0.0f};
    Writer out(v, *this, ox, oy);
    for (int i = 0; i < m; ++i) {
        FVector2 d;
        if (i == 0 || m == 1) {
            d = first;
        } else if (i == last) {
            d = closed ? first : diff(last, last - 1);
        } else {
            // An inner point takes the sum of the segments on either side, which equals the next
            // point minus the previous one. The longer segment therefore has more say in the
            // direction at a bend.
            d = add(diff(i, i - 1), diff(i + 1, i));
        }
        // (d.y, -d.x) is the direction turned a quarter. For d = (4, 0) and width 6 it is (0, -4),
        // then (0, -1), then (0, -3), so the pair lies 3 to either side of the point.
        float nx = d.y, ny = -d.x;
        const float length = std::sqrt(nx * nx + ny * ny);
        // A zero direction, from a lone point, coinciding points or a line doubling back on
        // itself, is left undivided to avoid dividing by zero. Its offsets stay close to zero and
        // the band pinches together there.
        if (length >= kNearZero) nx /= length, ny /= length;
        nx *= width / 2.0f, ny *= width / 2.0f;
        out.Local(points[i].x + nx, points[i].y + ny, colors[i]);
        out.Local(points[i].x - nx, points[i].y - ny, colors[i]);
    }
    // Each gap between neighbouring points is two triangles: four points give 8 vertices and 6
    // triangles. A lone point gives none.
    PrimDraw(plat::PrimitiveType::TriangleStrip, 2 * m - 2, 2 * m, 2 * m, false);
    return 0;
}

// ---------------------------------------------------------------------------
// Render types 16-22 and 26-46

int SprtCtrlInf::DrawSprtPrimType(SprtInf* s) {
    FVector p;
    s->GetWorldPos(p);
    float w = s->GetDrawWidth();
    float h = s->GetDrawHeight();
    // Brings the drawn size from the sprite's resolution mode into frame pixels, because Writer
    // adds local offsets without converting them.
    const float k = g_app.Space().FramePixelsPer(SizeUnit(s->resolutionMode));
    w *= k, h *= k;
    float r = s->rotation.z;
    // Only the immediate parent's own rotation is added; one set further up the chain isn't picked
    // up here.
    if (s->parent != nullptr && (s->flags & SprtInf::kFlagIgnoreParent) == 0) {
        r += s->parent->rotation.z;
    }
    const float s2 = s->GetWorldScale2X();
    // The segment count for the rim shapes. Below 1 they draw nothing.
    const int n = s->vars[0];
    const float f0 = s->fvars[0], f1 = s->fvars[1];
    const uint32_t c1 = s->color, c2 = s->color2;
    // Used by the line and the rectangle outline alone, which stay one colour unless a colour mode
    // is set. The other two-colour types take color2 whatever the mode.
    const uint32_t end = s->ColorMode() != 0 ? c2 : c1;
    // Anchors reach only the rectangles, the line and the triangle. The other shapes are placed
    // with their centre on the sprite's position.
    const int ha = s->anchorX, va = s->anchorY;
    const float x = p.x, y = p.y;
    SetSprtStates(s);
    switch (s->renderType) {
        case 16:
            return FillRect(x, y, w, h, r, c1, c1, ha, va);
        case 17:
            // For the circles, rings and stars the drawn width is a radius, so a width of 20 makes
            // a circle 40 across.
            return FillCircle(x, y, w, r, n, c1, c2);
        case 18:
            return CircleOutline(x, y, w, r, n, c1);
        case 19:
            return DrawRing(x, y, w, h, r, n, c1, c2);
        case 20:
            return FillRect(x, y, w, h, r, c1, c2, ha, va);
        case 21:
            return FillRectSoft(x, y, w, h, r, c1, c1, ha, va);
        case 22:
            return FillRectSoft(x, y, w, h, r, c1, c2, ha, va);
        case 26:
            return DrawLine(x, y, w, r, c1, end, ha);
        case 27:
            return RectOutline(x, y, w, h, r, c1, end, ha, va);
        case 28:
            return FillTriangle(x, y, w, h, r, c1, c2, ha, va);
        case 29:
            // Types 19, 29 and 30 differ in where the band lies against radius w. With w = 20 and
            // h = 4 they cover 18-22, 20-24 and 16-20: astride, outside and inside. The ellipse
            // rings 34-36 and star rings 44-46 follow the same order.
            return DrawRing(x, y, w + h / 2.0f, h, r, n, c1, c2);
        case 30:
            return DrawRing(x, y, w - h / 2.0f, h, r, n, c1, c2);
        case 31:
            // s2 is the radius along local x and the drawn width the one along local y, here and
            // in the other ellipse types.
            return FillEllipse(x, y, s2, w, r, n, c1, c2);
        case 32:
            return DrawPoint(x, y, c1);
        case 33:
            return EllipseOutline(x, y, s2, w, r, n, c1);
        case 34:
            return DrawEllipseRing(x, y, s2, w, h, r, n, c1, c2);
        case 35:
            return DrawEllipseRing(x, y, s2 + h / 2.0f, w + h / 2.0f, h, r, n, c1, c2);
        case 36:
            return DrawEllipseRing(x, y, s2 - h / 2.0f, w - h / 2.0f, h, r, n, c1, c2);
        case 37:
            return FillRoundRect(x, y, w, h, f0, r, n, c1, c2);
        case 38:
            return RoundRectOutline(x, y, w, h, f0, r, n, c1);
        case 39:
            // The frames also go astride, outside, inside, by shifting the radius while the corner
            // centres stay put. With w = 100, f0 = 10 and f1 = 4 the centres are 40 out, and types
            // 39, 40 and 41 cover 48-52, 50-54 and 46-50.
            return DrawRoundRectFrame(x, y, w - 2.0f * f0, h - 2.0f * f0, f0, f1, r, n, c1, c2);
        case 40:
            return DrawRoundRectFrame(x, y, w - 2.0f * f0, h - 2.0f * f0, f0 + f1 / 2.0f, f1, r,
                                      n, c1, c2);
        case 41:
            return DrawRoundRectFrame(x, y, w - 2.0f * f0, h - 2.0f * f0, f0 - f1 / 2.0f, f1, r,
                                      n, c1, c2);
        case 42:
            // The width is the radius of the even vertices and s2 that of the odd ones; whichever
            // is larger forms the tips.
            return FillStar(x, y, w, s2, r, n, c1, c2);
        case 43:
            return StarOutline(x, y, w, s2, r, n, c1);
        case 44:
            return DrawStarRing(x, y, w, s2, h, r, n, c1, c2);
        case 45:
            return DrawStarRing(x, y, w + h / 2.0f, s2 + h / 2.0f, h, r, n, c1, c2);
        case 46:
            return DrawStarRing(x, y, w - h / 2.0f, s2 - h / 2.0f, h, r, n, c1, c2);
        default:
            return 0;
    }
}
