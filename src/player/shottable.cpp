/*
 * Copies a shot file into memory, checks its groups once, then answers lookups straight from that
 * copy. Load reads the file and hands its bytes to LoadImage, which clears the old table, copies,
 * patches and lets Relocate build the group list. Group pointers aim into the image, so image and
 * list are filled and cleared together. A refused file leaves an empty table with the reason kept,
 * and the range-checked lookups then rely on the empty header and a group count of 0.
 */
#include "player/shottable.h"

#include <cstring>

#include "core/filectrl.h"
#include "core/memctrl.h"

namespace {

// Copies the bytes instead of casting the pointer, so the read needs no alignment and breaks no
// aliasing rule.
int32_t ReadI32(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

bool InTable(int32_t index, int entries) {
    return index >= 0 && index < entries;
}

// Header read while nothing is loaded: every lookup answers its neutral value.
const ShotTableHeader kEmptyHeader{};

}  // namespace

int ShotTableInf::Load(const char* name) {
    int size = 0;
    uint8_t* data = name != nullptr ? fileLoad(name, &size, false) : nullptr;
    if (data == nullptr) {
        Clear();
        error_ = kUnreadable;
        return -1;
    }
    // LoadImage makes its own copy, so the archive buffer can be freed right after it, whether the
    // checks passed or not. A file of size 0 arrives as an empty span and is refused there.
    const int result = LoadImage({data, static_cast<size_t>(size)});
    MemCtrlInf::Free(data);
    return result;
}

int ShotTableInf::LoadImage(std::span<const uint8_t> bytes) {
    // The old table goes first, so a refusal never leaves the previous file in use. The bytes must
    // therefore not be a view of this table's own image.
    Clear();
    if (bytes.empty()) {
        error_ = kUnreadable;
        return -1;
    }
    image_.assign(bytes.begin(), bytes.end());
    // The file's own power per level has no effect. It is replaced before the
    // groups are checked, so that a group laid over it is checked as it will be read.
    if (image_.size() >= kHeaderSize) {
        const int32_t perLevel = kPowerPerLevel;
        std::memcpy(image_.data() + offsetof(ShotTableHeader, powerPerLevel), &perLevel,
                    sizeof perLevel);
    }
    const Error error = Relocate();
    if (error != kOk) {
        // Clear also resets the error to kOk, so the reason is held in a local and stored
        // afterwards.
        Clear();
        error_ = error;
        return -1;
    }
    return 0;
}

void ShotTableInf::Clear() {
    image_.clear();
    image_.shrink_to_fit();
    // The group list points into the image and must not outlive it.
    groups_.clear();
    error_ = kOk;
}

// Checks every group the offset table names before any is used: the table and
// each group's records lie inside the image, and each group ends with its mark.
ShotTableInf::Error ShotTableInf::Relocate() {
    const size_t size = image_.size();
    if (size < kHeaderSize) return kShortHeader;
    // The count is 16 bits wide, at most 65535, so the table size computed below cannot overflow.
    const int count = Header().groupCount;
    if (size < kHeaderSize + 4 * static_cast<size_t>(count)) return kShortGroupTable;
    groups_.assign(count, GroupRef{});
    for (int g = 0; g < count; ++g) {
        const int32_t offset = ReadI32(image_.data() + kHeaderSize + 4 * static_cast<size_t>(g));
        // A negative offset keeps the null entry assigned above: the group is absent, which is no
        // error.
        if (offset < 0) continue;
        size_t at = static_cast<size_t>(offset);
        if (at >= size) return kGroupOutside;
        if (at % alignof(ShotRecordInf) != 0) return kGroupMisaligned;
        const auto* first = reinterpret_cast<const ShotRecordInf*>(image_.data() + at);
        int n = 0;
        // Only the first byte of the end mark is read, so it may end the file.
        while (static_cast<int8_t>(image_[at]) >= 0) {
            // Here at is below size, so the subtraction cannot wrap. With 2000 bytes and a group
            // at 1732, records fit at 1732 and 1852; at 1972 only 28 bytes remain, enough for an
            // end mark but not for a record.
            if (size - at < kRecordSize) return kGroupUnterminated;
            // Reached only when another record follows the 256th, so a group of exactly 256 passes
            // and its indices 0 to 255 fit a record id.
            if (n == kMaxGroupRecords) return kGroupTooLong;
            const ShotRecordInf& r = first[n];
            const int source = r.SourceSlot();
            // The low four bits can give 0 to 15; 11 to 15 are refused, since 10 already names the
            // last option slot, 9.
            if (source > kOptionSlots && source != ShotRecordInf::kSourceOrigin) return kBadSource;
            if (r.kind == ShotRecordInf::kKindLinkedBeam &&
                (r.linkSlot < 0 || r.linkSlot >= kLinkSlots))
                return kBadLinkSlot;
            if (!InTable(r.fireBehaviour, kFireBehaviours) ||
                !InTable(r.updateBehaviour, kUpdateBehaviours) ||
                !InTable(r.hitBehaviour, kHitBehaviours))
                return kBadBehaviour;
            ++n;
            at += kRecordSize;
            if (at >= size) return kGroupUnterminated;
        }
        groups_[g] = {first, n};
    }
    return kOk;
}

// The reference points into the image, or to the shared empty header, so it must not be kept
// across a load or Clear.
const ShotTableHeader& ShotTableInf::Header() const {
    if (image_.size() < kHeaderSize) return kEmptyHeader;
    return *reinterpret_cast<const ShotTableHeader*>(image_.data());
}

float ShotTableInf::Speed(int i) const {
    return i >= 0 && i < 4 ? Header().speeds[i] : 0.0f;
}

int ShotTableInf::DamageCap(int row, int column) const {
    if (row < 0 || row >= kStoneRows || column < 0 || column >= 3) return 0;
    return Header().damageCaps[row][column];
}

int ShotTableInf::OptionScript(int k) const {
    return k >= 0 && k < 8 ? Header().optionScripts[k] : -1;
}

int ShotTableInf::GlowScript(int k) const {
    return k >= 0 && k < 8 ? Header().glowScripts[k] : -1;
}

const ShotOffsetInf* ShotTableInf::OptionOffset(int stone, bool focused, int n, int i) const {
    if (!IsLoaded() || stone < 0 || stone >= kStoneRows || n < 1 || n > 4 || i < 0 || i >= n)
        return nullptr;
    // For three focused options, option 1 is entry 10 + 3 + 1 = 14. The largest case, option 3 of
    // four focused, is 10 + 6 + 3 = 19, the last of the 20 entries.
    return &Header().formations[stone][(focused ? 10 : 0) + n * (n - 1) / 2 + i];
}

const ShotRecordInf* ShotTableInf::Group(int g) const {
    return g >= 0 && g < GroupCount() ? groups_[g].first : nullptr;
}

int ShotTableInf::GroupSize(int g) const {
    return g >= 0 && g < GroupCount() ? groups_[g].size : 0;
}

const ShotRecordInf* ShotTableInf::Record(int32_t id) const {
    if (id < 0) return nullptr;
    const int g = id >> 8;
    const int index = id & 0xFF;
    // Id 517 is group 2, index 5. An absent group has size 0, so this test also keeps the addition
    // below from running on a null pointer.
    if (index >= GroupSize(g)) return nullptr;
    return Group(g) + index;
}

bool ShotTableInf::GroupHasLinkedBeam(int g, int source) const {
    const ShotRecordInf* r = Group(g);
    // For an absent group r is null, but its size of 0 keeps the loop from touching it.
    for (int i = 0; i < GroupSize(g); ++i) {
        if (r[i].SourceSlot() == source && r[i].kind == ShotRecordInf::kKindLinkedBeam) return true;
    }
    return false;
}

int shtGroupHasLinkedBeam(const ShotTableInf& table, int group, int source) {
    return table.GroupHasLinkedBeam(group, source) ? 1 : 0;
}
