// Side 0's bullets as tests set them and count them.
#pragma once

#include "bullet/bullet.h"
#include "bullet/etama.h"
#include "core/mathutil.h"

// A bullet standing still at `at`.
inline void StandBullet(const FVector& at) {
    EtamaShotInf s;
    s.pos = at;
    s.ways = 1;
    s.rows = 1;
    s.speed1 = s.speed2 = 0.0f;
    EtamaArgRef pattern = EtamaArgInf::Create();
    pattern->aimMode = 1;
    gameGetBullets(0)->Shoot(s, pattern);
}

// Live bullets not cancelled.
inline int UncancelledBullets() {
    int n = 0;
    auto& head = gameGetBullets(0)->LiveList();
    for (auto* l = head.next; l != &head; l = l->next)
        n += l->item->state != BulletDataInf::kCancelled ? 1 : 0;
    return n;
}
