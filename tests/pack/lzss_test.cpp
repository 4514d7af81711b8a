/*
 * Checks the LZSS coder three ways: against fixed byte streams, against the bounds of its output
 * buffer, and by round trips. Compress and Decode wrap the two library calls, copy the result into
 * a vector and free the coder's memory, so the tests handle only plain byte vectors. The fixed
 * streams pin the format bit by bit, while the round trips feed generated data of up to 70000
 * bytes through both directions. Each generator starts from a fixed seed or plain arithmetic, so a
 * failure repeats exactly. The last test runs both calls from four threads at once.
 */
#include "pack/lzss.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/memctrl.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The coder hands over a buffer that the caller must release with MemCtrlInf::Free, so the bytes
// are copied out first.
Bytes Compress(const Bytes& input) {
    int size = -1;
    uint8_t* packed = LzssCompress(input.data(), static_cast<int>(input.size()), &size);
    EXPECT_NE(packed, nullptr);
    if (!packed) return {};
    EXPECT_GE(size, 1);
    // A literal costs nine bits, so the stream can outgrow its input. One byte needs 9 bits plus
    // the 14-bit end marker, of which two whole bytes are kept: exactly the limit of max(2 * 1,
    // 2). The floor of 2 leaves room for the one-byte stream of an empty input.
    EXPECT_LE(static_cast<size_t>(size), std::max<size_t>(2 * input.size(), 2));
    Bytes stream(packed, packed + size);
    MemCtrlInf::Free(packed);
    return stream;
}

// Decodes into a buffer of its own (null on failure).
LzssStatus Decode(const Bytes& stream, int outputSize, Bytes* result = nullptr) {
    // Starts as a status that no test expects, so a decoder that fails to set it is noticed.
    LzssStatus status = LzssStatus::NoMemory;
    uint8_t* out = LzssDecompress(stream.data(), static_cast<int>(stream.size()), nullptr,
                                  outputSize, &status);
    // A pointer comes back exactly when the status is Ok; this holds for an output size of 0 too.
    EXPECT_EQ(out != nullptr, status == LzssStatus::Ok);
    if (out && result) result->assign(out, out + outputSize);
    MemCtrlInf::Free(out);
    return status;
}

// ---------------------------------------------------------------------------
// Stream format

