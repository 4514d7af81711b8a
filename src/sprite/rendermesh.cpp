#include "sprite/rendermesh.h"

#include <new>

#include "core/main.h"
#include "core/memctrl.h"
#include "core/mother.h"
#include "game/gamestate.h"

void meshScreenToUV(float x, float y, float /*z*/, float* u, float* v) {
    const float w = static_cast<float>(g_app.layout.backBufferWidth);
    const float h = static_cast<float>(g_app.layout.backBufferHeight);
    const float mu = x / w;
    const float mv = y / h;
    *u = mu < 0.0f ? 0.0f : mu;
    *v = mv < 0.0f ? 0.0f : mv;
}

RenderMeshInf::RenderMeshInf(int rowCount, int columnCount, int mode, int sideNumber) {
    if (!g_mother.surfaceA) return;
    // The grid divides by rows - 1 and columns - 1.
    if (rowCount < 2 || columnCount < 2 || rowCount > 4096 || columnCount > 4096) return;
    SetSide(sideNumber);
    const size_t strips_ = static_cast<size_t>(rowCount) - 1;
    const size_t count = static_cast<size_t>(rowCount) * static_cast<size_t>(columnCount);
    stripIds = static_cast<SprtID*>(MemCtrlInf::Malloc(strips_ * sizeof(SprtID), "SprtID"));
    strips = static_cast<SprtInf**>(MemCtrlInf::Malloc(strips_ * sizeof(SprtInf*), "SprtInf*"));
    verts =
        static_cast<sprtVERTEXC*>(MemCtrlInf::Malloc(count * sizeof(sprtVERTEXC), "sprtVERTEXC"));
    points = static_cast<FVector*>(MemCtrlInf::Malloc(count * sizeof(FVector), "FVector"));
    if (stripIds == nullptr || strips == nullptr || verts == nullptr || points == nullptr) {
        Free();
        return;
    }
    rows = rowCount;
    columns = columnCount;
    mode_ = mode;
    for (size_t i = 0; i < strips_; ++i) {
        new (&stripIds[i]) SprtID();
        strips[i] = nullptr;
    }
    for (size_t i = 0; i < count; ++i) {
        verts[i] = {0.0f, 0.0f, 0.0f, 1.0f, 0xFFFFFFFFu, 0.0f, 0.0f};
        points[i] = FVector();
    }

    int script = 0;
    int layer = kPlainLayer;
    if (mode != 0) {
        const int width = g_app.layout.backBufferWidth;
        script = width == 640 ? kScript640 : width == 960 ? kScript960 : kScriptOther;
        layer = kLayer;
    }
    g_mother.SetupLineStripSprite(&head, 2, script);
    if (SprtInf* h = head.GetSprt()) {
        h->userData = this;
        head.Hide();
        if (mode != 0) h->SetLayer(kLayer);
    }
    for (int i = 0; i < rows - 1; ++i) {
        g_mother.SetupLineStripSprite(&stripIds[i], columns, script);
        SprtInf* s = stripIds[i].GetSprt();
        strips[i] = s;
        if (s == nullptr) continue;
        s->blendMode = 0;
        s->SetLayer(layer);
        s->SetOriginMode(0);  // screen space
    }
}

RenderMeshInf::~RenderMeshInf() {
    head.Delete();
    if (stripIds != nullptr) {
        for (int i = 0; i < rows - 1; ++i) stripIds[i].Delete();
    }
    Free();
}

void RenderMeshInf::Free() {
    MemCtrlInf::Free(verts);
    MemCtrlInf::Free(points);
    MemCtrlInf::Free(stripIds);
    MemCtrlInf::Free(strips);
    verts = nullptr;
    points = nullptr;
    stripIds = nullptr;
    strips = nullptr;
    rows = 0;
    columns = 0;
}

void RenderMeshInf::Delete(RenderMeshInf* mesh) {
    MemCtrlInf::Delete(mesh);
}

void RenderMeshInf::SetSide(int sideNumber) {
    side = sideNumber;
    sideRecord = g_gameState.elem48At(sideNumber);
}

