// Animation files: reading and checking a file into an anm slot, building its
// textures, rectangles and templates entry by entry on the main thread, and
// the texture operations on anm textures afterwards.
#include <strings.h>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/filectrl.h"
#include "core/fps.h"
#include "core/locktable.h"
#include "core/log.h"
#include "core/main.h"
#include "core/memctrl.h"
#include "core/mother.h"
#include "core/rand.h"
#include "platform/gfx_image.h"
#include "sprite/sprtlib.h"

namespace {

// Each entry carries its own copy of this number in its first four bytes, so one file with a
// single odd entry is refused as a whole.
constexpr uint32_t kAnmVersion = 8;
constexpr int kMaxEntries = 256;  // texture ids are slot << 8 | entry
// Format values 0 to 8 pass the check. The value is only range-checked here: the textures below
// are created without it.
constexpr int kFormatCount = 9;
// Seconds, about 15.4 ms. postloadAnimTick compares it with the time spent since its own start.
constexpr double kTickBudget = 1.0 / 65.0;

// The fixed part of an entry. A table of 4-byte sprite offsets follows it, then a table of 8-byte
// script rows: 3 sprites and 2 scripts need 64 + 12 + 16 = 92 bytes.
constexpr uint64_t kHeaderSize = 0x40;
// Four bytes that are not read here, then nine floats at offsets 4 to 36, which SetEntrySprites
// takes one by one.
constexpr uint64_t kSpriteRecordSize = 40;
// Before the image bytes stand the area's width at +8, its height at +10 and the byte count at
// +12.
constexpr uint64_t kImageHeadSize = 16;
// Opcode at +0 and whole length at +2, both 16 bits. The length includes this head, so no valid
// instruction is shorter.
constexpr uint64_t kInstrHeadSize = 8;

// Entry header fields.
constexpr size_t kSpriteCount = 0x04;
constexpr size_t kScriptCount = 0x06;
constexpr size_t kWidth = 0x0a;
constexpr size_t kHeight = 0x0c;
constexpr size_t kFormat = 0x0e;
// This offset, like those of the image, the sprites, the scripts and the next entry, counts from
// the start of its entry and not of the file.
constexpr size_t kNameOffset = 0x10;
constexpr size_t kFileX = 0x14;
constexpr size_t kFileY = 0x16;
constexpr size_t kImageOffset = 0x1c;
constexpr size_t kEmbedded = 0x20;
constexpr size_t kScaleFlag = 0x22;
// Distance from this entry to the next one; 0 marks the last entry.
constexpr size_t kNextOffset = 0x24;
constexpr size_t kLimitWidth = 0x28;
constexpr size_t kLimitHeight = 0x2a;

const char kMsgNoSlot[] = "テクスチャ格納先が足りません\r\n";
const char kMsgCorrupt[] = "アニメが読み込めません。データが失われてるか壊れています\r\n";
const char kMsgVersion[] = "アニメのバージョンが違います\r\n";
const char kMsgImageFile[] = "テクスチャ %s が読み込めません。データが失われてるか壊れています\r\n";
const char kMsgTextureNotMade[] = "テクスチャ %s が作成できません。\n";
const char kMsgPostload[] = "Error ::postload: %s\n";

// Little-endian fields read in place (files are not aligned).
uint32_t U32(const uint8_t* p) {
    // The copy avoids an unaligned access and swaps no bytes, so the host has to be little-endian
    // as well.
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
uint16_t U16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
int16_t I16(const uint8_t* p) {
    int16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
float F32(const uint8_t* p) {
    float v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
// Writes into the loaded file itself. Only render targets need it, whose declared size is replaced
// by that of the back buffer.
void PutU16(uint8_t* p, uint16_t v) {
    std::memcpy(p, &v, sizeof v);
}

plat::GfxDevice* Device() {
    return g_mother.device.get();
}

// The pointer leads into the group's file image and lives no longer than it. CheckEntry has made
// sure that a terminating zero lies inside the file.
const char* EntryName(const uint8_t* entry) {
    return reinterpret_cast<const char*>(entry + U32(entry + kNameOffset));
}
bool IsRenderTargetName(const char* name) {
    // The second character is read only after an '@', so an empty name is not read past its
    // terminator.
    return name[0] == '@' && name[1] == 'R';
}
// Offset from the entry, not from the file. Each 8-byte row behind it holds the script's start,
// again from the entry, in its second half.
uint32_t ScriptTable(const uint8_t* entry) {
    return static_cast<uint32_t>(kHeaderSize + 4u * U16(entry + kSpriteCount));
}

// ---------------------------------------------------------------------------
// Checking a file: every offset, count and size against the file, before
// anything is read through it.

enum class FileCheck { Ok, Corrupt, Version };

// Totals over all entries. Sprite and script numbers run on from one entry to the next, and
// scriptSizes follows that same order.
struct FileShape {
    int entries = 0;
    int sprites = 0;
    int scripts = 0;
    std::vector<int> scriptSizes;  // by script number
};

// Remembers, for each instruction already walked, where its chain ends. Without that, many scripts
// pointing into one long chain would have it walked again for each of them.
class ScriptWalker {
  public:
    ScriptWalker(const uint8_t* data, uint64_t size) : data_(data), size_(size) {}

    // One past the end marker of the chain that starts at `start`; 0 when the
    // chain leaves the file, holds an instruction shorter than its head, or
    // has no end marker. Chains shared by several scripts are walked once.
    uint64_t End(uint64_t start) {
        path_.clear();
        uint64_t at = start;
        uint64_t end = 0;
        for (;;) {
            // A chain that runs into a known one ends where that one ends. With instructions at
            // 100, 108 and an end marker at 116, each 8 long, a later script starting at 108 gets
            // 124 at once.
            if (auto it = ends_.find(at); it != ends_.end()) {
                end = it->second;
                break;
            }
            // The first test has to come before the subtraction: the values are unsigned, so a
            // start past the file would give a huge remainder.
            if (at > size_ || size_ - at < kInstrHeadSize) return 0;
            const int16_t opcode = I16(data_ + at);
            const uint16_t length = U16(data_ + at + 2);
            // The minimum length also keeps the walk moving. An instruction of length 0 would hold
            // it at the same place for ever.
            if (length < kInstrHeadSize || size_ - at < length) return 0;
            path_.push_back(at);
            if (opcode == -1) {
                // The end marker belongs to the script and counts with its full length. The result
                // is therefore at least 8 and cannot be mistaken for the 0 that means failure.
                end = at + length;
                break;
            }
            at += length;
        }
        // Reached only by a complete chain, so a broken one leaves nothing behind in ends_.
        for (uint64_t p : path_) ends_[p] = end;
        return end;
    }

  private:
    const uint8_t* data_;
    uint64_t size_;
    std::unordered_map<uint64_t, uint64_t> ends_;
    std::vector<uint64_t> path_;
};

// Compares by subtraction because at + length could wrap round. For at 90, length 16 and size 100
// there are 10 bytes left, so the answer is false.
bool FitsIn(uint64_t at, uint64_t length, uint64_t size) {
    return at <= size && size - at >= length;
}

// Each step reads only what an earlier step has found to lie inside the file: the header first,
// then the tables, then what they point to. On a refusal the shape may be partly filled and must
// not be used.
FileCheck CheckEntry(const uint8_t* data, uint64_t size, uint64_t e, ScriptWalker& walker,
                     FileShape& shape) {
    if (!FitsIn(e, kHeaderSize, size)) return FileCheck::Corrupt;
    const uint8_t* h = data + e;
    if (U32(h) != kAnmVersion) return FileCheck::Version;
    const uint32_t sprites = U16(h + kSpriteCount);
    const uint32_t scripts = U16(h + kScriptCount);
    if (!FitsIn(e, kHeaderSize + 4ull * sprites + 8ull * scripts, size)) {
        return FileCheck::Corrupt;
    }
    for (uint32_t k = 0; k < sprites; ++k) {
        if (!FitsIn(e + U32(h + kHeaderSize + 4 * k), kSpriteRecordSize, size)) {
            return FileCheck::Corrupt;
        }
    }
    const uint64_t name = e + U32(h + kNameOffset);
    // The terminator is searched for up to the end of the file, so later code can treat the name
    // as an ordinary C string.
    if (name >= size || std::memchr(data + name, 0, size - name) == nullptr) {
        return FileCheck::Corrupt;
    }
    if (U16(h + kFormat) >= kFormatCount) return FileCheck::Corrupt;
    // A render target may declare no size, since CreateRenderTargetTexture fills it in. An
    // embedded image outranks the name, so such an entry needs its size even when it is called
    // '@R'.
    const bool renderTarget =
        h[kEmbedded] == 0 && IsRenderTargetName(reinterpret_cast<const char*>(data + name));
    if (!renderTarget && (U16(h + kWidth) == 0 || U16(h + kHeight) == 0)) {
        return FileCheck::Corrupt;
    }
    if (h[kEmbedded] != 0) {
        const uint64_t block = e + U32(h + kImageOffset);
        if (!FitsIn(block, kImageHeadSize, size)) return FileCheck::Corrupt;
        // Read as signed because LoadTextureFromImage reads them so; a negative value would turn
        // the image area inside out.
        if (I16(data + block + 8) < 0 || I16(data + block + 10) < 0) return FileCheck::Corrupt;
        if (!FitsIn(block + kImageHeadSize, U32(data + block + 12), size)) {
            return FileCheck::Corrupt;
        }
    }
    const uint8_t* table = h + kHeaderSize + 4ull * sprites;
    for (uint32_t k = 0; k < scripts; ++k) {
        const uint64_t start = e + U32(table + 8 * k + 4);
        const uint64_t end = walker.End(start);
        if (end == 0) return FileCheck::Corrupt;
        // One size is added for each script, in table order, so the list ends up exactly as long
        // as shape.scripts. LoadFile relies on this when it copies the list.
        shape.scriptSizes.push_back(static_cast<int>(end - start));
    }
    shape.sprites += static_cast<int>(sprites);
    shape.scripts += static_cast<int>(scripts);
    return FileCheck::Ok;
}

FileCheck CheckFile(const uint8_t* data, uint64_t size, FileShape& shape) {
    ScriptWalker walker(data, size);
    uint64_t e = 0;
    for (;;) {
        // Tested before the entry is checked, so a 257th entry is refused and an entry index still
        // fits the low 8 bits of a texture id.
        if (shape.entries >= kMaxEntries) return FileCheck::Corrupt;
        const FileCheck r = CheckEntry(data, size, e, walker, shape);
        if (r != FileCheck::Ok) return r;
        ++shape.entries;
        // This field lies in the fixed header, which CheckEntry has just found to be inside the
        // file.
        const uint32_t next = U32(data + e + kNextOffset);
        if (next == 0) return FileCheck::Ok;
        e += next;  // always forward, and at most 256 entries
    }
}

// Walks the entries of a checked file.
template <class F>
void ForEachEntry(uint8_t* data, F visit) {
    uint64_t e = 0;
    int sprite = 0;
    int script = 0;
    for (int i = 0;; ++i) {
        uint8_t* h = data + e;
        // The visitor gets the numbers of the entry's first sprite and script, as the counts are
        // added afterwards: entries with 3 and 2 sprites see 0 and then 3. Returning false stops
        // the walk.
        if (!visit(i, h, sprite, script)) return;
        sprite += U16(h + kSpriteCount);
        script += U16(h + kScriptCount);
        const uint32_t next = U32(h + kNextOffset);
        if (next == 0) return;
        e += next;
    }
}

// A name read from the disk must stay below the current folder.
bool IsPlainRelativeName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
    size_t start = 0;
    // The test is <= so that the empty part after a trailing separator is looked at too. The last
    // part sets start to size + 1, which ends the loop.
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = name.size();
        // Only a whole part equal to ".." is refused; a name such as "a..b" passes.
        if (name.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

// The image file a named entry takes its texture from, read at once.
bool ReadAnimTexFile(SprtGroupTexInf& texture, const uint8_t* entry) {
    const char* name = EntryName(entry);
    // Embedded images are already in memory and '@' names stand for blank textures, so neither has
    // a file to read.
    if (entry[kEmbedded] != 0 || name[0] == '@') return true;
    int size = 0;
    uint8_t* data = IsPlainRelativeName(name) ? fileLoad(name, &size, true) : nullptr;
    if (data == nullptr) {
        g_log.ErrorPrintf(kMsgImageFile, name);
        return false;
    }
    // The record now owns the bytes and FreeGroupContents frees them. They stay after the texture
    // is made, because RefitScaledPicture may load from them again.
    texture.imageData = data;
    texture.imageSize = size;
    return true;
}

// Runs from Release and again from the destructor, so every pointer and count is reset for the
// second call to find nothing. It also has to cope with groups whose loading stopped halfway.
void FreeGroupContents(SprtGroupInf& g) {
    plat::GfxDevice* dev = Device();
    if (g.textures != nullptr) {
        for (int i = 0; i < g.entryCount; ++i) {
            SprtGroupTexInf& t = g.textures[i];
            if (t.texture) {
                // SprtCtrlInf::ReleaseTexture puts the release off when this runs outside the main
                // thread. Only without that object does the call go straight to the device.
                if (g_sprtCtrl != nullptr) {
                    g_sprtCtrl->ReleaseTexture(t.texture);
                } else if (dev != nullptr) {
                    dev->ReleaseTexture(t.texture);
                }
            }
            t.texture = {};
            MemCtrlInf::Free(t.imageData);
            t.imageData = nullptr;
        }
    }
    if (g.templates != nullptr) {
        // Templates run once; whatever their scripts attached goes with them.
        for (int j = 0; j < g.scriptCount; ++j) {
            SprtInf& s = g.templates[j];
            s.DropEffect();
            s.FreeUserData();
        }
    }
    MemCtrlInf::DeleteArray(g.textures);
    MemCtrlInf::DeleteArray(g.sprites);
    MemCtrlInf::DeleteArray(g.scripts);
    MemCtrlInf::DeleteArray(g.scriptSizes);
    MemCtrlInf::DeleteArray(g.templates);
    // The script pointers and the entry headers point into this block, so it goes after the arrays
    // that hold them.
    MemCtrlInf::Free(g.image);
    g.textures = nullptr;
    g.sprites = nullptr;
    g.scripts = nullptr;
    g.scriptSizes = nullptr;
    g.templates = nullptr;
    g.image = nullptr;
    g.imageSize = 0;
    g.entryCount = g.scriptCount = g.spriteCount = 0;
    g.built = false;
}

std::string WithoutExtension(const std::string& name) {
    const size_t dot = name.find_last_of('.');
    const size_t sep = name.find_last_of("/\\");
    // A dot inside a folder name is no extension: "a.b/c" stays as it is, while "a.b/c.anm"
    // becomes "a.b/c".
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return name;
    return name.substr(0, dot);
}

// Reads the file from the archive, checks it and sizes the group's records.
bool LoadFile(SprtGroupInf& g, const char* name) {
    int size = 0;
    uint8_t* data = fileLoad(name, &size, false);
    if (data == nullptr) return false;
    // Stored before the check, so on any later failure the group owns the bytes and its destructor
    // frees them. No return below has to clean up.
    g.image = data;
    g.imageSize = size;
    g.fileName = name;
    g.groupName = WithoutExtension(g.fileName);

    FileShape shape;
    switch (CheckFile(data, static_cast<uint64_t>(size), shape)) {
        case FileCheck::Version:
            g_log.ErrorPrintf(kMsgVersion);
            return false;
        case FileCheck::Corrupt:
            g_log.ErrorPrintf(kMsgCorrupt);
            return false;
        case FileCheck::Ok:
            break;
    }
    // The counts are set before the arrays exist, since FreeGroupContents loops by them over
    // whichever arrays were made.
    g.entryCount = shape.entries;
    g.spriteCount = shape.sprites;
    g.scriptCount = shape.scripts;
    g.textures = MemCtrlInf::NewArray<SprtGroupTexInf>("anmload SprtGroupTexInf", g.entryCount);
    g.sprites = MemCtrlInf::NewArray<SprtDataInf>("anmload SprtDataInf", g.spriteCount);
    g.scripts = MemCtrlInf::NewArray<const uint8_t*>("anmload scripts", g.scriptCount);
    g.scriptSizes = MemCtrlInf::NewArray<int>("anmload scriptSizes", g.scriptCount);
    if (!g.textures || !g.sprites || !g.scripts || !g.scriptSizes) return false;
    std::copy(shape.scriptSizes.begin(), shape.scriptSizes.end(), g.scriptSizes);

    // All image files are read here, during loading, so building an entry later needs no file
    // access. The first one missing ends the walk and fails the whole group.
    bool ok = true;
    ForEachEntry(data, [&](int i, uint8_t* entry, int, int) {
        g.textures[i].entryHeader = entry;
        ok = ReadAnimTexFile(g.textures[i], entry);
        return ok;
    });
    if (!ok) return false;
    g.templates = MemCtrlInf::NewArray<SprtInf>("anmload SprtInf", g.scriptCount);
    return g.templates != nullptr;
}

// ---------------------------------------------------------------------------
// Textures

struct TextureSize {
    // The size to ask the device for. The device may give another one, which RealSize reports.
    int width;
    int height;
    plat::Rect area;  // scaled with the texture
    plat::ImageFilter filter;
};

// The declared size, made smaller below render scale 2 when the entry asks.
TextureSize ScaledSize(const uint8_t* entry, int areaWidth, int areaHeight) {
    TextureSize s{U16(entry + kWidth),
                  U16(entry + kHeight),
                  {0, 0, areaWidth, areaHeight},
                  plat::ImageFilter::None};
    const float renderScale = g_app.GetRenderScale();
    if (entry[kScaleFlag] != 0 && renderScale < 2.0f) {
        // At render scale 1.5 the factor is 0.75, so 512 x 256 becomes 384 x 192. At scale 2 and
        // above the declared size is kept and no filter is used. Fractions are cut off.
        const float k = renderScale * 0.5f;
        s.width = mathTruncToInt(static_cast<float>(s.width) * k);
        s.height = mathTruncToInt(static_cast<float>(s.height) * k);
        s.area.right = mathTruncToInt(static_cast<float>(areaWidth) * k);
        s.area.bottom = mathTruncToInt(static_cast<float>(areaHeight) * k);
        s.filter = plat::ImageFilter::Linear;
    }
    return s;
}

// A true result also proves that there is a device, which FixTransparentTexels and ClearTexture
// count on when they use theirs without a test. On failure the outputs are left alone.
bool RealSize(plat::TextureId id, int& width, int& height) {
    plat::TextureDesc desc;
    plat::GfxDevice* dev = Device();
    if (dev == nullptr || !id || !dev->GetTextureDesc(id, desc)) return false;
    width = desc.width;
    height = desc.height;
    return true;
}

// Gives transparent texels the average colour of their opaque neighbours, so
// filtering at the edges of a picture does not bleed in black.
void FixTransparentTexels(plat::TextureId id) {
    plat::GfxDevice* dev = Device();
    int width = 0;
    int height = 0;
    plat::LockedRect locked;
    if (!RealSize(id, width, height) || !dev->LockRect(id, nullptr, locked)) return;
    // Only alpha 0 counts as transparent; faintly visible texels keep their colour and lend it to
    // their neighbours.
    const auto opaque = [](uint32_t px) { return (px >> 24) != 0; };
    for (int y = 0; y < height; ++y) {
        uint32_t* row = locked.Row(y);
        for (int x = 0; x < width; ++x) {
            if (opaque(row[x])) continue;
            uint32_t r = 0, g = 0, b = 0, count = 0;
            const auto add = [&](uint32_t px) {
                if (!opaque(px)) return;
                r += (px >> 16) & 0xff;
                g += (px >> 8) & 0xff;
                b += px & 0xff;
                ++count;
            };
            if (x > 0) add(row[x - 1]);
            if (x + 1 < width) add(row[x + 1]);
            if (y > 0) add(locked.Row(y - 1)[x]);
            if (y + 1 < height) add(locked.Row(y + 1)[x]);
            // With one neighbour the sum is already the average, and with none it stays black
            // without a division by zero. Red values 200 and 100 give 150.
            if (count > 1) r /= count, g /= count, b /= count;
            // Alpha stays 0, so a texel filled here is still passed over as a neighbour. The
            // colour therefore spreads just one texel outwards, although the picture is changed in
            // place.
            row[x] = (row[x] & 0xff000000u) | r << 16 | g << 8 | b;
        }
    }
    dev->UnlockRect(id);
}

// A picture's new texture, made for size `s`; the bytes it counts for.
int64_t TakePicture(SprtGroupTexInf& t, plat::TextureId id, const TextureSize& s) {
    // Overwrites the old id without releasing it; a caller replacing a picture must have kept that
    // id. The bytes follow the requested size: 512 x 256 counts as 524288.
    t.texture = id;
    t.bytesPerTexel = 4;
    t.madeWidth = s.width;
    t.madeHeight = s.height;
    return int64_t{s.width} * s.height * t.bytesPerTexel;
}

// Returns -1 on failure and touches the record only on success. RefitScaledPicture needs this,
// since it goes on using the old texture when the new one fails.
int64_t LoadTextureFromImage(SprtGroupTexInf& t, const uint8_t* entry) {
    plat::GfxDevice* dev = Device();
    const uint8_t* block = entry + U32(entry + kImageOffset);
    const TextureSize s = ScaledSize(entry, I16(block + 8), I16(block + 10));
    if (dev == nullptr) return -1;
    const plat::TextureId id = dev->CreateTexture(s.width, s.height, plat::TextureUsage::Managed);
    if (!id) return -1;
    // An image area larger than the texture is refused rather than cut.
    int width = 0;
    int height = 0;
    if (!RealSize(id, width, height) || !plat::RectInside(s.area, width, height) ||
        !dev->LoadImage(id, &s.area, block + kImageHeadSize, U32(block + 12), nullptr, s.filter)) {
        // The record does not own the new texture yet, so it has to be released here.
        dev->ReleaseTexture(id);
        return -1;
    }
    t.kind = SprtGroupTexInf::kImage;
    return TakePicture(t, id, s);
}

int64_t LoadTextureFromFile(SprtGroupTexInf& t, const uint8_t* entry) {
    plat::GfxDevice* dev = Device();
    const int x = I16(entry + kFileX);
    const int y = I16(entry + kFileY);
    // The part taken from the picture is the smaller of the declared size and the limit. It is
    // measured in the file's own texels and is not scaled; only the target texture shrinks.
    const int w = std::min(U16(entry + kWidth), U16(entry + kLimitWidth));
    const int h = std::min(U16(entry + kHeight), U16(entry + kLimitHeight));
    const plat::Rect source{x, y, x + w, y + h};
    const TextureSize s = ScaledSize(entry, 0, 0);
    t.kind = SprtGroupTexInf::kImage;
    if (dev == nullptr || t.imageData == nullptr) return -1;
    const plat::TextureId id = dev->CreateTexture(s.width, s.height, plat::TextureUsage::Managed);
    if (!id) return -1;
    // The null area fills the whole texture, so a source rectangle cut down by the limits is
    // stretched to fit.
    if (!dev->LoadImage(id, nullptr, t.imageData, static_cast<size_t>(t.imageSize), &source,
                        s.filter)) {
        dev->ReleaseTexture(id);
        return -1;
    }
    FixTransparentTexels(id);
    return TakePicture(t, id, s);
}

int64_t CreateDynamicTexture(SprtGroupTexInf& t, int width, int height) {
    plat::GfxDevice* dev = Device();
    t.kind = SprtGroupTexInf::kDynamic;
    t.bytesPerTexel = 4;
    t.texture = dev != nullptr ? dev->CreateTexture(width, height, plat::TextureUsage::Dynamic)
                               : plat::TextureId{};
    // A failure is only traced and the byte count is still returned, so the build goes on without
    // a texture. SetEntrySprites then falls back to the declared size.
    if (!t.texture) DebugTrace("error D3DXCreateTexture\n");
    return int64_t{width} * height * t.bytesPerTexel;
}

// A render target has the device's back-buffer size, which its entry then
// declares: a mode change that gives the device another size remakes it so.
int64_t CreateRenderTargetTexture(SprtGroupTexInf& t, uint8_t* entry) {
    plat::GfxDevice* dev = Device();
    const int width = dev != nullptr ? dev->BackBufferWidth() : g_app.layout.backBufferWidth;
    const int height = dev != nullptr ? dev->BackBufferHeight() : g_app.layout.backBufferHeight;
    // Must happen before SetEntrySprites, which reads the declared size from the entry again. With
    // both sizes equal, the rectangles keep a scale of 1.
    PutU16(entry + kWidth, static_cast<uint16_t>(width));
    PutU16(entry + kHeight, static_cast<uint16_t>(height));
    t.kind = SprtGroupTexInf::kRenderTarget;
    t.bytesPerTexel =
        dev == nullptr || dev->BackBufferFormat() == plat::PixelFormat::A8R8G8B8 ? 4 : 2;
    t.texture = dev != nullptr ? dev->CreateTexture(width, height, plat::TextureUsage::RenderTarget)
                               : plat::TextureId{};
    if (!t.texture) DebugTrace("error D3DXCreateTexture\n");
    // Not negative, so the build goes on even without a texture, and render targets add nothing to
    // textureBytes.
    return 0;
}

// The entry's rectangles in texels of its texture as made: the declared
// units scaled to the texture's real size.
void SetEntrySprites(SprtGroupInf& g, int index, int firstSprite, const uint8_t* entry) {
    const float declaredWidth = U16(entry + kWidth);
    const float declaredHeight = U16(entry + kHeight);
    int realWidth = 0;
    int realHeight = 0;
    if (!RealSize(g.textures[index].texture, realWidth, realHeight) || declaredWidth == 0.0f ||
        declaredHeight == 0.0f) {
        // A blank texture that could not be made keeps its rectangles as declared.
        realWidth = static_cast<int>(declaredWidth);
        realHeight = static_cast<int>(declaredHeight);
    }
    // A texture declared 512 wide but made 256 wide gives 0.5: a sprite at x 64 with width 32 then
    // runs from 32 to 48.
    const float fu = declaredWidth != 0.0f ? static_cast<float>(realWidth) / declaredWidth : 1.0f;
    const float fv =
        declaredHeight != 0.0f ? static_cast<float>(realHeight) / declaredHeight : 1.0f;

    const int sprites = U16(entry + kSpriteCount);
    for (int k = 0; k < sprites; ++k) {
        const uint8_t* rec = entry + U32(entry + kHeaderSize + 4 * k);
        const float x = F32(rec + 4);
        const float y = F32(rec + 8);
        const float w = F32(rec + 12);
        const float h = F32(rec + 16);
        SprtDataInf d;
        d.slot = g.slot;
        d.entry = index;
        // Slot 3, entry 5 gives 3 * 256 + 5 = 773.
        d.textureId = (g.slot << 8) | index;
        d.x0 = x * fu;
        d.y0 = y * fv;
        d.x1 = (x + w) * fu;
        d.y1 = (y + h) * fv;
        d.realHeight = static_cast<float>(realHeight);
        d.realWidth = static_cast<float>(realWidth);
        d.pivotX = F32(rec + 20);
        d.pivotY = F32(rec + 24);
        d.sizeFactorX = F32(rec + 28);
        d.sizeFactorY = F32(rec + 32);
        d.rotationOffset = F32(rec + 36);
        d.fu = fu;
        d.fv = fv;
        // Sprites are stored under their number in the whole group, so the entry's own index is
        // added to that of its first sprite.
        g.SetSpriteData(firstSprite + k, d);
    }
}

// A picture made smaller for a render scale below 2 is made again at the
// size the scale a mode change has brought asks for, so that it does not keep
// the old scale's texels until a restart: from its image, or, when the
// program has put a picture of its own into it (the pause menu's capture,
// open across a mode change made from its options; a manual page), with that
// picture stretched. One that cannot be made keeps the old texture. The size
// compared is the one the picture was made for, not the one the device gave
// (smaller, past its largest texture), so a reset that keeps the scale keeps
// the picture.
void RefitScaledPicture(SprtGroupInf& g, int index, int firstSprite, const uint8_t* entry) {
    SprtGroupTexInf& t = g.textures[index];
    plat::GfxDevice* dev = Device();
    const TextureSize want = ScaledSize(entry, 0, 0);
    if (dev == nullptr || entry[kScaleFlag] == 0 || !t.texture ||
        (want.width == t.madeWidth && want.height == t.madeHeight)) {
        return;
    }
    // Both values are saved first, because a successful load overwrites the id and the made size
    // in the record.
    const plat::TextureId old = t.texture;
    // Computed just as TakePicture counted it, so taking it off the total leaves no remainder.
    // Going from 256 x 256 to 384 x 384 adds 589824 - 262144 = 327680 bytes.
    const int64_t oldBytes = int64_t{t.madeWidth} * t.madeHeight * t.bytesPerTexel;
    int64_t bytes = -1;
    if (!t.written) {
        bytes =
            entry[kEmbedded] != 0 ? LoadTextureFromImage(t, entry) : LoadTextureFromFile(t, entry);
    } else if (const plat::TextureId made =
                   dev->CreateTexture(want.width, want.height, plat::TextureUsage::Managed)) {
        if (dev->StretchRect(old, nullptr, made, nullptr)) {
            bytes = TakePicture(t, made, want);
        } else {
            dev->ReleaseTexture(made);
        }
    }
    if (bytes < 0) return;
    // The old texture is released only now: until this point it is the source of the stretch, or
    // the picture kept on failure.
    dev->ReleaseTexture(old);
    g.textureBytes += bytes - oldBytes;
    // The rectangles are in texels of the real texture, so they have to follow its new size.
    SetEntrySprites(g, index, firstSprite, entry);
}

// ---------------------------------------------------------------------------
// Building

bool postloadAnimEntry(SprtGroupInf& g, int index, int firstSprite, int firstScript,
                       uint8_t* entry) {
    if (U32(entry) != kAnmVersion) {
        g_log.ErrorPrintf("アニメのバージョンが違います %s\n", g.fileName.c_str());
        return false;
    }
    SprtGroupTexInf& t = g.textures[index];
    t.entryHeader = entry;
    const char* name = EntryName(entry);

    int64_t bytes = 0;
    // The order decides: embedded data outranks any name, and '@R' has to be tested before the
    // plain '@', which would match it too.
    if (entry[kEmbedded] != 0) {
        bytes = LoadTextureFromImage(t, entry);
    } else if (IsRenderTargetName(name)) {
        bytes = CreateRenderTargetTexture(t, entry);
    } else if (name[0] == '@') {
        bytes = CreateDynamicTexture(t, U16(entry + kWidth), U16(entry + kHeight));
    } else {
        bytes = LoadTextureFromFile(t, entry);
    }
    // Only the two picture loaders return a negative value. Blank textures and render targets that
    // could not be made do not stop the build.
    if (bytes < 0) {
        // The failed tick ends the program: logged here, on the thread that
        // quits, so the run fails with its reason whoever waits for the file.
        g_log.ErrorPrintf(kMsgTextureNotMade, name);
        g_log.ErrorPrintf(kMsgPostload, g.fileName.c_str());
        return false;
    }
    g.textureBytes += bytes;
    // Comes after the texture, as the rectangles depend on the size really made and, for a render
    // target, on the size just written into the entry.
    SetEntrySprites(g, index, firstSprite, entry);
    const int scripts = U16(entry + kScriptCount);
    const uint8_t* table = entry + ScriptTable(entry);
    // The scripts are not copied: each pointer leads into g.image, which has to outlive them.
    for (int k = 0; k < scripts; ++k) g.scripts[firstScript + k] = entry + U32(table + 8 * k + 4);
    return true;
}

// Builds the next entry of a loading group; after the last one, the templates.
bool postloadAnim(SprtGroupInf& g) {
    // loading holds the next entry's index plus one, and 0 means that nothing is to be built. A
    // value of 3 thus builds entry 2.
    const int index = g.loading.load() - 1;
    bool ok = false;
    // The walk starts from the first entry every time, because the numbers of an entry's first
    // sprite and script follow from the counts before it.
    ForEachEntry(g.image, [&](int i, uint8_t* entry, int firstSprite, int firstScript) {
        if (i < index) return true;
        ok = postloadAnimEntry(g, index, firstSprite, firstScript, entry);
        return false;
    });
    if (!ok) {
        // Never taken for loaded: waiting callers and creation refuse it.
        g.failed = true;
        // Ends the build; with failed set, QueueBuild will not start it again.
        g.loading = 0;
        return false;
    }
    if (index + 1 < g.entryCount) {
        g.loading.fetch_add(1);
        return true;
    }
    // The templates wait for the last entry, since a script may use any sprite of the group and
    // every script pointer has to be in place. They all run within this one call.
    for (int j = 0; j < g.scriptCount; ++j) {
        SprtInf& tmpl = g.templates[j];
        g.InitTemplate(&tmpl, j);
        tmpl.ageTimer.Set(-1);
        tmpl.scriptTimer.Set(-1);
        tmpl.RunScript();
    }
    // Set only after the templates have run, so preloadAnimWait does not hand out the group before
    // that.
    g.built = true;
    g.loading = 0;
    return true;
}

// Asks the main thread to build a group that is neither built nor failed.
void QueueBuild(SprtGroupInf* g) {
    // BuildAnimNow already holds this lock when it calls here, so the lock has to let the same
    // thread enter again.
    auto guard = LockSlotGuard(kLockAnm);
    // A build under way is left alone; setting 1 again would start it over at the first entry.
    if (!g->built && !g->failed && g->loading.load() == 0) g->loading = 1;
}

bool ValidSlot(int slot) {
    return slot >= 0 && slot < kAnmSlotCount;
}

}  // namespace

// ---------------------------------------------------------------------------
// Slots

SprtGroupInf* preloadAnim(int slot, const char* name) {
    if (!ValidSlot(slot)) {
        g_log.ErrorPrintf(kMsgNoSlot);
        return nullptr;
    }
    if (g_sprtCtrl == nullptr || name == nullptr) return nullptr;
    auto* g = MemCtrlInf::New<SprtGroupInf>(MEM_TAG(SprtGroupInf));
    if (g == nullptr) return nullptr;
    // Set before any building, because the sprite records take the slot from here for their
    // texture ids.
    g->slot = slot;
    // The file is read and checked before the group is seen in the slot.
    if (!LoadFile(*g, name)) {
        MemCtrlInf::Delete(g);
        return nullptr;
    }
    auto guard = LockSlotGuard(kLockAnm);
    SprtGroupInf* expected = nullptr;
    if (!g_sprtCtrl->slots_[slot].compare_exchange_strong(expected, g)) {
        // Another thread filled the slot meanwhile.
        MemCtrlInf::Delete(g);
        // The failed exchange has put the group it found into expected, so the caller gets the one
        // that was there first.
        return expected;
    }
    return g;
}

// Waits for postloadAnimTick to do the building. On the thread that runs the ticks it would wait
// in vain until a quit or stop request; BuildAnimNow serves that case. A group already in the slot
// is used without comparing names.
SprtGroupInf* preloadAnimWait(int slot, const char* name) {
    SprtGroupInf* g = g_sprtCtrl != nullptr ? g_sprtCtrl->Group(slot) : nullptr;
    if (g == nullptr && (g = preloadAnim(slot, name)) == nullptr) return nullptr;
    QueueBuild(g);
    for (;;) {
        {
            // The lock covers only the look at the group and is dropped before the sleep,
            // otherwise the tick could not get in to build.
            auto guard = LockSlotGuard(kLockAnm);
            // Released meanwhile: the group is gone.
            if (g_sprtCtrl == nullptr || g_sprtCtrl->Group(slot) != g || g->failed) return nullptr;
            if (g->built && g->loading.load() == 0) return g;
        }
        // Giving up leaves the group in its slot and its build queued.
        if (preloadAnimWaitGivenUp()) return nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool preloadAnimWaitGivenUp() {
    return g_mother.QuitRequest() != 0 || ThreadInf::StopRequestedHere();
}

// Does not wait, so the group returned may still be without textures and templates. Null means
// that the load or the build has already failed.
SprtGroupInf* preloadAnimAsync(int slot, const char* name) {
    SprtGroupInf* g = g_sprtCtrl != nullptr ? g_sprtCtrl->Group(slot) : nullptr;
    if (g == nullptr && (g = preloadAnim(slot, name)) == nullptr) return nullptr;
    QueueBuild(g);
    auto guard = LockSlotGuard(kLockAnm);
    return g->failed ? nullptr : g;
}

// Returns -1 when a build fails and 0 otherwise, also when time runs out. Each pass gives every
// loading group one entry, from slot 0 upwards, and the next tick begins at slot 0 again.
int SprtCtrlInf::postloadAnimTick() {
    auto guard = LockSlotGuard(kLockAnm);
    ReleaseQueuedTextures();
    if (g_fps != nullptr) g_fps->ResetTimeStamp(1);
    for (auto& entry : slots_) {
        SprtGroupInf* g = entry.load();
        if (g == nullptr || g->loading.load() == 0) continue;
        if (!postloadAnim(*g)) return -1;
        if (g_fps != nullptr) {
            g_fps->SetTimeStamp(1);
            // Tested after an entry, so each tick builds at least one if any is waiting, and a
            // slow entry can overrun the budget. Without g_fps there is no limit, but still one
            // entry for each group.
            if (g_fps->GetElapsedSec(1) > kTickBudget) return 0;
        }
    }
    return 0;
}

// Builds the whole group on the calling thread without the time budget, and holds the lock until
// it is finished.
bool SprtCtrlInf::BuildAnimNow(int slot) {
    auto guard = LockSlotGuard(kLockAnm);
    SprtGroupInf* g = Group(slot);
    if (g == nullptr) return false;
    QueueBuild(g);
    // Each pass builds one entry or ends the build.
    while (g->loading.load() != 0 && postloadAnim(*g)) {
    }
    return g->IsReady();
}

// Null for a slot out of range or empty. The pointer is only good until the slot is released.
SprtGroupInf* SprtCtrlInf::Group(int slot) const {
    return ValidSlot(slot) ? slots_[slot].load() : nullptr;
}

SprtGroupInf* SprtCtrlInf::FindGroup(const char* fileName) const {
    if (fileName == nullptr) return nullptr;
    for (const auto& entry : slots_) {
        SprtGroupInf* g = entry.load();
        // Upper and lower case are treated alike, and the lowest matching slot wins.
        if (g != nullptr && strcasecmp(g->fileName.c_str(), fileName) == 0) return g;
    }
    return nullptr;
}

bool SprtCtrlInf::IsAnimLoadDone() const {
    auto guard = LockSlotGuard(kLockAnm);
    // A quit request counts as done, so that a caller waiting for this does not hold up the exit.
    // A failed group counts as done too, as its loading is back at 0.
    if (g_mother.QuitRequest() != 0) return true;
    for (const auto& entry : slots_) {
        SprtGroupInf* g = entry.load();
        if (g != nullptr && g->loading.load() != 0) return false;
    }
    return true;
}

void SprtCtrlInf::ReleaseAnim(int slot) {
    if (!ValidSlot(slot)) return;
    SprtGroupInf* g = nullptr;
    {
        auto guard = LockSlotGuard(kLockAnm);
        // Taken out of the slot under the lock before anything is freed: a thread in
        // preloadAnimWait then sees another value there and no longer touches the group.
        g = slots_[slot].exchange(nullptr);
    }
    if (g == nullptr) return;
    g->Release();
    MemCtrlInf::Delete(g);
}

void SprtGroupInf::Release() {
    // The sprites made from the group go first, before the textures and scripts they draw on are
    // freed.
    if (g_sprtCtrl != nullptr) g_sprtCtrl->DeleteGroupSprts(this, false);
    FreeGroupContents(*this);
}

// Covers groups deleted without Release, such as one whose file was refused or that lost the race
// for its slot.
SprtGroupInf::~SprtGroupInf() {
    FreeGroupContents(*this);
}

// ---------------------------------------------------------------------------
// Device resources

void SprtCtrlInf::InitDevice() {
    static constexpr float kTemplate[4][5] = {
        {-128, -128, 0, 0, 0}, {128, -128, 0, 1, 0}, {-128, 128, 0, 0, 1}, {128, 128, 0, 1, 1}};
    static constexpr float kShift[3] = {0.0f, 128.0f, -128.0f};
    // Quad row x 3 + column: column = horizontal anchor, row = vertical anchor.
    static constexpr int kOrder[9] = {0, 3, 6, 1, 4, 7, 2, 5, 8};
    for (int q : kOrder) {
        // The remainder picks the horizontal shift and the quotient the vertical one. Quad 5 has
        // remainder 2 and quotient 1, so it runs from -256 to 0 in x and from 0 to 256 in y.
        const float dx = kShift[q % 3];
        const float dy = kShift[q / 3];
        for (int v = 0; v < 4; ++v) {
            templateQuad[v][0] = kTemplate[v][0] + dx;
            templateQuad[v][1] = kTemplate[v][1] + dy;
            templateQuad[v][2] = kTemplate[v][2];
            templateQuad[v][3] = kTemplate[v][3];
            templateQuad[v][4] = kTemplate[v][4];
        }
        std::memcpy(unitQuads[q], templateQuad, sizeof templateQuad);
    }
}

void SprtCtrlInf::ReleaseTexture(plat::TextureId texture) {
    if (!texture) return;
    // Device calls are kept to the main thread; other threads only queue the id, and the next
    // postloadAnimTick releases it.
    if (std::this_thread::get_id() != mainThread_) {
        auto guard = LockSlotGuard(kLockAnm);
        texturesToRelease_.push_back(texture);
        return;
    }
    if (plat::GfxDevice* dev = Device()) dev->ReleaseTexture(texture);
}

void SprtCtrlInf::ReleaseQueuedTextures() {
    auto guard = LockSlotGuard(kLockAnm);
    plat::GfxDevice* dev = Device();
    for (plat::TextureId texture : texturesToRelease_) {
        if (dev != nullptr) dev->ReleaseTexture(texture);
    }
    // The queue is emptied even without a device, so an id is not released a second time later.
    texturesToRelease_.clear();
}

void SprtCtrlInf::ReleaseDeviceTextures() {
    auto guard = LockSlotGuard(kLockAnm);
    ReleaseQueuedTextures();
    plat::GfxDevice* dev = Device();
    for (const auto& entry : slots_) {
        SprtGroupInf* g = entry.load();
        if (g == nullptr || g->textures == nullptr) continue;
        for (int i = 0; i < g->entryCount; ++i) {
            SprtGroupTexInf& t = g->textures[i];
            // Pictures are kept through a device reset. The empty id left on the others tells
            // RecreateDeviceTextures which ones to make again.
            if (t.kind == SprtGroupTexInf::kImage || !t.texture) continue;
            if (dev != nullptr) dev->ReleaseTexture(t.texture);
            t.texture = {};
        }
    }
}

void SprtCtrlInf::RecreateDeviceTextures() {
    // The reset device holds its default states: nothing cached about it still holds.
    InvalidateStateCacheA();
    InvalidateVertexFormatCache();
    InvalidateTextureCache();
    InvalidateTransformCache();
    InvalidateStateByte();
    cameraCache = -1;
    auto guard = LockSlotGuard(kLockAnm);
    for (const auto& slot : slots_) {
        SprtGroupInf* g = slot.load();
        if (g == nullptr || g->textures == nullptr || g->image == nullptr) continue;
        ForEachEntry(g->image, [&](int i, uint8_t* entry, int firstSprite, int) {
            if (i >= g->entryCount) return false;
            SprtGroupTexInf& t = g->textures[i];
            if (t.entryHeader != entry) return true;
            if (t.kind == SprtGroupTexInf::kImage) {
                // Pictures are still there and only need another size if the render scale has
                // changed.
                RefitScaledPicture(*g, i, firstSprite, entry);
                return true;
            }
            if (t.texture) return true;
            if (t.kind == SprtGroupTexInf::kRenderTarget) {
                // The device's new size: the rectangles follow it.
                CreateRenderTargetTexture(t, entry);
                SetEntrySprites(*g, i, firstSprite, entry);
            } else {
                // The declared size is unchanged, so the rectangles still fit. The returned byte
                // count is dropped because building the entry has already added it.
                CreateDynamicTexture(t, U16(entry + kWidth), U16(entry + kHeight));
            }
            return true;
        });
    }
}

void SprtCtrlInf::CopySurfaceToTexture(const SprtCopyRequest& r) {
    SprtGroupInf* g = Group(r.slot);
    plat::GfxDevice* dev = Device();
    const plat::TextureId texture = g != nullptr ? g->GetTexture(r.texture) : plat::TextureId{};
    if (dev == nullptr || !texture) return;
    const plat::Rect src{r.srcX, r.srcY, r.srcX + r.srcW, r.srcY + r.srcH};
    const plat::Rect dst{r.dstX, r.dstY, r.dstX + r.dstW, r.dstY + r.dstH};
    if (dev->StretchRect(plat::kBackBuffer, &src, texture, &dst)) {
        // Tells RefitScaledPicture to stretch this picture instead of loading the file's own image
        // over it. CaptureToTexture sets it for the same reason.
        g->textures[r.texture].written = true;
    }
}

void SprtCtrlInf::CaptureToTexture(int slot, int textureIndex, plat::TextureId source,
                                   const plat::Rect& dst, const plat::Rect& src, int mode) {
    SprtGroupInf* g = Group(slot);
    plat::GfxDevice* dev = Device();
    const plat::TextureId texture = g != nullptr ? g->GetTexture(textureIndex) : plat::TextureId{};
    if (dev == nullptr || !texture) return;
    if (!dev->StretchRect(source, &src, texture, &dst)) return;
    g->textures[textureIndex].written = true;
    if (mode != 1) return;
    // Darkened with noise: the pause menu's backdrop.
    plat::LockedRect locked;
    // Only the target area is locked, so the rows and columns below count from its corner.
    if (!dev->LockRect(texture, &dst, locked)) return;
    // Held for the whole picture, so no other thread draws from the generator in between.
    auto guard = LockSlotGuard(kLockRand);
    RandInf& rand = randPresentation();
    for (int y = 0; y < dst.Height(); ++y) {
        uint32_t* row = locked.Row(y);
        for (int x = 0; x < dst.Width(); ++x) {
            uint32_t red = (row[x] >> 16) & 0xff;
            uint32_t green = (row[x] >> 8) & 0xff;
            uint32_t blue = row[x] & 0xff;
            // Three numbers are drawn for each texel, for green, blue and red in that order;
            // changing the order changes the noise.
            const uint32_t rg = rand.NextByte();
            const uint32_t rb = rand.NextByte();
            const uint32_t rr = rand.NextByte();
            // Takes away up to a third: 255 with a draw of 255 loses 84 and leaves 171. Red loses
            // at most a fifth, 50 in that case, so the picture turns slightly warmer. The loss
            // stays below the value, so nothing wraps.
            green = green - green * rg / 768;
            blue = blue - blue * rb / 768;
            red = red - red * rr / 1280;
            row[x] = 0xff000000u | red << 16 | green << 8 | blue;
        }
    }
    dev->UnlockRect(texture);
}

// Fills the texture that is already there and never makes one, so the texture's size and the
// sprite rectangles stay as they are. The result is 0 on every path.
int SprtCtrlInf::ReloadTextureImage(SprtGroupTexInf* texture, const uint8_t* data, int size,
                                    int /*formatIndex*/, int /*ignored*/, int entryFlag) {
    if (texture == nullptr) return 0;
    texture->imageSize = size;
    texture->kind = SprtGroupTexInf::kImage;
    plat::GfxDevice* dev = Device();
    if (dev != nullptr && texture->texture && data != nullptr && size > 0) {
        // With the flag the data is an entry and its embedded image is loaded.
        const uint8_t* image = entryFlag ? data + U32(data + kImageOffset) + kImageHeadSize : data;
        dev->LoadImage(texture->texture, nullptr, image, static_cast<size_t>(size), nullptr,
                       plat::ImageFilter::None);
        FixTransparentTexels(texture->texture);
        texture->written = true;
    }
    texture->bytesPerTexel = 4;
    return 0;
}

void SprtGroupTexInf::ClearTexture() {
    plat::GfxDevice* dev = Device();
    int width = 0;
    int height = 0;
    plat::LockedRect locked;
    if (!RealSize(texture, width, height) || !dev->LockRect(texture, nullptr, locked)) return;
    // Cleared row by row, since a locked row may be longer in memory than the texels it shows.
    // Four zero bytes make a fully transparent black texel.
    for (int y = 0; y < height; ++y) std::memset(locked.Row(y), 0, static_cast<size_t>(width) * 4);
    dev->UnlockRect(texture);
}
