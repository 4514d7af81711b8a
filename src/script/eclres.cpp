/*
 * Checks script images, enters their functions in a name-sorted table and shares the images
 * between the play sides through one cache. EclResourceInf::LoadFile takes an image from the cache
 * or reads it, and hands it to Load, which parses it before the table changes. Load then calls the
 * virtual ReadExtraHeader, which collects animation groups and calls LoadFile again for included
 * scripts, so one call can load a whole tree. Table entries point into the images, and the cache
 * frees those when the holder count drops to zero.
 */
#include "script/eclres.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "core/filectrl.h"
#include "core/log.h"
#include "core/memctrl.h"
#include "game/stage.h"
#include "script/ecl_format.h"
#include "sprite/sprtlib.h"

namespace {

// Instructions whose arguments 0 and 1 are a jump distance and a time.
bool IsJump(int opcode) {
    return opcode == ecl::kOpJump || opcode == ecl::kOpJumpIfZero ||
           opcode == ecl::kOpJumpIfNotZero;
}

// A NUL inside [at, end): the byte after it, or 0 when there is none.
size_t NameEnd(const uint8_t* image, size_t at, size_t end) {
    // The test of at against end comes first because end - at is unsigned and would wrap. A NUL
    // that is found gives at least 1, so 0 is free to mean none.
    const void* nul = at < end ? std::memchr(image + at, 0, end - at) : nullptr;
    return nul ? static_cast<const uint8_t*>(nul) - image + 1 : 0;
}

// Instructions a function cannot run past: the end, a return, a jump.
bool EndsFunction(int opcode) {
    return opcode == ecl::kOpEnd || opcode == ecl::kOpReturn || opcode == ecl::kOpJump;
}

// Walks one function's instructions from `code` to `end`: instructions that
// fill the bytes exactly, sizes that hold their arguments, jumps onto a start,
// and a last instruction the function cannot run past. A file cut short fails
// one of these unless the cut falls right after such an instruction.
bool CheckCode(const uint8_t* image, size_t code, size_t end) {
    const size_t length = end - code;
    std::vector<bool> starts(length, false);
    std::vector<size_t> jumps;
    size_t pos = 0;
    int last = -1;
    while (pos < length) {
        if (length - pos < static_cast<size_t>(ecl::kInsHeadSize)) return false;
        const uint8_t* ins = image + code + pos;
        const size_t size = ecl::Read16(ins + ecl::kInsOffSize);
        const size_t argc = ins[ecl::kInsOffArgc];
        // Checking size against the head also guarantees that pos moves forward, so the walk ends.
        // The size may exceed 4 bytes an argument, since string arguments carry their text after
        // the length word.
        if (size < ecl::kInsHeadSize + 4 * argc || size > length - pos) return false;
        starts[pos] = true;
        const int opcode = static_cast<int16_t>(ecl::Read16(ins + ecl::kInsOffOpcode));
        if (IsJump(opcode)) {
            // The jump handler reads two words whatever the argument count says, so both must lie
            // inside the instruction.
            if (size < ecl::kInsHeadSize + 8) return false;
            jumps.push_back(pos);
        }
        last = opcode;
        pos += size;
    }
    if (!EndsFunction(last)) return false;
    for (size_t at : jumps) {
        // The distance counts from the jump's own first byte: a jump at 40 with -24 lands on 16,
        // which must be flagged in starts. Targets wait until the walk is over because a forward
        // jump names a start not yet seen; the sum is signed 64-bit so that a negative one shows.
        const int64_t target =
            static_cast<int64_t>(at) + ecl::ReadI32(image + code + at + ecl::kInsHeadSize);
        if (target < 0 || target >= static_cast<int64_t>(length) || !starts[target]) return false;
    }
    return true;
}

struct ParsedFunc {
    size_t name;
    size_t offset;
    size_t end;
};

// The file's functions, checked; false when anything lies outside the image.
bool Parse(const uint8_t* image, size_t size, std::vector<ParsedFunc>* out) {
    if (image == nullptr || size < static_cast<size_t>(ecl::kHeaderSize)) return false;
    if (std::memcmp(image, ecl::kMagic, 4) != 0) return false;
    if (ecl::Read16(image + ecl::kOffVersion) != ecl::kVersion) return false;
    const size_t extra = ecl::Read16(image + ecl::kOffExtraSize);
    const size_t count = ecl::Read16(image + ecl::kOffFuncCount);
    const size_t offsets = ecl::kHeaderSize + extra;
    if (offsets + 4 * count > size) return false;
    std::vector<ParsedFunc> funcs(count);
    size_t name = offsets + 4 * count;
    std::vector<size_t> starts;
    for (size_t i = 0; i < count; ++i) {
        const size_t next = NameEnd(image, name, size);
        if (next == 0) return false;
        const size_t offset = ecl::Read32(image + offsets + 4 * i);
        if (offset > size || size - offset < static_cast<size_t>(ecl::kFuncHeadSize)) return false;
        funcs[i] = {name, offset, size};
        starts.push_back(offset);
        name = next;
    }
    // A function ends where the next head in file order begins, whatever the order of the names.
    // Heads at 64, 128 and 64 in a 200-byte file give 64-128 and 128-200; both names at 64 share
    // one range, and duplicates are dropped so that no range comes out empty.
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    for (size_t k = 0; k < starts.size(); ++k) {
        const size_t end = k + 1 < starts.size() ? starts[k + 1] : size;
        if (end - starts[k] < static_cast<size_t>(ecl::kFuncHeadSize)) return false;
        if (!CheckCode(image, starts[k] + ecl::kFuncHeadSize, end)) return false;
        for (ParsedFunc& f : funcs) {
            if (f.offset == starts[k]) f.end = end;
        }
    }
    *out = std::move(funcs);
    return true;
}

constexpr size_t kMaxNameLength = kStagePathSize - 1;

// The process-wide image cache.
struct CachedImage {
    std::string name;
    uint8_t* image;
    int size;
};

struct ImageCache {
    std::mutex lock;
    std::vector<CachedImage> images;
    // Live EclResourceInf objects. Images may be freed just when this is zero.
    int holders = 0;