void RenderMeshInf::LayGrid(float x, float y, float width, float height, float offsetX,
                            float offsetY) {
    if (rows == 0) return;
    const float stepX = width / static_cast<float>(rows - 1);
    const float stepY = height / static_cast<float>(columns - 1);
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            FVector& p = PointAt(i, j);
            p = {x + static_cast<float>(i) * stepX, y + static_cast<float>(j) * stepY, 0.0f};
            sprtVERTEXC& v = VertAt(i, j);
            v.x = p.x + offsetX;
            v.y = p.y + offsetY;
            v.z = 0.0f;
            v.rhw = 1.0f;
            v.color = 0xFFFFFFFFu;
            meshScreenToUV(p.x, p.y, p.z, &v.u, &v.v);
        }
    }
    UploadStrips();
}

void RenderMeshInf::SetGrid(float x, float y, float width, float height) {
    inField_ = false;
    const plat::Viewport& vp = g_mother.views[2].viewport;
    LayGrid(x, y, width, height, static_cast<float>(vp.x), static_cast<float>(vp.y));
}

void RenderMeshInf::SetGridInField(float x, float y, float width, float height) {
    inField_ = true;
    LayGrid(static_cast<float>(g_app.GetFieldOriginX(side)) + x,
            static_cast<float>(g_app.GetFieldOriginY(side)) + y, width, height, 0.0f, 0.0f);
}

sprtVERTEXC RenderMeshInf::ToFrame(const sprtVERTEXC& v) const {
    const float s = g_app.GetRenderScale();
    const float fieldX = static_cast<float>(g_app.GetFieldOriginX(side));
    const float fieldY = static_cast<float>(g_app.GetFieldOriginY(side));
    const float bw = static_cast<float>(g_app.layout.backBufferWidth);
    const float bh = static_cast<float>(g_app.layout.backBufferHeight);
    // The targets have the device's back-buffer size, which the borderless
    // modes make larger than the logical one the grid's samples were taken in.
    const float tw = static_cast<float>(g_app.layout.renderWidth);
    const float th = static_cast<float>(g_app.layout.renderHeight);
    // The frame's strips are drawn through the whole-screen view, whose origin
    // the strip drawing adds; the targets have none.
    const ViewInf& frame = g_mother.views[5];
    const ViewInf& held = g_mother.views[1];
    sprtVERTEXC out = v;
    out.x = frame.centreX - frame.originX + (v.x - fieldX) * s;
    out.y = frame.top - frame.originY + (v.y - fieldY) * s;
    if (tw > 0.0f && th > 0.0f) {
        out.u = (held.centreX + (v.u * bw - fieldX) * s) / tw;
        out.v = (held.top + (v.v * bh - fieldY) * s) / th;
    }
    return out;
}

sprtVERTEXC RenderMeshInf::ToScreen(const sprtVERTEXC& v) const {
    // The strips are drawn through the whole-screen view, whose origin (the
    // render offset) the strip drawing adds once more; the target holds the
    // logical screen from its corner, in the device's back-buffer size.
    const ViewInf& screen = g_mother.views[2];
    const float bw = static_cast<float>(g_app.layout.backBufferWidth);
    const float bh = static_cast<float>(g_app.layout.backBufferHeight);
    const float tw = static_cast<float>(g_app.layout.renderWidth);
    const float th = static_cast<float>(g_app.layout.renderHeight);
    sprtVERTEXC out = v;
    out.x = v.x - screen.originX;
    out.y = v.y - screen.originY;
    if (tw > 0.0f && th > 0.0f) {
        out.u = v.u * bw / tw;
        out.v = v.v * bh / th;
    }
    return out;
}

sprtVERTEXC RenderMeshInf::Placed(const sprtVERTEXC& v) const {
    if (mode_ == 0) return v;
    return inField_ ? ToFrame(v) : ToScreen(v);
}

void RenderMeshInf::UploadStrips() {
    if (rows == 0) return;
    const size_t room = static_cast<size_t>(columns) * 2 * sizeof(sprtVERTEXC);
    for (int i = 0; i < rows - 1; ++i) {
        // The strip may have been deleted under the mesh (a group teardown).
        SprtInf* s = stripIds[i].GetSprt();
        strips[i] = s;
        if (s == nullptr || s->userVerts == nullptr ||
            static_cast<size_t>(s->userVertsSize) < room) {
            continue;
        }
        auto* out = static_cast<sprtVERTEXC*>(s->userVerts);
        for (int j = 0; j < columns; ++j) {
            out[2 * j] = Placed(VertAt(i, j));
            out[2 * j + 1] = Placed(VertAt(i + 1, j));
        }
        // New positions: the drawing adds the view origin to them once more.
        s->flags &= ~SprtInf::kFlagVertsOffset;
    }
}
