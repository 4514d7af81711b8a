/*
 * Maps SDL scancodes to Windows virtual-key codes and back from one list of rows. BuildTables
 * fills that list from consecutive ranges and the named-key table, then derives an index for each
 * direction; GetTables builds it on first use and the lookups read it. KeyStateFromScancodes walks
 * the same rows to turn a keyboard snapshot into a state by virtual key. Row order matters: when
 * several scancodes share a virtual key, the reverse lookup returns the earliest row.
 */
#include "platform/sdl/sdl_keys.h"

#include <array>
#include <vector>

namespace plat {

namespace {

// Virtual keys the table refers to by name.
enum : uint8_t {
    // Letters and digits are not named here because their virtual-key codes equal their ASCII
    // codes; BuildTables writes those as character literals.
    kVkBack = 0x08,
    kVkTab = 0x09,
    kVkClear = 0x0C,
    kVkReturn = 0x0D,
    kVkShift = 0x10,
    kVkControl = 0x11,
    kVkMenu = 0x12,
    kVkPause = 0x13,
    kVkCapital = 0x14,
    kVkKana = 0x15,
    kVkKanji = 0x19,
    kVkEscape = 0x1B,
    kVkConvert = 0x1C,
    kVkNonConvert = 0x1D,
    kVkSpace = 0x20,
    kVkPrior = 0x21,
    kVkNext = 0x22,
    kVkEnd = 0x23,
    kVkHome = 0x24,
    kVkLeft = 0x25,
    kVkUp = 0x26,
    kVkRight = 0x27,
    kVkDown = 0x28,
    kVkSelect = 0x29,
    kVkExecute = 0x2B,
    kVkSnapshot = 0x2C,
    kVkInsert = 0x2D,
    kVkDelete = 0x2E,
    kVkHelp = 0x2F,
    kVkLWin = 0x5B,
    kVkRWin = 0x5C,
    kVkApps = 0x5D,
    kVkSleep = 0x5F,
    kVkNumpad0 = 0x60,
    kVkMultiply = 0x6A,
    kVkAdd = 0x6B,
    kVkSeparator = 0x6C,
    kVkSubtract = 0x6D,
    kVkDecimal = 0x6E,
    kVkDivide = 0x6F,
    kVkF1 = 0x70,
    kVkF13 = 0x7C,
    kVkNumLock = 0x90,
    kVkScroll = 0x91,
    kVkLShift = 0xA0,
    kVkRShift = 0xA1,
    kVkLControl = 0xA2,
    kVkRControl = 0xA3,
    kVkLMenu = 0xA4,
    kVkRMenu = 0xA5,
    kVkBrowserBack = 0xA6,
    kVkBrowserForward = 0xA7,
    kVkBrowserRefresh = 0xA8,
    kVkBrowserStop = 0xA9,
    kVkBrowserSearch = 0xAA,
    kVkBrowserFavorites = 0xAB,
    kVkBrowserHome = 0xAC,
    kVkVolumeMute = 0xAD,
    kVkVolumeDown = 0xAE,
    kVkVolumeUp = 0xAF,
    kVkMediaNext = 0xB0,
    kVkMediaPrev = 0xB1,
    kVkMediaStop = 0xB2,
    kVkMediaPlayPause = 0xB3,
    kVkLaunchMail = 0xB4,
    kVkLaunchMediaSelect = 0xB5,
    kVkLaunchApp1 = 0xB6,
    kVkLaunchApp2 = 0xB7,
    kVkOem1 = 0xBA,
    kVkOemPlus = 0xBB,
    kVkOemComma = 0xBC,
    kVkOemMinus = 0xBD,
    kVkOemPeriod = 0xBE,
    kVkOem2 = 0xBF,
    kVkOem3 = 0xC0,
    kVkOem4 = 0xDB,
    kVkOem5 = 0xDC,
    kVkOem6 = 0xDD,
    kVkOem7 = 0xDE,
    kVkOem102 = 0xE2,
};

// The mouse buttons in the keyboard state.
constexpr struct {
    // These codes have no scancode and enter the key state through the mouse mask alone. Code 0x03
    // is skipped because Windows uses it for Cancel.
    uint32_t mask;
    uint8_t virtualKey;
} kMouseKeys[] = {
    {SDL_BUTTON_LMASK, 0x01},  {SDL_BUTTON_RMASK, 0x02},  {SDL_BUTTON_MMASK, 0x04},
    {SDL_BUTTON_X1MASK, 0x05}, {SDL_BUTTON_X2MASK, 0x06},
};

// Keys laid out on US positions; the layout-dependent punctuation keys take
// the code of their US key. Keypad keys are always the keypad codes, whatever
// the state of Num Lock. A virtual key's primary position comes first.
constexpr KeyRow kNamedKeys[] = {
    {SDL_SCANCODE_BACKSPACE, kVkBack, 0},
    {SDL_SCANCODE_TAB, kVkTab, 0},
    {SDL_SCANCODE_CLEAR, kVkClear, 0},
    {SDL_SCANCODE_RETURN, kVkReturn, 0},
    {SDL_SCANCODE_KP_ENTER, kVkReturn, 0},
    {SDL_SCANCODE_RETURN2, kVkReturn, 0},
    {SDL_SCANCODE_LSHIFT, kVkShift, kVkLShift},
    {SDL_SCANCODE_RSHIFT, kVkShift, kVkRShift},
    {SDL_SCANCODE_LCTRL, kVkControl, kVkLControl},
    {SDL_SCANCODE_RCTRL, kVkControl, kVkRControl},
    {SDL_SCANCODE_LALT, kVkMenu, kVkLMenu},
    {SDL_SCANCODE_RALT, kVkMenu, kVkRMenu},
    {SDL_SCANCODE_PAUSE, kVkPause, 0},
    {SDL_SCANCODE_CAPSLOCK, kVkCapital, 0},
    {SDL_SCANCODE_INTERNATIONAL2, kVkKana, 0},  // Katakana/Hiragana
    {SDL_SCANCODE_LANG3, kVkKana, 0},
    {SDL_SCANCODE_LANG4, kVkKana, 0},
    {SDL_SCANCODE_LANG1, kVkKana, 0},  // Hangul shares the code
    {SDL_SCANCODE_LANG2, kVkKanji, 0},
    {SDL_SCANCODE_ESCAPE, kVkEscape, 0},
    {SDL_SCANCODE_INTERNATIONAL4, kVkConvert, 0},
    {SDL_SCANCODE_INTERNATIONAL5, kVkNonConvert, 0},
    {SDL_SCANCODE_SPACE, kVkSpace, 0},
    {SDL_SCANCODE_PAGEUP, kVkPrior, 0},
    {SDL_SCANCODE_PAGEDOWN, kVkNext, 0},
    {SDL_SCANCODE_END, kVkEnd, 0},
    {SDL_SCANCODE_HOME, kVkHome, 0},
    {SDL_SCANCODE_LEFT, kVkLeft, 0},
    {SDL_SCANCODE_UP, kVkUp, 0},
    {SDL_SCANCODE_RIGHT, kVkRight, 0},
    {SDL_SCANCODE_DOWN, kVkDown, 0},
    {SDL_SCANCODE_SELECT, kVkSelect, 0},
    {SDL_SCANCODE_EXECUTE, kVkExecute, 0},
    {SDL_SCANCODE_PRINTSCREEN, kVkSnapshot, 0},
    {SDL_SCANCODE_INSERT, kVkInsert, 0},
    {SDL_SCANCODE_DELETE, kVkDelete, 0},
    {SDL_SCANCODE_HELP, kVkHelp, 0},
    {SDL_SCANCODE_LGUI, kVkLWin, 0},
    {SDL_SCANCODE_RGUI, kVkRWin, 0},
    {SDL_SCANCODE_APPLICATION, kVkApps, 0},
    {SDL_SCANCODE_SLEEP, kVkSleep, 0},
    {SDL_SCANCODE_KP_MULTIPLY, kVkMultiply, 0},
    {SDL_SCANCODE_KP_PLUS, kVkAdd, 0},
    {SDL_SCANCODE_KP_COMMA, kVkSeparator, 0},
    {SDL_SCANCODE_KP_MINUS, kVkSubtract, 0},
    {SDL_SCANCODE_KP_PERIOD, kVkDecimal, 0},
    {SDL_SCANCODE_KP_DECIMAL, kVkDecimal, 0},
    {SDL_SCANCODE_KP_DIVIDE, kVkDivide, 0},
    {SDL_SCANCODE_NUMLOCKCLEAR, kVkNumLock, 0},
    {SDL_SCANCODE_SCROLLLOCK, kVkScroll, 0},
    {SDL_SCANCODE_AC_BACK, kVkBrowserBack, 0},
    {SDL_SCANCODE_AC_FORWARD, kVkBrowserForward, 0},
    {SDL_SCANCODE_AC_REFRESH, kVkBrowserRefresh, 0},
    {SDL_SCANCODE_AC_STOP, kVkBrowserStop, 0},
    {SDL_SCANCODE_AC_SEARCH, kVkBrowserSearch, 0},
    {SDL_SCANCODE_AC_BOOKMARKS, kVkBrowserFavorites, 0},
    {SDL_SCANCODE_AC_HOME, kVkBrowserHome, 0},
    {SDL_SCANCODE_MUTE, kVkVolumeMute, 0},
    {SDL_SCANCODE_AUDIOMUTE, kVkVolumeMute, 0},
    {SDL_SCANCODE_VOLUMEDOWN, kVkVolumeDown, 0},
    {SDL_SCANCODE_VOLUMEUP, kVkVolumeUp, 0},
    {SDL_SCANCODE_AUDIONEXT, kVkMediaNext, 0},
    {SDL_SCANCODE_AUDIOPREV, kVkMediaPrev, 0},
    {SDL_SCANCODE_AUDIOSTOP, kVkMediaStop, 0},
    {SDL_SCANCODE_AUDIOPLAY, kVkMediaPlayPause, 0},
    {SDL_SCANCODE_MAIL, kVkLaunchMail, 0},
    {SDL_SCANCODE_MEDIASELECT, kVkLaunchMediaSelect, 0},
    {SDL_SCANCODE_APP1, kVkLaunchApp1, 0},
    {SDL_SCANCODE_APP2, kVkLaunchApp2, 0},
    {SDL_SCANCODE_SEMICOLON, kVkOem1, 0},
    {SDL_SCANCODE_EQUALS, kVkOemPlus, 0},
    {SDL_SCANCODE_COMMA, kVkOemComma, 0},
    {SDL_SCANCODE_MINUS, kVkOemMinus, 0},
    {SDL_SCANCODE_PERIOD, kVkOemPeriod, 0},
    {SDL_SCANCODE_SLASH, kVkOem2, 0},
    {SDL_SCANCODE_GRAVE, kVkOem3, 0},
    {SDL_SCANCODE_LEFTBRACKET, kVkOem4, 0},
    {SDL_SCANCODE_BACKSLASH, kVkOem5, 0},
    {SDL_SCANCODE_NONUSHASH, kVkOem5, 0},       // the same key on ISO boards
    {SDL_SCANCODE_INTERNATIONAL3, kVkOem5, 0},  // Yen
    {SDL_SCANCODE_RIGHTBRACKET, kVkOem6, 0},
    {SDL_SCANCODE_APOSTROPHE, kVkOem7, 0},
    {SDL_SCANCODE_NONUSBACKSLASH, kVkOem102, 0},
    {SDL_SCANCODE_INTERNATIONAL1, kVkOem102, 0},  // Ro
};

struct Tables {
    std::vector<KeyRow> rows;
    std::array<int16_t, SDL_NUM_SCANCODES> rowOfScancode;  // -1: no row
    // Covers every value a uint8_t can take, so a key from a row needs no bounds check; keys
    // without a position hold SDL_SCANCODE_UNKNOWN.
    std::array<SDL_Scancode, 256> scancodeOfKey;
};

// Relies on SDL numbering the range without gaps and in the same order as the virtual keys. With
// first SDL_SCANCODE_A and firstKey 'A', i = 2 pairs SDL_SCANCODE_C with 'C'. The rows get no
// sided key.
void AddRange(std::vector<KeyRow>& rows, SDL_Scancode first, int count, int firstKey) {
    for (int i = 0; i < count; ++i) {
        rows.push_back(
            {static_cast<SDL_Scancode>(first + i), static_cast<uint8_t>(firstKey + i), 0});
    }
}

Tables BuildTables() {
    Tables t;
    AddRange(t.rows, SDL_SCANCODE_A, 26, 'A');
    AddRange(t.rows, SDL_SCANCODE_1, 9, '1');
    // Zero is added apart because SDL places it after 9, while its character code comes before
    // '1'. The keypad digits are split for the same reason.
    t.rows.push_back({SDL_SCANCODE_0, '0', 0});
    AddRange(t.rows, SDL_SCANCODE_KP_1, 9, kVkNumpad0 + 1);
    t.rows.push_back({SDL_SCANCODE_KP_0, kVkNumpad0, 0});
    AddRange(t.rows, SDL_SCANCODE_F1, 12, kVkF1);
    // SDL's F13 does not follow directly on F12, so the function keys need two ranges although
    // their virtual keys run on from 0x7B to 0x7C.
    AddRange(t.rows, SDL_SCANCODE_F13, 12, kVkF13);
    t.rows.insert(t.rows.end(), std::begin(kNamedKeys), std::end(kNamedKeys));

    // Row 0 is a valid row, so a scancode without one needs -1 to be told apart.
    t.rowOfScancode.fill(-1);
    t.scancodeOfKey.fill(SDL_SCANCODE_UNKNOWN);
    for (size_t i = 0; i < t.rows.size(); ++i) {
        const KeyRow& row = t.rows[i];
        t.rowOfScancode[row.scancode] = static_cast<int16_t>(i);
        for (uint8_t key : {row.virtualKey, row.sidedKey}) {
            // The first row to claim a key keeps it. Virtual key 0x10 stays with left Shift
            // because its row precedes right Shift, while 0xA1 leads to right Shift. The 0 of a
            // row without a sided key is passed over.
            if (key != 0 && t.scancodeOfKey[key] == SDL_SCANCODE_UNKNOWN) {
                t.scancodeOfKey[key] = row.scancode;
            }
        }
    }
    return t;
}

// A function-local static is built once, even when threads make the first call together, and it
// stays in place afterwards, which keeps the span from KeyTable valid.
const Tables& GetTables() {
    static const Tables tables = BuildTables();
    return tables;
}

}  // namespace

std::span<const KeyRow> KeyTable() {
    return GetTables().rows;
}

// Gives the generic code for modifiers: right Shift yields 0x10, not 0xA1. Values outside the
// scancode range are turned away before they can index the table.
int VirtualKeyFromScancode(SDL_Scancode scancode) {
    const Tables& t = GetTables();
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return 0;
    int row = t.rowOfScancode[scancode];
    return row < 0 ? 0 : t.rows[row].virtualKey;
}

// Not an exact inverse of VirtualKeyFromScancode: keypad Enter gives 0x0D, and 0x0D gives the main
// Return key. Mouse codes have no row and give SDL_SCANCODE_UNKNOWN.
SDL_Scancode ScancodeFromVirtualKey(int virtualKey) {
    if (virtualKey <= 0 || virtualKey > 255) return SDL_SCANCODE_UNKNOWN;
    return GetTables().scancodeOfKey[virtualKey];
}

void KeyStateFromScancodes(const uint8_t* scancodes, int count, uint32_t mouseButtons,
                           KeyState& keys) {
    // Cleared once up front, since the loops below only set keys: with left Shift down and right
    // Shift up, the second row must not undo the first.
    keys.fill(0);
    for (const KeyRow& row : GetTables().rows) {
        // The bound is tested before the array is read, so a null array is acceptable as long as
        // count is 0.
        if (row.scancode >= count || !scancodes[row.scancode]) continue;
        keys[row.virtualKey] = kKeyDown;
        if (row.sidedKey != 0) keys[row.sidedKey] = kKeyDown;
    }
    for (const auto& mouse : kMouseKeys) {
        if (mouseButtons & mouse.mask) keys[mouse.virtualKey] = kKeyDown;
    }
}

}  // namespace plat
