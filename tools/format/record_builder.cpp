/*
 * Wraps raw bodies into replay and score files and takes them apart again. Packing compresses the
 * body, applies the inverse scramble and puts a header in front; unpacking checks the header's
 * sizes, scrambles forward and decompresses. Both directions must use the same parameters, in
 * opposite order where there are two passes. Headers and body structures are copied as they lie in
 * memory, so their layout is the file layout.
 */
#include "tools/format/record_builder.h"

#include <cstring>

#include "core/memctrl.h"
#include "game/record_format.h"
#include "pack/lzss.h"

namespace {

std::vector<uint8_t> Packed(const std::vector<uint8_t>& body) {
    int size = 0;
    uint8_t* packed = LzssCompress(body.data(), static_cast<int>(body.size()), &size);
    // A failed compression gives an empty vector, which the pack functions do not tell apart from
    // a packed body: they still write a header, with packedSize 0.
    if (packed == nullptr) return {};
    std::vector<uint8_t> out(packed, packed + size);
    // The compressor's buffer belongs to the game's allocator, so it is copied into the vector
    // first and then released through MemCtrlInf rather than delete.
    MemCtrlInf::Free(packed);
    return out;
}

std::vector<uint8_t> Unpacked(std::vector<uint8_t> packed, uint32_t rawSize) {
    // The extra byte gives the decoder a real buffer even when rawSize is 0; the resize below cuts
    // it off again.
    std::vector<uint8_t> raw(rawSize + 1);
    if (LzssDecompress(packed.data(), static_cast<int>(packed.size()), raw.data(),
                       static_cast<int>(rawSize)) == nullptr)
        return {};
    raw.resize(rawSize);
    return raw;
}

// Grown, then copied into: GCC 12 at -O3 misreads a range insert into a
// vector as a write past the end of its old block.
template <class T>
void Put(std::vector<uint8_t>& out, const T& v) {
    const size_t at = out.size();
    out.resize(at + sizeof v);
    std::memcpy(out.data() + at, &v, sizeof v);
}

// A file header followed by the packed body, made at its full size.
template <class H>
std::vector<uint8_t> HeaderAndBody(const H& h, const std::vector<uint8_t>& packed) {
    std::vector<uint8_t> file(sizeof h + packed.size());
    std::memcpy(file.data(), &h, sizeof h);
    if (!packed.empty()) std::memcpy(file.data() + sizeof h, packed.data(), packed.size());
    return file;
}

}  // namespace

std::vector<uint8_t> rpyPackFile(const std::vector<uint8_t>& body) {
    std::vector<uint8_t> packed = Packed(body);
    // Pass A goes first and pass B second, so rpyUnpackBody has to undo B before A. Swapping
    // either pair breaks the round trip.
    ArcScrambleInverse(packed.data(), static_cast<int>(packed.size()), rpyfmt::kPassA);
    ArcScrambleInverse(packed.data(), static_cast<int>(packed.size()), rpyfmt::kPassB);
    rpyfmt::FileHeader h{};
    std::memcpy(h.magic, rpyfmt::kMagic, sizeof h.magic);
    h.version = rpyfmt::kVersion;
    h.one = 1;
    h.fileHeaderSize = rpyfmt::kFileHeaderSize;
    h.dataHeaderSize = rpyfmt::kDataHeaderSize;
    h.stageHeaderSize = rpyfmt::kStageHeaderSize;
    h.packedSize = static_cast<uint32_t>(packed.size());
    h.rawSize = static_cast<uint32_t>(body.size());
    // Points just past the packed body, which here is the end of the file.
    h.userOffset = rpyfmt::kFileHeaderSize + h.packedSize;
    return HeaderAndBody(h, packed);
}

