// The stone screen's pictures, painted in code: a coloured gem at each corner
// of the pyramid (the chosen stone's colour), a gold ring round the corner
// the cursor is on, the description box as a pale card left of the pyramid,
// the stone list's window beside it with a bar on the current row; and the
// stone items' gems in play, one per colour.
#pragma once

#include "tools/format/anm_builder.h"

// Where the screen's pieces sit, in screen pixels at render scale 1.
inline constexpr float kDemoPyramidX = 450.0f;
inline constexpr float kDemoPyramidY = 240.0f;
// The corners' reach: the menu spawns the pyramid 96 pixels to a corner,
// its main stone scales it out to the reach, so that the stones' names,
// which the menu prints at fixed places, stand by their corners.
inline constexpr float kDemoPyramidReach = 160.0f;
inline constexpr float kDemoPyramidSpawnReach = 96.0f;
// The description box's top left and the stone list's centre (its window,
// 500 pixels wide and 400 or 480 tall, covers most of the screen).
inline constexpr float kDemoStoneCardX = 40.0f;
inline constexpr float kDemoStoneCardY = 200.0f;
inline constexpr float kDemoStoneListX = 272.0f;
inline constexpr float kDemoStoneListY = 256.0f;
// The card's colour (0xRRGGBB).
inline constexpr uint32_t kDemoStoneCardRgb = 0xE8E2CC;
// The stone items' scripts: red, blue, yellow and green from 37 on, each a
// gem of its colour (0xRRGGBB) as large as the other items.
inline constexpr int kDemoStoneItemScript = 37;
inline constexpr int kDemoStoneItemSize = 16;
inline constexpr uint32_t kDemoStoneItemRgb[4] = {0xFF5050, 0x6080FF, 0xF0E040, 0x50E060};

// Adds its sheet to "stone.anm" and sets the scripts it draws.
void DemoStoneMenuArt(AnmFile& file);
