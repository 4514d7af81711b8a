// Data archives for tests: built in memory with the real writer, written to a
// temporary folder, and taken apart again so that a test can damage one field.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "pack/arc_writer.h"
#include "support/temp_dir.h"

std::vector<uint8_t> ToBytes(const std::string& text);
// `count` bytes from a fixed seed that LZSS cannot shrink.
std::vector<uint8_t> NoiseBytes(size_t count, uint32_t seed = 1);

// Archive bytes of `sources`; fails the current test when the writer refuses them.
std::vector<uint8_t> BuildArchiveBytes(const std::vector<ArcSource>& sources);

// Writes bytes to a file; fails the current test when it cannot.
void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
// The whole of a file; nothing when it cannot be read.
std::vector<uint8_t> ReadBytes(const std::filesystem::path& path);

class TestArchive {
  public:
    TestArchive& Add(std::string name, std::vector<uint8_t> bytes);
    TestArchive& Add(std::string name, const std::string& text);

    const std::vector<ArcSource>& sources() const { return sources_; }
    std::vector<uint8_t> Build() const { return BuildArchiveBytes(sources_); }
    // Builds the archive (or takes the given bytes) into a file of the
    // temporary folder and answers its absolute path.
    std::string Write(const std::string& fileName = "test.dat");
    std::string Write(const std::vector<uint8_t>& bytes, const std::string& fileName = "test.dat");
    const TempDir& dir() const { return dir_; }

  private:
    std::vector<ArcSource> sources_;
    TempDir dir_;
};

// The header's fields with the biases taken off (magic as stored).
struct ArcHeaderFields {
    uint32_t magic;
    uint32_t tableSize;
    uint32_t packedTableSize;
    uint32_t count;
};
ArcHeaderFields ReadArcHeader(const std::vector<uint8_t>& archive);
void WriteArcHeader(std::vector<uint8_t>& archive, const ArcHeaderFields& fields);

// One table record as stored.
struct ArcRecord {
    std::string name;
    uint32_t offset = 0;
    uint32_t size = 0;
    uint32_t reserved = 0;
};
std::vector<uint8_t> EncodeArcTable(const std::vector<ArcRecord>& records);
// The unpacked table of a well-formed archive, and its records.
std::vector<uint8_t> ReadArcTable(const std::vector<uint8_t>& archive);
std::vector<ArcRecord> ReadArcRecords(const std::vector<uint8_t>& archive);
// Puts `table` (packed and scrambled as the writer does) in place of the
// archive's table and sets the header's table sizes; the count is left alone.
void ReplaceArcTable(std::vector<uint8_t>& archive, const std::vector<uint8_t>& table);
