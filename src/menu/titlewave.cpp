/*
 * Sends a diagonal band of displacement and light across a grid of points, one step per frame.
 * After Build has made the mesh, each Step lays the grid, takes every point's offset and colour
 * from At, then advances the front and uploads the strips. At depends on its arguments alone; what
 * carries over between frames is the front, changed under the sprite lock.
 */
#include "menu/titlewave.h"

#include <algorithm>
#include <cmath>

#include "core/locktable.h"
#include "core/main.h"
#include "core/memctrl.h"
#include "core/rand.h"
#include "sprite/rendermesh.h"
#include "sprite/sprtlib.h"

namespace {

// A negative k brightens: 208 with k = 0.4 gives 124, while k = -1 would give 416 and is held at
// 255.
uint32_t ShadeByte(uint32_t colour, int shift, float k) {
    const float b = static_cast<float>((colour >> shift) & 0xFFu);
    const float v = std::clamp(b - b * k, 0.0f, 255.0f);
    return static_cast<uint32_t>(v) << shift;
}

}  // namespace

void TitleWaveInf::Build(int (*onFrame)(SprtInf*)) {
    auto guard = LockSlotGuard(kLockSprite);
    Delete();
    mesh = MemCtrlInf::New<RenderMeshInf>("title:5330 RenderMeshInf", kRows, kColumns, 1, 0);
    if (mesh != nullptr) mesh->head.SetCallback(onFrame);
    baseColour = kBaseColour;
    front = kStartFront;
}

void TitleWaveInf::Delete() {
    auto guard = LockSlotGuard(kLockSprite);
    RenderMeshInf::Delete(mesh);
    mesh = nullptr;
}

TitleWaveInf::PointWave TitleWaveInf::At(float front, uint32_t base, float x, float y) {
    const float d = x - y;
    const float e = std::fabs(front - d);
    const float f = e > kReach ? 0.0f : (kReach - e) / kReach;
    // One full turn takes 2400 units. On the front itself the move is (0, -30) and k is -1; 600
    // units behind it f is 0.4, the move about (-12, 0) and k about 0.4.
    const float a = Angle((front - d) / 40.0f * kTwoPi / 60.0f).Get();
    const float s = mathSin(a);
    const float c = mathCos(a);
    const float k = (s - c) * f;
    PointWave p;
    p.dx = -s * kPush * f;
    p.dy = -c * kPush * f;
    p.colour = (base & 0xFF000000u) | ShadeByte(base, 16, k) | ShadeByte(base, 8, k) |
               ShadeByte(base, 0, k);
    return p;
}

void TitleWaveInf::Step() {
    auto guard = LockSlotGuard(kLockSprite);
    if (mesh == nullptr || mesh->IsEmpty()) return;
    // The grid covers the frame; the wave runs in logical units.
    const ScreenSpace space = g_app.Space();
    // The offsets below are added to the vertices, so without a fresh grid they would pile up
    // frame after frame.
    mesh->SetGrid(0.0f, 0.0f, static_cast<float>(space.FrameWidth()),
                  static_cast<float>(space.FrameHeight()));
    for (int i = 0; i < mesh->rows; ++i) {
        for (int j = 0; j < mesh->columns; ++j) {
            const FVector point = space.LogicalOf(mesh->PointAt(i, j));
            const PointWave w = At(front, baseColour, point.x, point.y);
            sprtVERTEXC& v = mesh->VertAt(i, j);
            // The screen's edges stay put, so the picture never pulls away from them.
            if (i > 0 && i < mesh->rows - 1 && j > 0 && j < mesh->columns - 1) {
                v.x += space.FrameLength(w.dx);
                v.y += space.FrameLength(w.dy);
            }
            v.color = w.colour;
        }
    }
    front += kFrontStep;
    if (front > kFrontEnd) {
        const uint32_t r = g_rand[kRandMenu2].Next();
        // A front at 3008 restarts between -1991 and -992, so the pause between sweeps varies.
        front -= static_cast<float>(r % 1000 + 4000);
    }
    mesh->UploadStrips();
}
