/*
 * Checks the byte layout the ECL builder emits, reading it back at fixed offsets with the ecl read
 * helpers. The first three tests chain calls on one function and take its bytes; the last fills a
 * file's name lists, adds a function and builds the whole image.
 */
#include "tools/format/ecl_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include "script/ecl_format.h"

TEST(EclBuilder, WritesTheInstructionHeadAndTypedOperands) {
    EclFunction f;
    f.Op(300, 7, {1, 2.5f, EclOperand::Local(4), EclOperand::FloatVar(-9997)},
         {.rank = 0x03, .drop = 8});
    const std::vector<uint8_t> b = f.Bytes();
    ASSERT_EQ(b.size(), 32u);
    EXPECT_EQ(ecl::ReadI32(b.data()), 7);
    EXPECT_EQ(ecl::Read16(b.data() + 4), 300);
    EXPECT_EQ(ecl::Read16(b.data() + 6), 32);
    // One bit per operand, lowest first: the literals 1 and 2.5 leave bits 0 and 1 clear, the two
    // variables set bits 2 and 3.
    EXPECT_EQ(ecl::Read16(b.data() + 8), 0b1100);
    EXPECT_EQ(b[10], 0x03);
    EXPECT_EQ(b[11], 4);
    EXPECT_EQ(b[12], 8);
    EXPECT_EQ(ecl::ReadI32(b.data() + 16), 1);
    EXPECT_EQ(ecl::ReadF32(b.data() + 20), 2.5f);
    EXPECT_EQ(ecl::ReadI32(b.data() + 24), 4);
    EXPECT_EQ(ecl::ReadF32(b.data() + 28), -9997.0f);
}

TEST(EclBuilder, CallBlocksCarryAPaddedNameAnIdAndTypedValues) {
    EclFunction f;
    f.AsyncId(0, "abc", EclOperand::Stack(1),
              {EclParam(3, 'i', 'f'), EclParam(EclOperand::Local(8))});
    const std::vector<uint8_t> b = f.Bytes();
    // Head, length 4, "abc\0", id, two 8-byte values.
    ASSERT_EQ(b.size(), 16u + 4 + 4 + 4 + 16);
    EXPECT_EQ(ecl::Read16(b.data() + 4), ecl::kOpAsyncId);
    EXPECT_EQ(b[11], 4);                           // name, id, two values
    EXPECT_EQ(ecl::Read16(b.data() + 8), 0b1010);  // the id and the local
    EXPECT_EQ(ecl::Read32(b.data() + 16), 4u);
    EXPECT_EQ(std::memcmp(b.data() + 20, "abc", 4), 0);
    // Stack(1) is stored as -1, while Local(8) below keeps its positive 8.
    EXPECT_EQ(ecl::ReadI32(b.data() + 24), -1);
    EXPECT_EQ(b[28], 'i');
    EXPECT_EQ(b[29], 'f');
    EXPECT_EQ(ecl::ReadI32(b.data() + 32), 3);
    EXPECT_EQ(ecl::ReadI32(b.data() + 40), 8);
}

TEST(EclBuilder, JumpsCountFromTheirOwnStart) {
    EclFunction f;
    f.Label("top").Nop().Jump(5, "end", 9).Jump(6, "top", 0).Label("end").Return();
    const std::vector<uint8_t> b = f.Bytes();
    // The no-op takes 16 bytes and each jump 24 (head plus two operands), so the jumps start at 16
    // and 40 and "end" falls at 64.
    EXPECT_EQ(ecl::ReadI32(b.data() + 16 + 16), 48);  // from 16 to 64
    EXPECT_EQ(ecl::ReadI32(b.data() + 40 + 16), -40);
    EXPECT_EQ(ecl::ReadI32(b.data() + 16 + 20), 9);
    EXPECT_THROW(EclFunction().Jump(0, "nowhere", 0).Bytes(), std::invalid_argument);
}

TEST(EclBuilder, TheExtraHeaderPadsBeforeItsIncludes) {
    EclFile file;
    file.anims = {"ab.anm"};
    file.includes = {"x.ecl"};
    const std::vector<uint8_t> block = file.ExtraHeader();
    // The first list takes 4 + 4 + 7 = 15 bytes and one zero pads it to 16; the second takes 14
    // and two.
    const std::vector<uint8_t> expected = {'A', 'N', 'I', 'M', 1,   0,   0,   0,   'a', 'b', '.',
                                           'a', 'n', 'm', 0,   0,   'E', 'C', 'L', 'I', 1,   0,
                                           0,   0,   'x', '.', 'e', 'c', 'l', 0,   0,   0};
    EXPECT_EQ(block, expected);
    file.Add("main").Frame(0).Return();
    const std::vector<uint8_t> image = file.Build();
    EXPECT_EQ(ecl::Read16(image.data() + ecl::kOffExtraSize), block.size());
    // The first function's offset is stored right after the 36-byte header and the 32-byte block,
    // at 68.
    EXPECT_EQ(ecl::Read32(image.data() + 36 + block.size()), file.FunctionOffset(0));
}
