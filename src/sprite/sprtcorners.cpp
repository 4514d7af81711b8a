// The four corners of a sprite's quad in screen pixels, and texture
// coordinates taken from them.
#include <cstdint>

#include "core/main.h"
#include "core/mathutil.h"
#include "sprite/sprtexec.h"
#include "sprite/sprtlib.h"

namespace {

// A screen point as texture coordinates across the 640x480 screen.
void mapScreenToUV(float uv[2], const FVector& p) {
    const float u = p.x / kScreenWidth;
    const float v = p.y / kScreenHeight;
    uv[0] = u < 0.0f ? 0.0f : u;
    uv[1] = v < 0.0f ? 0.0f : v;
}

// A sprite's quad corners, turned or not; false without a rectangle, leaving
// `out` alone. The one implementation behind the draw path and CalcCorners.
bool QuadCorners(SprtInf& s, FVector out[4], bool rotated) {
    const SprtDataInf* r = s.GetSprtData();
    if (r == nullptr) return false;

    float sx = s.scale.x * s.scale2.x;
    float sy = s.scale.y * s.scale2.y;
    // One level: the direct parent's own scale products.
    if (s.parent != nullptr && (s.flags & SprtInf::kFlagIgnoreParent) == 0) {
        sx = sx * (s.parent->scale.x * s.parent->scale2.x);
        sy = sy * (s.parent->scale.y * s.parent->scale2.y);
    }
    const float k = g_app.Space().FramePixelsPer(SizeUnit(s.resolutionMode));
    sx = sx * k;
    sy = sy * k;

    float c = 1.0f;
    float sn = 0.0f;
    if (rotated) {
        const float angle = s.GetWorldRotation().z + r->rotationOffset;
        c = mathCos(angle);
        sn = mathSin(angle);
    }
    FVector world;
    s.GetWorldPos(world);
    const float z = s.pos.z + s.ownerOffset.z + s.scriptOffset.z;
    const float* hx = sprtexec::kAnchorX[sprtexec::AnchorRow(s.anchorX)];
    const float* vy = sprtexec::kAnchorY[sprtexec::AnchorRow(s.anchorY)];
    const float px = r->pivotX - s.anchorOffset.x;
    const float py = r->pivotY - s.anchorOffset.y;
    const float fx = r->sizeFactorX;
    const float fy = r->sizeFactorY;
    for (int i = 0; i < 4; ++i) {
        float x = (hx[i] * s.size.x - px) * fx * sx;
        float y = (vy[i] * s.size.y - py) * fy * sy;
        if (rotated) {
            const float rx = x * c - y * sn;
            const float ry = x * sn + y * c;
            x = rx;
            y = ry;
        }
        out[i] = {x + world.x, y + world.y, z};
    }
    return true;
}

// The corners of the flat quad render types: turned for type 1, plain for 0,
// 2 and 3; false for other types.
bool CornersOfType(SprtInf& s, FVector out[4]) {
    switch (s.renderType) {
        case 1:
            return QuadCorners(s, out, true);
        case 0:
        case 2:
        case 3:
            return QuadCorners(s, out, false);
        default:
            return false;
    }
}

}  // namespace

bool SprtCtrlInf::CalcQuadCorners(SprtInf* sprite, FVector out[4]) {
    return QuadCorners(*sprite, out, false);
}

bool SprtCtrlInf::CalcQuadCornersRotated(SprtInf* sprite, FVector out[4]) {
    return QuadCorners(*sprite, out, true);
}

void SprtInf::CalcCorners(FVector out[4]) {
    CornersOfType(*this, out);
}

namespace sprtexec {

// A sprite without quad corners keeps its texture coordinates.
void MapCornersToScreenUV(SprtInf& s) {
    FVector corners[4];
    if (!CornersOfType(s, corners)) return;
    for (int i = 0; i < 4; ++i) mapScreenToUV(s.cornerUV[i], corners[i]);
    s.uvExtent = {s.cornerUV[1][0] - s.cornerUV[0][0], s.cornerUV[2][1] - s.cornerUV[0][1]};
}

}  // namespace sprtexec
