// The playfield's entries of the state hash, one per module. Each writes what
// decides the next frames of play: positions, states and life, in list order.
#include "bullet/bullet.h"
#include "bullet/item.h"
#include "bullet/laser.h"
#include "enemy/enemy.h"
#include "enemy/enemyctl.h"
#include "game/gamestate.h"
#include "player/player.h"

namespace {

// Only x and y enter the hash; z is left out.
void Vector(GameDigest& d, const FVector& v) {
    d.Value(v.x);
    d.Value(v.y);
}

template <class T, class F>
void Walk(LinkInf<T>& head, F f) {
    // The walk ends at a null link or back at the head, so it copes with open and circular lists.
    // The head's own item is never visited, and f must not unlink the node it is given, since next
    // is read afterwards.
    for (LinkInf<T>* n = head.next; n != nullptr && n != &head; n = n->next) {
        if (n->item != nullptr) f(*n->item);
    }
}

void Player(GameDigest& d) {
    PlayerInf* p = gameGetPlayer(0);
    // A missing player adds nothing to the hash; the other entries treat their missing object the
    // same way.
    if (p == nullptr) return;
    d.Value(p->fixedPos.x);
    d.Value(p->fixedPos.y);
    d.Value(p->state);
    d.Value(p->focused);
    d.Value(p->invincible.current);
    d.Value(p->playerFlags);
}

void Shots(GameDigest& d) {
    PlayerInf* p = gameGetPlayer(0);
    if (p == nullptr) return;
    // The count goes in ahead of the shots, so a change in their number shows by itself.
    d.Value(p->shots.liveCount);
    Walk(p->shots.active, [&d](ShotInf& s) {
        d.Value(s.id);
        Vector(d, s.motion.position);
    });
}

void Enemies(GameDigest& d) {
    EnemyCtrlInf* ctrl = gameGetEnemyCtrl(0);
    if (ctrl == nullptr) return;
    Walk(ctrl->Enemies(), [&d](EnemyInf& e) {
        Vector(d, *e.GetPos());
        d.Value(e.GetData().life.life);
    });
}

void Bullets(GameDigest& d) {
    BulletInf* bullets = gameGetBullets(0);
    if (bullets == nullptr) return;
    d.Value(bullets->GetLiveCount());
    Walk(bullets->LiveList(), [&d](BulletDataInf& b) {
        d.Value(b.state);
        Vector(d, b.pos);
    });
}

void Lasers(GameDigest& d) {
    LaserInf* lasers = gameGetLaser(0);
    if (lasers == nullptr) return;
    Walk(lasers->List(), [&d](LaserDataInf& l) {
        d.Value(l.id);
        Vector(d, l.pos);
    });
}

void Items(GameDigest& d) {
    ItemInf* items = gameGetItems(0);
    if (items == nullptr) return;
    d.Value(items->GetLiveCount());
    // Items go by pool index, not list order, and the index is hashed too: equal items in other
    // places of the pool give another hash.
    for (int i = 0; i < ItemInf::kPoolSize; ++i) {
        const ItemDataInf& item = items->Record(i);
        if (item.state == ItemDataInf::kFree) continue;
        d.Value(i);
        d.Value(item.kind);
        Vector(d, item.pos);
    }
}

constexpr GameDigestEntry kEntries[] = {
    {"player", Player},   {"shots", Shots},   {"enemies", Enemies},
    {"bullets", Bullets}, {"lasers", Lasers}, {"items", Items},
};

}  // namespace

std::span<const GameDigestEntry> gameDigestTable() {
    // The span points at a constant array of static lifetime, so it stays valid for callers.
    return kEntries;
}
