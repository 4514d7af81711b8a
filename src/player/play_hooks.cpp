#include "player/play_hooks.h"

#include "bullet/hit.h"
#include "game/gamestate.h"

int PlayHooks::CreateHitCtrl(int side) {
    return HitCtrlInf::Create(side) != nullptr ? 0 : -1;
}

void PlayHooks::AddHitCircle(int /*side*/, const FVector& at, float radius, float growth,
                             int duration, int damage, bool reporting) {
    // Every creator puts its hit objects into side 0's manager.
    HitCtrlInf* ctrl = gameGetHitCtrl(0);
    if (ctrl == nullptr) return;
    HitID id = ctrl->AddCircle(at, radius, growth, duration, damage);
    if (reporting) id.SetReportFlag();
}

PlayHooks& playHooks() {
    static PlayHooks hooks;
    return hooks;
}
