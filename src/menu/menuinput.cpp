/*
 * Gives the menus one place to ask for buttons and play sounds; without an active input record,
 * every button reads as not pressed.
 */
#include "menu/menuinput.h"

#include "core/pad.h"
#include "core/soundmgr.h"

namespace menu {

InputStateInf* Input() {
    return inputPlayerState();
}

bool MovePressed(uint32_t mask) {
    const InputStateInf* in = Input();
    return in != nullptr && in->IsPressedOrRepeat(mask) != 0;
}

bool Pressed(uint32_t mask) {
    const InputStateInf* in = Input();
    return in != nullptr && in->IsPressed(mask) != 0;
}

bool Confirm() {
    return Pressed(kButtonsConfirm);
}

bool Cancel() {
    return Pressed(kButtonsCancel);
}

std::function<void(int id)> g_soundSink = [](int id) { g_soundManager.PlaySE(id, 0); };

void PlaySound(int id) {
    // An empty sink mutes the menus; calling it unchecked would throw.
    if (g_soundSink) g_soundSink(id);
}

}  // namespace menu
