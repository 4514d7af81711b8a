// The demo data's stage backgrounds: the stage files the stage table names
// (st01.std, st02.std, st03.std) and the animation file each names.
//
// Stage 1 lies on a ground of fogged tiles the device transforms, with trees
// as fogged billboards along both sides; its script moves the camera forward
// along the ground in a loop, sets the fog and sways the camera gently. The
// other two are plain grounds under moving cameras. Their colours keep away
// from those the end-to-end test takes for enemies, bullets and the player.
#pragma once

#include <cstdint>
#include <vector>

#include "pack/arc_writer.h"
#include "tools/format/anm_builder.h"
#include "tools/format/std_builder.h"

inline constexpr const char* kDemoBg1Anm = "st01bg.anm";
inline constexpr const char* kDemoBg2Anm = "st02bg.anm";
inline constexpr const char* kDemoBg3Anm = "st03bg.anm";

// Stage 1's colours and fog (ARGB), and its ground: tiles of kDemoTile world
// units in kDemoGroundColumns columns, the camera moving kDemoCameraRun units
// forward in as many frames, then back to its start.
inline constexpr uint32_t kDemoFogColour = 0xFFB4AABEu;
inline constexpr float kDemoFogNear = 400.0f;
inline constexpr float kDemoFogFar = 1000.0f;
inline constexpr uint32_t kDemoGroundDark = 0xFF506448u;
inline constexpr uint32_t kDemoGroundLight = 0xFF786446u;
inline constexpr uint32_t kDemoTreeLeaves = 0xFF285A3Cu;
inline constexpr uint32_t kDemoTreeTrunk = 0xFF463228u;
inline constexpr float kDemoTile = 256.0f;
inline constexpr int kDemoGroundColumns = 5;
inline constexpr int kDemoCameraRun = 1024;
inline constexpr float kDemoCameraHeight = 250.0f;

StdFileDef DemoStage1Std();
AnmFile DemoStage1BgAnm();
std::vector<ArcSource> DemoBackgroundFiles();
