// The bullet type table: for each of the 49 sprite types, which script of
// bullet.anm drives the body, which images each colour shows, the hit radius,
// the draw list, how the vanishing script is chosen and an optional second
// sprite. Lasers read the cancel rule and colour words of their own type.
#pragma once

#include <cstdint>

struct SprtInf;

// One colour variant of a type.
struct BulletColourEntryInf {
    int32_t sprite[3] = {};    // images for sprite numbers 0..2
    int32_t cancelScript = 0;  // rule-6 vanishing script; the image for sprite number 3
    int32_t colourWord = 0;    // 0xRRGGBB; also answered for sprite number 4
};

struct BulletTypeInf {
    static constexpr int kTypeCount = 49;
    static constexpr int kColourCount = 16;

    int32_t bodyScript = 0;
    BulletColourEntryInf colours[kColourCount] = {};
    float hitRadius = 0.0f;
    int32_t sizeClass = 0;    // 0 the largest (drawn first) .. 5 the smallest
    int32_t cancelRule = 0;   // 0..10
    int32_t extraScript = 0;  // 0: none
};

// Null outside 0..48: sprite types come from scripts.
const BulletTypeInf* bulletTypeRow(int type);
inline bool bulletTypeValid(int type, int colour) {
    return type >= 0 && type < BulletTypeInf::kTypeCount && colour >= 0 &&
           colour < BulletTypeInf::kColourCount;
}

// The image a body script's sprite number n shows for the type and colour:
// n itself for the rows that keep their own images, and for any n outside
// the five values of an entry.
int bulletTypeSpriteNo(int type, int colour, int n);

// The vanishing script of a bullet by its type's cancel rule (-1: none).
// Under rule 6 *effectColour, when given, receives the entry's colour word
// (its alpha byte is 0, as the table holds it).
int bulletCancelScript(int type, int colour, uint32_t* effectColour = nullptr);
