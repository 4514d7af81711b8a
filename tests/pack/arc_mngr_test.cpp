/*
 * Checks the archive reader against archives built in the test: good ones must read back exactly,
 * damaged ones must be refused. The round-trip fixture builds one archive with entries of many
 * kinds and opens it for each test. The reject tests take a small good archive, apply one damage
 * function to its bytes and expect Open() to fail with the manager empty. The last tests cover
 * damage that shows only at Read(), where a guard zone behind the buffer reveals writes past the
 * entry's size.
 */
#include "pack/arc_mngr.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/scramble.h"
#include "pack/arc_format.h"
#include "support/archive_builder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The low three bits of the name's byte sum pick one of eight parameter rows, so a name alone
// decides its row, whatever the entry holds.
int Row(const std::string& name) {
    return byteSum8(name.data(), static_cast<int>(name.size())) & 7;
}

Bytes Repeat(const std::string& text, size_t times) {
    std::string s;
    for (size_t i = 0; i < times; ++i) s += text;
    return ToBytes(s);
}

// Reads an entry into a buffer with a guard zone behind it; the guard must stay intact.
struct GuardedRead {
    static constexpr uint8_t kGuard = 0xCC;
    static constexpr size_t kGuardSize = 16;
    Bytes buffer;
    bool ok = false;
    bool guardIntact = true;

    // Read() must return the destination itself to count as a success. The guard is checked
    // whether or not the read succeeded, then cut off, so that buffer can be compared directly
    // with the expected data.
    GuardedRead(ArcMngr& arc, const char* name, size_t size) : buffer(size + kGuardSize, kGuard) {
        ok = arc.Read(name, buffer.data()) == buffer.data();
        for (size_t i = size; i < buffer.size(); ++i) guardIntact &= buffer[i] == kGuard;
        buffer.resize(size);
    }
};

}  // namespace

// Entries of every kind: each parameter row, larger than the small row limits,
// stored plain, empty, and names whose fields take 4 and 8 bytes.
class ArcRoundTripTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Consecutive letters change the byte sum by one, so the eight names fall into eight
        // different rows; EveryEntryReadsBackByteForByte asserts this through rows. The sizes grow
        // along with them: a line is 22 bytes, so "rowa.bin" has 40 lines or 880 bytes and
        // "rowh.bin" has 2140 lines or 47080 bytes.
        for (char c = 'a'; c < 'a' + 8; ++c) {
            std::string name = std::string("row") + c + ".bin";
            archive.Add(name, Repeat(name + " line of text\n", 40 + 300 * (c - 'a')));
            rows.insert(Row(name));
        }
        // "sprite.anm" has to stay the last entry: CapitalsFindTheStoredEntry takes its data from
        // sources().back(), and PackedSizesFollowFromTheOffsets needs a compressible entry at the
        // end.
        archive.Add("abc", "three")
            .Add("abcd", "four")
            .Add("noise.raw", NoiseBytes(70000))
            .Add("empty.dat", Bytes{})
            .Add("aaaaa.txt", "aaaaa")  // its LZSS stream is exactly as long
            .Add("sprite.anm", Repeat("\x01\x02\x03\x04 sprite ", 9000));
        bytes = archive.Build();
        ASSERT_TRUE(arc.Open(archive.Write(bytes).c_str()));
    }

    // Packed size of entry i as the reader derives it.
    uint32_t Packed(int i) const { return arc.Entry(i + 1).offset - arc.Entry(i).offset; }

    TestArchive archive;
    Bytes bytes;
    std::set<int> rows;
    ArcMngr arc;
};

TEST_F(ArcRoundTripTest, EveryEntryReadsBackByteForByte) {
    ASSERT_EQ(rows.size(), 8u);
    ASSERT_EQ(arc.Count(), static_cast<int>(archive.sources().size()));
    for (int i = 0; i < arc.Count(); ++i) {
        const ArcSource& s = archive.sources()[i];
        SCOPED_TRACE(s.name);
        EXPECT_STREQ(arc.Entry(i).name, s.name.c_str());
        ASSERT_EQ(arc.GetSize(s.name.c_str()), static_cast<int>(s.data.size()));
        GuardedRead read(arc, s.name.c_str(), s.data.size());
        EXPECT_TRUE(read.ok);
        EXPECT_TRUE(read.guardIntact);
        EXPECT_EQ(read.buffer, s.data);
    }
}

TEST_F(ArcRoundTripTest, CapitalsFindTheStoredEntry) {
    const ARCFILE_INFO* e = arc.Find("SPRITE.ANM");
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->name, "sprite.anm");
    EXPECT_EQ(arc.Find("Sprite.Anm"), e);
    GuardedRead read(arc, "Sprite.ANM", e->size);
    EXPECT_TRUE(read.ok);
    EXPECT_EQ(read.buffer, archive.sources().back().data);
}

