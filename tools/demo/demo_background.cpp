#include "tools/demo/demo_background.h"

#include <cmath>
#include <string>

#include "tools/format/anm_ops.h"
#include "tools/format/image_builder.h"

namespace {

constexpr int kTexture = 256;
constexpr int kCells = 8;
// Camera: kDemoCameraHeight above the ground (the plane z = 0; up is -z),
// looking along +y 30 degrees down.
constexpr float kLookDown = 0.5235988f;

// Scripts of the stage animation files.
constexpr int kScriptGround = 0;
constexpr int kScriptTree = 1;
constexpr int kRenderDeviceQuad = 8;
constexpr int kRenderFoggedBillboard = 6;

// A small hash of a cell: the ground's cells differ from each other all over
// a tile, so a moved ground never looks like the one before.
uint32_t CellShade(int x, int y) {
    uint32_t h = static_cast<uint32_t>(x * 73856093) ^ static_cast<uint32_t>(y * 19349663);
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return h ^ (h >> 15);
}

// Cells of the two ground colours, each darkened a little by its hash.
plat::Image GroundImage(uint32_t a, uint32_t b) {
    plat::Image image;
    image.Reset(kTexture, kTexture);
    const int cell = kTexture / kCells;
    for (int y = 0; y < kTexture; ++y) {
        for (int x = 0; x < kTexture; ++x) {
            const int cx = x / cell, cy = y / cell;
            const uint32_t h = CellShade(cx, cy);
            const uint32_t base = ((cx + cy) & 1) != 0 ? b : a;
            const uint32_t k = 100 - (h % 24);  // percent
            uint32_t out = 0xFF000000u;
            for (int shift = 0; shift < 24; shift += 8) {
                out |= (((base >> shift) & 0xffu) * k / 100) << shift;
            }
            image.Row(y)[x] = out;
        }
    }
    return image;
}

// A tree: a triangle of leaves on a trunk, transparent around them.
plat::Image TreeImage() {
    plat::Image image;
    image.Reset(32, 64, 0x00000000u);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 32; ++x) {
            const float half = static_cast<float>(y) * 16.0f / 48.0f;
            if (y < 48 && std::fabs(static_cast<float>(x) + 0.5f - 16.0f) <= half) {
                image.Row(y)[x] = kDemoTreeLeaves;
            } else if (y >= 48 && x >= 13 && x < 19) {
                image.Row(y)[x] = kDemoTreeTrunk;
            }
        }
    }
    return image;
}

AnmFile StageAnm(uint32_t dark, uint32_t light, bool trees) {
    AnmEntry ground = AnmEntry::Embedded(GroundImage(dark, light));
    ground.AddSprite(0, 0, kTexture, kTexture);
    AnmScript tile;
    tile.Sprite(0, 0).RenderType(0, kRenderDeviceQuad).Stay(0);
    ground.AddScript(std::move(tile));
    AnmFile file;
    if (trees) {
        AnmEntry tree = AnmEntry::Embedded(TreeImage());
        tree.AddSprite(0, 0, 32, 64);
        // Standing on its point: anchored at the bottom centre.
        AnmScript billboard;
        billboard.Sprite(0, 1).RenderType(0, kRenderFoggedBillboard).Op(kOpAnchor, 0, {2 << 16});
        billboard.Stay(0);
        ground.AddScript(std::move(billboard));
        file.Add(std::move(ground));
        file.Add(std::move(tree));
    } else {
        file.Add(std::move(ground));
    }
    return file;
}

StdObjectDef GroundTile() {
    StdObjectDef tile;
    tile.layer = 0;
    tile.size = {kDemoTile, kDemoTile, 0.0f};
    StdQuadDef quad;
    quad.script = kScriptGround;
    quad.width = quad.height = kDemoTile;
    tile.quads.push_back(quad);
    return tile;
}

