#include "player/play_hooks.h"

#include "bullet/bullet.h"
#include "bullet/hit.h"
#include "bullet/item.h"
#include "game/gamestate.h"
#include "player/bomb.h"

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

void PlayHooks::SpawnItem(int kind, const FVector& at, uint32_t colour, float angle, float speed,
                          int delay, int unused, int appearSound) {
    if (ItemInf* items = gameGetItems(0))
        items->Spawn(kind, at, colour, angle, speed, delay, unused, appearSound);
}

bool PlayHooks::CanBomb(int side) {
    BombInf* bomb = gameGetBomb(side);
    return bomb != nullptr && bomb->CanBomb();
}

void PlayHooks::StartBomb(int side) {
    if (BombInf* bomb = gameGetBomb(side)) bomb->Start();
}

int32_t PlayHitHooks::BombDamage(int side, const FVector& pos, const FVector2* size) {
    BombInf* bomb = gameGetBomb(side);
    return bomb != nullptr ? bomb->GetDamage(pos, size) : 0;
}

PlayHitHooks& playHitHooks() {
    static PlayHitHooks hooks;
    return hooks;
}

PlayHooks& playHooks() {
    static PlayHooks hooks;
    return hooks;
}
