// What every menu reads of the buttons, the sounds it plays and its colours.
#pragma once

#include <cstdint>
#include <functional>

struct InputStateInf;

namespace menu {

inline constexpr int kSoundMove = 10;
inline constexpr int kSoundConfirm = 7;
inline constexpr int kSoundCancel = 9;
inline constexpr int kSoundRefused = 16;
inline constexpr int kSoundSaved = 17;

// The colours of a menu's rows and texts.
inline constexpr uint32_t kWhite = 0xFFFFFFFFu;
inline constexpr uint32_t kYellow = 0xFFFFFF00u;
inline constexpr uint32_t kGrey = 0xFF808080u;

// The first player's live button record, or null when no record is active.
InputStateInf* Input();
// Pressed this frame or auto-repeating (cursor moves).
bool MovePressed(uint32_t mask);
// Pressed this frame (direct keys, confirm and cancel).
bool Pressed(uint32_t mask);
bool Confirm();
bool Cancel();
// A menu sound at the centre, through the sink (the sound manager unless a
// test installs its own).
void PlaySound(int id);
extern std::function<void(int id)> g_soundSink;

}  // namespace menu
