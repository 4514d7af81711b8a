// Replay and score files from raw bodies and back, with the game's own codec
// and scrambler constants: the tests patch the game's own files through these,
// and the fuzz seeds are made with them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A replay file (header and packed body, no user blocks) for a raw body.
std::vector<uint8_t> rpyPackFile(const std::vector<uint8_t>& body);
// The raw body of a replay file; empty when its header or body is unusable.
std::vector<uint8_t> rpyUnpackBody(const std::vector<uint8_t>& file);
// A small sound replay body: the default data header and `stages` stages
// from row 0 on, each of `frames` frames ending in the end marker.
std::vector<uint8_t> rpyDemoBody(int stages, int frames);

// A score file for a raw body of chunks. With `packedTo` beyond the packed
// body's length, zeros follow the codec's end marker up to that length: the
// file still reads, though it is larger than a save writes it.
std::vector<uint8_t> scorePackFile(const std::vector<uint8_t>& body, size_t packedTo = 0);
// The raw body of a score file; empty when its header or body is unusable.
std::vector<uint8_t> scoreUnpackBody(const std::vector<uint8_t>& file);