struct VectorCase {
    Bytes plain;
    Bytes stream;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// VectorCase. Without it a failure would dump the raw object.
void PrintTo(const VectorCase& c, std::ostream* os) {
    *os << c.plain.size() << " bytes";
}

class LzssVectorTest : public ::testing::TestWithParam<VectorCase> {};

// The stream is compared byte for byte, so a change in how the encoder picks its matches fails
// here even if the result still decodes.
TEST_P(LzssVectorTest, CompressesToExactlyThisStreamAndBack) {
    const VectorCase& c = GetParam();
    EXPECT_EQ(Compress(c.plain), c.stream);
    Bytes back;
    EXPECT_EQ(Decode(c.stream, static_cast<int>(c.plain.size()), &back), LzssStatus::Ok);
    EXPECT_EQ(back, c.plain);
}

// A set flag bit leads an 8-bit literal; a clear one leads a 13-bit position and a 4-bit length
// less 3. Position 0 is the end marker, so output starts at position 1. For 0x41 that is 1
// 01000001, then 14 zeros: 23 bits, of which 16 are stored. In the equal-length case "abc" stands
// at 1, 5 and 9 when the last one is coded; the three copies take positions 1, 5 and 1, so neither
// the nearest nor the oldest candidate is a general rule.
INSTANTIATE_TEST_SUITE_P(
    Cases, LzssVectorTest,
    ::testing::Values(
        // A literal, then the end marker without its last seven zero bits.
        VectorCase{{0x41}, {0xA0, 0x80}},
        // A copy from position 1 that overlaps its own output.
        VectorCase{{0x41, 0x41, 0x41, 0x41}, {0xA0, 0x80, 0x02, 0x00, 0x00}},
        // Only the end marker's first whole byte.
        VectorCase{{}, {0x00}},
        // Matches of two bytes are literals.
        VectorCase{{'A', 'B', 'A', 'B'}, {0xA0, 0xD0, 0xA8, 0x34, 0x20, 0x00}},
        // Equal-length candidates: the node met last on the search path wins.
        VectorCase{{'a', 'b', 'c', 'X', 'a', 'b', 'c', 'Y', 'a', 'b', 'c', 'Z', 'a', 'b', 'c'},
                   {0xB0, 0xD8, 0xAC, 0x75, 0x80, 0x00, 0x42, 0xB2, 0x00, 0x28, 0x56, 0x80, 0x01,
                    0x00, 0x00}},
        // A run longer than 18: one literal, then copies of 18, 18, 18, 18, 18, 9.
        VectorCase{Bytes(100, 'A'),
                   {0xA0, 0x80, 0x03, 0xE0, 0x09, 0xF8, 0x04, 0xBE, 0x01, 0xBF, 0x80, 0x93, 0xE0,
                    0x2D, 0xB0, 0x00}}));

// Position 100 lies ahead of anything this stream has written, yet the copy succeeds: the window
// has to start out zeroed for every call. The length field 0000 stands for 3 bytes.
TEST(LzssDecompress, CopiesFromUnwrittenPositionsReadZeros) {
    // Copy of 3 from position 100, then a literal 'x' and the end marker.
    // 0 0000001100100 0000 | 1 01111000 | 0 0000000000000
    Bytes stream{0x01, 0x90, 0x2F, 0x00, 0x00};
    Bytes back;
    EXPECT_EQ(Decode(stream, 4, &back), LzssStatus::Ok);
    EXPECT_EQ(back, (Bytes{0, 0, 0, 'x'}));
}

// ---------------------------------------------------------------------------
// The decoder's bound

TEST(LzssDecompress, EmptyInputIsAnEmptyStream) {
    EXPECT_EQ(Decode({}, 0), LzssStatus::Ok);  // a non-null 1-byte buffer
    // Bits past the end read as zeros, which form an end marker at once. No byte was produced, so
    // any wanted size above 0 is Short.
    EXPECT_EQ(Decode({}, 5), LzssStatus::Short);
}

// The stream yields one literal and a copy of three. With size 3 the literal fits but the copy
// would reach a fourth byte, hence Overlong; with size 5 the marker comes after four bytes, hence
// Short.
TEST(LzssDecompress, NeverWritesPastTheOutputSize) {
    const Bytes stream{0xA0, 0x80, 0x02, 0x00, 0x00};  // 41 41 41 41
    struct Case {
        int outputSize;
        LzssStatus status;
    };
    for (Case c :
         {Case{3, LzssStatus::Overlong}, Case{0, LzssStatus::Overlong}, Case{5, LzssStatus::Short},
          Case{-1, LzssStatus::Overlong}, Case{4, LzssStatus::Ok}}) {
        SCOPED_TRACE(c.outputSize);
        // The caller's buffer has guard bytes after the size it announces.
        Bytes buffer(8, 0xEE);
        LzssStatus status = LzssStatus::NoMemory;
        uint8_t* out = LzssDecompress(stream.data(), static_cast<int>(stream.size()), buffer.data(),
                                      c.outputSize, &status);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(out, c.status == LzssStatus::Ok ? buffer.data() : nullptr);
        // A negative size is clamped so that all eight bytes count as guards. Bytes below the
        // announced size are not checked, since a failed call may have filled some of them.
        for (int i = std::max(c.outputSize, 0); i < 8; ++i) EXPECT_EQ(buffer[i], 0xEE);
        // A buffer the decoder allocates itself is released on failure.
        EXPECT_EQ(Decode(stream, c.outputSize), c.status);
    }
}

TEST(LzssDecompress, CutStreamEndsAtTheZerosPastItsEnd) {
    std::string text = "The quick brown fox jumps over the lazy dog. ";
    Bytes plain;
    for (int i = 0; i < 20; ++i) plain.insert(plain.end(), text.begin(), text.end());
    Bytes stream = Compress(plain);
    // Half of the stream stands for fewer than the 900 plain bytes. The zeros read past the cut
    // complete a broken code and then act as the end marker, so the decoder stops in order.
    Bytes cut(stream.begin(), stream.begin() + stream.size() / 2);
    EXPECT_EQ(Decode(cut, static_cast<int>(plain.size())), LzssStatus::Short);

    // Preset to Ok here, because the call must change it. A negative input size gives the same
    // outcome as an empty stream.
    LzssStatus status = LzssStatus::Ok;
    EXPECT_EQ(LzssDecompress(stream.data(), -1, nullptr, 10, &status), nullptr);
    EXPECT_EQ(status, LzssStatus::Short);
}

// ---------------------------------------------------------------------------
// Round trips

Bytes Random(size_t size, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes out(size);
    for (auto& b : out) b = static_cast<uint8_t>(rng());
    return out;
}

// Repeated words give many short matches at varying distances, with bytes above 0x7F mixed in. The
// final resize may cut the last word to hit the size exactly.
Bytes Text(size_t size) {
    static const char* const kWords[] = {"enemy ",   "bullet ", "laser ",           "boss ",
                                         "stage ",   "score ",  "\x93\x47\x82\xcc", "\x92\x65 ",
                                         "graze\r\n"};
    std::mt19937 rng(7);
    Bytes out;
    while (out.size() < size) {
        std::string w = kWords[rng() % 9];
        out.insert(out.end(), w.begin(), w.end());
    }
    out.resize(size);
    return out;
}

// Runs and gradients with repeats far apart, so copies reach across the
// window's wrap.
Bytes Pixels(size_t size) {
    Bytes out(size);
    for (size_t i = 0; i < size; ++i) {
        // Rows are 256 bytes and the pattern repeats after 40 of them. Every third row counts 0 to
        // 255, the others hold one value: i = 300 is in row 1 and gives 5, i = 770 is in row 3 and
        // gives 2.
        size_t row = i / 256 % 40;
        out[i] = row % 3 == 0 ? static_cast<uint8_t>(i % 256) : static_cast<uint8_t>(row * 5);
    }
    return out;
}

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct RoundTripCase {
    const char* name;
    Bytes plain;
};
void PrintTo(const RoundTripCase& c, std::ostream* os) {
    *os << c.name;
}

class LzssRoundTripTest : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(LzssRoundTripTest, DecodesToTheInputAndOnlyAtItsSize) {
    const Bytes& plain = GetParam().plain;
    const int size = static_cast<int>(plain.size());
    Bytes stream = Compress(plain);

