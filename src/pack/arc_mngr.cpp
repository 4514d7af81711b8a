#include "pack/arc_mngr.h"

#include <cstring>

#include "core/bytes.h"
#include "core/memctrl.h"
#include "core/scramble.h"
#include "pack/arc_format.h"
#include "pack/lzss.h"

ArcMngr g_arcMngr;

namespace {

char ToLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        if (ToLower(*a) != ToLower(*b)) return false;
    }
    return *a == *b;
}

char* CopyName(const char* name, size_t length) {
    auto* copy = static_cast<char*>(MemCtrlInf::Malloc(length + 1, "ArcMngr name"));
    if (!copy) return nullptr;
    std::memcpy(copy, name, length);
    copy[length] = '\0';
    return copy;
}

// Frees a raw block at the end of a scope.
struct BlockGuard {
    void* p;
    ~BlockGuard() { MemCtrlInf::Free(p); }
};

// Whether an entry of `size` bytes stored in `packed` bytes can be genuine.
bool PlausibleEntry(int64_t packed, uint32_t size) {
    if (size > static_cast<uint32_t>(arcfmt::kMaxEntrySize)) return false;
    return packed == size || size <= arcfmt::LzssMaxUnpacked(packed);
}

}  // namespace

ARCFILE_INFO::~ARCFILE_INFO() {
    MemCtrlInf::Free(name);
}

ArcMngr::~ArcMngr() {
    Close();
}

bool ArcMngr::Open(const char* archiveName) {
    Close();
    if (!archiveName) return false;
    file_ = MemCtrlInf::New<Kro::File>(MEM_TAG(Kro::File));
    if (!file_) return false;
    name_ = CopyName(archiveName, std::strlen(archiveName));
    // The table was read through the same open file, which stays open for the
    // life of the manager; every entry read seeks on it.
    if (!name_ || !ReadTable(archiveName) || !file_->Seek(0, 0)) {
        Close();
        return false;
    }
    return true;
}

void ArcMngr::Close() {
    MemCtrlInf::DeleteArray(table_);
    table_ = nullptr;
    count_ = 0;
    MemCtrlInf::Free(name_);
    name_ = nullptr;
    MemCtrlInf::Delete(file_);
    file_ = nullptr;
}

