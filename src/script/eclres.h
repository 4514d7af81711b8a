// Script resources: loaded script files and a name-sorted table of all their
// functions; the enemy-script resource also follows each file's include block
// (animation files into per-side slots, further script files).
//
// Nothing in a file is trusted: every size, offset, name, instruction size and
// jump is checked when the file is loaded, and a bad file is refused whole. A
// function's instructions fill its bytes exactly and the last one is an end, a
// return or a jump, so a file cut short is refused too (unless the cut falls
// right after such an instruction).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SprtGroupInf;

// One function: its name and head inside the file image, and the end of the
// bytes its instructions may occupy (the next function's head or the file end).
struct SptFuncEntry {
    const char* name = nullptr;
    const uint8_t* entry = nullptr;  // the 16-byte function head
    const uint8_t* end = nullptr;

    // The instructions start after the head.
    const uint8_t* Code() const { return entry + 16; }
    int CodeSize() const { return static_cast<int>(end - Code()); }
};

class SptResourceInf {
  public:
    static constexpr int kMaxFiles = 64;

    SptResourceInf() = default;
    virtual ~SptResourceInf() = default;
    SptResourceInf(const SptResourceInf&) = delete;
    SptResourceInf& operator=(const SptResourceInf&) = delete;

    // Loads a script file by name; the base loads nothing and answers 0.
    virtual int LoadFile(const char* name);
    // Interprets a file's extra-header block; the base does nothing (0).
    // Answers -1 when the block names something that cannot be loaded.
    virtual int ReadExtraHeader(const uint8_t* block, int size);

    // Checks and registers an image (not owned; it must outlive the resource).
    // Answers the file's slot index, or -1 when the image is refused (bad
    // layout, 64 files already) or its extra header failed.
    int Load(const uint8_t* image, size_t size);
    // Index of a function by name (binary search), -1 when absent. Indices
    // are stable only once every file is loaded.
    int FindFunction(const char* name) const;
    // The function at an index; null outside the table.
    const SptFuncEntry* Function(int index) const;
    // Forgets every file and function.
    void ClearFunctions();

    int fileCount = 0;
    int functionCount = 0;
    std::array<const uint8_t*, kMaxFiles> files{};
    std::vector<SptFuncEntry> functions;
};

// Whether an image is a well-formed script file: header, offsets, names and
// every function's instruction sizes, jump targets and last instruction. Not
// the extra header.
bool sptCheckImage(const uint8_t* image, size_t size);

// The animation groups an enemy controller keeps (index 0 bullets, 1 effects,
// 2-6 from the script files' animation names, 7 the stage background).
using EclAnmTable = std::array<SprtGroupInf*, 8>;

// The enemy-script resource of one play side. Images come from the
// process-wide image cache, which reads each file from the archive once.
class EclResourceInf : public SptResourceInf {
  public:
    // `anmTable` (may be null: animation names are then not loaded) belongs
    // to the side's enemy controller.
    EclResourceInf(int side, EclAnmTable* anmTable);
    ~EclResourceInf() override;

    // 0 loaded (with everything its include block names), 1 already loaded
    // for this side (nothing done), -1 missing or corrupt ("データが壊れています"
    // on the run log).
    int LoadFile(const char* name) override;
    int ReadExtraHeader(const uint8_t* block, int size) override;

    // Forgets which files this side has loaded (between stages); the cache
    // keeps the images.
    void ClearLoadedNames() { loadedNames.clear(); }

    int side = 0;
    EclAnmTable* anmTable = nullptr;
    std::vector<std::string> loadedNames;

  private:
    int depth_ = 0;  // nesting of LoadFile through include blocks
};

// The process-wide cache of script images. Every EclResourceInf holds it; the
// images are freed when the last one is destroyed, never under a live one.
int eclImageCacheCount();
void eclImageCacheFree();
