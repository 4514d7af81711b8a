/*
 * Checks how SDL input becomes the platform's own: scancodes turn into virtual key numbers, and an
 * SDL_Event turns into an Event with a type and, for keys, the key number, Alt and repeat flags.
 * The events are filled in by hand, so these tests open no window and do not depend on a real
 * keyboard.
 */
#include <gtest/gtest.h>

#include "platform/sdl/sdl_keys.h"
#include "platform/sdl/sdl_video.h"

namespace plat {
namespace {

TEST(VirtualKeyFromScancode, MapsKeysTheGameReads) {
    // Letters and digits use their ASCII codes, and the left and right modifiers share one number.
    // SDL places 0 after 9, so 0 is checked apart from the ends of the run 1 to 9. A scancode
    // without a key gives 0.
    const struct {
        SDL_Scancode scancode;
        int virtualKey;
    } cases[] = {
        {SDL_SCANCODE_A, 'A'},         {SDL_SCANCODE_Z, 'Z'},
        {SDL_SCANCODE_1, '1'},         {SDL_SCANCODE_9, '9'},
        {SDL_SCANCODE_0, '0'},         {SDL_SCANCODE_RETURN, 0x0D},
        {SDL_SCANCODE_KP_ENTER, 0x0D}, {SDL_SCANCODE_ESCAPE, 0x1B},
        {SDL_SCANCODE_LEFT, 0x25},     {SDL_SCANCODE_UP, 0x26},
        {SDL_SCANCODE_RIGHT, 0x27},    {SDL_SCANCODE_DOWN, 0x28},
        {SDL_SCANCODE_LSHIFT, 0x10},   {SDL_SCANCODE_RSHIFT, 0x10},
        {SDL_SCANCODE_LCTRL, 0x11},    {SDL_SCANCODE_RCTRL, 0x11},
        {SDL_SCANCODE_LALT, 0x12},     {SDL_SCANCODE_RALT, 0x12},
        {SDL_SCANCODE_F1, 0x70},       {SDL_SCANCODE_F12, 0x7B},
        {SDL_SCANCODE_SPACE, 0x20},    {SDL_SCANCODE_PRINTSCREEN, 0x2C},
        {SDL_SCANCODE_UNKNOWN, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VirtualKeyFromScancode(c.scancode), c.virtualKey)
            << SDL_GetScancodeName(c.scancode);
    }
}

// Zeroing the union first leaves the fields that are not set here with a defined value.
SDL_Event WindowEvent(SDL_WindowEventID id) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = id;
    return e;
}

// The modifier state is passed separately from the key, so a test can press Return while Alt is
// held.
SDL_Event KeyEvent(uint32_t type, SDL_Scancode scancode, uint16_t mod, uint8_t repeat) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = scancode;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat;
    return e;
}

TEST(EventFromSdl, TranslatesWindowAndQuitEvents) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    const struct {
        SDL_Event in;
        EventType type;
    } cases[] = {
        {quit, EventType::CloseRequest},
        {WindowEvent(SDL_WINDOWEVENT_CLOSE), EventType::CloseRequest},
        {WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), EventType::FocusGained},
        {WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST), EventType::FocusLost},
        {WindowEvent(SDL_WINDOWEVENT_MAXIMIZED), EventType::Maximized},
        {WindowEvent(SDL_WINDOWEVENT_MOVED), EventType::None},
        {motion, EventType::None},
    };
    // Events without a counterpart, such as a moved window or mouse motion, come back as None,
    // which callers can skip.
    for (const auto& c : cases) {
        EXPECT_EQ(EventFromSdl(c.in).type, c.type) << c.in.type << "/" << int(c.in.window.event);
    }
}

TEST(EventFromSdl, KeyEventsCarryKeyAltAndRepeat) {
    // Right Alt sets the flag, and it comes from the modifier mask, as the key itself is Return.
    Event down = EventFromSdl(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_RALT, 1));
    EXPECT_EQ(down.type, EventType::KeyDown);
    EXPECT_EQ(down.virtualKey, 0x0D);
    EXPECT_TRUE(down.alt);
    EXPECT_TRUE(down.repeat);

    // Another held modifier must not be taken for Alt.
    Event up = EventFromSdl(KeyEvent(SDL_KEYUP, SDL_SCANCODE_X, KMOD_LSHIFT, 0));
    EXPECT_EQ(up.type, EventType::KeyUp);
    EXPECT_EQ(up.virtualKey, 'X');
    EXPECT_FALSE(up.alt);
    EXPECT_FALSE(up.repeat);
}

}  // namespace
}  // namespace plat
