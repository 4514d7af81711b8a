// Any bytes as a score file: parsing copies only whole, sound chunks of the
// right kind into their own places and leaves every other chunk as it was, and
// what it copied writes and reads back the same. Every input starts from one
// image of defaults made once, and only the chunks it brought that differ from
// the defaults are written again (the defaults' own round trip is the unit
// tests'), so an input costs about what it holds.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "game/score.h"

using namespace scorefmt;

namespace {

const Chunks& Defaults() {
    static const std::unique_ptr<Chunks> defaults = [] {
        auto c = std::make_unique<Chunks>();
        score::SetDefaults(*c);
        return c;
    }();
    return *defaults;
}

template <class T>
bool Same(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Taken from the file with the defaults' contents: only its sum and place
// differ.
template <class T>
bool DefaultContents(T chunk, const T& defaults) {
    chunk.header.sum = defaults.header.sum;
    if constexpr (std::is_same_v<T, RecordChunk>) {
        chunk.chara = defaults.chara;
        chunk.mainStone = defaults.mainStone;
    }
    return Same(chunk, defaults);
}

bool TagIs(const ChunkHeader& h, const char (&tag)[3]) {
    return h.tag[0] == tag[0] && h.tag[1] == tag[1];
}

// A chunk taken from the file: whole and sound, of its kind.
template <class T>
void CheckTaken(const T& chunk, const char (&tag)[3]) {
    const ChunkHeader& h = chunk.header;
    if (!TagIs(h, tag) || h.version != kChunkVersion || h.size != sizeof chunk ||
        h.sum != score::ChunkSum(&chunk, sizeof chunk)) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Chunks& defaults = Defaults();
    auto image = std::make_unique<Chunks>(defaults);
    const bool accepted = score::Parse(data, static_cast<int>(size), *image);

    bool taken[kCharas][kStones] = {};
    bool anyTaken = false;
    for (int chara = 0; chara < kCharas; ++chara) {
        for (int stone = 0; stone < kStones; ++stone) {
            RecordChunk& r = image->records[chara][stone];
            const RecordChunk& d = defaults.records[chara][stone];
            if (!Same(r, d)) {
                if (!accepted) std::abort();  // a refused file gives nothing
                CheckTaken(r, "CR");
                if (r.chara != chara || r.mainStone != stone) std::abort();
                taken[chara][stone] = !DefaultContents(r, d);
            }
            // Left out of the file written below.
            if (!taken[chara][stone]) r.header.tag[0] = 0;
            anyTaken = anyTaken || taken[chara][stone];
        }
    }
    bool sharedTaken = false;
    if (!Same(image->shared, defaults.shared)) {
        if (!accepted) std::abort();
        CheckTaken(image->shared, "CR");
        if (image->shared.chara != kSharedChara) std::abort();
        sharedTaken = !DefaultContents(image->shared, defaults.shared);
    }
    bool statusTaken = false;
    if (!Same(image->status, defaults.status)) {
        if (!accepted) std::abort();
        CheckTaken(image->status, "ST");
        statusTaken = !DefaultContents(image->status, defaults.status);
    }
    anyTaken = anyTaken || sharedTaken || statusTaken;
    if (!anyTaken) return 0;

    const std::vector<uint8_t> file = score::BuildFile(*image);
    auto again = std::make_unique<Chunks>(defaults);
    if (!score::Parse(file.data(), static_cast<int>(file.size()), *again)) std::abort();
    for (int chara = 0; chara < kCharas; ++chara) {
        for (int stone = 0; stone < kStones; ++stone) {
            const RecordChunk& expected =
                taken[chara][stone] ? image->records[chara][stone] : defaults.records[chara][stone];
            if (!Same(again->records[chara][stone], expected)) std::abort();
        }
    }
    if (sharedTaken && !Same(again->shared, image->shared)) std::abort();
    if (statusTaken && !Same(again->status, image->status)) std::abort();
    return 0;
}
