/*
 * Makes archives with ArcBuild and reaches into the finished bytes. The scrambled header is at the
 * front and the packed table at the very end, so the sizes from ReadArcHeader tell ReadArcTable
 * and ReplaceArcTable where the table begins. Here ArcScramble turns stored bytes into plain ones
 * and ArcScrambleInverse goes the other way. To change one record, edit the result of
 * ReadArcRecords, encode it with EncodeArcTable and hand that to ReplaceArcTable, which rewrites
 * the header as well.
 */
#include "support/archive_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "core/memctrl.h"
#include "core/scramble.h"
#include "pack/arc_format.h"
#include "pack/lzss.h"

namespace {

uint32_t LoadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void StoreU32(uint8_t* p, uint32_t value) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

// The pointer is taken after the resize, because growing the vector can move its storage.
void AppendU32(std::vector<uint8_t>& out, uint32_t value) {
    out.resize(out.size() + 4);
    StoreU32(out.data() + out.size() - 4, value);
}

}  // namespace

std::vector<uint8_t> ToBytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::vector<uint8_t> NoiseBytes(size_t count, uint32_t seed) {
    std::vector<uint8_t> bytes(count);
    // The + 1 starts seed 0 at state 1; from state 0 the shifts below would yield nothing but
    // zeros.
    uint32_t x = seed * 2654435761u + 1;
    for (uint8_t& b : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<uint8_t>(x >> 24);
    }
    return bytes;
}

std::vector<uint8_t> BuildArchiveBytes(const std::vector<ArcSource>& sources) {
    ArcBuildResult result = ArcBuild(sources);
    // EXPECT rather than ASSERT, which needs a function returning void; after a refusal the caller
    // still gets the result's bytes.
    EXPECT_TRUE(result.ok) << result.error;
    return result.bytes;
}

void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so the check below also sees a write error that comes late.
    out.close();
    EXPECT_FALSE(out.fail()) << "cannot write " << path;
}

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TestArchive& TestArchive::Add(std::string name, std::vector<uint8_t> bytes) {
    sources_.push_back({std::move(name), std::move(bytes)});
    return *this;
}

TestArchive& TestArchive::Add(std::string name, const std::string& text) {
    return Add(std::move(name), ToBytes(text));
}

std::string TestArchive::Write(const std::string& fileName) {
    return Write(Build(), fileName);
}

std::string TestArchive::Write(const std::vector<uint8_t>& bytes, const std::string& fileName) {
    const std::filesystem::path path = std::filesystem::absolute(dir_ / fileName);
    WriteBytes(path, bytes);
    return path.string();
}

ArcHeaderFields ReadArcHeader(const std::vector<uint8_t>& archive) {
    // Zero-filled, so an archive shorter than a header still gives defined words.
    uint8_t header[arcfmt::kHeaderSize] = {};
    std::memcpy(header, archive.data(), std::min<size_t>(archive.size(), sizeof header));
    ArcScramble(header, arcfmt::kHeaderSize, arcfmt::kHeaderParams);
    // The biases come off after descrambling; unsigned wrap-around mirrors the additions in
    // WriteArcHeader, so each value survives the round trip.
    return {LoadU32(header), LoadU32(header + 4) - arcfmt::kTableSizeBias,
            LoadU32(header + 8) - arcfmt::kPackedTableSizeBias,
            LoadU32(header + 12) - arcfmt::kCountBias};
}

// Overwrites the front in place without growing the vector: the archive must already hold
// kHeaderSize bytes.
void WriteArcHeader(std::vector<uint8_t>& archive, const ArcHeaderFields& fields) {
    uint8_t header[arcfmt::kHeaderSize];
    StoreU32(header, fields.magic);
    StoreU32(header + 4, fields.tableSize + arcfmt::kTableSizeBias);
    StoreU32(header + 8, fields.packedTableSize + arcfmt::kPackedTableSizeBias);
    StoreU32(header + 12, fields.count + arcfmt::kCountBias);
    ArcScrambleInverse(header, arcfmt::kHeaderSize, arcfmt::kHeaderParams);
    std::memcpy(archive.data(), header, sizeof header);
}

std::vector<uint8_t> EncodeArcTable(const std::vector<ArcRecord>& records) {
    std::vector<uint8_t> table;
    for (const ArcRecord& r : records) {
        table.insert(table.end(), r.name.begin(), r.name.end());
        // Adds the terminating zero and pads to a multiple of four. A first name of 5 characters
        // ends at (5 + 1 + 3) & ~3 = 8, one of 3 characters at 4. The three words that follow keep
        // the next record aligned.
        table.resize((table.size() + 1 + 3) & ~size_t{3}, 0);
        AppendU32(table, r.offset);
        AppendU32(table, r.size);
        AppendU32(table, r.reserved);
    }
    return table;
}

std::vector<uint8_t> ReadArcTable(const std::vector<uint8_t>& archive) {
    const ArcHeaderFields h = ReadArcHeader(archive);
    // Counts back from the end of the archive, so the header's packed size must be true and no
    // larger than the archive.
    std::vector<uint8_t> packed(archive.end() - h.packedTableSize, archive.end());
    ArcScramble(packed.data(), static_cast<int>(packed.size()), arcfmt::kTableParams);
    std::vector<uint8_t> table(h.tableSize + 1);
    LzssStatus status = LzssStatus::Ok;
    LzssDecompress(packed.data(), static_cast<int>(packed.size()), table.data(),
                   static_cast<int>(h.tableSize), &status);
    EXPECT_EQ(status, LzssStatus::Ok);
    table.resize(h.tableSize);
    return table;
}

std::vector<ArcRecord> ReadArcRecords(const std::vector<uint8_t>& archive) {
    const std::vector<uint8_t> table = ReadArcTable(archive);
    std::vector<ArcRecord> records;
    size_t pos = 0;
    for (uint32_t i = 0; i < ReadArcHeader(archive).count; ++i) {
        ArcRecord r;
        r.name = reinterpret_cast<const char*>(table.data() + pos);
        // The same rounding as in EncodeArcTable; it works on the name alone because each record
        // starts at a multiple of four.
        pos += (r.name.size() + 1 + 3) & ~size_t{3};
        r.offset = LoadU32(&table[pos]);
        r.size = LoadU32(&table[pos + 4]);
        r.reserved = LoadU32(&table[pos + 8]);
        pos += 12;
        records.push_back(r);
    }
    return records;
}

void ReplaceArcTable(std::vector<uint8_t>& archive, const std::vector<uint8_t>& table) {
    ArcHeaderFields h = ReadArcHeader(archive);
    int packedSize = 0;
    uint8_t* packed = LzssCompress(table.data(), static_cast<int>(table.size()), &packedSize);
    ASSERT_NE(packed, nullptr);
    ArcScrambleInverse(packed, packedSize, arcfmt::kTableParams);
    // The old table is cut off by the size in the header read above, so the header may change only
    // after this.
    archive.resize(archive.size() - h.packedTableSize);
    archive.insert(archive.end(), packed, packed + packedSize);
    MemCtrlInf::Free(packed);
    h.tableSize = static_cast<uint32_t>(table.size());
    h.packedTableSize = static_cast<uint32_t>(packedSize);
    WriteArcHeader(archive, h);
}
