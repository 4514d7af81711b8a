// Sprite rendering: the draw dispatch by render type, the flat-quad paths that
// batch into one frame-long vertex arena, and the caller-filled strips and fans.
#include <cmath>
#include <cstdint>
#include <span>

#include "core/mother.h"
#include "sprite/sprtlib.h"

namespace {

// Vertex-format cache values.
constexpr int kFormatQuadBatch = 1;
constexpr int kFormatScreenVerts = 3;

// Past this write position a quad is dropped (six or fewer vertices left).
constexpr int kQuadArenaLimit = SprtCtrlInf::kQuadArenaVertices - 6;

plat::GfxDevice* Device() {
    return g_mother.device.get();
}

// Nearest integer, halves away from zero. Floats this large are integers already.
inline float Nearest(float x) {
    if (!(std::fabs(x) < 8388608.0f)) return x;
    const float t = static_cast<float>(static_cast<int32_t>(x));
    const float d = x - t;  // exact below 2^23
    return d >= 0.5f ? t + 1.0f : d <= -0.5f ? t - 1.0f : t;
}

inline bool Refused(const SprtInf* s) {
    return (s->flags & SprtInf::kFlagVisible) == 0 || !s->IsActive() || (s->color >> 24) == 0;
}

// Vertices of a strip or fan from the user vertex block: 2 x I0, but never
// more than the block holds.
int UserVertCount(const SprtInf* s) {
    if (s->userVerts == nullptr || s->userVertsSize <= 0) return 0;
    const int64_t wanted = 2 * static_cast<int64_t>(s->vars[0]);
    const int64_t held = s->userVertsSize / static_cast<int64_t>(sizeof(sprtVERTEXC));
    return static_cast<int>(wanted < held ? wanted : held);
}

}  // namespace

// ---------------------------------------------------------------------------
// Frame and batch

void SprtCtrlInf::BeginFrame() {
    quadWrite_ = 0;
    quadRunStart_ = 0;
    quadRunCount_ = 0;
    primWrite_ = 0;
}

// A quad is the triangles (0, 1, 2) and (2, 1, 3) of its corners: both wind
// the same way, so a renderer can take an upright pair for one rectangle.
int SprtCtrlInf::PushQuad() {
    if (quadArena_ == nullptr || quadWrite_ >= kQuadArenaLimit) return 1;
    sprtVERTEXC* v = quadArena_ + quadWrite_;
    const sprtVERTEXC* q = quadTemplate;
    v[0] = q[0];
    v[1] = q[1];
    v[2] = q[2];
    v[3] = q[2];
    v[4] = q[1];
    v[5] = q[3];
    quadWrite_ += 6;
    ++quadRunCount_;
    return 0;
}

void SprtCtrlInf::Flush() {
    if (quadRunCount_ <= 0) return;
    const int quads = quadRunCount_;
    const sprtVERTEXC* first = quadArena_ + quadRunStart_;
    quadRunStart_ = quadWrite_;
    quadRunCount_ = 0;
    ++counters[3];
    if (plat::GfxDevice* dev = Device()) {
        dev->DrawUP<sprtVERTEXC>(
            plat::PrimitiveType::TriangleList, 2 * quads,
            std::span<const sprtVERTEXC>(first, 6 * static_cast<size_t>(quads)));
    }
}

plat::TextureId SprtCtrlInf::GetTexture(int textureId) const {
    if (textureId < 0) return {};
    const SprtGroupInf* group = Group(textureId >> 8);
    return group != nullptr ? group->GetTexture(textureId & 255) : plat::TextureId{};
}

// ---------------------------------------------------------------------------
// Dispatch

int SprtCtrlInf::DrawSprt(SprtInf* s) {
    if ((s->flags & SprtInf::kFlagVisible) == 0) return -1;
    // Effects draw even for sprites refused below.
    if (s->effect != nullptr) s->effect->Draw();
    if (!s->IsActive() || s->deleteMark != 0) return -1;
    g_mother.DisableZWrite();

    const int type = s->renderType;
    if ((type <= 8 || type == 15) && (s->color >> 24) == 0 && (s->color2 >> 24) == 0) return -1;
    switch (type) {
        case 0:
            return DrawSprtQuad(s);
        case 1:
        case 3:
            return DrawSprtQuadRotated(s);
        case 2:
            return DrawSprtQuadUnsnapped(s);
        case 9:
        case 12:
        case 13:
        case 14:
            return DrawSprtVerts(s);
        case 11:
            return DrawSprtFan(s);
        case 15:
        case 48: {
            g_mother.EnableFog();
            const int result = DrawSprt3DType(s);
            g_mother.DisableFog();
            return result;
        }
        case 4:
        case 5:
        case 6:
        case 7:
        case 8:
        case 24:
        case 25:
        case 47:
            return DrawSprt3DType(s);
        default:
            if ((type >= 16 && type <= 22) || (type >= 26 && type <= 46)) {
                return DrawSprtPrimType(s);
            }
            return 0;  // 10, 23 and 49 up draw nothing
    }
}

// ---------------------------------------------------------------------------
// Flat quads

