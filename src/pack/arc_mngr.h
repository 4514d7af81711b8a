// The data archive: one packed file holding every data file of the game,
// opened once at start; entries are handed out by name.
#pragma once

#include <cstdint>
#include <memory>

#include "pack/kro_file.h"

struct ARCFILE_INFO {
    char* name = nullptr;  // owned; null in the sentinel after the last entry
    uint32_t offset = 0;
    uint32_t size = 0;  // unpacked size
    uint32_t reserved = 0;

    ARCFILE_INFO() = default;
    ~ARCFILE_INFO();
    ARCFILE_INFO(const ARCFILE_INFO&) = delete;
    ARCFILE_INFO& operator=(const ARCFILE_INFO&) = delete;
};

class ArcMngr {
  public:
    ArcMngr() = default;
    ~ArcMngr();
    ArcMngr(const ArcMngr&) = delete;
    ArcMngr& operator=(const ArcMngr&) = delete;

    // Opens and indexes an archive; false (and the manager empty) when it is
    // missing, truncated or corrupt.
    bool Open(const char* archiveName);
    void Close();
    bool IsOpen() const { return table_ != nullptr; }

    // Case-insensitive (ASCII) lookup; the first match wins.
    const ARCFILE_INFO* Find(const char* name) const;
    // Unpacked size of an entry, 0 when absent.
    int GetSize(const char* name) const;
    // Unpacks an entry into `destination` (at least GetSize bytes); null when
    // the entry is missing or cannot be read.
    uint8_t* Read(const char* name, uint8_t* destination);

    int Count() const { return count_; }
    const ARCFILE_INFO& Entry(int i) const { return table_[i]; }

  private:
    bool ReadTable(const char* archiveName);

    ARCFILE_INFO* table_ = nullptr;  // count_ + 1 records
    int count_ = 0;
    char* name_ = nullptr;
    Kro::File* file_ = nullptr;
};

extern ArcMngr g_arcMngr;