    // The caller holds the lock.
    void FreeAll() {
        for (CachedImage& c : images) MemCtrlInf::Free(c.image);
        images.clear();
    }
};

ImageCache& Cache() {
    static ImageCache cache;
    return cache;
}

}  // namespace

bool sptCheckImage(const uint8_t* image, size_t size) {
    std::vector<ParsedFunc> funcs;
    return Parse(image, size, &funcs);
}

int SptResourceInf::LoadFile(const char*) {
    return 0;
}

int SptResourceInf::ReadExtraHeader(const uint8_t*, int) {
    return 0;
}

int SptResourceInf::Load(const uint8_t* image, size_t size) {
    if (fileCount >= kMaxFiles) {
        DebugTrace("error : Spt file table full\n");
        return -1;
    }
    if (image == nullptr || size < 4 || std::memcmp(image, ecl::kMagic, 4) != 0) {
        DebugTrace("error : Spt FileHeader ID error\n");
        return -1;
    }
    if (size < 6 || ecl::Read16(image + ecl::kOffVersion) != ecl::kVersion) {
        DebugTrace("error : Spt FileHeader Version error\n");
        return -1;
    }
    std::vector<ParsedFunc> funcs;
    if (!Parse(image, size, &funcs)) {
        DebugTrace("error : Spt file broken\n");
        return -1;
    }
    for (const ParsedFunc& f : funcs) {
        SptFuncEntry e;
        e.name = reinterpret_cast<const char*>(image + f.name);
        e.entry = image + f.offset;
        e.end = image + f.end;
        // After every equal name, so equal names keep their load order.
        auto at = std::upper_bound(functions.begin(), functions.end(), e,
                                   [](const SptFuncEntry& a, const SptFuncEntry& b) {
                                       return std::strcmp(a.name, b.name) < 0;
                                   });
        // Inserting shifts later entries and may move the array, so an index or a pointer from
        // Function holds only until the next Load.
        functions.insert(at, e);
    }
    functionCount += static_cast<int>(funcs.size());
    // The slot is taken before the extra header is read, since included files take the slots after
    // it. The local copy is needed for the answer: by the end fileCount may have moved on.
    const int slot = fileCount++;
    files[slot] = image;
    const int extra = ecl::Read16(image + ecl::kOffExtraSize);
    if (extra != 0 && ReadExtraHeader(image + ecl::kHeaderSize, extra) < 0) return -1;
    return slot;
}

// Halves the sorted table, so it relies on the strcmp order Load inserts by. Among equal names it
// answers whichever the halving meets first.
int SptResourceInf::FindFunction(const char* name) const {
    if (name == nullptr) return -1;
    int low = 0;
    int high = functionCount - 1;
    while (high >= low) {
        const int middle = low + (high - low) / 2;
        const int c = std::strcmp(name, functions[middle].name);
        if (c == 0) return middle;
        if (c < 0) {
            high = middle - 1;
        } else {
            low = middle + 1;
        }
    }
    return -1;
}

const SptFuncEntry* SptResourceInf::Function(int index) const {
    if (index < 0 || index >= functionCount) return nullptr;
    return &functions[index];
}

// The images stay with their owner. EclResourceInf keeps its loadedNames too, so the same files
// load again only after ClearLoadedNames.
void SptResourceInf::ClearFunctions() {
    fileCount = 0;
    functionCount = 0;
    files.fill(nullptr);
    functions.clear();
}

