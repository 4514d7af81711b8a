/*
 * Builds a constant table with one row per bullet type and answers lookups of sprite, colour and
 * cancel script numbers from it. Four helpers fill the rows, each for a family whose numbers
 * follow a regular pattern, and one irregular row is written by hand. Lookups go through
 * bulletTypeRow, which turns a bad type into null, so the other two functions begin with that
 * test. The table is computed at compile time and never changes, so no setup call is needed.
 */
#include "bullet/bullettype.h"

#include <array>
#include <cstddef>

namespace {

constexpr int32_t kColours16[16] = {0x808080, 0xff0000, 0xff8080, 0xff00ff, 0xff80ff, 0x0000ff,
                                    0x8080ff, 0x0080ff, 0x80d0ff, 0x00ff00, 0x80ff80, 0xd0ffd0,
                                    0xffff00, 0xffff80, 0xffd080, 0xffffff};
// Indices into kColours16: colour 6 of an eight-colour bullet is entry 13, 0xffff80.
constexpr int kColours8[8] = {0, 2, 4, 6, 8, 10, 13, 15};
constexpr int kColours4[4] = {2, 6, 10, 13};
// Sprite 1 of the sixteen-colour bullets. Neighbouring colours share a number, so it cannot be
// computed from c as the others are.
constexpr int32_t kPairs[16] = {323, 324, 324, 325, 325, 326, 326, 327,
                                327, 328, 328, 328, 329, 329, 329, 330};

using Table = std::array<BulletTypeInf, BulletTypeInf::kTypeCount>;

// The small round and shaped bullets: all sixteen colours.
constexpr void Small(Table& t, int type, int body, int first, int cancelBase, float radius,
                     int sizeClass, int extra = 0, bool noSprite1 = false) {
    BulletTypeInf& r = t[type];
    r = {body, {}, radius, sizeClass, 6, extra};
    // Numbers run on from the bases by colour, cancel scripts in steps of 3. Type 2, colour 5 gets
    // sprites 21, 326 and 341, cancel script 212 + 15 = 227 and colour 0x0000ff.
    for (int c = 0; c < 16; ++c) {
        r.colours[c] = {
            {first + c, noSprite1 ? -1 : kPairs[c], 336 + c}, cancelBase + 3 * c, kColours16[c]};
    }
}

// The larger bullets in eight colours; `sprite1` false leaves sprite 1 at 0.
constexpr void Large(Table& t, int type, int body, int first, float radius, int sizeClass,
                     bool sprite1 = true) {
    BulletTypeInf& r = t[type];
    r = {body, {}, radius, sizeClass, 6, 0};
    // Fills colours 0 to 7; the later entries stay as the empty braces left them. Type 18, colour
    // 3 gets sprite 371, sprite 1 326, cancel script 269 and colour 0x8080ff.
    for (int c = 0; c < 8; ++c) {
        r.colours[c] = {
            {first + c, sprite1 ? 323 + c : 0, 0}, 260 + 3 * c, kColours16[kColours8[c]]};
    }
}

// The largest bullets in four colours.
constexpr void Huge(Table& t, int type, int body, int first, float radius) {
    BulletTypeInf& r = t[type];
    r = {body, {}, radius, 0, 6, 0};
    // Four colours, with cancel scripts from 284 in steps of 3: type 32, colour 2 gets sprite 434,
    // script 290 and colour 0x80ff80.
    for (int c = 0; c < 4; ++c) {
        r.colours[c] = {{first + c, 0, 0}, 284 + 3 * c, kColours16[kColours4[c]]};
    }
}

// Types whose scripts name their images themselves.
constexpr void NoRemap(Table& t, int type, int body, int cancel, int32_t colour, float radius,
                       int sizeClass, int rule) {
    BulletTypeInf& r = t[type];
    r = {body, {}, radius, sizeClass, rule, 0};
    // The -1 in sprite 0 of colour 0 marks the row for bulletTypeSpriteNo, which then hands
    // numbers back unchanged. Colour 0 alone gets a cancel script and colour below.
    for (int c = 0; c < 16; ++c) r.colours[c] = {{-1, -1, c == 0 ? 0 : -1}, 0, 0};
    r.colours[0].cancelScript = cancel;
    r.colours[0].colourWord = colour;
}

constexpr Table BuildTable() {
    Table t{};
    Small(t, 0, 37, 0, 164, 2.4f, 5, 114);
    Small(t, 1, 38, 0, 164, 2.4f, 5, 114);
    Small(t, 2, 39, 16, 212, 2.4f, 5, 114);
    Small(t, 3, 40, 48, 212, 2.0f, 5, 114);
    Small(t, 4, 41, 64, 212, 4.0f, 3);
    Small(t, 5, 42, 80, 212, 4.0f, 3);
    Small(t, 6, 43, 96, 212, 4.0f, 3);
    Small(t, 7, 44, 112, 212, 4.0f, 3);
    Small(t, 8, 45, 128, 212, 2.4f, 4);
    Small(t, 9, 46, 160, 212, 2.4f, 4);
    Small(t, 10, 47, 176, 212, 2.4f, 4);
    Small(t, 11, 48, 208, 212, 2.8f, 3);
    Small(t, 12, 49, 224, 212, 2.4f, 4);
    Small(t, 13, 50, 240, 212, 2.4f, 4);
    Small(t, 14, 51, 256, 212, 2.4f, 4);
    Small(t, 15, 52, 272, 212, 2.4f, 4);
    Small(t, 16, 53, 288, 212, 4.0f, 3);

    // Three colours that follow no pattern. The rule is 0, so bulletCancelScript computes the
    // script from the colour and does not read the numbers stored here.
    BulletTypeInf& r17 = t[17];
    r17 = {54, {}, 4.0f, 3, 0, 0};
    r17.colours[0] = {{320, 329, 340}, 224, 0xff80ff};
    r17.colours[1] = {{321, 330, 336}, 212, 0x808080};
    r17.colours[2] = {{322, 324, 337}, 215, 0xff0000};

    Large(t, 18, 74, 368, 8.5f, 1);
    Large(t, 19, 75, 376, 8.5f, 1);
    Large(t, 20, 76, 392, 7.0f, 2);
    Large(t, 21, 77, 400, 6.0f, 2);
    Large(t, 22, 78, 408, 7.0f, 2);
    Large(t, 23, 79, 416, 7.0f, 1);
    Large(t, 24, 80, 424, 7.0f, 1);
    NoRemap(t, 25, 110, 266, 0xff80ff, 6.0f, 2, 7);
    NoRemap(t, 26, 111, 263, 0xff8080, 6.0f, 2, 8);
    NoRemap(t, 27, 112, 269, 0x8080ff, 4.0f, 2, 9);
    NoRemap(t, 28, 113, 278, 0xffff80, 4.0f, 2, 10);
    Large(t, 29, 83, 444, 10.0f, 1);
    Large(t, 30, 81, 384, 7.0f, 1);
    Large(t, 31, 84, 452, 4.0f, 3);
    Huge(t, 32, 82, 432, 14.0f);
    Large(t, 33, 318, 548, 12.0f, 2, false);
    Small(t, 34, 109, 468, 212, 2.4f, 5);
    Small(t, 35, 55, 144, 212, 3.2f, 4);
    Small(t, 36, 56, 192, 212, 3.2f, 4);
    Small(t, 37, 57, 304, 212, 4.0f, 3);
    Small(t, 38, 161, 352, 212, 4.0f, 2, 0, true);
    NoRemap(t, 39, 320, 263, 0xff8080, 4.0f, 3, 6);
    NoRemap(t, 40, 321, 269, 0x8080ff, 4.0f, 3, 6);
    NoRemap(t, 41, 322, 278, 0xffff80, 4.0f, 3, 6);
    NoRemap(t, 42, 323, 266, 0xff80ff, 4.0f, 3, 6);
    Large(t, 43, 324, 568, 5.0f, 2);
    Large(t, 44, 328, 588, 10.0f, 1);
    Large(t, 45, 329, 596, 10.0f, 1);
    Huge(t, 46, 330, 604, 28.0f);
    // Same images and radius as type 46; the body number is what differs.
    Huge(t, 47, 331, 604, 28.0f);
    Large(t, 48, 325, 576, 7.0f, 2);
    return t;
}

// Being evaluated at compile time, a helper call with a type outside the array would fail to
// build.
constexpr Table kTable = BuildTable();

constexpr int kRule1Scripts[8] = {6, 10, 14, 18, 22, 26, 30, 36};

}  // namespace