// The reader keeps one extra entry after the last, with a null name, size 0 and the table's
// offset. Thanks to it Packed() needs no special case for the last entry: its packed size is the
// table's start minus its own offset.
TEST_F(ArcRoundTripTest, PackedSizesFollowFromTheOffsets) {
    const ArcHeaderFields h = ReadArcHeader(bytes);
    const uint32_t tableOffset = static_cast<uint32_t>(bytes.size()) - h.packedTableSize;
    EXPECT_EQ(arc.Entry(0).offset, 16u);
    EXPECT_EQ(arc.Entry(arc.Count()).name, nullptr);
    EXPECT_EQ(arc.Entry(arc.Count()).offset, tableOffset);
    EXPECT_EQ(arc.Entry(arc.Count()).size, 0u);
    const int last = arc.Count() - 1;
    EXPECT_EQ(Packed(last), tableOffset - arc.Entry(last).offset);
    EXPECT_LT(Packed(last), arc.Entry(last).size);
}

TEST_F(ArcRoundTripTest, IncompressibleEntriesAreStoredPlain) {
    for (const char* name : {"noise.raw", "aaaaa.txt", "empty.dat", "abc"}) {
        // Find() returns a pointer into the same array that Entry() indexes, so the difference
        // from Entry(0) is the entry's index.
        const int i = static_cast<int>(arc.Find(name) - &arc.Entry(0));
        EXPECT_EQ(Packed(i), arc.Entry(i).size) << name;
    }
}

TEST_F(ArcRoundTripTest, AbsentNamesAreNotFoundAndLeaveTheDestinationAlone) {
    EXPECT_EQ(arc.Find("missing.bin"), nullptr);
    EXPECT_EQ(arc.Find(nullptr), nullptr);
    EXPECT_EQ(arc.GetSize("missing.bin"), 0);
    EXPECT_EQ(arc.Find("abc.txt"), nullptr);  // no prefix matches
    EXPECT_EQ(arc.Find("ab"), nullptr);
    // The pattern makes a stray write visible; a failed Read() must not even clear the buffer.
    Bytes destination(8, 0x5A);
    EXPECT_EQ(arc.Read("missing.bin", destination.data()), nullptr);
    EXPECT_EQ(destination, Bytes(8, 0x5A));
    EXPECT_EQ(arc.Read("abc", nullptr), nullptr);
}

TEST_F(ArcRoundTripTest, CloseEmptiesAndOpenAgainReplaces) {
    arc.Close();
    EXPECT_FALSE(arc.IsOpen());
    EXPECT_EQ(arc.Count(), 0);
    EXPECT_EQ(arc.Find("abc"), nullptr);
    uint8_t byte = 0;
    EXPECT_EQ(arc.Read("abc", &byte), nullptr);

    TestArchive other;
    other.Add("only.txt", "x");
    ASSERT_TRUE(arc.Open(other.Write().c_str()));
    // The second Open() runs on a manager that is already open. Its entries must replace the
    // earlier ones, so the count stays 1 instead of growing to 2.
    ASSERT_TRUE(arc.Open(other.Write().c_str()));
    EXPECT_EQ(arc.Count(), 1);
    EXPECT_EQ(arc.Find("abc"), nullptr);
    EXPECT_EQ(arc.GetSize("only.txt"), 1);
}

// A corrupt archive: the damage, and the archive is refused with the manager empty.
struct BadArchiveCase {
    const char* name;
    std::function<void(Bytes&)> damage;
};

class ArcRejectTest : public ::testing::TestWithParam<BadArchiveCase> {};

namespace {

// Three entries: a compressible one, a plain one, and one of text.
Bytes GoodArchive() {
    // The order matters to the damage cases below: record 0 is the compressed entry, whose size
    // the LZSS limits apply to, and swapping offsets 0 and 1 makes them decrease.
    return BuildArchiveBytes({{"alpha.txt", Repeat("alpha ", 500)},
                              {"beta.bin", NoiseBytes(300)},
                              {"gamma.txt", ToBytes("gamma gamma gamma gamma")}});
}

// Wraps an edit of the header fields as a damage function. The edit also gets the file size, for
// values that must be placed relative to the end of the file.
std::function<void(Bytes&)> Header(std::function<void(ArcHeaderFields&, size_t fileSize)> edit) {
    return [edit](Bytes& b) {
        ArcHeaderFields h = ReadArcHeader(b);
        edit(h, b.size());
        WriteArcHeader(b, h);
    };
}

// Decodes the table, edits the records and encodes it again, so the fault lies in a record's
// values and not in a broken table stream.
std::function<void(Bytes&)> Records(std::function<void(std::vector<ArcRecord>&)> edit) {
    return [edit](Bytes& b) {
        std::vector<ArcRecord> records = ReadArcRecords(b);
        edit(records);
        ReplaceArcTable(b, EncodeArcTable(records));
    };
}

// Works on the unpacked table bytes, for damage that a list of records cannot express, such as a
// name without its NUL or half a record.
std::function<void(Bytes&)> Table(std::function<void(Bytes&)> edit) {
    return [edit](Bytes& b) {
        Bytes table = ReadArcTable(b);
        edit(table);
        ReplaceArcTable(b, table);
    };
}

std::function<void(Bytes&)> CutTo(std::function<size_t(size_t)> size) {
    return [size](Bytes& b) { b.resize(size(b.size())); };
}

// The packed table is the last part of the file, so its start follows from the file size and the
// header. This holds for undamaged bytes.
uint32_t TableOffset(const Bytes& b) {
    return static_cast<uint32_t>(b.size()) - ReadArcHeader(b).packedTableSize;
}

}  // namespace