// Every size, offset and count comes from the file, so each is checked against
// the file before it is used; any inconsistency makes the archive unreadable.
bool ArcMngr::ReadTable(const char* archiveName) {
    using namespace arcfmt;
    if (!file_->Open(archiveName, "r")) return false;
    const int fileSize = file_->GetSize();
    if (fileSize < kHeaderSize) return false;

    uint8_t header[kHeaderSize];
    if (file_->Read(header, kHeaderSize) != kHeaderSize) return false;
    ArcScramble(header, kHeaderSize, kHeaderParams);
    if (LoadU32(header) != kMagic) return false;
    const uint32_t tableSize = LoadU32(header + 4) - kTableSizeBias;
    const uint32_t packedTableSize = LoadU32(header + 8) - kPackedTableSizeBias;
    const uint32_t count = LoadU32(header + 12) - kCountBias;

    if (packedTableSize == 0 || packedTableSize > static_cast<uint32_t>(fileSize - kHeaderSize) ||
        packedTableSize > static_cast<uint32_t>(kMaxPackedTableSize)) {
        return false;
    }
    if (tableSize > static_cast<uint32_t>(kMaxTableSize) ||
        tableSize > LzssMaxUnpacked(packedTableSize)) {
        return false;
    }
    if (count > tableSize / kMinRecordSize) return false;
    const int tableOffset = fileSize - static_cast<int>(packedTableSize);

    auto* packed = static_cast<uint8_t*>(MemCtrlInf::Malloc(packedTableSize, "ArcMngr table"));
    BlockGuard packedGuard{packed};
    // One spare byte, so that an empty table still has a buffer to decode into.
    auto* table = static_cast<uint8_t*>(MemCtrlInf::Malloc(tableSize + 1, "ArcMngr table"));
    BlockGuard tableGuard{table};
    if (!packed || !table || !file_->Seek(tableOffset, 0) ||
        file_->Read(packed, static_cast<int>(packedTableSize)) !=
            static_cast<int>(packedTableSize)) {
        return false;
    }
    ArcScramble(packed, static_cast<int>(packedTableSize), kTableParams);
    LzssStatus status = LzssStatus::Ok;
    if (!LzssDecompress(packed, static_cast<int>(packedTableSize), table,
                        static_cast<int>(tableSize), &status) ||
        status != LzssStatus::Ok) {
        return false;
    }

    table_ = MemCtrlInf::NewArray<ARCFILE_INFO>(MEM_TAG(ARCFILE_INFO), count + 1);
    if (!table_) return false;
    count_ = static_cast<int>(count);
    size_t pos = 0;
    uint32_t previousOffset = kHeaderSize;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* record = table + pos;
        const size_t room = tableSize - pos;
        const auto* nul = static_cast<const uint8_t*>(std::memchr(record, 0, room));
        if (!nul) return false;
        const size_t nameLength = static_cast<size_t>(nul - record);
        const size_t field = (nameLength + 1 + 3) & ~size_t{3};
        if (field + 12 > room) return false;
        ARCFILE_INFO& e = table_[i];
        e.name = CopyName(reinterpret_cast<const char*>(record), nameLength);
        if (!e.name) return false;
        e.offset = LoadU32(record + field);
        e.size = LoadU32(record + field + 4);
        e.reserved = LoadU32(record + field + 8);
        if (e.offset < previousOffset || e.offset > static_cast<uint32_t>(tableOffset)) {
            return false;
        }
        previousOffset = e.offset;
        pos += field + 12;
    }
    table_[count].offset = static_cast<uint32_t>(tableOffset);
    // Packed sizes follow from the next offsets, so they are checked once all are known.
    for (uint32_t i = 0; i < count; ++i) {
        if (!PlausibleEntry(table_[i + 1].offset - table_[i].offset, table_[i].size)) return false;
    }
    return true;
}

const ARCFILE_INFO* ArcMngr::Find(const char* name) const {
    if (!table_ || !name) return nullptr;
    for (int i = 0; i < count_; ++i) {
        if (SameName(table_[i].name, name)) return &table_[i];
    }
    return nullptr;
}

int ArcMngr::GetSize(const char* name) const {
    const ARCFILE_INFO* e = Find(name);
    return e ? static_cast<int>(e->size) : 0;
}

uint8_t* ArcMngr::Read(const char* name, uint8_t* destination) {
    if (!file_ || !destination) return nullptr;
    const ARCFILE_INFO* e = Find(name);
    if (!e) return nullptr;
    // Open made sure that both sizes fit an int and that the entry lies inside the file.
    const int packedSize = static_cast<int>((e + 1)->offset - e->offset);
    const int size = static_cast<int>(e->size);
    const bool plain = packedSize == size;

    uint8_t* packed = destination;
    if (!plain) {
        packed = static_cast<uint8_t*>(
            MemCtrlInf::Malloc(static_cast<size_t>(packedSize), "ArcMngr entry"));
        if (!packed) return nullptr;
    }
    BlockGuard scratchGuard{plain ? nullptr : packed};
    // A short read means the file changed under us: part of the entry is missing.
    if (!file_->Seek(static_cast<int>(e->offset), 0) ||
        file_->Read(packed, packedSize) != packedSize) {
        return nullptr;
    }
    // The row comes from the stored spelling, not the caller's.
    const uint8_t row = byteSum8(e->name, static_cast<int>(std::strlen(e->name))) & 7;
    ArcScramble(packed, packedSize, arcfmt::kEntryParams[row]);
    if (plain) return destination;

    LzssStatus status = LzssStatus::Ok;
    if (!LzssDecompress(packed, packedSize, destination, size, &status) ||
        status != LzssStatus::Ok) {
        return nullptr;
    }
    return destination;
}
