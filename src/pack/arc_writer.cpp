/*
 * Turns a list of named byte blocks into one archive image in memory: header, entry bodies, then
 * packed table. ArcBuild checks the names, then makes one pass over the sources, appending each
 * body to the output and its record to the table in the same order. The header is filled in last,
 * because its sizes are known only once the table is packed. A check that fails returns through
 * Fail, with no bytes.
 */
#include "pack/arc_writer.h"

#include <climits>
#include <cstring>
#include <unordered_map>

#include "core/memctrl.h"
#include "core/scramble.h"
#include "pack/arc_format.h"
#include "pack/lzss.h"

namespace {

// Lowest byte first whatever the host's byte order: 0x01020304 is appended as 04 03 02 01.
void AppendU32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

std::string Quoted(const std::string& name) {
    return "\"" + name + "\"";
}

// Names are looked up without folders and without regard to case, so anything
// else could never be found again (or would shadow another entry).
std::string CheckNames(const std::vector<ArcSource>& sources) {
    std::unordered_map<std::string, const std::string*> seen;
    for (const ArcSource& s : sources) {
        if (s.name.empty()) return "an entry name is empty";
        for (char c : s.name) {
            if (c == '/' || c == '\\') {
                return "entry name " + Quoted(s.name) + " is not a bare file name";
            }
            // Where char is signed, bytes above 0x7F are negative and fall to the first test;
            // where it is unsigned, the second catches them.
            if (c < 0x20 || c > 0x7E) {
                return "entry name " + Quoted(s.name) +
                       " has a character that is not printable ASCII";
            }
        }
        std::string folded = s.name;
        for (char& c : folded) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        auto [it, added] = seen.emplace(folded, &s.name);
        if (!added) {
            return "entry name " + Quoted(s.name) + " repeats " + Quoted(*it->second) +
                   " (names are compared without regard to case)";
        }
    }
    return {};
}

// LZSS stream of `data`; false when memory runs out.
bool Compress(const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
    // The callers check size against kMaxEntrySize or kMaxTableSize before it is narrowed to int
    // here.
    int packedSize = 0;
    uint8_t* packed = LzssCompress(data, static_cast<int>(size), &packedSize);
    if (!packed) return false;
    out.assign(packed, packed + packedSize);
    MemCtrlInf::Free(packed);
    return true;
}

ArcBuildResult Fail(std::string error) {
    ArcBuildResult result;
    result.error = std::move(error);
    return result;
}

}  // namespace

ArcBuildResult ArcBuild(const std::vector<ArcSource>& sources, ArcPacking packing) {
    using namespace arcfmt;
    if (sources.empty()) return Fail("an archive needs at least one entry");
    if (std::string error = CheckNames(sources); !error.empty()) return Fail(error);

    // Room for the header is taken up front, so out.size() is already each entry's offset from the
    // start of the file.
    std::vector<uint8_t> out(kHeaderSize);
    std::vector<uint8_t> table;
    std::vector<uint8_t> packed;
    for (const ArcSource& s : sources) {
        if (s.data.size() > static_cast<size_t>(kMaxEntrySize)) {
            return Fail("entry " + Quoted(s.name) + " is larger than " +
                        std::to_string(kMaxEntrySize) + " bytes");
        }
        // An equal size would be read back as stored plain, so only a strictly
        // smaller stream is kept; an empty entry is never compressed.
        const uint8_t* body = s.data.data();
        size_t bodySize = s.data.size();
        if (!s.data.empty() && packing == ArcPacking::kCompressed) {
            if (!Compress(s.data.data(), s.data.size(), packed)) {
                return Fail("out of memory compressing " + Quoted(s.name));
            }
            // A single byte packs to 9 bits plus the 14-bit end marker, written as two bytes, so
            // such an entry stays plain.
            if (packed.size() < s.data.size()) {
                body = packed.data();
                bodySize = packed.size();
            }
        }
        const size_t offset = out.size();
        // The reader takes file positions as ints.
        if (offset + bodySize > static_cast<size_t>(INT_MAX)) {
            return Fail("the archive would be too large at entry " + Quoted(s.name));
        }
        out.insert(out.end(), body, body + bodySize);
        // The name picks one of eight parameter rows, 0 to 7. Scrambling works on the copy in out
        // and leaves the source data untouched.
        const uint8_t row = byteSum8(s.name.data(), static_cast<int>(s.name.size())) & 7;
        ArcScrambleInverse(out.data() + offset, static_cast<int>(bodySize), kEntryParams[row]);

        // Name, NUL, zero padding to a multiple of 4; then offset, size, reserved.
        table.insert(table.end(), s.name.begin(), s.name.end());
        // Earlier records end on a multiple of 4, so only this name decides the padding: 6
        // characters grow to 8, and so do 4, because the NUL must fit.
        table.resize((table.size() + 1 + 3) & ~size_t{3}, 0);
        AppendU32(table, static_cast<uint32_t>(offset));
        // The stored length has no field; bodies lie back to back, so it is the distance to the
        // next offset, or to the packed table for the last entry.
        AppendU32(table, static_cast<uint32_t>(s.data.size()));
        AppendU32(table, 0);
    }
    if (table.size() > static_cast<size_t>(kMaxTableSize)) return Fail("the table is too large");

    // The table is always compressed: the reader always decompresses it.
    if (!Compress(table.data(), table.size(), packed)) {
        return Fail("out of memory compressing the table");
    }
    if (out.size() + packed.size() > static_cast<size_t>(INT_MAX)) {
        return Fail("the archive would be too large");
    }
    ArcScrambleInverse(packed.data(), static_cast<int>(packed.size()), kTableParams);
    out.insert(out.end(), packed.begin(), packed.end());

    std::vector<uint8_t> header;
    AppendU32(header, kMagic);
    AppendU32(header, static_cast<uint32_t>(table.size()) + kTableSizeBias);
    // No table offset is written: the table starts at the file's length less this packed size.
    AppendU32(header, static_cast<uint32_t>(packed.size()) + kPackedTableSizeBias);
    AppendU32(header, static_cast<uint32_t>(sources.size()) + kCountBias);
    ArcScrambleInverse(header.data(), kHeaderSize, kHeaderParams);
    std::memcpy(out.data(), header.data(), kHeaderSize);

    ArcBuildResult result;
    result.ok = true;
    result.bytes = std::move(out);
    return result;
}
