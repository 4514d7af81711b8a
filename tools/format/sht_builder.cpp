/*
 * Lays out a player shot table in a zero-filled buffer sized in advance, then writes fields at
 * fixed offsets. Build works out the total size, fills the header, then the offset table, then the
 * records and end marks. GroupOffset supplies both the table entries and the places where records
 * are written, so the two agree. It must count bytes the same way as Build's size loop, or writes
 * would run past the buffer.
 */
#include "tools/format/sht_builder.h"

#include <algorithm>
#include <bit>

#include "tools/format/le_bytes.h"

namespace {

void PutU8(std::vector<uint8_t>& out, size_t at, uint8_t v) {
    out[at] = v;
}
void PutI32(std::vector<uint8_t>& out, size_t at, int32_t v) {
    PutU32(out, at, static_cast<uint32_t>(v));
}

// Bytes 48-49, 68-71, 88-103 and 108-119 of the record are not written here and keep the zeros
// Build filled in.
void PutRecord(std::vector<uint8_t>& out, size_t at, const ShtRecord& r) {
    PutU8(out, at + 0, static_cast<uint8_t>(r.period));
    PutU8(out, at + 1, static_cast<uint8_t>(r.phase));
    PutU16(out, at + 2, static_cast<uint16_t>(r.damage));
    PutF32(out, at + 4, r.offsetX);
    PutF32(out, at + 8, r.offsetY);
    PutF32(out, at + 12, r.hitW);
    PutF32(out, at + 16, r.hitH);
    PutF32(out, at + 20, r.angle);
    PutF32(out, at + 24, r.angleStep);
    PutF32(out, at + 28, r.speed);
    PutF32(out, at + 32, r.speedStep);
    PutF32(out, at + 36, r.sweep);
    PutU8(out, at + 40, static_cast<uint8_t>(r.source));
    PutU8(out, at + 41, static_cast<uint8_t>(r.kind));
    PutU16(out, at + 42, static_cast<uint16_t>(r.script));
    PutU16(out, at + 44, static_cast<uint16_t>(r.sound));
    PutU16(out, at + 46, static_cast<uint16_t>(r.sparkScript));
    PutU8(out, at + 50, static_cast<uint8_t>(r.period2));
    PutU8(out, at + 51, static_cast<uint8_t>(r.phase2));
    PutI32(out, at + 52, r.life);
    PutI32(out, at + 56, r.linkSlot);
    PutI32(out, at + 60, r.holdFrames);
    PutI32(out, at + 64, r.delay);
    PutI32(out, at + 72, r.fireBehaviour);
    PutI32(out, at + 76, r.updateBehaviour);
    PutI32(out, at + 80, r.spareBehaviour);
    PutI32(out, at + 84, r.hitBehaviour);
    PutF32(out, at + 104, r.param);
}

int TableEntries(const ShtFile& f) {
    const int field =
        f.groupCountField >= 0 ? f.groupCountField : static_cast<int>(f.groups.size());
    // A header count smaller than the number of groups does not shorten the table, so the present
    // groups still have entries. A larger count adds entries, which GroupOffset fills with -1.
    return std::max(field, static_cast<int>(f.groups.size()));
}

}  // namespace

ShtFile& ShtFile::Group(int g, std::vector<ShtRecord> records) {
    // Slots added by the resize are empty optionals, that is absent groups. g must not be
    // negative, as it is used as an index unchecked.
    if (static_cast<int>(groups.size()) <= g) groups.resize(g + 1);
    groups[g] = std::move(records);
    return *this;
}

int ShtFile::GroupOffset(int g) const {
    if (g < 0 || g >= static_cast<int>(groups.size()) || !groups[g]) return -1;
    // The first group starts right after the table, and each present group before g takes its
    // records plus one for the end mark. With 160 empty groups, group 0 is at 1492 + 640 = 2132
    // and group 1 at 2252.
    int at = kHeaderSize + 4 * TableEntries(*this);
    for (int i = 0; i < g; ++i) {
        if (groups[i]) at += kRecordSize * static_cast<int>(groups[i]->size() + 1);
    }
    return at;
}

std::vector<uint8_t> ShtFile::Build(bool shortEndMark) const {
    const int entries = TableEntries(*this);
    size_t size = kHeaderSize + 4 * static_cast<size_t>(entries);
    int last = -1;
    for (size_t g = 0; g < groups.size(); ++g) {
        if (!groups[g]) continue;
        size += kRecordSize * (groups[g]->size() + 1);
        last = static_cast<int>(g);
    }
    // The last present group's mark shrinks from 120 bytes to 1, so 119 come off. With no group
    // present there is no mark to shorten.
    if (shortEndMark && last >= 0) size -= kRecordSize - 1;
    std::vector<uint8_t> out(size, 0);

    const int countField = groupCountField >= 0 ? groupCountField : static_cast<int>(groups.size());
    PutU16(out, 2, static_cast<uint16_t>(countField));
    for (int i = 0; i < 4; ++i) PutF32(out, 16 + 4 * i, speeds[i]);
    PutI32(out, 32, powerLevels);
    PutI32(out, 36, powerPerLevel);
    // The blocks follow one another: caps fill 40-135, option scripts 136-167, glow scripts
    // 168-199, and the formations run from 212 to 1492, exactly kHeaderSize. Bytes 200-211 stay
    // zero.
    for (int r = 0; r < 8; ++r) {
        for (int k = 0; k < 3; ++k) PutI32(out, 40 + 12 * r + 4 * k, damageCaps[r][k]);
        PutI32(out, 136 + 4 * r, optionScripts[r]);
        PutI32(out, 168 + 4 * r, glowScripts[r]);
        for (int e = 0; e < 20; ++e) {
            PutF32(out, 212 + 160 * r + 8 * e, formations[r][e].x);
            PutF32(out, 212 + 160 * r + 8 * e + 4, formations[r][e].y);
        }
    }
    for (int g = 0; g < entries; ++g) PutI32(out, kHeaderSize + 4 * g, GroupOffset(g));
    for (size_t g = 0; g < groups.size(); ++g) {
        if (!groups[g]) continue;
        size_t at = static_cast<size_t>(GroupOffset(static_cast<int>(g)));
        for (const ShtRecord& r : *groups[g]) {
            PutRecord(out, at, r);
            at += kRecordSize;
        }
        // Must match the size reduction above: a whole-record mark here would write 119 bytes past
        // the end of the buffer.
        const size_t markSize = static_cast<int>(g) == last && shortEndMark ? 1 : kRecordSize;
        std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(at), markSize, uint8_t{0xFF});
    }
    return out;
}

ShtFile ShtMinimal() {
    ShtFile f;
    // The groups are present but empty, unlike the absent ones a resize would give, so each gets
    // an offset and a mark. The file comes to 1492 + 640 + 160 * 120 = 21332 bytes.
    f.groups.assign(160, std::vector<ShtRecord>{});
    return f;
}
