/*
 * Checks the key table in both directions and the key state built from it. Several scancodes may
 * share one virtual key, but a virtual key leads back to a single primary scancode, so a trip from
 * scancode to key and back can end at another position of the same key. The hand-written pairs fix
 * the expected numbers, while the walk over KeyTable covers rows those lists leave out.
 * KeyStateFromScancodes then turns SDL's array of pressed positions and a mouse mask into 256
 * entries indexed by virtual key.
 */
#include "platform/sdl/sdl_keys.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace plat {
namespace {

// One expected pairing; 0 as the key means that the scancode maps to nothing.
struct Pair {
    int virtualKey;
    SDL_Scancode scancode;
};

// Every key the default maps, the fixed keys and the key names refer to, at its
// primary position.
std::vector<Pair> NamedKeys() {
    // The left modifiers appear twice, under the generic number and the sided one: 0x10 and 0xA0
    // both lead to SDL_SCANCODE_LSHIFT.
    std::vector<Pair> pairs = {
        {0x08, SDL_SCANCODE_BACKSPACE},
        {0x09, SDL_SCANCODE_TAB},
        {0x0C, SDL_SCANCODE_CLEAR},
        {0x0D, SDL_SCANCODE_RETURN},
        {0x10, SDL_SCANCODE_LSHIFT},
        {0x11, SDL_SCANCODE_LCTRL},
        {0x12, SDL_SCANCODE_LALT},
        {0x13, SDL_SCANCODE_PAUSE},
        {0x14, SDL_SCANCODE_CAPSLOCK},
        {0x15, SDL_SCANCODE_INTERNATIONAL2},
        {0x1B, SDL_SCANCODE_ESCAPE},
        {0x1C, SDL_SCANCODE_INTERNATIONAL4},
        {0x1D, SDL_SCANCODE_INTERNATIONAL5},
        {0x20, SDL_SCANCODE_SPACE},
        {0x21, SDL_SCANCODE_PAGEUP},
        {0x22, SDL_SCANCODE_PAGEDOWN},
        {0x23, SDL_SCANCODE_END},
        {0x24, SDL_SCANCODE_HOME},
        {0x25, SDL_SCANCODE_LEFT},
        {0x26, SDL_SCANCODE_UP},
        {0x27, SDL_SCANCODE_RIGHT},
        {0x28, SDL_SCANCODE_DOWN},
        {0x29, SDL_SCANCODE_SELECT},
        {0x2B, SDL_SCANCODE_EXECUTE},
        {0x2C, SDL_SCANCODE_PRINTSCREEN},
        {0x2D, SDL_SCANCODE_INSERT},
        {0x2E, SDL_SCANCODE_DELETE},
        {0x2F, SDL_SCANCODE_HELP},
        {0x5B, SDL_SCANCODE_LGUI},
        {0x5C, SDL_SCANCODE_RGUI},
        {0x5D, SDL_SCANCODE_APPLICATION},
        {0x5F, SDL_SCANCODE_SLEEP},
        {0x6A, SDL_SCANCODE_KP_MULTIPLY},
        {0x6B, SDL_SCANCODE_KP_PLUS},
        {0x6C, SDL_SCANCODE_KP_COMMA},
        {0x6D, SDL_SCANCODE_KP_MINUS},
        {0x6E, SDL_SCANCODE_KP_PERIOD},
        {0x6F, SDL_SCANCODE_KP_DIVIDE},
        {0x90, SDL_SCANCODE_NUMLOCKCLEAR},
        {0x91, SDL_SCANCODE_SCROLLLOCK},
        {0xA0, SDL_SCANCODE_LSHIFT},
        {0xA1, SDL_SCANCODE_RSHIFT},
        {0xA2, SDL_SCANCODE_LCTRL},
        {0xA3, SDL_SCANCODE_RCTRL},
        {0xA4, SDL_SCANCODE_LALT},
        {0xA5, SDL_SCANCODE_RALT},
        {0xBA, SDL_SCANCODE_SEMICOLON},
        {0xBB, SDL_SCANCODE_EQUALS},
        {0xBC, SDL_SCANCODE_COMMA},
        {0xBD, SDL_SCANCODE_MINUS},
        {0xBE, SDL_SCANCODE_PERIOD},
        {0xBF, SDL_SCANCODE_SLASH},
        {0xC0, SDL_SCANCODE_GRAVE},
        {0xDB, SDL_SCANCODE_LEFTBRACKET},
        {0xDC, SDL_SCANCODE_BACKSLASH},
        {0xDD, SDL_SCANCODE_RIGHTBRACKET},
        {0xDE, SDL_SCANCODE_APOSTROPHE},
        {0xE2, SDL_SCANCODE_NONUSBACKSLASH},
        {0x60, SDL_SCANCODE_KP_0},
    };
    // Works because the letters are consecutive in both ASCII and SDL's scancodes.
    for (int i = 0; i < 26; ++i) {
        pairs.push_back({'A' + i, static_cast<SDL_Scancode>(SDL_SCANCODE_A + i)});
    }
    // SDL orders the digits 1 to 9 and then 0, so 0 cannot join this loop; i = 9 gives
    // SDL_SCANCODE_1 + 8, which is SDL_SCANCODE_9.
    for (int i = 1; i <= 9; ++i) {
        pairs.push_back({'0' + i, static_cast<SDL_Scancode>(SDL_SCANCODE_1 + i - 1)});
        pairs.push_back({0x60 + i, static_cast<SDL_Scancode>(SDL_SCANCODE_KP_1 + i - 1)});
    }
    pairs.push_back({'0', SDL_SCANCODE_0});
    // The virtual keys form one run from 0x70 to 0x87, but SDL keeps F1 to F12 and F13 to F24 in
    // two separate runs.
    for (int i = 0; i < 12; ++i) {
        pairs.push_back({0x70 + i, static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + i)});
        pairs.push_back({0x7C + i, static_cast<SDL_Scancode>(SDL_SCANCODE_F13 + i)});
    }
    return pairs;
}