// The pointer leads into the constant table, so it stays valid and need not be freed.
const BulletTypeInf* bulletTypeRow(int type) {
    if (type < 0 || type >= BulletTypeInf::kTypeCount) return nullptr;
    return &kTable[static_cast<size_t>(type)];
}

// Maps number n from a bullet script to the one for this type and colour: 0 to 2 are sprites, 3
// the cancel script, 4 the colour word. Whatever cannot be mapped comes back as n itself, so a
// caller cannot tell a failure from the result.
int bulletTypeSpriteNo(int type, int colour, int n) {
    const BulletTypeInf* row = bulletTypeRow(type);
    if (row == nullptr || colour < 0 || colour >= BulletTypeInf::kColourCount) return n;
    if (row->colours[0].sprite[0] < 0) return n;
    // An entry holds five values; any other number would read the next entry.
    const BulletColourEntryInf& e = row->colours[colour];
    switch (n) {
        case 0:
        case 1:
        case 2:
            return e.sprite[n];
        case 3:
            return e.cancelScript;
        case 4:
            return e.colourWord;
        default:
            return n;
    }
}

// The row's rule picks the method. Rule 0 counts from the colour, so colour 2 gives 10; rule 6
// reads the table; the rest give fixed or listed numbers. The effect colour is written under rule
// 6 alone, so the caller must set a default first.
int bulletCancelScript(int type, int colour, uint32_t* effectColour) {
    const BulletTypeInf* row = bulletTypeRow(type);
    if (row == nullptr) return -1;
    switch (row->cancelRule) {
        case 0:
            return 2 * colour + 6;
        case 1:
            // A colour outside the list gives script 0, not the -1 used for an unknown type.
            return colour >= 0 && colour < 8 ? kRule1Scripts[colour] : 0;
        case 2:
            return -1;
        case 3:
            return 18;
        case 4:
            return 8;
        case 5:
            return 14;
        case 6:
            if (colour < 0 || colour >= BulletTypeInf::kColourCount) return 0;
            if (effectColour != nullptr) {
                *effectColour = static_cast<uint32_t>(row->colours[colour].colourWord);
            }
            return row->colours[colour].cancelScript;
        case 7:
            return 263;
        case 8:
            return 266;
        case 9:
            return 269;
        case 10:
            return 278;
        default:
            return -1;
    }
}
