// The program's own reversible byte scrambler, with which the data archive,
// replays and the score file are stored, and the byte sum that picks an
// archive entry's parameter set.
#pragma once

#include <cstdint>

// One parameter set of the scrambler. The limit is the most bytes one call
// transforms; it is a whole multiple of the block size (or covers the data).
struct ScrambleParams {
    uint8_t key;    // start key
    uint8_t step;   // added to the key after every byte
    int32_t block;  // block size, positive
    int32_t limit;  // positive

    constexpr bool IsValid() const { return block > 0 && limit > 0 && limit % block == 0; }
};

// Reading direction (applied after a file is read). In place.
void ArcScramble(uint8_t* data, int length, uint8_t key, uint8_t step, int block, int limit);
// Writing direction (applied before a file is written); undoes ArcScramble.
void ArcScrambleInverse(uint8_t* data, int length, uint8_t key, uint8_t step, int block, int limit);

inline void ArcScramble(uint8_t* data, int length, const ScrambleParams& p) {
    ArcScramble(data, length, p.key, p.step, p.block, p.limit);
}
inline void ArcScrambleInverse(uint8_t* data, int length, const ScrambleParams& p) {
    ArcScrambleInverse(data, length, p.key, p.step, p.block, p.limit);
}

// Sum of the bytes modulo 256 (0 for count 0).
uint8_t byteSum8(const char* bytes, int count);
