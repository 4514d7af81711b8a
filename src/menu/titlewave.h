// The title's wave backdrop: a screen mesh over the whole logical screen,
// tinted a little dark, through which a diagonal wave front sweeps again and
// again, pushing the picture aside and lighting or shading it as it passes.
#pragma once

#include <cstdint>

class RenderMeshInf;
struct SprtInf;

struct TitleWaveInf {
    static constexpr int kRows = 64;     // along x
    static constexpr int kColumns = 48;  // along y
    static constexpr uint32_t kBaseColour = 0xFFD0D0D0u;
    static constexpr float kStartFront = -3000.0f;
    static constexpr float kFrontStep = 8.0f;
    static constexpr float kFrontEnd = 3000.0f;
    static constexpr float kReach = 1000.0f;  // how far from the front points move
    static constexpr float kPush = 30.0f;     // the largest move

    TitleWaveInf() = default;
    TitleWaveInf(const TitleWaveInf&) = delete;
    TitleWaveInf& operator=(const TitleWaveInf&) = delete;
    ~TitleWaveInf() { Delete(); }

    // A new mesh (the old one goes) with the front far off; its head sprite
    // runs `onFrame` every frame. Without an off-screen target the mesh
    // stays empty and nothing is drawn.
    void Build(int (*onFrame)(SprtInf*));
    void Delete();
    // One frame: the grid laid afresh, each point moved and coloured by its
    // distance from the front, the front moved on. Nothing without a mesh.
    void Step();

    // A point (x, y) of the screen: its move and its colour this frame.
    struct PointWave {
        float dx, dy;
        uint32_t colour;
    };
    static PointWave At(float front, uint32_t base, float x, float y);

    RenderMeshInf* mesh = nullptr;
    float front = kStartFront;
    uint32_t baseColour = kBaseColour;
};