TEST_P(ArcRejectTest, OpenFailsAndLeavesTheManagerEmpty) {
    Bytes bytes = GoodArchive();
    GetParam().damage(bytes);
    TestArchive files;
    ArcMngr arc;
    EXPECT_FALSE(arc.Open(files.Write(bytes).c_str()));
    EXPECT_FALSE(arc.IsOpen());
    EXPECT_EQ(arc.Count(), 0);
    EXPECT_EQ(arc.Find("alpha.txt"), nullptr);
    EXPECT_EQ(arc.GetSize("alpha.txt"), 0);
}

// Many cases sit one step past a limit. The header is 16 bytes, so a 15-byte file is too short for
// it, and a packed table of n - 15 bytes would start at offset 15, inside the header. The values
// near the top of the 32-bit range catch sums that wrap round and comparisons that treat them as
// negative.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArcRejectTest,
    ::testing::Values(
        BadArchiveCase{"WrongMagic", Header([](ArcHeaderFields& h, size_t) { h.magic ^= 1; })},
        BadArchiveCase{"Empty", CutTo([](size_t) { return 0; })},
        BadArchiveCase{"HalfHeader", CutTo([](size_t) { return 8; })},
        BadArchiveCase{"ShortHeader", CutTo([](size_t) { return 15; })},
        BadArchiveCase{"HeaderOnly", CutTo([](size_t) { return 16; })},
        BadArchiveCase{"CutInEntries", CutTo([](size_t) { return 60; })},
        BadArchiveCase{"CutInTable", CutTo([](size_t n) { return n - 1; })},
        BadArchiveCase{"TableLonger", Header([](ArcHeaderFields& h, size_t) { h.tableSize++; })},
        BadArchiveCase{"TableShorter", Header([](ArcHeaderFields& h, size_t) { h.tableSize--; })},
        BadArchiveCase{"TableHuge",
                       Header([](ArcHeaderFields& h, size_t) { h.tableSize = 0xFFFFFFF0u; })},
        BadArchiveCase{"TableBeyondLzss", Header([](ArcHeaderFields& h, size_t) {
                           // One byte more than a packed table of this length could ever unpack
                           // to, so the claim can be refused before anything is unpacked.
                           h.tableSize = static_cast<uint32_t>(
                               arcfmt::LzssMaxUnpacked(h.packedTableSize) + 1);
                       })},
        BadArchiveCase{"PackedTableZero",
                       Header([](ArcHeaderFields& h, size_t) { h.packedTableSize = 0; })},
        BadArchiveCase{"PackedTableIntoHeader", Header([](ArcHeaderFields& h, size_t n) {
                           h.packedTableSize = static_cast<uint32_t>(n - 15);
                       })},
        BadArchiveCase{"PackedTableNegative",
                       Header([](ArcHeaderFields& h, size_t) { h.packedTableSize = 0xFFFFFFF0u; })},
        BadArchiveCase{"PackedTableLonger",
                       Header([](ArcHeaderFields& h, size_t) { h.packedTableSize++; })},
        BadArchiveCase{"CountPastRecords", Header([](ArcHeaderFields& h, size_t) { h.count++; })},
        BadArchiveCase{"CountPastTable", Header([](ArcHeaderFields& h, size_t) { h.count += 3; })},
        BadArchiveCase{"CountHuge",
                       Header([](ArcHeaderFields& h, size_t) { h.count = 0xFFFFFFFFu; })},
        BadArchiveCase{"OffsetsDecrease", Records([](std::vector<ArcRecord>& r) {
                           std::swap(r[0].offset, r[1].offset);
                       })},
        BadArchiveCase{"OffsetInHeader",
                       Records([](std::vector<ArcRecord>& r) { r[0].offset = 8; })},
        BadArchiveCase{"OffsetPastTable",
                       Records([](std::vector<ArcRecord>& r) { r[2].offset = 0x7FFFFFF0u; })},
        BadArchiveCase{"SizeHuge",
                       Records([](std::vector<ArcRecord>& r) { r[0].size = 0x7FFFFFFFu; })},
        BadArchiveCase{"SizeBeyondLzss",
                       Records([](std::vector<ArcRecord>& r) { r[0].size = 1u << 20; })},
        BadArchiveCase{"NameWithoutNul", Table([](Bytes& t) { t.assign(48, 'n'); })},
        BadArchiveCase{"RecordCutShort", Table([](Bytes& t) { t.resize(t.size() - 4); })}),
    [](const ::testing::TestParamInfo<BadArchiveCase>& info) { return info.param.name; });