TEST(SdlKeys, NamedKeysMapBothWays) {
    for (const Pair& p : NamedKeys()) {
        EXPECT_EQ(ScancodeFromVirtualKey(p.virtualKey), p.scancode) << p.virtualKey;
        int eventKey = VirtualKeyFromScancode(p.scancode);
        // Sided modifiers report the generic key in key events.
        bool sided = p.virtualKey >= 0xA0 && p.virtualKey <= 0xA5;
        // Two sided keys share one generic key, hence the division: 0xA3 gives 0x10 + 3 / 2 =
        // 0x11, and 0xA5 gives 0x10 + 5 / 2 = 0x12.
        EXPECT_EQ(eventKey, sided ? 0x10 + (p.virtualKey - 0xA0) / 2 : p.virtualKey)
            << SDL_GetScancodeName(p.scancode);
    }
}

TEST(SdlKeys, OtherPositionsOfAKey) {
    // Checked from scancode to key only, since the way back leads to the primary position: 0x0D
    // returns SDL_SCANCODE_RETURN, not the keypad's Enter. The last row is one past the highest
    // valid index and must give 0 as well.
    const Pair cases[] = {
        {0x0D, SDL_SCANCODE_KP_ENTER},
        {0x10, SDL_SCANCODE_RSHIFT},
        {0x11, SDL_SCANCODE_RCTRL},
        {0x12, SDL_SCANCODE_RALT},
        {0xDC, SDL_SCANCODE_NONUSHASH},
        {0xDC, SDL_SCANCODE_INTERNATIONAL3},
        {0xE2, SDL_SCANCODE_INTERNATIONAL1},
        {0x6E, SDL_SCANCODE_KP_DECIMAL},
        {0, SDL_SCANCODE_UNKNOWN},
        {0, SDL_SCANCODE_KP_EQUALS},
        {0, static_cast<SDL_Scancode>(SDL_NUM_SCANCODES)},
    };
    for (const Pair& c : cases) {
        EXPECT_EQ(VirtualKeyFromScancode(c.scancode), c.virtualKey) << c.scancode;
    }
    // -1 and 256 lie just outside the 256 keys, the others are inside but have no scancode; 1 is
    // the left mouse button, which comes from the mouse mask.
    for (int key : {-1, 0, 1, 0x07, 0x2A, 0xFF, 256}) {
        EXPECT_EQ(ScancodeFromVirtualKey(key), SDL_SCANCODE_UNKNOWN) << key;
    }
}

