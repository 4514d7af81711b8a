// A character's shot table ("pl{:02}.sht"): movement speeds, power scale,
// damage caps, option sprites and formations, and the shot records that the
// weapons fire group by group. The file is loaded whole into an image the
// table owns; the group offsets are resolved into a table of our own (a 32-bit
// slot of the file cannot hold a pointer) after every group has been checked
// against the file, so nothing read through the table lies outside the image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

// One option's offset from the player, in pixels.
struct ShotOffsetInf {
    float x;
    float y;
};

// The fixed part at the start of the file; the group offset table follows it.
struct ShotTableHeader {
    uint16_t unused0;
    uint16_t groupCount;  // entries of the group offset table
    uint8_t unused4[12];
    float speeds[4];  // straight unfocused, straight focused, diagonal unfocused, diagonal focused
    int32_t powerLevels;
    int32_t powerPerLevel;     // the loaded image always reads 100
    int32_t damageCaps[8][3];  // by stone id: unfocused, focused, main attack running
    int32_t optionScripts[8];
    int32_t glowScripts[8];
    uint8_t unused200[12];
    // By stone id: 10 unfocused then 10 focused offsets; n options use
    // entries n(n-1)/2 .. n(n-1)/2 + n - 1 of a list of ten.
    ShotOffsetInf formations[8][20];
};

static_assert(std::is_trivially_copyable_v<ShotTableHeader>);
static_assert(sizeof(ShotTableHeader) == 1492);
static_assert(offsetof(ShotTableHeader, speeds) == 16);
static_assert(offsetof(ShotTableHeader, powerLevels) == 32);
static_assert(offsetof(ShotTableHeader, powerPerLevel) == 36);
static_assert(offsetof(ShotTableHeader, damageCaps) == 40);
static_assert(offsetof(ShotTableHeader, optionScripts) == 136);
static_assert(offsetof(ShotTableHeader, glowScripts) == 168);
static_assert(offsetof(ShotTableHeader, formations) == 212);

// One shot record, 120 bytes.
struct ShotRecordInf {
    enum : int8_t {
        kKindLinkedBeam = 2,
        kKindExactFirst = 4,  // kinds 4 to 6 start exactly at source + offset
        kKindExactLast = 6,
        kKindKeepOffScreen = 8,
    };
    static constexpr int kSourcePosition = 0;  // the position the weapon gives
    static constexpr int kSourceOrigin = 6;    // the playfield origin

    int8_t period;  // 0 every call; p > 0 when counter a mod p == phase; < 0 ends the group
    int8_t phase;
    int16_t damage;
    float offsetX;
    float offsetY;
    float hitW;
    float hitH;
    float angle;  // radians; 995 and up, 1000 and up are special from an option
    float angleStep;
    float speed;
    float speedStep;
    float sweep;     // amplitude of the sweeping fire behaviour
    int8_t source;   // low 4 bits: 0 position, 6 origin, other v option slot v - 1
    int8_t kind;     // 2 linked beam, 4-6 exact start, 8 kept off screen
    int16_t script;  // sprite script in the player's animation
    int16_t sound;   // fired sound effect, negative for none
    int16_t sparkScript;
    uint8_t unused48[2];
    int8_t period2;  // when not 0 it replaces the period, tested against counter b
    int8_t phase2;
    int32_t life;      // positive: the sprite vanishes at that age
    int32_t linkSlot;  // kind 2: 0..kLinkSlots-1
    int32_t holdFrames;
    int32_t delay;
    uint8_t unused68[4];
    int32_t fireBehaviour;
    int32_t updateBehaviour;
    int32_t spareBehaviour;  // kept, never called
    int32_t hitBehaviour;
    uint8_t unused88[16];
    float param;
    uint8_t unused108[12];

    int SourceSlot() const { return source & 15; }
    bool StartsExactly() const { return kind >= kKindExactFirst && kind <= kKindExactLast; }
    bool EndsGroup() const { return period < 0; }
};