TEST(ArcMngrTest, MissingArchiveOrFolderFails) {
    TestArchive files;
    ArcMngr arc;
    EXPECT_FALSE(arc.Open((files.dir() / "absent.dat").c_str()));
    EXPECT_FALSE(arc.Open(files.dir().str().c_str()));
    EXPECT_FALSE(arc.Open(nullptr));
    EXPECT_FALSE(arc.IsOpen());
}

TEST(ArcMngrTest, AFailedOpenEmptiesAnOpenManager) {
    TestArchive files;
    ArcMngr arc;
    ASSERT_TRUE(arc.Open(files.Write(GoodArchive(), "good.dat").c_str()));
    // Forty zero bytes are enough to hold a header, so this failure does not come from a file that
    // is too short.
    EXPECT_FALSE(arc.Open(files.Write(Bytes(40, 0), "bad.dat").c_str()));
    EXPECT_FALSE(arc.IsOpen());
    EXPECT_EQ(arc.Find("alpha.txt"), nullptr);
}

// An entry whose stream does not give exactly its size cannot be read, and the
// destination is never written past that size.
TEST(ArcMngrTest, EntryStreamsMustGiveExactlyTheirSize) {
    for (int delta : {-1, +1}) {
        SCOPED_TRACE(delta);
        Bytes bytes = GoodArchive();
        std::vector<ArcRecord> records = ReadArcRecords(bytes);
        // "alpha.txt" holds 3000 bytes, so the record claims 2999 or 3001. Both stay within what
        // the stream could unpack to, so Open() accepts them and the mismatch appears at Read().
        // With 2999 the stream has one byte too many, which would land in the guard if it were
        // written.
        const uint32_t size = records[0].size + delta;
        records[0].size = size;
        ReplaceArcTable(bytes, EncodeArcTable(records));
        TestArchive files;
        ArcMngr arc;
        ASSERT_TRUE(arc.Open(files.Write(bytes).c_str()));
        GuardedRead read(arc, "alpha.txt", size);
        EXPECT_FALSE(read.ok);
        EXPECT_TRUE(read.guardIntact);
    }
}

TEST(ArcMngrTest, AnEntryCutFromTheFileFailsToRead) {
    const Bytes bytes = GoodArchive();
    TestArchive files;
    const std::string path = files.Write(bytes);
    ArcMngr arc;
    ASSERT_TRUE(arc.Open(path.c_str()));
    // Cut the file inside the last entry while the archive is open.
    std::filesystem::resize_file(path, TableOffset(bytes) - 2);
    // The entry's size still comes back because the table was read at Open(), but its last two
    // bytes are gone from the file. The failed read must not spoil the manager: "alpha.txt" lies
    // before the cut and still reads in full.
    GuardedRead last(arc, "gamma.txt", arc.GetSize("gamma.txt"));
    EXPECT_FALSE(last.ok);
    EXPECT_TRUE(last.guardIntact);
    GuardedRead first(arc, "alpha.txt", arc.GetSize("alpha.txt"));
    EXPECT_TRUE(first.ok);
    EXPECT_EQ(first.buffer, Repeat("alpha ", 500));
}

TEST(ArcMngrTest, ThePlainEntryIsUnscrambledButNotDecompressed) {
    // A plain entry whose bytes happen to be a valid LZSS stream must come back as stored.
    const Bytes stream = {0xA0, 0x80, 0x02, 0x00, 0x00, 0x00};
    TestArchive files;
    files.Add("stream.bin", stream);
    ArcMngr arc;
    ASSERT_TRUE(arc.Open(files.Write().c_str()));
    // With one entry, Entry(1) is the closing one, so this difference is the packed size. It
    // equals the entry's size of 6, and that equality is what tells the reader to skip
    // decompression.
    ASSERT_EQ(arc.Entry(1).offset - arc.Entry(0).offset, stream.size());
    GuardedRead read(arc, "stream.bin", stream.size());
    EXPECT_TRUE(read.ok);
    EXPECT_EQ(read.buffer, stream);
}
