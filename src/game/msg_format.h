// The dialogue file (.msg): layout, opcodes and the text scrambler, shared by
// the game's loader and the builder in tools/format.
//
// A file is a script table of 8-byte entries (u32 unused, u32 byte offset of
// script n from the file start), then the scripts. The table ends where the
// lowest script offset begins. An instruction is u16 time, u8 opcode, u8 size,
// then `size` argument bytes: 32-bit integers or floats at +4 and +8, or a
// scrambled, zero-terminated text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace msgfmt {

inline constexpr size_t kEntrySize = 8;
inline constexpr size_t kHeaderSize = 4;
// A decoded text holds at most this many bytes before its terminator.
inline constexpr size_t kMaxText = 255;

enum Op : uint8_t {
    kEnd = 0,
    kLeftEnter = 1,
    kRightEnter = 2,
    kLeftLeave = 4,
    kRightLeave = 5,
    kClearText = 6,
    kSpeakLeft = 7,
    kSpeakRight = 8,
    kSpeakNone = 9,
    kSetSkippable = 10,
    kWaitKey = 11,
    kLeftFace = 13,
    kRightFace = 14,
    kLine1 = 15,
    kLine2 = 16,
    kBalloonLine = 17,
    kClearTextNow = 18,
    kBossMusic = 19,
    kBossEnter = 20,
    kStageClear = 21,
    kMusicFade = 22,
    kLeftAll7 = 23,
    kRightAll7 = 24,
    kTextOffsetY = 25,
    kSerifOn = 26,
    kMusicFadeTime = 27,
    kBalloonPos = 28,
    kBalloonStyle = 29,
    kRightEnter1 = 31,
    kSetSpeaker = 32,
    kDim = 33,
    kLight = 34,
    kBanner = 35,
    kYield = 36,
};

inline bool IsTextOp(int op) {
    return op == kLine1 || op == kLine2 || op == kBalloonLine;
}

// Our own key, step and step growth.
inline constexpr uint8_t kTextKey = 0x3C;
inline constexpr uint8_t kTextStep = 0x51;
inline constexpr uint8_t kTextGrowth = 0x0D;

// XOR with a key that grows by a growing step; the same call both ways.
inline void ScrambleText(uint8_t* bytes, size_t count) {
    uint8_t key = kTextKey;
    uint8_t step = kTextStep;
    for (size_t i = 0; i < count; ++i) {
        bytes[i] ^= key;
        key = static_cast<uint8_t>(key + step);
        step = static_cast<uint8_t>(step + kTextGrowth);
    }
}

// Bytes of the decoded text before its terminator, reading at most `size`
// stored bytes; -1 when no terminator comes within them or within kMaxText + 1.
inline long DecodedLength(const uint8_t* stored, size_t size) {
    uint8_t key = kTextKey;
    uint8_t step = kTextStep;
    const size_t limit = size < kMaxText + 1 ? size : kMaxText + 1;
    for (size_t i = 0; i < limit; ++i) {
        if ((stored[i] ^ key) == 0) return static_cast<long>(i);
        key = static_cast<uint8_t>(key + step);
        step = static_cast<uint8_t>(step + kTextGrowth);
    }
    return -1;
}

inline bool IsSjisLead(uint8_t c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// The plain text of a stored one: decoded up to its terminator (or the
// bounds above), then every '_' outside a double-byte character becomes a
// space. Always a copy.
inline std::string DecodeText(const uint8_t* stored, size_t size) {
    std::string out;
    uint8_t key = kTextKey;
    uint8_t step = kTextStep;
    const size_t limit = size < kMaxText ? size : kMaxText;
    for (size_t i = 0; i < limit; ++i) {
        const uint8_t c = stored[i] ^ key;
        if (c == 0) break;
        out.push_back(static_cast<char>(c));
        key = static_cast<uint8_t>(key + step);
        step = static_cast<uint8_t>(step + kTextGrowth);
    }
    for (size_t i = 0; i < out.size(); ++i) {
        const uint8_t c = static_cast<uint8_t>(out[i]);
        if (IsSjisLead(c)) {
            ++i;
        } else if (c == '_') {
            out[i] = ' ';
        }
    }
    return out;
}

inline uint16_t Read16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t Read32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace msgfmt