static_assert(std::is_trivially_copyable_v<ShotRecordInf>);
static_assert(sizeof(ShotRecordInf) == 120);
static_assert(offsetof(ShotRecordInf, damage) == 2);
static_assert(offsetof(ShotRecordInf, angle) == 20);
static_assert(offsetof(ShotRecordInf, sweep) == 36);
static_assert(offsetof(ShotRecordInf, source) == 40);
static_assert(offsetof(ShotRecordInf, script) == 42);
static_assert(offsetof(ShotRecordInf, sparkScript) == 46);
static_assert(offsetof(ShotRecordInf, period2) == 50);
static_assert(offsetof(ShotRecordInf, life) == 52);
static_assert(offsetof(ShotRecordInf, linkSlot) == 56);
static_assert(offsetof(ShotRecordInf, delay) == 64);
static_assert(offsetof(ShotRecordInf, fireBehaviour) == 72);
static_assert(offsetof(ShotRecordInf, hitBehaviour) == 84);
static_assert(offsetof(ShotRecordInf, param) == 104);

class ShotTableInf {
  public:
    static constexpr size_t kHeaderSize = sizeof(ShotTableHeader);
    static constexpr size_t kRecordSize = sizeof(ShotRecordInf);
    // A record id keeps the index in its group in 8 bits.
    static constexpr int kMaxGroupRecords = 256;
    static constexpr int kLinkSlots = 30;
    static constexpr int kOptionSlots = 10;
    static constexpr int kStoneRows = 8;
    static constexpr int kPowerPerLevel = 100;
    // Entries of the three behaviour tables a record indexes (0 is none).
    static constexpr int kFireBehaviours = 32;
    static constexpr int kUpdateBehaviours = 17;
    static constexpr int kHitBehaviours = 11;

    // Why a file was refused.
    enum Error : int {
        kOk = 0,
        kUnreadable,         // missing or empty
        kShortHeader,        // smaller than the header
        kShortGroupTable,    // the group offset table runs past the end
        kGroupOutside,       // a group starts outside the file
        kGroupMisaligned,    // a group start is not a multiple of 4
        kGroupUnterminated,  // a group's records run past the end
        kGroupTooLong,       // more records than a record id can number
        kBadSource,          // a record's source names no option slot
        kBadLinkSlot,        // a linked beam's link slot is outside the link table
        kBadBehaviour,       // a fire, update or hit behaviour outside its table
    };

    ShotTableInf() = default;

    // Loads the file from the archive: 0, or -1 (nothing kept) when it cannot
    // be loaded or fails the checks (LastError tells which).
    int Load(const char* name);
    // The same from bytes in memory.
    int LoadImage(std::span<const uint8_t> bytes);
    // The reason of the last refusal.
    Error LastError() const { return error_; }
    bool IsLoaded() const { return !image_.empty(); }
    void Clear();

    const ShotTableHeader& Header() const;
    std::span<const uint8_t> Image() const { return image_; }
    int GroupCount() const { return static_cast<int>(groups_.size()); }

    // Speed i (0..3) in pixels per frame; 0 outside.
    float Speed(int i) const;
    int PowerLevels() const { return Header().powerLevels; }
    int PowerPerLevel() const { return Header().powerPerLevel; }
    // Damage cap of a stone row (0..7) and column (0 unfocused, 1 focused, 2
    // main attack); 0 outside.
    int DamageCap(int row, int column) const;
    // Option sprite and glow scripts by option sprite index (0..7); -1 outside.
    int OptionScript(int k) const;
    int GlowScript(int k) const;
    // Offset of option i of n (1..4) in a stone's formation; null outside.
    const ShotOffsetInf* OptionOffset(int stone, bool focused, int n, int i) const;

    // The first record of group g, or null when the group is absent (outside
    // the offset table or a negative entry): firing it fires nothing. The
    // group's records are the GroupSize(g) records from there; the first byte
    // of its end mark follows them inside the image (the rest of the mark may not).
    const ShotRecordInf* Group(int g) const;
    // Records of group g before its end mark; 0 for an absent group.
    int GroupSize(int g) const;
    // The record of an id ((group << 8) | index); null when there is none.
    const ShotRecordInf* Record(int32_t id) const;
    // Whether some record of the group is a linked beam from the given source.
    bool GroupHasLinkedBeam(int g, int source) const;

  private:
    struct GroupRef {
        const ShotRecordInf* first = nullptr;
        int size = 0;
    };

    Error Relocate();

    std::vector<uint8_t> image_;
    std::vector<GroupRef> groups_;
    Error error_ = kOk;
};

// 1 when some record of the group is a linked beam whose source low bits equal
// `source`, else 0.
int shtGroupHasLinkedBeam(const ShotTableInf& table, int group, int source);