int SprtCtrlInf::DrawSprtQuad(SprtInf* s) {
    FVector corners[4];
    if (!CalcQuadCorners(s, corners)) return -1;
    return EmitCorners(s, 1, corners);
}

int SprtCtrlInf::DrawSprtQuadUnsnapped(SprtInf* s) {
    FVector corners[4];
    if (!CalcQuadCorners(s, corners)) return -1;
    return EmitCorners(s, 0, corners);
}

int SprtCtrlInf::DrawSprtQuadRotated(SprtInf* s) {
    FVector corners[4];
    if (!CalcQuadCornersRotated(s, corners)) return -1;
    return EmitCorners(s, 0, corners);
}

int SprtCtrlInf::EmitQuad(SprtInf* s, int flags) {
    return EmitCorners(s, flags, nullptr);
}

namespace {

inline void PutVertex(sprtVERTEXC& d, float x, float y, float z, float rhw, uint32_t color, float u,
                      float v) {
    d.x = x, d.y = y, d.z = z, d.rhw = rhw, d.color = color, d.u = u, d.v = v;
}

}  // namespace

// Works on named values and writes each vertex once: vertices written field by
// field and read back whole (or arrays read back as vectors) stall on store
// forwarding, which costs more than the rest of the quad.
int SprtCtrlInf::EmitCorners(SprtInf* s, int flags, const FVector* corners) {
    sprtVERTEXC* t = quadTemplate;
    // The view's origin in the target, with its shake.
    const FVector o = InTarget({quadOffsetX, quadOffsetY, 0.0f});
    const float ox = o.x;
    const float oy = o.y;
    float x0, x1, x2, x3, y0, y1, y2, y3, z0, z1, z2, z3, w0, w1, w2, w3;
    if (corners != nullptr) {
        x0 = corners[0].x + ox, y0 = corners[0].y + oy, z0 = corners[0].z;
        x1 = corners[1].x + ox, y1 = corners[1].y + oy, z1 = corners[1].z;
        x2 = corners[2].x + ox, y2 = corners[2].y + oy, z2 = corners[2].z;
        x3 = corners[3].x + ox, y3 = corners[3].y + oy, z3 = corners[3].z;
        w0 = w1 = w2 = w3 = 1.0f;
    } else {
        x0 = t[0].x + ox, y0 = t[0].y + oy, z0 = t[0].z, w0 = t[0].rhw;
        x1 = t[1].x + ox, y1 = t[1].y + oy, z1 = t[1].z, w1 = t[1].rhw;
        x2 = t[2].x + ox, y2 = t[2].y + oy, z2 = t[2].z, w2 = t[2].rhw;
        x3 = t[3].x + ox, y3 = t[3].y + oy, z3 = t[3].z, w3 = t[3].rhw;
    }
    if (flags & 1) {
        const float left = Nearest(x0) - 0.5f;
        const float top = Nearest(y0) - 0.5f;
        const float right = Nearest(x1) - 0.5f;
        const float bottom = Nearest(y2) - 0.5f;
        x0 = x2 = left;
        y0 = y1 = top;
        x1 = x3 = right;
        y2 = y3 = bottom;
    }

    const ViewInf& view = g_mother.CurrentView();
    if ((x0 < view.clipLeft && x1 < view.clipLeft && x2 < view.clipLeft && x3 < view.clipLeft) ||
        (y0 < view.clipTop && y1 < view.clipTop && y2 < view.clipTop && y3 < view.clipTop) ||
        (x0 > view.clipRight && x1 > view.clipRight && x2 > view.clipRight &&
         x3 > view.clipRight) ||
        (y0 > view.clipBottom && y1 > view.clipBottom && y2 > view.clipBottom &&
         y3 > view.clipBottom)) {
        return 0;
    }

    const SprtDataInf* r = s->GetSprtData();
    if (r == nullptr) return 0;
    if (r->textureId != textureCache) {
        Flush();
        textureCache = r->textureId;
        if (plat::GfxDevice* dev = Device()) dev->SetTexture(GetTexture(r->textureId));
    }
    if (vertexFormatCache != kFormatQuadBatch) {
        Flush();
        vertexFormatCache = kFormatQuadBatch;
    }

    uint32_t c0, c1, c2, c3;
    const int mode = s->ColorMode();
    if ((flags & 2) != 0 || mode > 4) {
        // Colours already in the template stay.
        c0 = t[0].color, c1 = t[1].color, c2 = t[2].color, c3 = t[3].color;
    } else if (mode == 2 || mode == 3) {
        uint32_t a = s->color;
        uint32_t b = s->color2;
        if (colorModOn) {
            a = colorMulWord128(a, colorMod);
            b = colorMulWord128(b, colorMod);
        }
        // Gradient: left and right edges, or top and bottom.
        c0 = a;
        c1 = mode == 2 ? b : a;
        c2 = mode == 2 ? a : b;
        c3 = b;
    } else {
        uint32_t k = mode == 0   ? s->color
                     : mode == 1 ? s->color2
                                 : colorMulWord255(s->color, s->color2);
        if ((s->flags & SprtInf::kFlagInheritColor) != 0 && s->parent != nullptr) {
            k = colorMulWord128(k, s->parent->resolvedColor);
        }
        s->resolvedColor = k;
        if (colorModOn) k = colorMulWord128(k, colorMod);
        c0 = c1 = c2 = c3 = k;
    }

    ApplyStates(s);
    SetTexStageMode(s->AlphaSource() == 3 ? 3 : 0);

    const float eu = s->uvExtent.x * s->uvScale.x;
    const float ev = s->uvExtent.y * s->uvScale.y;
    const float u0 = s->cornerUV[0][0] + s->uvScroll.x;
    const float u1 = u0 + eu;
    const float u2 = s->cornerUV[2][0] + s->uvScroll.x;
    const float u3 = u2 + eu;
    const float v0 = s->cornerUV[0][1] + s->uvScroll.y;
    const float v2 = v0 + ev;
    const float v1 = s->cornerUV[1][1] + s->uvScroll.y;
    const float v3 = v1 + ev;

    PutVertex(t[0], x0, y0, z0, w0, c0, u0, v0);
    PutVertex(t[1], x1, y1, z1, w1, c1, u1, v1);
    PutVertex(t[2], x2, y2, z2, w2, c2, u2, v2);
    PutVertex(t[3], x3, y3, z3, w3, c3, u3, v3);
    // As PushQuad, from the values rather than the template; a full arena
    // drops the quad silently.
    if (quadArena_ == nullptr || quadWrite_ >= kQuadArenaLimit) return 0;
    sprtVERTEXC* out = quadArena_ + quadWrite_;
    PutVertex(out[0], x0, y0, z0, w0, c0, u0, v0);
    PutVertex(out[1], x1, y1, z1, w1, c1, u1, v1);
    PutVertex(out[2], x2, y2, z2, w2, c2, u2, v2);
    PutVertex(out[3], x2, y2, z2, w2, c2, u2, v2);
    PutVertex(out[4], x1, y1, z1, w1, c1, u1, v1);
    PutVertex(out[5], x3, y3, z3, w3, c3, u3, v3);
    quadWrite_ += 6;
    ++quadRunCount_;
    return 0;
}

