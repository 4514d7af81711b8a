// World-space sprites under the current view's camera: billboards placed by
// projecting the sprite's point (plain and fogged), quads and strips that the
// device transforms with a world matrix built from the sprite.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>

#include "core/main.h"
#include "core/mathutil.h"
#include "core/mother.h"
#include "sprite/sprtexec.h"
#include "sprite/sprtlib.h"

namespace {

// Vertex-format cache values of the world-space draws.
constexpr int kFormatUnitQuad = 4;
constexpr int kFormatWorldVerts = 5;

int ClampByte(int v) {
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

// A float held to -512..512 and truncated; not a number gives 0. Past the
// byte range either way every result clamps alike, so this bounds what the
// fog rule adds to a byte without changing it.
int ByteShift(float v) {
    if (!(v == v)) return 0;
    return static_cast<int>(std::clamp(v, -512.0f, 512.0f));
}

// A colour word fogged at fraction t of the way into the fog: blue, green and
// red move towards the fog's, alpha is scaled by `keep`. Fog distances come
// from data, so t may be far outside 0..1 (an end just below the start), and
// the components need not be byte values.
uint32_t Fogged(uint32_t c, const FogInf& fog, float t, float keep) {
    uint32_t out = 0;
    for (int i = 0; i < 3; ++i) {
        const int64_t b = (c >> (8 * i)) & 0xffu;
        const int64_t f = mathTruncToInt(fog.color[i]);
        const float moved = static_cast<float>(b - f) * t;
        out |= static_cast<uint32_t>(ClampByte(static_cast<int>(b) - ByteShift(moved))) << (8 * i);
    }
    const float a = static_cast<float>(c >> 24) * keep;
    out |= static_cast<uint32_t>(ClampByte(ByteShift(a))) << 24;
    return out;
}

// The rotations of a device-transformed quad, by the rotation-order bits:
// 0 x, y, z; 1 x, z, y; 2 y, x, z; 3 y, z, x; 4 z, x, y; 5 z, y, x; 6 and 7 none.
constexpr int kRotationOrders[8][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0},
                                       {2, 0, 1}, {2, 1, 0}, {-1, -1, -1}, {-1, -1, -1}};

plat::Matrix Rotate(const plat::Matrix& m, int axis, float angle) {
    if (angle == 0.0f) return m;
    const plat::Matrix r = axis == 0   ? plat::RotationX(angle)
                           : axis == 1 ? plat::RotationY(angle)
                                       : plat::RotationZ(angle);
    return plat::Multiply(m, r);
}

float Axis(const FVector& v, int axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

}  // namespace

// ---------------------------------------------------------------------------
// Billboards

int SprtCtrlInf::CalcBillboardCorners(SprtInf* s, FVector* at) {
    const ViewInf& view = g_mother.CurrentView();
    const float theta = s->GetWorldRotation().z;
    const FVector p = s->pos + s->ownerOffset + s->scriptOffset;
    const plat::Matrix viewProj = plat::Multiply(view.view, view.projection);
    const plat::Vec3 a = plat::Project(plat::ToVec3(p), viewProj, view.viewport);
    if (!(a.z >= 0.0f && a.z <= 1.0f)) return -1;
    // Half the screen size of one world unit at the sprite's depth.
    const plat::Vec3 b = plat::Project(plat::ToVec3(p + view.side), viewProj, view.viewport);
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    const float k = std::sqrt(dx * dx + dy * dy + dz * dz) / 2.0f;
    const float w = k * s->size.x * s->scale.x * s->scale2.x;
    const float h = k * s->size.y * s->scale.y * s->scale2.y;
    const float c = mathCos(theta), sn = mathSin(theta);
    const float* hx = sprtexec::kAnchorX[sprtexec::AnchorRow(s->anchorX)];
    const float* vy = sprtexec::kAnchorY[sprtexec::AnchorRow(s->anchorY)];
    for (int i = 0; i < 4; ++i) {
        const float u = hx[i] * w;
        const float v = vy[i] * h;
        sprtVERTEXC& q = quadTemplate[i];
        q.x = u * c - v * sn + a.x;
        q.y = u * sn + v * c + a.y;
        q.z = a.z;
        q.rhw = 1.0f;
    }
    if (at != nullptr) *at = {a.x, a.y, a.z};
    return 0;
}

int SprtCtrlInf::DrawSprtBillboard(SprtInf* s) {
    if (CalcBillboardCorners(s) != 0) return -1;
    return EmitQuad(s, 0);
}

int SprtCtrlInf::DrawSprtBillboardFog(SprtInf* s) {
    if (CalcBillboardCorners(s) != 0) return -1;
    const ViewInf& view = g_mother.CurrentView();
    FVector p = s->pos + s->ownerOffset + s->scriptOffset;
    if (s->OriginMode() != 0 && s->parent == nullptr) {
        // In the unscaled first target, as the eye sees the playfield.
        const ScreenSpace space = g_app.Space();
        p.x += static_cast<float>(space.FieldOriginX());
        p.y += static_cast<float>(space.FieldOriginY());
    }
    const float d = (p - view.eye).Length();
    const float start = view.fog.nearZ;
    const float end = view.fog.farZ;
    const bool inFog = d > start;
    const float t = inFog ? (d - start) / (end - start) : 0.0f;
    const int mode = s->ColorMode();
    // Wholly in fog (or in a fog without depth) the coloured modes show nothing.
    if (mode <= 4 && inFog && !(t < 1.0f)) return -1;

    sprtVERTEXC* q = quadTemplate;
    if (mode <= 1 || mode == 4) {
        uint32_t c = mode == 0   ? s->color
                     : mode == 1 ? s->color2
                                 : colorMulWord255(s->color, s->color2);
        if (colorModOn) c = colorMulWord128(c, colorMod);
        if (inFog) c = Fogged(c, view.fog, t, 1.0f - t * t * t);
        if (mode <= 1 && (s->flags & SprtInf::kFlagNearFade) != 0) {
            if (s->nearFadeEnd >= d) return -1;
            if (d < s->nearFadeStart) {
                const float keep =
                    1.0f - (s->nearFadeStart - d) / (s->nearFadeStart - s->nearFadeEnd);
                const int a = mathTruncToInt(static_cast<float>(c >> 24) * keep);
                c = (c & 0x00ffffffu) | static_cast<uint32_t>(ClampByte(a)) << 24;
            }
        }
        q[0].color = q[1].color = q[2].color = q[3].color = c;
    } else if (mode == 2 || mode == 3) {
        uint32_t a = s->color, b = s->color2;
        if (inFog) {
            a = Fogged(a, view.fog, t, 1.0f - t);
            b = Fogged(b, view.fog, t, 1.0f - t);
        }
        // Left and right edges, or top and bottom.
        q[0].color = a;
        q[1].color = mode == 2 ? b : a;
        q[2].color = mode == 2 ? a : b;
        q[3].color = b;
    }
    return EmitQuad(s, 2);
}

// ---------------------------------------------------------------------------
// Device-transformed quads and strips

void SprtCtrlInf::Apply3DStates(SprtInf* s, const plat::Matrix& world) {
    plat::GfxDevice* dev = g_mother.device.get();
    SetSprtStates(s);
    if (dev != nullptr) dev->SetTransform(plat::TransformKind::World, world);
    const SprtDataInf* r = s->GetSprtData();
    const int textureId = r != nullptr ? r->textureId : -1;
    if (textureId != textureCache || r == nullptr) {
        textureCache = textureId;
        if (dev != nullptr) dev->SetTexture(GetTexture(textureId));
    }
    // Set again only for another rectangle, a scroll or a repeat.
    if (r != transformOwner || s->uvScroll.x != 0.0f || s->uvScroll.y != 0.0f ||
        s->uvScale.x != 1.0f || s->uvScale.y != 1.0f) {
        transformOwner = r;
        plat::Matrix m = s->texMatrix;
        m.m[0][0] = m.m[0][0] * s->uvScale.x;
        m.m[1][1] = m.m[1][1] * s->uvScale.y;
        m.m[2][0] = s->cornerUV[0][0] + s->uvScroll.x;
        m.m[2][1] = s->cornerUV[0][1] + s->uvScroll.y;
        if (dev != nullptr) dev->SetTransform(plat::TransformKind::Texture, m);
    }
}

int SprtCtrlInf::DrawSprt3D(SprtInf* s) {
    if (!s->IsActive() || (s->flags & SprtInf::kFlagVisible) == 0 || (s->color >> 24) == 0) {
        return -1;
    }
    Flush();
    if ((s->flags & SprtInf::kFlagNoDepthWrite) != 0) {
        g_mother.DisableZWrite();
    } else {
        g_mother.EnableZWrite();
    }

    plat::Matrix world = s->baseMatrix;
    const float res = g_app.Space().FramePixelsPer(SizeUnit(s->resolutionMode));
    world.m[0][0] = world.m[0][0] * (s->scale.x * s->scale2.x) * res;
    world.m[1][1] = world.m[1][1] * (s->scale.y * s->scale2.y) * res;
    const FVector rotation = s->GetWorldRotation();
    for (int axis : kRotationOrders[s->RotationOrder() & 7]) {
        if (axis >= 0) world = Rotate(world, axis, Axis(rotation, axis));
    }
    s->flags &= ~(SprtInf::kFlagRotationChanged | SprtInf::kFlagScaleChanged);
    FVector t{s->pos.x + s->ownerOffset.x + s->scriptOffset.x -
                  s->anchorOffset.x * s->scale.x * s->scale2.x,
              s->pos.y + s->ownerOffset.y + s->scriptOffset.y -
                  s->anchorOffset.y * s->scale.y * s->scale2.y,
              0.0f};
    s->AdjustWorldPos(t);
    world.m[3][0] = t.x;
    world.m[3][1] = t.y;
    world.m[3][2] = s->pos.z + s->ownerOffset.z + s->scriptOffset.z;
    s->worldMatrix = world;

    uint32_t factor = s->ColorMode() != 0 ? s->color2 : s->color;
    if (colorModOn) factor = colorMulWord128(factor, colorMod);
    plat::GfxDevice* dev = g_mother.device.get();
    if (factor != textureFactorCache) {
        textureFactorCache = factor;
        if (dev != nullptr) dev->SetTextureFactor(factor);
    }
    Apply3DStates(s, world);
    vertexFormatCache = kFormatUnitQuad;
    SetTexStageMode(1);
    const int q = sprtexec::AnchorRow(s->anchorY) * 3 + sprtexec::AnchorRow(s->anchorX);
    sprtVERTEX3T quad[4];
    for (int i = 0; i < 4; ++i) {
        const float* v = unitQuads[q][i];
        quad[i] = {v[0], v[1], v[2], v[3], v[4]};
    }
    ++counters[3];
    if (dev != nullptr) {
        dev->DrawUP<sprtVERTEX3T>(plat::PrimitiveType::TriangleStrip, 2,
                                  std::span<const sprtVERTEX3T>(quad, 4));
    }
    return 0;
}

int SprtCtrlInf::DrawSprt3DVerts(SprtInf* s, const sprtVERTEX3C* verts, int count) {
    if (!s->IsActive() || (s->flags & SprtInf::kFlagVisible) == 0) return -1;
    if (verts == nullptr || count < 3) return 0;
    Flush();
    if ((s->flags & SprtInf::kFlagNoDepthWrite) != 0) {
        g_mother.DisableZWrite();
    } else {
        g_mother.EnableZWrite();
    }
    s->baseMatrix = plat::Matrix::Identity();
    plat::Matrix world =
        plat::Scaling(s->scale.x * s->scale2.x, s->scale.y * s->scale2.y, 1.0f);
    world = Rotate(world, 0, s->rotation.x);
    world = Rotate(world, 1, s->rotation.y);
    world = Rotate(world, 2, s->rotation.z);
    FVector t = s->pos + s->ownerOffset + s->scriptOffset;
    if (s->OriginMode() == 0 && s->parent == nullptr) t = g_app.Space().UnscaledOf(t);
    world.m[3][0] = t.x;
    world.m[3][1] = t.y;
    world.m[3][2] = t.z;
    s->worldMatrix = world;
    Apply3DStates(s, world);
    vertexFormatCache = kFormatWorldVerts;
    // Texture times the vertex colours.
    SetTexStageMode(0);
    ++counters[3];
    if (plat::GfxDevice* dev = g_mother.device.get()) {
        dev->DrawUP<sprtVERTEX3C>(
            plat::PrimitiveType::TriangleStrip, count - 2,
            std::span<const sprtVERTEX3C>(verts, static_cast<size_t>(count)));
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Dispatch

namespace {

// World-space vertices of the user block: 2 x I0 (3 for the triangle), never
// more than the block holds.
int WorldVertCount(const SprtInf* s) {
    if (s->userVerts == nullptr || s->userVertsSize <= 0) return 0;
    const int64_t wanted = s->renderType == 48 ? 3 : 2 * static_cast<int64_t>(s->vars[0]);
    const int64_t held = s->userVertsSize / static_cast<int64_t>(sizeof(sprtVERTEX3C));
    return static_cast<int>(wanted < held ? wanted : held);
}

}  // namespace

// Types 5 and 7 have no settled place on screen and stay undrawn.
int SprtCtrlInf::DrawSprt3DType(SprtInf* s) {
    switch (s->renderType) {
        case 4:
            return DrawSprtBillboard(s);
        case 6:
            return DrawSprtBillboardFog(s);
        case 8:
        case 15:
            return DrawSprt3D(s);
        case 24:
        case 25:
        case 47:
        case 48:
            return DrawSprt3DVerts(s, static_cast<const sprtVERTEX3C*>(s->userVerts),
                                   WorldVertCount(s));
        default:
            return 0;
    }
}
