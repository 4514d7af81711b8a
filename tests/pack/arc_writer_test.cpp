/*
 * Checks the archive writer by building archives in memory and reading their header, table and
 * offsets back. The name tests run lists of names through ArcBuild() and look for the offending
 * name in the error. The layout tests derive each entry's packed size from the next entry's
 * offset, or from the table's start for the last one, to tell which entries were compressed and
 * which were stored plain.
 */
#include "pack/arc_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/memctrl.h"
#include "pack/arc_format.h"
#include "pack/lzss.h"
#include "support/archive_builder.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct NameCase {
    const char* label;
    std::vector<std::string> names;
    const char* culprit;  // quoted in the error; null when the names are fine
};

class ArcBuildNamesTest : public ::testing::TestWithParam<NameCase> {};

}  // namespace

TEST_P(ArcBuildNamesTest, AcceptsBareUniqueNamesAndNamesTheCulprit) {
    std::vector<ArcSource> sources;
    for (const std::string& name : GetParam().names) sources.push_back({name, ToBytes("data")});
    const ArcBuildResult result = ArcBuild(sources);
    // A list without a culprit must build. Otherwise the result must carry no bytes at all, not
    // even those of the good entries before the bad name.
    if (!GetParam().culprit) {
        EXPECT_TRUE(result.ok) << result.error;
        EXPECT_FALSE(result.bytes.empty());
        return;
    }
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.bytes.empty());
    EXPECT_NE(result.error.find(GetParam().culprit), std::string::npos) << result.error;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ArcBuildNamesTest,
    ::testing::Values(NameCase{"Fine", {"a.anm", "B.ANM", "text 1.txt", "~x"}, nullptr},
                      NameCase{"Empty", {"a", ""}, "empty"},
                      NameCase{"Slash", {"bgm/uqbgm_tr.fmt"}, "\"bgm/uqbgm_tr.fmt\""},
                      NameCase{"Backslash", {"bgm\\a.fmt"}, "\"bgm\\a.fmt\""},
                      NameCase{"Control", {"tab\tname"}, "\"tab\tname\""},
                      NameCase{"NotAscii", {"caf\xC3\xA9"}, "\"caf\xC3\xA9\""},
                      NameCase{"Duplicate", {"a.txt", "b.txt", "a.txt"}, "\"a.txt\""},
                      NameCase{"DuplicateByCase",
                               {"Stage1.ecl", "x", "STAGE1.ECL"},
                               "\"STAGE1.ECL\" repeats \"Stage1.ecl\""}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return info.param.label; });

TEST(ArcBuildTest, NoEntriesIsAnError) {
    const ArcBuildResult result = ArcBuild({});
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.empty());
}

// The table as written: names NUL-padded to a multiple of 4 (3 characters take
// 4 bytes, 4 take 8), entries after the header in order and without gaps.
TEST(ArcBuildTest, TableRecordsAndLayout) {
    const Bytes noise = NoiseBytes(100);
    const Bytes archive = BuildArchiveBytes(
        {{"abc", ToBytes("xyz")}, {"abcd", noise}, {"empty", {}}, {"runs.txt", Bytes(5000, 'r')}});
    const Bytes table = ReadArcTable(archive);
    // Each record is its padded name and 12 more bytes. The NUL needs room too, so "runs.txt" with
    // 8 characters takes 12 bytes, and the total is 16 + 20 + 20 + 24 = 80.
    ASSERT_EQ(table.size(), (4 + 12) + (8 + 12) + (8 + 12) + (12 + 12));
    EXPECT_EQ(Bytes(table.begin(), table.begin() + 4), (Bytes{'a', 'b', 'c', 0}));
    // The first record takes 4 + 12 bytes, so the second name starts at 16.
    EXPECT_EQ(Bytes(table.begin() + 16, table.begin() + 24),
              (Bytes{'a', 'b', 'c', 'd', 0, 0, 0, 0}));

    const ArcHeaderFields h = ReadArcHeader(archive);
    EXPECT_EQ(h.magic, arcfmt::kMagic);
    EXPECT_EQ(h.count, 4u);
    const std::vector<ArcRecord> r = ReadArcRecords(archive);
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].offset, 16u);
    EXPECT_EQ(r[1].offset, 16u + 3);    // plain: 3 bytes
    EXPECT_EQ(r[2].offset, 16u + 103);  // plain: the noise
    // An empty entry takes no space, so it shares its offset, 16 + 103 = 119, with the entry after
    // it.
    EXPECT_EQ(r[3].offset, r[2].offset);
    // The table follows the last entry, so its start minus the offset is the packed size. A run of
    // one byte must shrink to less than a quarter, 1250 bytes.
    EXPECT_LT(archive.size() - h.packedTableSize - r[3].offset, 5000u / 4);
    EXPECT_EQ(r[3].size, 5000u);
    for (const ArcRecord& record : r) EXPECT_EQ(record.reserved, 0u);
}

TEST(ArcBuildTest, AStreamOfEqualSizeIsStoredPlain) {
    // Precondition: "aaaaa" packs to exactly five bytes (a literal and one copy).
    int packedSize = 0;
    uint8_t* packed = LzssCompress(reinterpret_cast<const uint8_t*>("aaaaa"), 5, &packedSize);
    ASSERT_NE(packed, nullptr);
    // Freed before the size is asserted, because a failing ASSERT_EQ leaves the test at once.
    MemCtrlInf::Free(packed);
    ASSERT_EQ(packedSize, 5);

    const Bytes archive =
        BuildArchiveBytes({{"five", ToBytes("aaaaa")}, {"six", ToBytes("aaaaaa")}});
    const std::vector<ArcRecord> r = ReadArcRecords(archive);
    // Compression has to gain at least one byte to be used. Five bytes that pack to five are kept
    // plain, while the six-byte run below must come out smaller.
    EXPECT_EQ(r[1].offset - r[0].offset, 5u);
    EXPECT_LT(archive.size() - ReadArcHeader(archive).packedTableSize - r[1].offset, 6u);
}

// Stored packing (the test fixtures' quick archives): even a run of one byte
// is kept plain, back to back.
TEST(ArcBuildTest, StoredPackingKeepsEveryEntryPlain) {
    const ArcBuildResult result =
        ArcBuild({{"runs.txt", Bytes(5000, 'r')}, {"abc", ToBytes("xyz")}}, ArcPacking::kStored);
    ASSERT_TRUE(result.ok) << result.error;
    const std::vector<ArcRecord> r = ReadArcRecords(result.bytes);
    ASSERT_EQ(r.size(), 2u);
    // The same run is compressed under the default packing; here it keeps all its 5000 bytes.
    EXPECT_EQ(r[1].offset - r[0].offset, 5000u);
    EXPECT_EQ(result.bytes.size() - ReadArcHeader(result.bytes).packedTableSize - r[1].offset, 3u);
}

TEST(ArcBuildTest, EntryBytesAreScrambled) {
    const std::string text = "plain text that must not appear as it is";
    const Bytes archive = BuildArchiveBytes({{"noise", NoiseBytes(64)}, {"text", ToBytes(text)}});
    const std::string all(archive.begin(), archive.end());
    EXPECT_EQ(all.find("plain text"), std::string::npos);
    // "noise" occurs as an entry name, so this covers the table as well as the entry data.
    EXPECT_EQ(all.find("noise"), std::string::npos);
}
