#include "core/scramble.h"

#include <algorithm>
#include <cstring>

#include "core/memctrl.h"

namespace {

// The bytes a call transforms: a short tail (under a quarter block) and an odd
// last byte stay as they are.
int TransformedLength(int length, int block) {
    int tail = length % block;
    if (tail >= block / 4) tail = 0;
    return length - tail - length % 2;
}

// Walks the blocks of one call and hands each (start, size) to `visit`. A
// block is cut at the end of the scratch copy, so parameters whose limit is
// not a whole number of blocks never reach past it; both directions cut the
// same way and still undo each other.
template <class Visit>
bool ForEachBlock(uint8_t* data, int length, int block, int limit, Visit visit) {
    if (!data || length <= 0 || block <= 0 || limit <= 0) return false;
    int remaining = TransformedLength(length, block);
    if (remaining <= 0) return false;
    int copied = std::min(length, limit);
    auto* scratch = reinterpret_cast<uint8_t*>(MemCtrlInf::AllocBytes("ArcScramble", copied));
    if (!scratch) return false;
    std::memcpy(scratch, data, copied);
    int start = 0;
    int budget = limit;
    int size = block;
    while (remaining > 0 && budget > 0) {
        size = std::min({size, remaining, budget});
        visit(scratch, start, size);
        start += size;
        remaining -= size;
        budget -= size;
    }
    MemCtrlInf::FreeBytes(reinterpret_cast<std::byte*>(scratch));
    return true;
}

}  // namespace

void ArcScramble(uint8_t* data, int length, uint8_t key, uint8_t step, int block, int limit) {
    ForEachBlock(data, length, block, limit, [&](const uint8_t* scratch, int start, int size) {
        // The scratch copy is read in order (index == block start, since the
        // blocks are contiguous); the block is filled from its end downward,
        // every second byte first.
        const uint8_t* src = scratch + start;
        uint8_t* end = data + start + size;
        for (int j = 0; j < (size + 1) / 2; ++j, key += step) end[-1 - 2 * j] = *src++ ^ key;
        for (int j = 0; j < size / 2; ++j, key += step) end[-2 - 2 * j] = *src++ ^ key;
    });
}

void ArcScrambleInverse(uint8_t* data, int length, uint8_t key, uint8_t step, int block,
                        int limit) {
    ForEachBlock(data, length, block, limit, [&](const uint8_t* scratch, int start, int size) {
        const uint8_t* end = scratch + start + size;
        uint8_t* out = data + start;
        for (int j = 0; j < (size + 1) / 2; ++j, key += step) *out++ = end[-1 - 2 * j] ^ key;
        for (int j = 0; j < size / 2; ++j, key += step) *out++ = end[-2 - 2 * j] ^ key;
    });
}

uint8_t byteSum8(const char* bytes, int count) {
    uint8_t sum = 0;
    for (int i = 0; i < count; ++i) sum += static_cast<uint8_t>(bytes[i]);
    return sum;
}
