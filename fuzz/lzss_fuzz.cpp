// The LZSS decoder on arbitrary streams, and the codec's round trip.
// Input: three bytes of expected size (little-endian, at most 1 MiB), then the
// stream. The whole input is also compressed and decoded back.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/memctrl.h"
#include "pack/lzss.h"

namespace {

constexpr int kMaxOutput = 1 << 20;

void Require(bool condition) {
    if (!condition) std::abort();
}

// The stream read one bit at a time into a real 8192-byte ring, with the
// same bound: the fast decoder must agree with it on every input.
LzssStatus Reference(const uint8_t* stream, int size, int outputSize, std::vector<uint8_t>& out) {
    uint8_t window[8192] = {};
    int write = 1;
    int64_t bit = 0;
    auto read = [&](int count) {
        int value = 0;
        for (; count > 0; --count, ++bit) {
            int64_t byte = bit >> 3;
            int b = byte < size ? stream[byte] >> (7 - (bit & 7)) & 1 : 0;
            value = value << 1 | b;
        }
        return value;
    };
    auto put = [&](uint8_t b) {
        out.push_back(b);
        window[write] = b;
        write = (write + 1) & 8191;
    };
    for (;;) {
        if (read(1)) {
            if (static_cast<int>(out.size()) == outputSize) return LzssStatus::Overlong;
            put(static_cast<uint8_t>(read(8)));
            continue;
        }
        int position = read(13);
        if (position == 0)
            return static_cast<int>(out.size()) == outputSize ? LzssStatus::Ok : LzssStatus::Short;
        int length = read(4) + 3;
        if (length > outputSize - static_cast<int>(out.size())) return LzssStatus::Overlong;
        for (int i = 0; i < length; ++i) put(window[(position + i) & 8191]);
    }
}

// Decodes into an exactly sized buffer (so a write past it is caught) and into
// one the decoder allocates; both must agree.
LzssStatus DecodeBoth(const uint8_t* stream, int size, int outputSize) {
    std::unique_ptr<uint8_t[]> own(new uint8_t[std::max(outputSize, 1)]);
    LzssStatus status = LzssStatus::NoMemory;
    uint8_t* out = LzssDecompress(stream, size, own.get(), outputSize, &status);
    Require((out != nullptr) == (status == LzssStatus::Ok));
    Require(!out || out == own.get());

    LzssStatus again = LzssStatus::NoMemory;
    uint8_t* allocated = LzssDecompress(stream, size, nullptr, outputSize, &again);
    Require(again == status);
    if (allocated) Require(std::memcmp(allocated, own.get(), outputSize) == 0);
    MemCtrlInf::Free(allocated);
    return status;
}

void CheckStream(const uint8_t* stream, int size, int expected) {
    LzssStatus status = DecodeBoth(stream, size, expected);
    Require(status != LzssStatus::NoMemory);
    std::vector<uint8_t> reference;
    Require(Reference(stream, size, expected, reference) == status);
    if (status == LzssStatus::Ok && expected > 0) {
        std::unique_ptr<uint8_t[]> own(new uint8_t[std::max(expected, 1)]);
        LzssDecompress(stream, size, own.get(), expected);
        Require(std::memcmp(own.get(), reference.data(), expected) == 0);
    }
    if (status == LzssStatus::Ok) {
        // Exactly one size decodes.
        if (expected > 0) Require(DecodeBoth(stream, size, expected - 1) == LzssStatus::Overlong);
        Require(DecodeBoth(stream, size, expected + 1) == LzssStatus::Short);
    }
}

void CheckRoundTrip(const uint8_t* data, int size) {
    int packedSize = -1;
    uint8_t* packed = LzssCompress(data, size, &packedSize);
    Require(packed != nullptr);
    Require(packedSize >= 1 && packedSize <= std::max(2 * size, 2));
    LzssStatus status = LzssStatus::NoMemory;
    uint8_t* back = LzssDecompress(packed, packedSize, nullptr, size, &status);
    Require(status == LzssStatus::Ok && back);
    Require(size == 0 || std::memcmp(back, data, size) == 0);
    MemCtrlInf::Free(back);
    MemCtrlInf::Free(packed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > static_cast<size_t>(kMaxOutput)) return 0;
    const int length = static_cast<int>(size);
    if (length >= 3) {
        int expected = (data[0] | data[1] << 8 | data[2] << 16) % (kMaxOutput + 1);
        CheckStream(data + 3, length - 3, expected);
        CheckStream(data + 3, length - 3, data[0]);
    } else {
        CheckStream(data, length, 0);
    }
    CheckRoundTrip(data, length);
    return 0;
}
