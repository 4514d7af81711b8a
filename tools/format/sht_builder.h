// Builds player shot tables (.sht) in code, byte for byte: the header with its
// speeds, power scale, damage caps, option scripts and formations, the group
// offset table and the shot records of each group, each group closed by its
// end mark. The bytes are written by offset, independently of the loader's
// structures, so that tests compare the two.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// One shot record; defaults fire a plain shot every call, straight up.
struct ShtRecord {
    int8_t period = 0;
    int8_t phase = 0;
    int16_t damage = 10;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    float hitW = 8.0f;
    float hitH = 16.0f;
    float angle = -1.5707964f;
    float angleStep = 0.0f;
    float speed = 10.0f;
    float speedStep = 0.0f;
    float sweep = 0.0f;
    int8_t source = 0;
    int8_t kind = 0;
    int16_t script = 0;
    int16_t sound = -1;
    int16_t sparkScript = 0;
    int8_t period2 = 0;
    int8_t phase2 = 0;
    int32_t life = 0;
    int32_t linkSlot = 0;
    int32_t holdFrames = 0;
    int32_t delay = 0;
    int32_t fireBehaviour = 0;
    int32_t updateBehaviour = 0;
    int32_t spareBehaviour = 0;
    int32_t hitBehaviour = 0;
    float param = 0.0f;
};

struct ShtOffset {
    float x = 0.0f;
    float y = 0.0f;
};

class ShtFile {
  public:
    static constexpr int kHeaderSize = 1492;
    static constexpr int kRecordSize = 120;

    // Pixels per frame: straight unfocused, straight focused, diagonal unfocused, diagonal focused.
    std::array<float, 4> speeds = {4.0f, 2.0f, 3.0f, 1.5f};
    int32_t powerLevels = 4;
    int32_t powerPerLevel = 20;
    std::array<std::array<int32_t, 3>, 8> damageCaps{};
    std::array<int32_t, 8> optionScripts{};
    std::array<int32_t, 8> glowScripts{};
    // By stone id: 10 unfocused then 10 focused offsets.
    std::array<std::array<ShtOffset, 20>, 8> formations{};
    // Groups by number; an empty optional is written as a negative offset.
    std::vector<std::optional<std::vector<ShtRecord>>> groups;
    // Entries of the offset table written in the header; -1 takes the number of groups.
    int groupCountField = -1;

    // Sets group g (growing the list with absent groups).
    ShtFile& Group(int g, std::vector<ShtRecord> records);

    // The file; every present group is followed by a one-byte-checked end mark
    // (a whole record of 0xFF bytes unless `shortEndMark`, which ends the
    // last group's mark after its first byte).
    std::vector<uint8_t> Build(bool shortEndMark = false) const;

    // Byte offset of group g in the built file (-1 for an absent group).
    int GroupOffset(int g) const;
};

// The smallest file the player accepts: 160 groups, each only an end mark.
ShtFile ShtMinimal();