TEST(SdlKeys, EveryRowRoundTrips) {
    std::array<bool, SDL_NUM_SCANCODES> seen{};
    for (const KeyRow& row : KeyTable()) {
        // A scancode may occur in one row only, or the key it maps to would be ambiguous.
        EXPECT_FALSE(seen[row.scancode]) << "twice: " << SDL_GetScancodeName(row.scancode);
        seen[row.scancode] = true;
        EXPECT_EQ(VirtualKeyFromScancode(row.scancode), row.virtualKey);
        // The primary need not be this row's scancode, so only the key is compared after the round
        // trip. Keypad Enter, for instance, goes to 0x0D, then to Return, and back to 0x0D.
        SDL_Scancode primary = ScancodeFromVirtualKey(row.virtualKey);
        EXPECT_EQ(VirtualKeyFromScancode(primary), row.virtualKey);
        // Zero marks a row without a sided number; otherwise that number must lead to exactly this
        // position, not just to the primary one.
        if (row.sidedKey != 0) {
            EXPECT_EQ(ScancodeFromVirtualKey(row.sidedKey), row.scancode);
        }
    }
}

TEST(SdlKeys, KeyStateSetsGenericModifiersAndMouseButtons) {
    // A modifier sets its generic and its sided entry, so both Shift keys together set three. The
    // expected keys are in ascending order because the loop below collects them that way.
    const struct {
        std::vector<SDL_Scancode> down;
        uint32_t mouse;
        std::vector<int> keys;
    } cases[] = {
        {{}, 0, {}},
        {{SDL_SCANCODE_Z}, 0, {'Z'}},
        {{SDL_SCANCODE_KP_9}, 0, {0x69}},
        {{SDL_SCANCODE_LSHIFT}, 0, {0x10, 0xA0}},
        {{SDL_SCANCODE_RSHIFT}, 0, {0x10, 0xA1}},
        {{SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT}, 0, {0x10, 0xA0, 0xA1}},
        {{SDL_SCANCODE_RCTRL}, 0, {0x11, 0xA3}},
        {{SDL_SCANCODE_LALT}, 0, {0x12, 0xA4}},
        {{SDL_SCANCODE_KP_ENTER}, 0, {0x0D}},
        {{SDL_SCANCODE_KP_EQUALS}, 0, {}},
        {{}, SDL_BUTTON_LMASK | SDL_BUTTON_X2MASK, {0x01, 0x06}},
        {{}, SDL_BUTTON_RMASK | SDL_BUTTON_MMASK | SDL_BUTTON_X1MASK, {0x02, 0x04, 0x05}},
    };
    for (const auto& c : cases) {
        std::array<uint8_t, SDL_NUM_SCANCODES> scancodes{};
        for (SDL_Scancode s : c.down) scancodes[s] = 1;
        KeyState keys;
        // Filled with a nonzero value so that an entry the call leaves untouched fails the check
        // for 0 below.
        keys.fill(0x55);
        KeyStateFromScancodes(scancodes.data(), SDL_NUM_SCANCODES, c.mouse, keys);
        std::vector<int> down;
        for (int vk = 0; vk < 256; ++vk) {
            if (keys[vk] == kKeyDown) {
                down.push_back(vk);
            } else {
                EXPECT_EQ(keys[vk], 0) << vk;
            }
        }
        EXPECT_EQ(down, c.keys);
    }
}

TEST(SdlKeys, KeyStateIgnoresPositionsBeyondTheGivenCount) {
    std::array<uint8_t, SDL_NUM_SCANCODES> scancodes{};
    scancodes[SDL_SCANCODE_F24] = 1;
    KeyState keys;
    // The count is exclusive: with SDL_SCANCODE_F24 the last position read is the one before F24,
    // and one more includes it. F24 is key 0x7C + 11 = 0x87. The array is not initialised here, so
    // the 0 has to come from the call.
    KeyStateFromScancodes(scancodes.data(), SDL_SCANCODE_F24, 0, keys);
    EXPECT_EQ(keys[0x87], 0);
    KeyStateFromScancodes(scancodes.data(), SDL_SCANCODE_F24 + 1, 0, keys);
    EXPECT_EQ(keys[0x87], kKeyDown);
}

}  // namespace
}  // namespace plat
