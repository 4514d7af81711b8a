// Shared set-up of the benchmarks that need game data.
#pragma once

#include <string>
#include <vector>

#include "pack/arc_writer.h"

// An archive of the given files written to a temporary file and opened through
// g_arcMngr, the way the game reads its data. Closing the manager and removing
// the file wait for the destructor, so declare it before whatever still reads
// from the archive.
class BenchArchive {
  public:
    BenchArchive() = default;
    ~BenchArchive();
    BenchArchive(const BenchArchive&) = delete;
    BenchArchive& operator=(const BenchArchive&) = delete;

    // Once per object. False, with error() saying why, when the archive cannot
    // be built, written or opened.
    bool Open(const std::vector<ArcSource>& files);
    // Builds and writes the archive without opening it, for a program that
    // opens it itself; path() names the file.
    bool Write(const std::vector<ArcSource>& files);
    const std::string& path() const { return path_; }
    const std::string& error() const { return error_; }

  private:
    bool Fail(std::string why);

    std::string path_;
    std::string error_;
    bool opened_ = false;
};
