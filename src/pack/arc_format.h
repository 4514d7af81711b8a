// Format constants of the data archive. An archive is readable only with the
// exact values it was written with, so the reader and the writer take every one
// of them from this header and nowhere else.
#pragma once

#include <cstdint>

#include "core/scramble.h"

namespace arcfmt {

// "UQA1" read as one little-endian 32-bit word.
inline constexpr uint32_t kMagic = 0x31415155u;
inline constexpr int kHeaderSize = 16;

// Added (mod 2^32) to the header's unpacked table size, packed table size and
// entry count before the header is scrambled.
inline constexpr uint32_t kTableSizeBias = 0x5E3A9C17u;
inline constexpr uint32_t kPackedTableSizeBias = 0x2B7F04D1u;
inline constexpr uint32_t kCountBias = 0x91C6E35Au;

// One block over the whole header.
inline constexpr ScrambleParams kHeaderParams{0x6D, 0x2B, 16, 16};
// The limit covers every table the reader accepts (see kMaxPackedTableSize).
inline constexpr ScrambleParams kTableParams{0xB3, 0x47, 0x80, 0x80 * 0x100000};
// Entry rows, chosen by byteSum8(stored name) & 7. The small limits scramble
// only the head of a large entry, which keeps reading big files cheap.
inline constexpr ScrambleParams kEntryParams[8] = {
    {0x1B, 0x37, 0x40, 0x40 * 0x40},   {0x51, 0xE9, 0x80, 0x80 * 0x100},
    {0xC4, 0x5D, 0x400, 0x400 * 4},    {0x03, 0x75, 0x100, 0x100 * 0x800},
    {0xAB, 0x0B, 0x200, 0x200 * 0x10}, {0x7E, 0xC3, 0x40, 0x40 * 0x4000},
    {0x39, 0x99, 0x300, 0x300 * 2},    {0xE2, 0x1F, 0xC0, 0xC0 * 0x80},
};

static_assert(kHeaderParams.IsValid() && kHeaderParams.limit >= kHeaderSize);
static_assert(kTableParams.IsValid());
static_assert([] {
    for (const ScrambleParams& p : kEntryParams) {
        if (!p.IsValid()) return false;
    }
    return true;
}());

// Bounds a reader checks before it trusts a size from the file.
inline constexpr int kMaxTableSize = 64 << 20;                  // unpacked table
inline constexpr int kMaxPackedTableSize = kTableParams.limit;  // packed table
inline constexpr int kMaxEntrySize = 256 << 20;                 // unpacked entry
// Smallest table record: a name field of 4 bytes, then offset, size, reserved.
inline constexpr int kMinRecordSize = 16;

// The most bytes an LZSS stream of `packed` bytes can describe: a copy token of
// 18 bits yields at most 18 bytes, and one token may straddle the end.
constexpr int64_t LzssMaxUnpacked(int64_t packed) {
    return packed * 8 * 18 / 17 + 18;
}

// The writer's worst case (every byte a 9-bit literal) for the largest table.
static_assert(int64_t{kMaxTableSize} * 9 / 8 + 2 <= kMaxPackedTableSize);

}  // namespace arcfmt