std::vector<uint8_t> rpyUnpackBody(const std::vector<uint8_t>& file) {
    rpyfmt::FileHeader h;
    if (file.size() < sizeof h) return {};
    std::memcpy(&h, file.data(), sizeof h);
    // The length test above keeps this subtraction from wrapping below zero. Both sizes come from
    // the file, so they are bounded before they are used to copy the body or allocate the output.
    if (h.packedSize > file.size() - sizeof h || h.rawSize > rpyfmt::kMaxRawSize) return {};
    std::vector<uint8_t> packed(file.begin() + sizeof h, file.begin() + sizeof h + h.packedSize);
    ArcScramble(packed.data(), static_cast<int>(packed.size()), rpyfmt::kPassB);
    ArcScramble(packed.data(), static_cast<int>(packed.size()), rpyfmt::kPassA);
    return Unpacked(std::move(packed), h.rawSize);
}

std::vector<uint8_t> rpyDemoBody(int stages, int frames) {
    rpyfmt::DataHeader d{};
    // Eight characters and the terminator make the 9 bytes copied.
    std::memcpy(d.name, "demo    ", 9);
    d.stageCount = stages;
    d.stones[1] = d.stones[2] = d.stones[3] = 8;
    d.rank = 1;
    d.practiceCard = -1;
    std::vector<uint8_t> body;
    Put(body, d);
    for (int s = 0; s < stages; ++s) {
        rpyfmt::StageHeader h{};
        h.stage = static_cast<int16_t>(s);
        h.seed = 1234u + static_cast<uint32_t>(s);
        // Rounds up, so a last, partly filled group of frames still gets its speed byte: at 30
        // frames per byte, 61 frames would take 3.
        const int speeds = (frames + rpyfmt::kFramesPerSpeedByte - 1) / rpyfmt::kFramesPerSpeedByte;
        // The end marker counts as a frame. dataSize must equal what is appended after the header:
        // frames + 1 frame records, then the speed bytes.
        h.frames = frames + 1;
        h.dataSize = h.frames * rpyfmt::kFrameSize + speeds;
        h.stats.stage = s;
        Put(body, h);
        // The first word runs through 0 to 255 and starts over, so the input varies from frame to
        // frame.
        for (int f = 0; f < frames; ++f)
            Put(body, rpyfmt::Frame{static_cast<uint16_t>(f & 0xFF), 0, 0});
        Put(body, rpyfmt::Frame{rpyfmt::kEndWord, rpyfmt::kEndWord, rpyfmt::kEndWord});
        body.insert(body.end(), static_cast<size_t>(speeds), uint8_t{60});
    }
    return body;
}

std::vector<uint8_t> scorePackFile(const std::vector<uint8_t>& body, size_t packedTo) {
    std::vector<uint8_t> packed = Packed(body);
    // The zeros are added before scrambling, so they are scrambled with the rest and counted in
    // packedSize and fileSize. A packedTo at or below the packed length changes nothing.
    if (packedTo > packed.size()) packed.resize(packedTo, 0);
    ArcScrambleInverse(packed.data(), static_cast<int>(packed.size()), scorefmt::kBodyParams);
    scorefmt::FileHeader h{};
    std::memcpy(h.magic, scorefmt::kMagic, sizeof h.magic);
    h.version = scorefmt::kVersion;
    h.historySize = scorefmt::kHistorySize;
    h.recordSize = scorefmt::kRecordSize;
    h.statusSize = scorefmt::kStatusSize;
    h.imageSize = scorefmt::kImageSize;
    h.one32 = 1;
    h.packedSize = static_cast<uint32_t>(packed.size());
    h.rawSize = static_cast<uint32_t>(body.size());
    h.fileSize = h.packedSize + scorefmt::kHeaderSize;
    return HeaderAndBody(h, packed);
}

std::vector<uint8_t> scoreUnpackBody(const std::vector<uint8_t>& file) {
    scorefmt::FileHeader h;
    if (file.size() < sizeof h) return {};
    std::memcpy(&h, file.data(), sizeof h);
    // As in rpyUnpackBody, the size test above must come first, and rawSize is limited before
    // Unpacked allocates that much.
    if (h.packedSize > file.size() - sizeof h || h.rawSize > scorefmt::kMaxRawSize) return {};
    std::vector<uint8_t> packed(file.begin() + sizeof h, file.begin() + sizeof h + h.packedSize);
    ArcScramble(packed.data(), static_cast<int>(packed.size()), scorefmt::kBodyParams);
    return Unpacked(std::move(packed), h.rawSize);
}
