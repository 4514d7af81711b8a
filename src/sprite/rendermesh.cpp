#include "sprite/rendermesh.h"

#include <new>

#include "core/main.h"
#include "core/memctrl.h"
#include "core/mother.h"
#include "game/gamestate.h"

void meshScreenToUV(float x, float y, float /*z*/, float* u, float* v) {
    const FVector share = g_app.Space().FrameShareOf({x, y, 0.0f});
    *u = share.x < 0.0f ? 0.0f : share.x;
    *v = share.y < 0.0f ? 0.0f : share.y;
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
        const int width = g_app.Space().FrameWidth();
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

void RenderMeshInf::LayGrid(float x, float y, float width, float height, bool inBuffer) {
    if (rows == 0) return;
    const ScreenSpace space = ScreenSpace::Current();
    const float stepX = width / static_cast<float>(rows - 1);
    const float stepY = height / static_cast<float>(columns - 1);
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            FVector& p = PointAt(i, j);
            p = {x + static_cast<float>(i) * stepX, y + static_cast<float>(j) * stepY, 0.0f};
            const FVector at = inBuffer ? space.BufferOf(p) : p;
            sprtVERTEXC& v = VertAt(i, j);
            v.x = at.x;
            v.y = at.y;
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
    LayGrid(x, y, width, height, true);
}

void RenderMeshInf::SetGridInField(float x, float y, float width, float height) {
    inField_ = true;
    const ScreenSpace space = g_app.Space();
    LayGrid(static_cast<float>(space.FieldOriginX()) + x,
            static_cast<float>(space.FieldOriginY()) + y, width, height, false);
}

namespace {

// A strip vertex's place as the strip drawing takes it, and the texture
// coordinates where the second target holds what it samples.
sprtVERTEXC Shown(const sprtVERTEXC& v, const FVector& frame, const FVector& sampled,
                  const ScreenSpace& space) {
    sprtVERTEXC out = v;
    out.x = frame.x;
    out.y = frame.y;
    // Without a device size there is no target to sample.
    if (space.BufferWidth() > 0 && space.BufferHeight() > 0) {
        const FVector uv = space.UvOfFrame(sampled);
        out.u = uv.x;
        out.v = uv.y;
    }
    return out;
}

}  // namespace

sprtVERTEXC RenderMeshInf::ToFrame(const sprtVERTEXC& v) const {
    // Laid in the unscaled first target, the grid is shown where the finished
    // picture has the playfield and samples it where the second target holds
    // it, both at the render scale.
    const ScreenSpace space = ScreenSpace::Current();
    const FVector shown = space.FrameOfFieldInPicture(space.FieldOfUnscaled({v.x, v.y, 0.0f}));
    const FVector place = space.FrameOfShare({v.u, v.v, 0.0f});
    return Shown(v, shown, space.FrameOfFieldInTargets(space.FieldOfUnscaled(place)), space);
}

sprtVERTEXC RenderMeshInf::ToScreen(const sprtVERTEXC& v) const {
    // Laid in the back buffer, the grid is shown where the frame has it and
    // samples the second target where the frame's point is.
    const ScreenSpace space = ScreenSpace::Current();
    return Shown(v, space.FrameOfBuffer({v.x, v.y, 0.0f}), space.FrameOfShare({v.u, v.v, 0.0f}),
                 space);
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