// ---------------------------------------------------------------------------
// Caller-filled strips and fans

namespace {

void DrawScreenVerts(SprtCtrlInf& ctrl, SprtInf* s, sprtVERTEXC* verts, int count,
                     plat::PrimitiveType type) {
    ctrl.Flush();
    // Once per vertex list; whoever refills the list clears the flag.
    if ((s->flags & SprtInf::kFlagVertsOffset) == 0) {
        for (int i = 0; i < count; ++i) {
            const FVector at = ctrl.InTarget({verts[i].x, verts[i].y, 0.0f});
            verts[i].x = at.x;
            verts[i].y = at.y;
        }
        s->flags |= SprtInf::kFlagVertsOffset;
    }
    plat::GfxDevice* dev = Device();
    const SprtDataInf* r = s->GetSprtData();
    const int textureId = r != nullptr ? r->textureId : -1;
    if (textureId != ctrl.textureCache || r == nullptr) {
        ctrl.textureCache = textureId;
        if (dev != nullptr) dev->SetTexture(ctrl.GetTexture(textureId));
    }
    ctrl.vertexFormatCache = kFormatScreenVerts;
    ctrl.ApplyStates(s);
    if (type == plat::PrimitiveType::TriangleStrip) {
        ctrl.SetTexStageMode(s->AlphaSource() == 3 ? 3 : 0);
    } else if (ctrl.stageModeCache != 0 && ctrl.stageModeCache != 2 && ctrl.stageModeCache != 3) {
        // The fan takes its second arguments from the vertex colour.
        ctrl.SetTexStageMode(0);
    }
    ++ctrl.counters[3];
    if (dev != nullptr) {
        dev->DrawUP<sprtVERTEXC>(type, count - 2,
                                 std::span<const sprtVERTEXC>(verts, static_cast<size_t>(count)));
    }
}

}  // namespace

int SprtCtrlInf::DrawSprtVerts(SprtInf* s) {
    return DrawSprtVerts(s, static_cast<sprtVERTEXC*>(s->userVerts), UserVertCount(s));
}

int SprtCtrlInf::DrawSprtFan(SprtInf* s) {
    return DrawSprtFan(s, static_cast<sprtVERTEXC*>(s->userVerts), UserVertCount(s));
}

int SprtCtrlInf::DrawSprtVerts(SprtInf* s, sprtVERTEXC* verts, int count) {
    if (Refused(s)) return -1;
    if (verts == nullptr || count < 3) return 0;
    DrawScreenVerts(*this, s, verts, count, plat::PrimitiveType::TriangleStrip);
    return 0;
}

int SprtCtrlInf::DrawSprtFan(SprtInf* s, sprtVERTEXC* verts, int count) {
    if (verts == nullptr || count < 3) return 0;
    DrawScreenVerts(*this, s, verts, count, plat::PrimitiveType::TriangleFan);
    return 0;
}
