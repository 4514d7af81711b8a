// Instruction decoding and dispatch shared by the animation script interpreter
// and the instructions that change the sprite. Scripts are read in place from
// the loaded file image, which every sprite of the slot shares: nothing here
// ever writes to it.
#pragma once

#include <cstdint>
#include <cstring>

#include "sprite/sprtlib.h"

namespace sprtexec {

inline constexpr int kHeaderSize = 8;
// Far above anything a real script runs in one frame; a script that gets there
// is looping without waiting and continues next frame.
inline constexpr int kMaxInstructionsPerFrame = 4096;
// Dispatch covers opcodes -1 .. 634, indexed by opcode + 1.
inline constexpr int kOpTableSize = 636;

// The sprite-changing instructions live in their own table.
inline constexpr int kSpriteOpFirst = 300;
inline constexpr int kSpriteOpLast = 510;
inline constexpr int kSpriteOpCount = kSpriteOpLast - kSpriteOpFirst + 1;

// Corner factors of the anchors, corners top-left, top-right, bottom-left,
// bottom-right: centre, left / top edge, right / bottom edge.
inline constexpr float kAnchorX[3][4] = {
    {-0.5f, 0.5f, -0.5f, 0.5f}, {0.0f, 1.0f, 0.0f, 1.0f}, {-1.0f, 0.0f, -1.0f, 0.0f}};
inline constexpr float kAnchorY[3][4] = {
    {-0.5f, -0.5f, 0.5f, 0.5f}, {0.0f, 0.0f, 1.0f, 1.0f}, {-1.0f, -1.0f, 0.0f, 0.0f}};

// Anchors are 16-bit script values; one without a row is centred.
inline int AnchorRow(int anchor) {
    return anchor >= 0 && anchor <= 2 ? anchor : 0;
}

// What the run loop does after an instruction.
enum class Flow : uint8_t {
    kNext,      // the offset grows by the size; go on
    kJumped,    // the instruction set the offset itself; go on
    kEndFrame,  // leave the loop for the end-of-frame steps
    kStop,      // return 0 at once
    kDelete,    // return 1 at once
};

// One script of a loaded group.
struct ScriptView {
    const uint8_t* base = nullptr;
    int size = 0;  // bytes, up to the end of the last instruction
};

inline int16_t LoadI16(const uint8_t* p) {
    int16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline uint16_t LoadU16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline int32_t LoadI32(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline float LoadF32(const uint8_t* p) {
    float v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The instruction being executed. The run loop has checked that every operand
// its opcode reads lies inside the script.
struct Instr {
    const uint8_t* p;  // first byte of the instruction
    ScriptView script;
    uint16_t size;
    uint16_t mask;

    int16_t Opcode() const { return LoadI16(p); }
    int32_t Int(int k) const { return LoadI32(p + kHeaderSize + 4 * k); }
    float Float(int k) const { return LoadF32(p + kHeaderSize + 4 * k); }
    uint8_t Byte(int k) const { return static_cast<uint8_t>(Int(k)); }
    bool IsVar(int k) const { return ((mask >> k) & 1u) != 0; }
};

// The operand rule: the literal, or the variable it names when its mask bit is set.
inline int32_t ReadI(SprtInf& s, const Instr& in, int k) {
    const int32_t v = in.Int(k);
    return in.IsVar(k) ? s.ReadIntVar(v) : v;
}
inline float ReadF(SprtInf& s, const Instr& in, int k) {
    const float v = in.Float(k);
    return in.IsVar(k) ? s.ReadFloatVar(v) : v;
}

// A destination: the variable the operand names, or `scratch` (holding the
// operand's literal value) when it names none, so a script never writes into
// the file image.
inline int32_t* IntDest(SprtInf& s, const Instr& in, int k, int32_t& scratch) {
    scratch = in.Int(k);
    return s.GetIntVarRef(&scratch, in.mask, k);
}
inline float* FloatDest(SprtInf& s, const Instr& in, int k, float& scratch) {
    scratch = in.Float(k);
    return s.GetFloatVarRef(&scratch, in.mask, k);
}

using OpFn = Flow (*)(SprtInf& s, Instr& in);

struct OpInfo {
    OpFn fn = nullptr;     // null: no effect, skipped by its size
    uint8_t operands = 0;  // operands the opcode may read
};

// Opcodes 300 .. 510, indexed by opcode - 300.
const OpInfo* SpriteOps();

// The shape instructions live in theirs: opcodes 600 .. 634.
inline constexpr int kShapeOpFirst = 600;
inline constexpr int kShapeOpLast = 634;
inline constexpr int kShapeOpCount = kShapeOpLast - kShapeOpFirst + 1;
const OpInfo* ShapeOps();

// Takes the pending interrupt: kJumped to go on at the handler (or where the
// script stood), kEndFrame when a waiting script has no handler.
Flow TakeInterrupt(SprtInf& s, const ScriptView& script);

// Corner texture coordinates from the corners' screen positions.
void MapCornersToScreenUV(SprtInf& s);

}  // namespace sprtexec
