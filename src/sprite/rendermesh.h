// A screen mesh: rows x columns points drawn as textured strips that sample
// the off-screen copy of the frame, so moving a point away from the place it
// samples warps the picture (ripples, shock waves, lens distortions). The
// owner lays the grid out, moves vertices each frame and uploads the strips.
#pragma once

#include <cstdint>

#include "core/mathutil.h"
#include "sprite/sprtlib.h"

struct GameSideInf;

// A frame position as the mesh keeps its sampling place: its share of the
// frame (see ScreenSpace::FrameShareOf); negatives become 0. z is not used.
void meshScreenToUV(float x, float y, float z, float* u, float* v);

class RenderMeshInf {
  public:
    static constexpr int kLayer = 27;
    static constexpr int kPlainLayer = 39;
    // Scripts of "text.anm" showing the off-screen target at back-buffer
    // widths 640, 960 and any other.
    static constexpr int kScript640 = 13;
    static constexpr int kScript960 = 14;
    static constexpr int kScriptOther = 15;

    // Mode nonzero samples the off-screen target; mode 0 uses script 0 on the
    // plain layer. Without an off-screen target, or with fewer than two rows
    // or columns, or when memory runs out, the mesh stays empty (rows 0) and
    // every operation does nothing.
    RenderMeshInf(int rows, int columns, int mode, int side);
    ~RenderMeshInf();
    RenderMeshInf(const RenderMeshInf&) = delete;
    RenderMeshInf& operator=(const RenderMeshInf&) = delete;

    // Runs the destructor and frees the mesh; null is ignored.
    static void Delete(RenderMeshInf* mesh);

    // A regular grid in frame pixels, its vertices in the back buffer (at the
    // render offset, as the whole-screen view's origin puts them), sampling
    // where they lie; then uploads.
    void SetGrid(float x, float y, float width, float height);
    // The same grid from the side's playfield origin in the unscaled first
    // target, where the playfield's layers draw. A mesh of a nonzero mode,
    // drawn over the finished frame, shows that field where the picture has
    // it (view 5) and samples it where the second target holds it (view 1),
    // both at the render scale, so its strips get mapped vertices.
    void SetGridInField(float x, float y, float width, float height);
    // Copies the vertices into the strips: strip i holds rows i and i + 1.
    void UploadStrips();
    void SetSide(int side);

    bool IsEmpty() const { return rows == 0; }
    sprtVERTEXC& VertAt(int row, int column) { return verts[row * columns + column]; }
    FVector& PointAt(int row, int column) { return points[row * columns + column]; }

    int rows = 0;
    int columns = 0;
    SprtID head{};  // hidden; carries the owner's per-frame callback
    SprtID* stripIds = nullptr;
    SprtInf** strips = nullptr;  // refreshed from stripIds at every upload
    sprtVERTEXC* verts = nullptr;
    FVector* points = nullptr;
    int side = 0;
    GameSideInf* sideRecord = nullptr;

  private:
    // The grid's points from (x, y); their vertices in the back buffer (the
    // frame at the render offset) or where the points are.
    void LayGrid(float x, float y, float width, float height, bool inBuffer);
    // A vertex of a field grid as the frame shows it (see SetGridInField).
    sprtVERTEXC ToFrame(const sprtVERTEXC& v) const;
    // A vertex of a screen grid as the frame shows it: where SetGrid put it
    // on the logical screen, sampling the target where that screen lies.
    sprtVERTEXC ToScreen(const sprtVERTEXC& v) const;
    // What a strip gets for a vertex, by the mode and the grid's kind.
    sprtVERTEXC Placed(const sprtVERTEXC& v) const;

    int mode_ = 0;
    bool inField_ = false;
    void Free();
};
