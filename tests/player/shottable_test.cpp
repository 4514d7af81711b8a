// Player shot tables: the fields read back from a built file, group and record
// lookups, and every way a damaged file is refused without a read outside it.
#include "player/shottable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "pack/arc_mngr.h"
#include "support/archive_builder.h"
#include "support/null_platform_test.h"
#include "tools/format/sht_builder.h"

namespace {

// Two real groups, an absent one between them, and a table longer than N.
ShtFile SampleFile() {
    // Values encode their own position: in row r the caps are 100 + r, 200 + r and 300 + r, and
    // formation entry e holds x = r, y = e. A lookup that lands on the wrong row or column
    // therefore reads back a different number.
    ShtFile f;
    f.speeds = {4.5f, 2.0f, 3.25f, 1.5f};
    f.powerLevels = 5;
    // Deliberately not 100: the loader replaces this field with 100, and a file that already held
    // 100 could not show that.
    f.powerPerLevel = 37;
    for (int r = 0; r < 8; ++r) {
        f.damageCaps[r] = {100 + r, 200 + r, 300 + r};
        f.optionScripts[r] = 10 + r;
        f.glowScripts[r] = 20 + r;
        for (int e = 0; e < 20; ++e) f.formations[r][e] = {float(r), float(e)};
    }
    ShtRecord plain;
    // Fields set one after another differ in value, so a member read from its neighbour's place
    // fails the read-back. Negative numbers sit in damage, offsetY, speedStep and sound to catch a
    // lost sign.
    ShtRecord everything;
    everything.period = 3;
    everything.phase = 2;
    everything.damage = -7;
    everything.offsetX = 1.5f;
    everything.offsetY = -2.5f;
    everything.hitW = 12.0f;
    everything.hitH = 30.0f;
    everything.angle = 1000.0f;
    everything.angleStep = 0.125f;
    everything.speed = 6.0f;
    everything.speedStep = -0.5f;
    everything.sweep = 0.75f;
    // The slot is the low four bits: 0x13 & 0x0F = 3, which is what SourceSlot() has to return.
    // The high bits show that the rest is masked off.
    everything.source = 0x13;
    everything.kind = 2;
    everything.script = 301;
    everything.sound = -1;
    everything.sparkScript = 44;
    everything.period2 = 5;
    everything.phase2 = 4;
    everything.life = 90;
    // The highest link slot a record of kind 2 may carry; 30 is refused with kBadLinkSlot.
    everything.linkSlot = 29;
    everything.holdFrames = 8;
    everything.delay = 6;
    everything.fireBehaviour = 2;
    everything.updateBehaviour = 16;
    everything.spareBehaviour = 1;
    everything.hitBehaviour = 10;
    everything.param = 0.25f;
    // The full record comes second, so reaching it takes a step of exactly one record size from
    // the group's start.
    f.Group(0, {plain, everything});
    f.Group(2, {plain});
    // N is set to 3 while the table gets five entries, so the count field and not the table's
    // length must decide how many groups exist.
    f.groupCountField = 3;
    f.groups.resize(5);  // entries 3 and 4 lie beyond N
    return f;
}

TEST(ShotTable, ReadsTheHeaderAndOverridesThePowerPerLevel) {
    const std::vector<uint8_t> bytes = SampleFile().Build();
    ShotTableInf t;
    ASSERT_EQ(t.LoadImage(bytes), 0) << t.LastError();
    EXPECT_EQ(t.Speed(0), 4.5f);
    EXPECT_EQ(t.Speed(2), 3.25f);
    EXPECT_EQ(t.Speed(3), 1.5f);
    // Four speeds are stored; index 4 is past them and answers 0 instead of reading the next
    // header field.
    EXPECT_EQ(t.Speed(4), 0.0f);
    EXPECT_EQ(t.PowerLevels(), 5);
    EXPECT_EQ(t.PowerPerLevel(), 100);
    int32_t inImage;
    // The 100 must be in the image too, at byte 36, because a group offset can point into the
    // header and would then be read from these bytes.
    std::memcpy(&inImage, t.Image().data() + 36, 4);
    EXPECT_EQ(inImage, 100);
    EXPECT_EQ(t.DamageCap(0, 0), 100);
    EXPECT_EQ(t.DamageCap(7, 2), 307);
    EXPECT_EQ(t.DamageCap(3, 1), 203);
    // Rows run 0 to 7 and columns 0 to 2; one step past either gives 0, whereas the script lookups
    // below answer -1.
    EXPECT_EQ(t.DamageCap(8, 0), 0);
    EXPECT_EQ(t.DamageCap(0, 3), 0);
    EXPECT_EQ(t.OptionScript(7), 17);
    EXPECT_EQ(t.GlowScript(0), 20);
    EXPECT_EQ(t.OptionScript(8), -1);
    // n options use entries n(n-1)/2 + i; focused ones the second ten.
    ASSERT_NE(t.OptionOffset(5, false, 3, 1), nullptr);
    // Three options, index 1: 3 * 2 / 2 + 1 = 4. The focused case below is 4 * 3 / 2 + 3 + 10 =
    // 19, the last of the row's twenty entries.
    EXPECT_EQ(t.OptionOffset(5, false, 3, 1)->y, 4.0f);
    EXPECT_EQ(t.OptionOffset(5, true, 4, 3)->y, 19.0f);
    EXPECT_EQ(t.OptionOffset(5, true, 1, 0)->x, 5.0f);
    // The index must be below the option count, and the count at most 4. Without the first check,
    // 2 options with index 2 would give entry 3, which belongs to the formation of three.
    EXPECT_EQ(t.OptionOffset(5, false, 2, 2), nullptr);
    EXPECT_EQ(t.OptionOffset(5, false, 5, 0), nullptr);
    EXPECT_EQ(t.OptionOffset(8, false, 1, 0), nullptr);
}

TEST(ShotTable, RecordsAreFoundByGroupAndId) {
    const ShtFile f = SampleFile();
    const std::vector<uint8_t> bytes = f.Build();
    ShotTableInf t;
    ASSERT_EQ(t.LoadImage(bytes), 0) << t.LastError();
    EXPECT_EQ(t.GroupCount(), 3);
    EXPECT_EQ(t.GroupSize(0), 2);
    EXPECT_EQ(t.GroupSize(1), 0);
    EXPECT_EQ(t.Group(1), nullptr);
    EXPECT_EQ(t.GroupSize(2), 1);
    // Groups past N are not relocated, whatever their entries say.
    EXPECT_EQ(t.Group(3), nullptr);
    EXPECT_EQ(t.Group(-1), nullptr);
    // A group pointer leads into the table's own image at the offset the file gave, so records are
    // used in place.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(t.Group(2)) - t.Image().data(), f.GroupOffset(2));

    // A record id holds the group number above the low eight bits and the record's index within
    // them.
    const ShotRecordInf* r = t.Record((0 << 8) | 1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r, t.Group(0) + 1);
    EXPECT_EQ(r->period, 3);
    EXPECT_EQ(r->phase, 2);
    EXPECT_EQ(r->damage, -7);
    EXPECT_EQ(r->offsetX, 1.5f);
    EXPECT_EQ(r->offsetY, -2.5f);
    EXPECT_EQ(r->hitW, 12.0f);
    EXPECT_EQ(r->hitH, 30.0f);
    EXPECT_EQ(r->angle, 1000.0f);
    EXPECT_EQ(r->angleStep, 0.125f);
    EXPECT_EQ(r->speed, 6.0f);
    EXPECT_EQ(r->speedStep, -0.5f);
    EXPECT_EQ(r->sweep, 0.75f);
    EXPECT_EQ(r->SourceSlot(), 3);
    EXPECT_EQ(r->kind, 2);
    EXPECT_EQ(r->script, 301);
    EXPECT_EQ(r->sound, -1);
    EXPECT_EQ(r->sparkScript, 44);
    EXPECT_EQ(r->period2, 5);
    EXPECT_EQ(r->phase2, 4);
    EXPECT_EQ(r->life, 90);
    EXPECT_EQ(r->linkSlot, 29);
    EXPECT_EQ(r->holdFrames, 8);
    EXPECT_EQ(r->delay, 6);
    EXPECT_EQ(r->fireBehaviour, 2);
    EXPECT_EQ(r->updateBehaviour, 16);
    EXPECT_EQ(r->spareBehaviour, 1);
    EXPECT_EQ(r->hitBehaviour, 10);
    EXPECT_EQ(r->param, 0.25f);

    // The end mark and anything past it is no record.
    EXPECT_EQ(t.Record((0 << 8) | 2), nullptr);
    // Group 1 is absent and group 9 is beyond N; both have to give null before any record address
    // is formed.
    EXPECT_EQ(t.Record((1 << 8) | 0), nullptr);
    EXPECT_EQ(t.Record((2 << 8) | 0), t.Group(2));
    EXPECT_EQ(t.Record((9 << 8) | 0), nullptr);
    EXPECT_EQ(t.Record(-1), nullptr);

    // The last argument is a source slot. The record must be of kind 2 and also come from that
    // slot: the second record of group 0 does so for slot 3.
    EXPECT_EQ(shtGroupHasLinkedBeam(t, 0, 3), 1);
    EXPECT_EQ(shtGroupHasLinkedBeam(t, 0, 0), 0);  // the plain record is no beam
    EXPECT_EQ(shtGroupHasLinkedBeam(t, 2, 0), 0);
    EXPECT_EQ(shtGroupHasLinkedBeam(t, 1, 3), 0);
}

TEST(ShotTable, EdgeFilesThatAreAccepted) {
    struct Case {
        const char* name;
        std::function<std::vector<uint8_t>()> build;
        int groups;
    };
    // Each case sits on the permitted side of a limit that DamagedFilesAreRefused crosses: 256
    // records against 257, sources 10 and 11, behaviours 31/16/10 and 32/17/11.
    const Case cases[] = {
        {"no groups", [] { return ShtFile{}.Build(); }, 0},
        {"the minimal table", [] { return ShtMinimal().Build(); }, 160},
        {"end mark of one byte at the end of the file",
         [] { return ShtFile{}.Group(0, {ShtRecord{}}).Build(true); }, 1},
        {"a group of 256 records",
         [] { return ShtFile{}.Group(0, std::vector<ShtRecord>(256)).Build(); }, 1},
        {"source 6 is the origin, sources up to 10 are options",
         [] {
             ShtRecord origin, option;
             origin.source = 6;
             // 0x7A & 0x0F = 10, the highest source accepted, again with high bits that must be
             // ignored.
             option.source = 0x7A;
             return ShtFile{}.Group(0, {origin, option}).Build();
         },
         1},
        {"the last entry of each behaviour table",
         [] {
             ShtRecord r;
             r.fireBehaviour = 31;
             r.updateBehaviour = 16;
             r.hitBehaviour = 10;
             return ShtFile{}.Group(0, {r}).Build();
         },
         1},
    };
    for (const Case& c : cases) {
        ShotTableInf t;
        EXPECT_EQ(t.LoadImage(c.build()), 0) << c.name << ": " << t.LastError();
        EXPECT_EQ(t.GroupCount(), c.groups) << c.name;
    }
    ShotTableInf t;
    ASSERT_EQ(t.LoadImage(ShtFile{}.Group(0, std::vector<ShtRecord>(256)).Build()), 0);
    // Index 255 is the largest that fits the low byte of an id, which is why a group may hold 256
    // records and no more.
    EXPECT_NE(t.Record(255), nullptr);
}

TEST(ShotTable, AGroupLaidOverThePowerFieldIsCheckedAsItIsRead) {
    // Group 0 starts at byte 36 with an end mark there in the file; the loader
    // writes 100 over it, so the group is read on from there.
    ShtFile f;
    f.groupCountField = 1;
    // With 120-byte records, the record starting at byte 36 is followed by one at 156. The -1
    // makes its first byte negative, and that is the end mark.
    f.optionScripts[5] = -1;  // bytes 156..159: the record after it ends the group
    std::vector<uint8_t> bytes = f.Build();
    const int32_t at = 36;
    // Redirects group 0's entry in the offset table, which starts right after the header, to the
    // power field.
    std::memcpy(bytes.data() + ShtFile::kHeaderSize, &at, 4);
    // Taken from the file as it stands, the group would be empty. The order matters: the 100 has
    // to be written before the records are counted, or the size would describe bytes that have
    // since changed.
    bytes[36] = 0xFF;
    ShotTableInf t;
    ASSERT_EQ(t.LoadImage(bytes), 0) << t.LastError();
    ASSERT_NE(t.Group(0), nullptr);
    // Whatever the group became, its end mark in the image is where the size says.
    const auto* first = reinterpret_cast<const uint8_t*>(t.Group(0));
    EXPECT_LT(static_cast<int8_t>(first[ShotTableInf::kRecordSize * t.GroupSize(0)]), 0);
    EXPECT_EQ(t.GroupSize(0), 1);
    // The first byte of the overwritten field is 100, so the former end mark now reads as a record
    // with period 100.
    EXPECT_EQ(t.Group(0)->period, 100);
}

// Writes a little-endian int32 into a built file.
std::vector<uint8_t> Poke(std::vector<uint8_t> bytes, size_t at, int32_t v) {
    // The vector is a copy, so the good file stays intact for the next case. The caller must keep
    // at + 4 within its size.
    std::memcpy(bytes.data() + at, &v, 4);
    return bytes;
}

TEST(ShotTable, DamagedFilesAreRefused) {
    using E = ShotTableInf::Error;
    // Two groups, so that the offset table has a second entry, at table + 4, to damage.
    const std::vector<uint8_t> good = ShtFile{}.Group(0, {ShtRecord{}}).Group(1, {}).Build();
    const size_t table = ShtFile::kHeaderSize;
    // The changed record follows a plain one, so a check that looked at just the first record of a
    // group would miss it.
    auto withRecord = [](auto change) {
        ShtRecord r;
        change(r);
        return ShtFile{}.Group(0, {ShtRecord{}, r}).Build();
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        E error;
    };
    std::vector<Case> cases = {
        {"empty", {}, E::kUnreadable},
        {"shorter than the header", std::vector<uint8_t>(good.begin(), good.begin() + 1491),
         E::kShortHeader},
        {"the count runs the offset table past the end",
         [] {
             ShtFile f;
             f.groupCountField = 2;
             std::vector<uint8_t> b = f.Build();
             // Two offsets need 8 bytes after the header; leaving 7 makes the table one byte
             // short.
             b.resize(ShtFile::kHeaderSize + 7);
             return b;
         }(),
         E::kShortGroupTable},
        {"a count of 65535 in a small file",
         [&] {
             std::vector<uint8_t> b = good;
             // Bytes 2 and 3 hold the group count. It has to be taken as unsigned: as a signed
             // 16-bit number it would be -1 and could slip under a size check.
             b[2] = b[3] = 0xFF;
             return b;
         }(),
         E::kShortGroupTable},
        {"a group at the end of the file", Poke(good, table, int32_t(good.size())),
         E::kGroupOutside},
        {"a group far outside", Poke(good, table + 4, 0x7FFFFFF0), E::kGroupOutside},
        {"a misaligned group", Poke(good, table, int32_t(good.size()) - 121), E::kGroupMisaligned},
        {"no end mark before the end",
         [&] {
             std::vector<uint8_t> b = ShtFile{}.Group(0, {ShtRecord{}}).Build();
             // Cuts off exactly the end mark, so the file stops right behind a complete record and
             // the search for the mark meets the end.
             b.resize(b.size() - ShtFile::kRecordSize);
             return b;
         }(),
         E::kGroupUnterminated},
        {"a record cut short",
         [&] {
             std::vector<uint8_t> b = ShtFile{}.Group(0, {ShtRecord{}}).Build();
             // One byte more goes, leaving 119 of the record's 120 bytes.
             b.resize(b.size() - ShtFile::kRecordSize - 1);
             return b;
         }(),
         E::kGroupUnterminated},
        {"a group with more records than an id can number",
         ShtFile{}.Group(0, std::vector<ShtRecord>(257)).Build(), E::kGroupTooLong},
        {"source 11 names no option slot", withRecord([](ShtRecord& r) { r.source = 11; }),
         E::kBadSource},
        {"source 15", withRecord([](ShtRecord& r) { r.source = 0x7F; }), E::kBadSource},
        {"a linked beam on link slot 30",
         withRecord([](ShtRecord& r) { r.kind = 2, r.linkSlot = 30; }), E::kBadLinkSlot},
        {"a linked beam on a negative link slot",
         withRecord([](ShtRecord& r) { r.kind = 2, r.linkSlot = -1; }), E::kBadLinkSlot},
        {"fire behaviour 32", withRecord([](ShtRecord& r) { r.fireBehaviour = 32; }),
         E::kBadBehaviour},
        {"update behaviour 17", withRecord([](ShtRecord& r) { r.updateBehaviour = 17; }),
         E::kBadBehaviour},
        {"hit behaviour 11", withRecord([](ShtRecord& r) { r.hitBehaviour = 11; }),
         E::kBadBehaviour},
        {"a negative hit behaviour", withRecord([](ShtRecord& r) { r.hitBehaviour = -1; }),
         E::kBadBehaviour},
    };
    for (const Case& c : cases) {
        ShotTableInf t;
        // The same object first loads a good file; otherwise the emptiness checked below would
        // prove nothing about clearing.
        ASSERT_EQ(t.LoadImage(good), 0);
        EXPECT_EQ(t.LoadImage(c.bytes), -1) << c.name;
        EXPECT_EQ(t.LastError(), c.error) << c.name;
        // A refused file leaves nothing of the table before it.
        EXPECT_FALSE(t.IsLoaded()) << c.name;
        EXPECT_EQ(t.Group(0), nullptr) << c.name;
        EXPECT_EQ(t.Record(0), nullptr) << c.name;
        EXPECT_EQ(t.Speed(0), 0.0f) << c.name;
    }
    // A link slot outside the table is harmless on shots that are no beam.
    ShotTableInf t;
    // The limit on link slots applies to kind 2 alone, so 99 passes on a record of the default
    // kind.
    EXPECT_EQ(t.LoadImage(withRecord([](ShtRecord& r) { r.linkSlot = 99; })), 0);
}

class ShotTableFileTest : public NullPlatformTest {
  protected:
    void TearDown() override {
        // The archive manager is global and outlives the test. It is closed before the base tears
        // down and before the archive member is destroyed.
        g_arcMngr.Close();
        NullPlatformTest::TearDown();
    }
    TestArchive archive;
};

TEST_F(ShotTableFileTest, LoadsFromTheArchiveByName) {
    archive.Add("pl00.sht", SampleFile().Build());
    // Present in the archive but far shorter than the header, so reading succeeds and parsing
    // fails; pl02.sht is left out to make the read itself fail.
    archive.Add("pl01.sht", std::vector<uint8_t>(100, 0));
    ASSERT_TRUE(g_arcMngr.Open(archive.Write().c_str()));
    ShotTableInf t;
    EXPECT_EQ(t.Load("pl00.sht"), 0);
    EXPECT_EQ(t.GroupSize(0), 2);
    EXPECT_EQ(t.Load("pl02.sht"), -1);
    EXPECT_EQ(t.LastError(), ShotTableInf::kUnreadable);
    EXPECT_FALSE(t.IsLoaded());
    EXPECT_EQ(t.Load("pl01.sht"), -1);
    // The reason is replaced by each failure: the same object reported kUnreadable just before.
    EXPECT_EQ(t.LastError(), ShotTableInf::kShortHeader);
    EXPECT_EQ(t.Load(nullptr), -1);
}

}  // namespace