EclResourceInf::EclResourceInf(int s, EclAnmTable* table) : side(s), anmTable(table) {
    ImageCache& cache = Cache();
    std::lock_guard guard(cache.lock);
    ++cache.holders;
}

EclResourceInf::~EclResourceInf() {
    ImageCache& cache = Cache();
    std::lock_guard guard(cache.lock);
    if (--cache.holders == 0) cache.FreeAll();
}

int EclResourceInf::LoadFile(const char* name) {
    if (name == nullptr) return -1;
    if (std::find(loadedNames.begin(), loadedNames.end(), name) != loadedNames.end()) {
        DebugTrace("%s is skiped.\n", name);
        return 1;
    }
    ++depth_;
    int result = 0;
    if (std::strlen(name) > kMaxNameLength) {
        result = -1;
    } else {
        // Recorded before loading so that an include cycle ends: if A includes B and B includes A,
        // the inner call finds A here and answers 1.
        loadedNames.emplace_back(name);
        const uint8_t* image = nullptr;
        int size = 0;
        ImageCache& cache = Cache();
        {
            // Held for the search alone. Load below can come back into LoadFile through an include
            // block, and the mutex cannot be locked twice by one thread.
            std::lock_guard guard(cache.lock);
            for (const CachedImage& c : cache.images) {
                if (c.name == name) {
                    image = c.image;
                    size = c.size;
                    DebugTrace("%s was loaded in 1P.\n", name);
                    break;
                }
            }
        }
        if (image == nullptr) {
            uint8_t* loaded = fileLoad(gameMakePath(name), &size, false);
            if (loaded != nullptr) {
                std::lock_guard guard(cache.lock);
                cache.images.push_back({name, loaded, size});
                image = loaded;
            }
        }
        if (image == nullptr || Load(image, static_cast<size_t>(size)) < 0) result = -1;
    }
    // One line for the whole include tree; a wait given up is no fault of the file.
    if (--depth_ == 0 && result < 0 && !preloadAnimWaitGivenUp())
        g_log.ErrorPrintf("%s", kBrokenData);
    return result;
}

int EclResourceInf::ReadExtraHeader(const uint8_t* block, int size) {
    if (size < 4 || std::memcmp(block, ecl::kAnimMagic, 4) != 0) return 0;
    const size_t end = static_cast<size_t>(size);
    if (end < 8) return -1;
    const uint32_t animCount = ecl::Read32(block + 4);
    size_t at = 8;
    for (uint32_t i = 0; i < animCount; ++i) {
        const size_t next = NameEnd(block, at, end);
        if (next == 0) return -1;
        const char* name = reinterpret_cast<const char*>(block + at);
        at = next;
        const int index = ecl::kFirstAnimIndex + static_cast<int>(i);
        if (index > ecl::kLastAnimIndex) {
            // The table has no room for it (the next index is the background's).
            DebugTrace("%s is ignored\n", name);
            continue;
        }
        // An index already filled keeps its group. Without a table the loop still runs, because
        // the include block starts after the last name.
        if (anmTable == nullptr || (*anmTable)[index] != nullptr) continue;
        SprtGroupInf* group = g_sprtCtrl != nullptr ? g_sprtCtrl->FindGroup(name) : nullptr;
        if (group != nullptr) {
            DebugTrace("%s is skiped\n", name);
        } else {
            // The two sides interleave: with side 1 the third name (i = 2) uses base + 5, with
            // side 0 base + 4.
            group = preloadAnimWait(ecl::kAnimSlotBase + side + 2 * static_cast<int>(i), name);
            if (group == nullptr) return -1;
        }
        (*anmTable)[index] = group;
    }
    // Rounds up to the next multiple of 4 from the block's start: 21 becomes 24, 24 stays.
    at = (at + 3) / 4 * 4;
    if (at + 8 > end || std::memcmp(block + at, ecl::kIncludeMagic, 4) != 0) return 0;
    const uint32_t includeCount = ecl::Read32(block + at + 4);
    at += 8;
    // The first include that fails stops the loop, and its -1 travels up through Load and LoadFile
    // to the outermost file.
    for (uint32_t i = 0; i < includeCount; ++i) {
        const size_t next = NameEnd(block, at, end);
        if (next == 0) return -1;
        // An include already loaded for this side is simply skipped.
        if (LoadFile(reinterpret_cast<const char*>(block + at)) < 0) return -1;
        at = next;
    }
    return 0;
}

int eclImageCacheCount() {
    ImageCache& cache = Cache();
    std::lock_guard guard(cache.lock);
    return static_cast<int>(cache.images.size());
}

void eclImageCacheFree() {
    ImageCache& cache = Cache();
    std::lock_guard guard(cache.lock);
    // While a resource lives, its table points into the images, so nothing is freed.
    if (cache.holders == 0) cache.FreeAll();
}
