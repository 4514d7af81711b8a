#include "player/play_hooks.h"

#include "bullet/bullet.h"
#include "bullet/hit.h"
#include "bullet/item.h"
#include "bullet/laser.h"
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

void PlayHooks::CancelBullets(int side, const FVector& at, float radius) {
    constexpr int kNoLimit = 99999;
    if (BulletInf* bullets = gameGetBullets(side))
        bullets->CancelInCircle(at, radius, 0, kNoLimit, 0);
}

void PlayHooks::CancelLasers(int side, const FVector& at, float radius, bool honourProof) {
    if (LaserInf* lasers = gameGetLaser(side)) lasers->CancelInCircle(at, radius, 0, honourProof);
}

void PlayHooks::CancelLasersInRotRect(int side, const FVector& at, const FVector& size,
                                      float angle) {
    if (LaserInf* lasers = gameGetLaser(side)) lasers->CancelInRotRect(at, size, angle, 0, true);
}

void PlayHooks::SpawnItem(int kind, const FVector& at, uint32_t colour, float angle, float speed,
                          int delay, int unused, int appearSound) {
    if (ItemInf* items = gameGetItems(0))
        items->Spawn(kind, at, colour, angle, speed, delay, unused, appearSound);
}

PlayHooks& playHooks() {
    static PlayHooks hooks;
    return hooks;
}
