// The items cancelled bullets drop, and the bullet manager's area cancels.
#include "bullet/bullet.h"
#include "bullet/collision.h"
#include "bullet/item.h"
#include "core/mathutil.h"
#include "core/rand.h"
#include "game/gamestate.h"

namespace {

// Leaves out bullets used up on the player and ones already vanishing, so overlapping area cancels
// neither count a bullet twice nor drop its item twice.
bool Cancellable(const BulletDataInf& b) {
    return b.state == BulletDataInf::kFlying || b.state == BulletDataInf::kAppearing;
}

// Within radius + half the hit radius of the centre. A negative reach holds
// nothing (squaring it would turn it into a positive one).
bool InCircle(const BulletDataInf& b, const FVector& centre, float radius) {
    // With radius 30 and hit radius 8 the reach is 34, compared as 1156 against the squared
    // distance. The negated test below also rejects a NaN reach.
    const float reach = radius + b.hitRadius / 2.0f;
    if (!(reach >= 0.0f)) return false;
    return vecDistanceSq2(b.pos.x, centre.x, b.pos.y, centre.y) <= reach * reach;
}

void SetEffectKind(BulletDataInf& b, int effectKind) {
    // The kind sits in bits 11 and 12, where Consume reads it back, so only 0 to 3 fit: 2 becomes
    // 0x1000, while 4 shifts to 0x2000 and is masked to 0.
    b.flags = (b.flags & ~BulletDataInf::kFlagEffectKindMask) |
              ((static_cast<uint32_t>(effectKind) << 11) & BulletDataInf::kFlagEffectKindMask);
}

// Calls f on every live bullet, newest first, until it answers false; f may
// take its bullet off the list.
template <class F>
void ForEachLive(LinkInf<BulletDataInf*>& head, F f) {
    for (LinkInf<BulletDataInf*>* n = head.next; n != &head;) {
        // Read before the call, because unlinking the bullet may change its node. For the same
        // reason f must not unlink the following bullet.
        LinkInf<BulletDataInf*>* next = n->next;
        if (!f(*n->item)) return;
        n = next;
    }
}

}  // namespace

void BulletDataInf::DropCancelItem(const FVector& at, int itemMode) {
    if (itemMode == 0 || owner == nullptr) return;
    // The margin is exclusive: a bullet at x = 223 still drops its item, one at x = 224 does not
    // and leaves the counter alone.
    if (at.x + 32.0f <= -192.0f || at.x - 32.0f >= 192.0f || at.y + 32.0f <= 0.0f ||
        at.y - 32.0f >= 448.0f) {
        return;
    }
    // The counter is shared by the whole side and advances before the mode is checked, so mode 1
    // drops also shift the rhythm of mode 4. Unsigned addition keeps the wrap defined; a negative
    // count merely gives remainders that mostly fall to the default, a stone.
    const auto count = static_cast<int32_t>(static_cast<uint32_t>(owner->dropCounter) + 1u);
    owner->dropCounter = count;
    if (itemMode != 1 && itemMode != 4) return;
    bool point = false;
    if (itemMode == 4) {
        // Every fifth a point item, the second and fourth of five by chance.
        RandInf& rand = randGameplay();
        // Counts 1 and 3 give stones, 2 a point item half the time, 4 a third of the time, 5 for
        // certain. Only cases 2 and 4 draw here from the gameplay random sequence.
        switch (count % 5) {
            case 0:
                point = true;
                break;
            case 2:
                point = rand.Next() % 2 == 0;
                break;
            case 4:
                point = rand.Next() % 3 == 0;
                break;
            default:
                break;
        }
    }
    ItemInf* items = sideRecord != nullptr ? sideRecord->items.Get() : nullptr;
    if (items == nullptr) return;
    if (point) {
        items->Spawn(ItemInf::kPoint, at, 0xFFFFFFFFu, -kHalfPi, 2.2f, 0, 0, -1);
    } else {
        items->SpawnScattered(at, 1, ItemInf::kRandomStone);
    }
}

int BulletInf::CancelAll(int itemMode) {
    int count = 0;
    ForEachLive(live, [&](BulletDataInf& b) {
        if (b.state != BulletDataInf::kFree && b.state != BulletDataInf::kHit) {
            b.Cancel(itemMode);
            ++count;
        }
        return true;
    });
    return count;
}

int BulletInf::CancelInCircleForce(const FVector& centre, float radius, int itemMode) {
    int count = 0;
    ForEachLive(live, [&](BulletDataInf& b) {
        if (Cancellable(b) && InCircle(b, centre, radius)) {
            b.Cancel(itemMode);
            ++count;
        }
        return true;
    });
    return count;
}

int BulletInf::CancelInCircle(const FVector& centre, float radius, int itemMode, int maxCount,
                              int effectKind) {
    // A limit of zero or less still lets one bullet go.
    int left = maxCount > 1 ? maxCount : 1;
    int count = 0;
    ForEachLive(live, [&](BulletDataInf& b) {
        if (!Cancellable(b) || b.cancelProof != 0 || !InCircle(b, centre, radius)) return true;
        SetEffectKind(b, effectKind);
        b.Cancel(itemMode);
        ++count;
        // Ends the walk once the limit is used up, so the newest matching bullets are taken first.
        return --left > 0;
    });
    return count;
}

int BulletInf::CancelInCircleIf(const FVector& centre, float radius,
                                const std::function<int(const FVector&)>& accept) {
    int count = 0;
    ForEachLive(live, [&](BulletDataInf& b) {
        if (!Cancellable(b) || b.cancelProof != 0 || !InCircle(b, centre, radius)) return true;
        // An empty predicate accepts nothing, as calling it would throw. It is asked last, only
        // about bullets that pass the other tests.
        if (!accept || accept(b.pos) == 0) return true;
        SetEffectKind(b, 0);
        b.Cancel(0);
        ++count;
        return true;
    });
    return count;
}

int BulletInf::CancelInRotRect(const FVector& centre, const FVector& size, float angle,
                               int itemMode, int effectKind) {
    int count = 0;
    ForEachLive(live, [&](BulletDataInf& b) {
        if (!Cancellable(b) || b.cancelProof != 0) return true;
        // The full scaled radius, unlike the circle cancels: hit radius 8 at scale 2 counts as 16
        // here and as 4 there.
        const float r = b.hitRadius * b.scale;
        if (!hitCircleRotRect(centre.x, centre.y, size.x, size.y, angle, b.pos.x, b.pos.y, r) ||
            !hitCircleRotRect(0.0f, 224.0f, 384.0f, 448.0f, 0.0f, b.pos.x, b.pos.y, r)) {
            return true;
        }
        SetEffectKind(b, effectKind);
        b.Cancel(itemMode);
        ++count;
        return true;
    });
    return count;
}