// Ground tiles under the camera's whole run and as far ahead as it sees.
void AddGround(StdFileDef& f, int object, float ahead) {
    const int rows = static_cast<int>((static_cast<float>(kDemoCameraRun) + ahead) / kDemoTile) + 2;
    for (int row = -1; row < rows; ++row) {
        for (int column = 0; column < kDemoGroundColumns; ++column) {
            const float x =
                (static_cast<float>(column) - (kDemoGroundColumns - 1) / 2.0f) * kDemoTile;
            f.instances.push_back(
                {static_cast<int16_t>(object), {x, static_cast<float>(row) * kDemoTile, 0.0f}});
        }
    }
}

FVector LookingDown(float angle) {
    return {0.0f, std::cos(angle) * 1000.0f, std::sin(angle) * 1000.0f};
}

// The loop: from the start, forward over the run, then from the start again.
void AddCameraLoop(StdScript& s, int frames) {
    const FVector start{0.0f, 0.0f, -kDemoCameraHeight};
    s.Label("loop").Position(0, start);
    s.MovePosition(0, frames, 0, {0.0f, static_cast<float>(kDemoCameraRun), -kDemoCameraHeight});
    s.Jump(frames, "loop", 0);
}

StdFileDef PlainStage(const char* anm, uint32_t fog, int frames, float lookDown) {
    StdFileDef f;
    f.anm = anm;
    f.objects.push_back(GroundTile());
    AddGround(f, 0, 1400.0f);
    StdScript& s = f.script;
    s.Fog(0, fog, kDemoFogNear, kDemoFogFar).Facing(0, LookingDown(lookDown)).Up(0, {0, 1, 0});
    AddCameraLoop(s, frames);
    return f;
}

}  // namespace

StdFileDef DemoStage1Std() {
    StdFileDef f;
    f.anm = kDemoBg1Anm;
    f.objects.push_back(GroundTile());
    StdObjectDef tree;
    tree.layer = 1;
    tree.centre = {0.0f, 0.0f, -24.0f};
    tree.size = {24.0f, 24.0f, 48.0f};
    StdQuadDef billboard;
    billboard.script = kScriptTree;
    // Twice the picture: a billboard shows half its size in world units.
    billboard.width = 48.0f;
    billboard.height = 96.0f;
    tree.quads.push_back(billboard);
    f.objects.push_back(tree);
    AddGround(f, 0, 1400.0f);
    // Two staggered rows the camera passes between: a tree comes out of the
    // fog near the middle and leaves past the side half-way down the field
    // (the view is about 180 units wide there, 380 at the fog's edge).
    for (float y = 0.0f; y <= static_cast<float>(kDemoCameraRun) + 1536.0f; y += 256.0f) {
        f.instances.push_back({1, {-120.0f, y, 0.0f}});
        f.instances.push_back({1, {120.0f, y + 128.0f, 0.0f}});
    }
    StdScript& s = f.script;
    s.Fog(0, kDemoFogColour, kDemoFogNear, kDemoFogFar);
    s.Facing(0, LookingDown(kLookDown)).Up(0, {0.0f, 1.0f, 0.0f}).Sway(0, 1);
    AddCameraLoop(s, kDemoCameraRun);
    return f;
}

AnmFile DemoStage1BgAnm() {
    return StageAnm(kDemoGroundDark, kDemoGroundLight, true);
}

std::vector<ArcSource> DemoBackgroundFiles() {
    return {
        {"st01.std", DemoStage1Std().Build()},
        {kDemoBg1Anm, DemoStage1BgAnm().Build()},
        {"st02.std", PlainStage(kDemoBg2Anm, 0xFF8C96A0u, 2048, 0.6f).Build()},
        {kDemoBg2Anm, StageAnm(0xFF46505Au, 0xFF5A5A50u, false).Build()},
        {"st03.std", PlainStage(kDemoBg3Anm, 0xFF786E82u, 1536, 0.45f).Build()},
        {kDemoBg3Anm, StageAnm(0xFF3C3246u, 0xFF50463Cu, false).Build()},
    };
}