    Bytes back;
    ASSERT_EQ(Decode(stream, size, &back), LzssStatus::Ok);
    EXPECT_EQ(back, plain);
    // Into the caller's buffer, exactly as large.
    Bytes buffer(size);
    EXPECT_EQ(LzssDecompress(stream.data(), static_cast<int>(stream.size()), buffer.data(), size),
              buffer.data());
    EXPECT_EQ(buffer, plain);

    // The same stream must fail when the size is off by one either way; for the one-byte case the
    // lower size is 0.
    EXPECT_EQ(Decode(stream, size + 1), LzssStatus::Short);
    EXPECT_EQ(Decode(stream, size - 1), LzssStatus::Overlong);
}

// Run lengths 18 and 19 sit at the longest copy: after the first literal, 17 and 18 bytes remain.
// The 70000-byte inputs are more than eight times the 8192 positions a 13-bit field can name, so
// positions are reused many times.
INSTANTIATE_TEST_SUITE_P(Cases, LzssRoundTripTest,
                         ::testing::Values(RoundTripCase{"one", {0x00}},
                                           RoundTripCase{"two", {0xFF, 0xFF}},
                                           RoundTripCase{"three", {7, 7, 7}},
                                           RoundTripCase{"run18", Bytes(18, 9)},
                                           RoundTripCase{"run19", Bytes(19, 9)},
                                           RoundTripCase{"zeros70k", Bytes(70000, 0)},
                                           RoundTripCase{"random5k", Random(5000, 1)},
                                           RoundTripCase{"random70k", Random(70000, 2)},
                                           RoundTripCase{"text20k", Text(20000)},
                                           RoundTripCase{"pixels70k", Pixels(70000)}),
                         [](const auto& info) { return std::string(info.param.name); });

// The expected streams are made before any thread starts. Odd threads work on text and even ones
// on pixels, so equal and different inputs overlap; state shared between calls would show up as a
// wrong stream or output.
TEST(LzssCodec, CallsOnDifferentThreadsDoNotMeet) {
    const Bytes text = Text(30000);
    const Bytes pixels = Pixels(30000);
    const Bytes textStream = Compress(text);
    const Bytes pixelStream = Compress(pixels);
    std::vector<int> failures(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The index is captured by value because the loop goes on changing it. Each thread writes
        // only its own element of failures, so no lock is needed.
        threads.emplace_back([&, t] {
            const Bytes& plain = t % 2 ? text : pixels;
            const Bytes& expected = t % 2 ? textStream : pixelStream;
            for (int i = 0; i < 5; ++i) {
                int size = 0;
                uint8_t* packed = LzssCompress(plain.data(), static_cast<int>(plain.size()), &size);
                if (!packed || Bytes(packed, packed + size) != expected) ++failures[t];
                MemCtrlInf::Free(packed);
                Bytes out(plain.size());
                LzssDecompress(expected.data(), static_cast<int>(expected.size()), out.data(),
                               static_cast<int>(out.size()));
                if (out != plain) ++failures[t];
            }
        });
    }
    // Joining comes before failures is read, and before the vectors the threads refer to go out of
    // scope.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}

}  // namespace
