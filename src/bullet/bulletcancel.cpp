// The bullet manager's area cancels.
#include "bullet/bullet.h"

#include "core/mathutil.h"

namespace {

bool Cancellable(const BulletDataInf& b) {
    return b.state == BulletDataInf::kFlying || b.state == BulletDataInf::kAppearing;
}

// Within radius + half the hit radius of the centre. A negative reach holds
// nothing (squaring it would turn it into a positive one).
bool InCircle(const BulletDataInf& b, const FVector& centre, float radius) {
    const float reach = radius + b.hitRadius / 2.0f;
    if (!(reach >= 0.0f)) return false;
    return vecDistanceSq2(b.pos.x, centre.x, b.pos.y, centre.y) <= reach * reach;
}

// Calls f on every live bullet, newest first, until it answers false; f may
// take its bullet off the list.
template <class F>
void ForEachLive(LinkInf<BulletDataInf*>& head, F f) {
    for (LinkInf<BulletDataInf*>* n = head.next; n != &head;) {
        LinkInf<BulletDataInf*>* next = n->next;
        if (!f(*n->item)) return;
        n = next;
    }
}

}  // namespace

int BulletInf::CancelAll(int itemMode) {
    int count = 0;
    ForEachLive(live, [&](BulletDataInf& b) {
        if (b.state == BulletDataInf::kFree || b.state == BulletDataInf::kHit) return true;
        b.Cancel(itemMode);
        ++count;
        return true;
    });
    return count;
}

int BulletInf::CancelInCircleForce(const FVector& centre, float radius, int itemMode) {
    int count = 0;
    ForEachLive(live, [&](BulletDataInf& b) {
        if (!Cancellable(b) || !InCircle(b, centre, radius)) return true;
        b.Cancel(itemMode);
        ++count;
        return true;
    });
    return count;
}

int BulletInf::CancelInCircle(const FVector& centre, float radius, int itemMode, int maxCount,
                              int effectKind) {
    int count = 0;
    int left = maxCount > 1 ? maxCount : 1;
    ForEachLive(live, [&](BulletDataInf& b) {
        if (!Cancellable(b) || b.cancelProof != 0 || !InCircle(b, centre, radius)) return true;
        b.flags = (b.flags & ~BulletDataInf::kFlagEffectKindMask) |
                  ((static_cast<uint32_t>(effectKind) << 11) & BulletDataInf::kFlagEffectKindMask);
        b.Cancel(itemMode);
        ++count;
        return --left > 0;
    });
    return count;
}
