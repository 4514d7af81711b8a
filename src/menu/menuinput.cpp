#include "menu/menuinput.h"

#include "core/pad.h"
#include "core/soundmgr.h"

namespace menu {

InputStateInf* Input() {
    int record = InputInf::kRecordPlayer1;
    if (g_inputTask != nullptr) record = g_inputTask->GetPlayerDevice(0);
    if (record < 0 || record >= InputInf::kRecordCount) return nullptr;
    return g_inputState[record];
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
    if (g_soundSink) g_soundSink(id);
}

}  // namespace menu
