// Byte layout of compiled script files ("SCPT"), of their instructions and of
// the enemy scripts' extra header. Shared by the loader, the script machine and
// the builder in tools/format, so the two directions cannot drift apart.
//
// File (little-endian, offsets from the file start):
//   0   "SCPT"
//   4   u16 version (1)
//   6   u16 extra-header size X (0: none)
//   8   8 bytes not read
//   16  u16 function count n
//   18  18 bytes not read
//   36  extra-header block (X bytes)
//   36+X  n x u32 function offsets (each at the function's 16-byte head)
//   then  n NUL-terminated names, back to back, in offset order
// A function is a 16-byte head (not read) followed by its instructions; a
// position is a byte offset counted from the end of that head.
//
// Instruction: a 16-byte head, then 4-byte arguments.
//   0  i32 time       4  i16 opcode      6  u16 size (whole instruction)
//   8  u16 mask (bit i: argument i is a variable reference)
//   10 u8 rank mask   11 u8 argument count   12 u8 stack drop (bytes)
//
// Enemy extra header (offsets from the block start):
//   "ANIM", u32 a, a NUL-terminated .anm names,
//   padding to a multiple of 4, "ECLI", u32 e, e NUL-terminated .ecl names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ecl {

inline constexpr char kMagic[4] = {'S', 'C', 'P', 'T'};
inline constexpr uint16_t kVersion = 1;
inline constexpr int kOffVersion = 4;
inline constexpr int kOffExtraSize = 6;
inline constexpr int kOffFuncCount = 16;
inline constexpr int kHeaderSize = 36;
inline constexpr int kFuncHeadSize = 16;

// Instruction head.
inline constexpr int kInsOffTime = 0;
inline constexpr int kInsOffOpcode = 4;
inline constexpr int kInsOffSize = 6;
inline constexpr int kInsOffMask = 8;
inline constexpr int kInsOffRank = 10;
inline constexpr int kInsOffArgc = 11;
inline constexpr int kInsOffDrop = 12;
inline constexpr int kInsHeadSize = 16;
inline constexpr int kMaskBits = 16;  // arguments from 16 on are always immediate
inline constexpr uint8_t kRankAll = 0xFF;

// Variable references: v >= 0 a local at byte v of the frame, -100..-1 the
// stack entry -v from the top, below -100 an owner variable. A float operand
// encodes the same numbers as float values.
inline constexpr int kStackSlotMin = -100;

// Typed stack entries: a tag word, then the value.
inline constexpr uint32_t kTagInt = 'i';
inline constexpr uint32_t kTagFloat = 'f';
inline constexpr int kEntrySize = 8;
// A frame entry fails when sp + n reaches this many bytes.
inline constexpr int kFrameLimit = 256;
// Frame record pushed by a call: saved sp, clock, position, function index.
inline constexpr int kFrameRecordSize = 16;

// Call-argument block (calls and asynchronous starts): argument 0 is the byte
// length L of the name field, the NUL-terminated name fills the next L bytes;
// an asynchronous start with an id has one id operand after it; then each
// passed value is 8 bytes: source type, destination type, 2 bytes not read,
// the operand. 'f' or 'g' as source type read a float, 'f' as destination
// type stores a float; anything else is int.
inline constexpr int kCallItemSize = 8;

// Enemy extra header.
inline constexpr char kAnimMagic[4] = {'A', 'N', 'I', 'M'};
inline constexpr char kIncludeMagic[4] = {'E', 'C', 'L', 'I'};
// Animation name i goes to animation index kFirstAnimIndex + i; indices up to
// kLastAnimIndex are free (the next one belongs to the stage background).
inline constexpr int kFirstAnimIndex = 2;
inline constexpr int kLastAnimIndex = 6;
inline constexpr int kMaxAnimNames = kLastAnimIndex - kFirstAnimIndex + 1;
// Animation slot of name i on side s: kAnimSlotBase + s + 2 * i.
inline constexpr int kAnimSlotBase = 25;

// Core opcodes (the machine and its core instruction set).
enum Op : int16_t {
    kOpNop = 0,
    kOpEnd = 1,
    kOpReturn = 10,
    kOpCall = 11,
    kOpJump = 12,
    kOpJumpIfZero = 13,
    kOpJumpIfNotZero = 14,
    kOpAsync = 15,
    kOpAsyncId = 16,
    kOpEndAsync = 17,
    kOpSetAsyncFlag = 18,
    kOpClearAsyncFlag = 19,
    kOpSetAsyncWord = 20,
    kOpEndAllAsync = 21,
    kOpNop22 = 22,
    kOpWait = 23,
    kOpWaitFloat = 24,
    kOpNop30 = 30,
    kOpNop31 = 31,
    kOpEnterFrame = 40,
    kOpLeaveFrame = 41,
    kOpPushInt = 42,
    kOpPopInt = 43,
    kOpPushFloat = 44,
    kOpPopFloat = 45,
    kOpLastCore = 97,
};

// The spell-card name scrambler: each byte is XORed with a running key; after
// every byte key += step and step += growth (all modulo 256). Applying it twice
// gives the bytes back.
inline constexpr uint8_t kNameKey = 0x5B;
inline constexpr uint8_t kNameStep = 0x1D;
inline constexpr uint8_t kNameGrowth = 0x07;

inline void ScrambleName(uint8_t* bytes, size_t count) {
    uint8_t key = kNameKey;
    uint8_t step = kNameStep;
    for (size_t i = 0; i < count; ++i) {
        bytes[i] ^= key;
        key = static_cast<uint8_t>(key + step);
        step = static_cast<uint8_t>(step + kNameGrowth);
    }
}

// Little-endian access (the images are byte arrays of any alignment).
inline uint16_t Read16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t Read32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline int32_t ReadI32(const uint8_t* p) {
    return static_cast<int32_t>(Read32(p));
}
inline float ReadF32(const uint8_t* p) {
    const uint32_t bits = Read32(p);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

}  // namespace ecl
