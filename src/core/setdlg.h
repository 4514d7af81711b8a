// The start-up settings window: the player picks the screen mode, and whether
// the window should come again at the next start, before the game window exists.
#pragma once

#include <cstdint>
#include <functional>

#include "core/config.h"
#include "platform/dialog.h"

class AppInf;

// The pads as the settings window reads them once per pass, in the input
// task's bit layout (0x1 shot, 0x10 up, 0x20 down, 0x80000 enter).
struct DialogButtons {
    uint32_t pressed = 0;    // down now and not at the previous poll
    uint32_t repeat = 0;     // auto-repeat pulses
    bool padButton = false;  // a pad reports a button down: accepts, like the raw pad report
};
using DialogPoll = std::function<DialogButtons()>;

// The real poll: the input task's dialog poll (pads only; the window reports
// its own keys), its pressed and repeat words, and any button of the first two
// raw controllers.
DialogButtons settingsDialogPoll();

enum class SettingsDialogResult {
    NotShown,  // not asked for, or no window could be made: start-up goes on
    Accepted,  // the configuration holds the choice
    Closed,    // closed with the close box: the program ends
};

inline constexpr int kSettingsRows = 10;
// Screen mode of each row, top to bottom.
inline constexpr int kSettingsRowMode[kSettingsRows] = {8, 9, 2, 1, 0, 7, 6, 5, 4, 3};
// Row of each screen mode 0..9.
inline constexpr int kSettingsModeRow[kSettingsRows] = {4, 3, 2, 9, 8, 7, 6, 5, 0, 1};
// Size class of each screen mode 0..9.
inline constexpr uint8_t kSettingsModeSizeClass[kSettingsRows] = {0, 1, 2, 0, 1, 2, 3, 4, 5, 5};

// The window's texts, Japanese or for every other locale; nothing checked or disabled.
plat::DialogModel settingsDialogModel(bool japanese);

// Disables the rows whose modes do not fit a desktop of width x height. A
// desktop of unknown size (0) disables nothing.
void settingsDialogDisable(plat::DialogModel& model, int width, int height);

// Copies the window into the configuration: option bit 7 from the check box;
// the screen mode and its size class from the first checked row in mode order
// (none checked: both unchanged).
void settingsDialogRead(const plat::DialogModel& model, ConfigInf& config);

// Shows the settings window when the configuration asks at every start or
// Shift or Ctrl was held at start (modifierHeld), and runs it until the player
// accepts or closes it. Keeps the window's state in app's dialog-state bits.
// The poll is called once per pass; a null poll reads no pad.
SettingsDialogResult settingsDialogRun(ConfigInf& config, AppInf& app, const DialogPoll& poll,
                                       bool modifierHeld);
