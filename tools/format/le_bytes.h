// Little-endian fields of the binary files the builders write: Put* writes
// over bytes already there, Append* adds to the end.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

// Splits values into bytes by shifting, low byte first, so the result is the same whatever the
// host's byte order; 0x11223344 becomes 44 33 22 11. The signed and float forms reuse the unsigned
// ones, keeping the bit pattern. The Put functions do no bounds check, so the vector must already
// cover the whole field, while the Append functions grow it.
inline void PutU16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}

inline void PutI16(std::vector<uint8_t>& out, size_t at, int16_t v) {
    PutU16(out, at, static_cast<uint16_t>(v));
}

inline void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

inline void PutF32(std::vector<uint8_t>& out, size_t at, float v) {
    PutU32(out, at, std::bit_cast<uint32_t>(v));
}

inline void AppendU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

inline void AppendI16(std::vector<uint8_t>& out, int16_t v) {
    AppendU16(out, static_cast<uint16_t>(v));
}

inline void AppendU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

inline void AppendF32(std::vector<uint8_t>& out, float v) {
    AppendU32(out, std::bit_cast<uint32_t>(v));
}
