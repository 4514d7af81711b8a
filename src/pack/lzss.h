// The LZSS codec of everything the program stores packed: an 8192-byte window
// addressed by absolute 13-bit positions, tokens of one flag bit, literals of
// 8 bits and copies of a 13-bit position and a 4-bit length (3 to 18 bytes).
// Each call keeps its own state, so calls from different threads never meet.
#pragma once

#include <cstdint>

enum class LzssStatus {
    Ok,
    Short,     // the stream ended before it produced the expected size
    Overlong,  // the stream describes more bytes than the expected size
    NoMemory,
};

// Decodes `input` into `output`, which holds `outputSize` bytes, or, when
// `output` is null, into a new buffer from MemCtrlInf::Malloc (at least one
// byte, so that an empty result is not null either). Never writes
// past `outputSize`. Answers the buffer written, or null when the stream does
// not produce exactly `outputSize` bytes or memory runs out (a buffer it
// allocated is then released); `status` (when given) tells which.
uint8_t* LzssDecompress(const uint8_t* input, int inputSize, uint8_t* output, int outputSize,
                        LzssStatus* status = nullptr);

// Encodes `input` into a new buffer from MemCtrlInf::Malloc (released by the
// caller with MemCtrlInf::Free) and stores the stream's length in
// `*outputSize`; null when memory runs out (`*outputSize` untouched).
uint8_t* LzssCompress(const uint8_t* input, int inputSize, int* outputSize);
