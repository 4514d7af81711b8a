#include "core/scramble.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <ostream>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

TEST(ArcScramble, WritesEachBlockFromItsEndWithARunningKey) {
    // Two blocks of six: the key runs on into the second block.
    Bytes data(12);
    std::iota(data.begin(), data.end(), 0);
    ArcScramble(data.data(), 12, 0x35, 0x11, 6, 12);
    EXPECT_EQ(data,
              (Bytes{0x8F, 0x55, 0x7D, 0x47, 0x6B, 0x35, 0xFB, 0xB5, 0xD5, 0xAB, 0xC7, 0x9D}));

    ArcScrambleInverse(data.data(), 12, 0x35, 0x11, 6, 12);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(data[i], i);
}

// Which blocks a call transforms. The data holds each byte's own index and the
// key is 0x80 with step 0, so a transformed byte has its top bit set and the
// first byte of each block (in reading order) lands on the block's last byte.
struct BlockCase {
    int length;
    int block;
    int limit;
    std::vector<int> blocks;  // sizes of the blocks transformed, in order
};
void PrintTo(const BlockCase& c, std::ostream* os) {
    *os << "length " << c.length << " block " << c.block << " limit " << c.limit;
}

class ArcScrambleBlocksTest : public ::testing::TestWithParam<BlockCase> {};

TEST_P(ArcScrambleBlocksTest, TransformsTheseBlocksOnly) {
    const BlockCase& c = GetParam();
    Bytes data(c.length);
    std::iota(data.begin(), data.end(), 0);
    ArcScramble(data.data(), c.length, 0x80, 0, c.block, c.limit);

    int start = 0;
    for (int size : c.blocks) {
        EXPECT_EQ(data[start + size - 1], start ^ 0x80) << "block at " << start;
        for (int i = start; i < start + size; ++i) EXPECT_GE(data[i], 0x80) << "byte " << i;
        start += size;
    }
    for (int i = start; i < c.length; ++i) EXPECT_EQ(data[i], i) << "byte " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ArcScrambleBlocksTest,
    ::testing::Values(
        // Shorter than a quarter block: all of it is a kept tail.
        BlockCase{7, 32, 64, {}},
        // 2B + 5 with 5 under a quarter block: the tail and then the odd byte stay.
        BlockCase{53, 24, 48, {24, 23}},
        // Odd length whose remainder is at least a quarter block: only the last byte stays.
        BlockCase{21, 8, 64, {8, 8, 4}},
        // The limit stops after one block of three.
        BlockCase{24, 8, 8, {8}},
        // A limit covering the data need not be a whole number of blocks.
        BlockCase{20, 6, 100, {6, 6, 6, 2}},
        // Blocks under four bytes have no kept tail.
        BlockCase{5, 1, 3, {1, 1, 1}}, BlockCase{1, 8, 8, {}},
        // A limit that is neither: the scratch copy holds 10 bytes, and the
        // second block is cut where it ends instead of reading past it.
        BlockCase{20, 6, 10, {6, 4}},
        // Invalid parameters change nothing.
        BlockCase{10, 0, 10, {}}, BlockCase{10, -4, 10, {}}, BlockCase{10, 4, 0, {}},
        BlockCase{10, 4, -8, {}}, BlockCase{0, 4, 8, {}}));

TEST(ArcScramble, EachDirectionUndoesTheOther) {
    std::mt19937 rng(1234);
    for (int round = 0; round < 300; ++round) {
        int length = static_cast<int>(rng() % 400);
        int block = static_cast<int>(rng() % 42) - 2;
        // Mostly valid limits, some that break the whole-blocks rule.
        int limit = block > 0 && round % 3 != 0 ? block * static_cast<int>(rng() % 12)
                                                : static_cast<int>(rng() % 450) - 2;
        auto key = static_cast<uint8_t>(rng());
        auto step = static_cast<uint8_t>(rng());
        Bytes plain(length);
        for (auto& b : plain) b = static_cast<uint8_t>(rng());
        SCOPED_TRACE(::testing::Message()
                     << "length " << length << " block " << block << " limit " << limit);

        Bytes data = plain;
        ArcScrambleInverse(data.data(), length, key, step, block, limit);
        ArcScramble(data.data(), length, key, step, block, limit);
        EXPECT_EQ(data, plain);

        ArcScramble(data.data(), length, {key, step, block, limit});
        ArcScrambleInverse(data.data(), length, {key, step, block, limit});
        EXPECT_EQ(data, plain);
    }
}

TEST(ByteSum8, SumsBytesModulo256) {
    EXPECT_EQ(byteSum8("abc", 3), 38);
    EXPECT_EQ(byteSum8("\xff\x02", 2), 1);  // bytes count as unsigned
    EXPECT_EQ(byteSum8("abc", 0), 0);
    EXPECT_EQ(byteSum8("abc", -1), 0);
}

}  // namespace
