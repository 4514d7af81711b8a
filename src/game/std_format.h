// Byte layout of stage background files (.std). Shared by the loader and the
// builder in tools/format, so the two directions cannot drift apart.
//
// File (little-endian, offsets from the file start):
//   0    i16 object count        2  i16 quad count (all objects together)
//   4    u32 instance list       8  u32 script
//   12   u32 not read            16 char[128] stage .anm name, NUL-terminated
//   144  u32 x object count: each object's offset
// Object: 0 i16 number (not read), 2 u8 layer 0..11, 3 u8 flags (kept in
//   memory), 4 i32 never culled by the projected test when nonzero, 8 float[3]
//   box centre, 20 float[3] box size, 32 its quads, ended by a quad whose type
//   is negative.
// Quad: 0 i16 type (0 drawn, others animated only), 2 i16 record size,
//   4 i16 script of the stage .anm, 6 i16 sprite index (filled in memory),
//   8 float[3] position from the instance, 20 float width, 24 float height
//   (nonzero: the sprite is scaled to that size).
// Instance (16 bytes, ended by a negative object index): 0 i16 object,
//   2 i16 flags (kept in memory), 4 float[3] world position.
// Script record: 0 i32 time, 4 i16 instruction, 6 i16 record size, 8 its
//   32-bit arguments; the list ends with a record of negative time, which
//   is a whole record too.
#pragma once

#include <cstdint>

namespace stdfmt {

inline constexpr int kOffObjectCount = 0;
inline constexpr int kOffQuadCount = 2;
inline constexpr int kOffInstances = 4;
inline constexpr int kOffScript = 8;
inline constexpr int kOffAnmName = 16;
inline constexpr int kAnmNameSize = 128;
inline constexpr int kOffObjectTable = 144;

inline constexpr int kObjOffLayer = 2;
inline constexpr int kObjOffFlags = 3;
inline constexpr int kObjOffNeverCulled = 4;
inline constexpr int kObjOffCentre = 8;
inline constexpr int kObjOffSize = 20;
inline constexpr int kObjHeadSize = 32;
inline constexpr int kLayerCount = 12;

inline constexpr int kQuadOffType = 0;
inline constexpr int kQuadOffSize = 2;
inline constexpr int kQuadOffScript = 4;
inline constexpr int kQuadOffSprite = 6;
inline constexpr int kQuadOffPos = 8;
inline constexpr int kQuadOffWidth = 20;
inline constexpr int kQuadOffHeight = 24;
inline constexpr int kQuadSize = 28;

inline constexpr int kInstOffObject = 0;
inline constexpr int kInstOffFlags = 2;
inline constexpr int kInstOffPos = 4;
inline constexpr int kInstSize = 16;

inline constexpr int kRecOffTime = 0;
inline constexpr int kRecOffOp = 4;
inline constexpr int kRecOffSize = 6;
inline constexpr int kRecHeadSize = 8;

// The script's instructions.
enum Op : int16_t {
    kOpStop = 0,
    kOpJump = 1,            // offset from the script start, time
    kOpPosition = 2,        // x, y, z
    kOpMovePosition = 3,    // duration, mode, x, y, z
    kOpFacing = 4,          // x, y, z
    kOpMoveFacing = 5,      // duration, mode, x, y, z
    kOpUp = 6,              // x, y, z
    kOpFov = 7,             // radians
    kOpFog = 8,             // colour, near, far
    kOpMoveFog = 9,         // duration, mode, colour, near, far
    kOpCurvePosition = 10,  // duration, not read, control 1 (3), end (3), control 2 (3)
    kOpCurveFacing = 11,    // as 10
    kOpSway = 12,           // mode
    kOpClearColour = 13,    // colour
    kOpSprite = 14,         // slot 0..7, script (-1 end, -2 inactive), layer
    kOpNop = 15,
    kOpLabel = 16,         // label
    kOpMeshes = 17,        // mode
    kOpMoveUp = 18,        // duration, mode, x, y, z
    kOpInterrupt = 19,     // n: interrupt n + 7 on every sprite
    kOpDrawDistance = 20,  // distance
    kOpMoveFov = 21,       // duration, mode, radians
    kOpCount = 22,
};

// 32-bit arguments each instruction reads; instructions from kOpCount on
// read none and are skipped.
inline constexpr int kOpArgs[kOpCount] = {0,  2, 3, 5, 3, 5, 3, 1, 3, 5, 11,
                                          11, 1, 1, 3, 0, 1, 1, 5, 1, 1, 3};

inline constexpr int OpArgs(int op) {
    return op >= 0 && op < kOpCount ? kOpArgs[op] : 0;
}

inline constexpr int kSpriteSlots = 8;

}  // namespace stdfmt
