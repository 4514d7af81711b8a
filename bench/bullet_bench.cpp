// Bullet and item calculation: a full pool of 2000 bullets, each running
// timed transform steps (endless turning loops, wall bounces, stop-and-
// redirect) and tested against the player, 500 of them circling inside the
// player's graze band without ever touching it; and the full item pool, 512
// ordinary items falling and 1024 stone items homing in on the player. One
// calculation frame of the bullet and item managers on the null platform per
// iteration; reports the time per frame. The items are put back every 30
// frames, before any reaches the player or the bottom; outside the timing it
// checks the live counts and that the player was grazed but never hit.
//
// A frame of each bomb over the full pool: 2000 standing bullets spread over
// the playfield, and one calculation frame of the bomb at its heaviest (the
// beam at full width adding its hit rectangles and cancelling along its ten
// parts; every orb of both rings exploding at once). The pool and the bomb
// are set up again outside the timing for each iteration.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "bullet/bullet.h"
#include "bullet/hit.h"
#include "bullet/item.h"
#include "core/memctrl.h"
#include "core/mother.h"
#include "core/rand.h"
#include "game/gamestate.h"
#include "platform/null/null_gfx.h"
#include "player/bomb.h"
#include "player/player.h"
#include "sprite/sprtlib.h"
#include "tools/demo/bullet_anm.h"
#include "tools/demo/demo_play.h"

namespace {

constexpr int kBullets = BulletInf::kPoolSize;
constexpr int kInGrazeBand = 500;
const FVector kPlayerAt{0.0f, 400.0f, 0.0f};
constexpr int kFalling = ItemInf::kOrdinaryCount;
constexpr int kHoming = ItemInf::kStoneCount;
constexpr int kItemPeriod = 30;  // frames between putting the items back

EtamaTransformInf StepOf(int kind, float f0, float f1, int i0, int i1 = 0, int i2 = 0) {
    EtamaTransformInf t;
    t.kind = kind;
    t.fp[0] = f0;
    t.fp[1] = f1;
    t.ip[0] = i0;
    t.ip[1] = i1;
    t.ip[2] = i2;
    return t;
}

EtamaArgRef PatternOf(std::vector<EtamaTransformInf> steps) {
    EtamaArgRef p = EtamaArgInf::Create();
    p->aimMode = 1;
    p->shotSound = -1;
    p->stepSound = -1;
    steps.push_back({});
    p->transforms = std::move(steps);
    return p;
}

// The stone items' pictures come from the stone menu; the bullet sprite file
// stands in for it.
class BenchItemHooks : public ItemHooks {
  public:
    SprtGroupInf* group = nullptr;
    SprtGroupInf* StoneGroup() override { return group; }
};

class BulletWorld {
  public:
    bool Init() {
        if (!archive_.Open({{"bullet.anm", BulletAnmFile().Build()}})) {
            return Fail(archive_.error().c_str());
        }
        // The null device takes the picture's texture.
        g_mother.device = std::make_unique<plat::NullDevice>(plat::PresentParams());
        manager_ = new SprtCtrlInf();
        g_sprtCtrl = manager_;
        SprtGroupInf* group = preloadAnimAsync(BulletInf::kAnmSlot, "bullet.anm");
        if (group == nullptr) return Fail("cannot load the bullet sprite file");
        while (!manager_->IsAnimLoadDone()) manager_->postloadAnimTick();
        if (!group->IsReady()) return Fail("the bullet sprite file did not build");

        player_ = MemCtrlInf::New<PlayerInf>("bench PlayerInf");
        if (player_ == nullptr) return Fail("no player");
        *player_->GetPos() = kPlayerAt;
        g_gameState.sides[0].player.Set(player_);
        g_gameState.stats.status[0].Reset(0);
        g_gameState.BindStatus(0);
        bullets_ = BulletInf::Create(0);
        if (bullets_ == nullptr) return Fail("the bullet manager could not be created");
        randGameplay().Seed(4321);

        // Endless turning: a circle of radius speed / turn, beside the start.
        const EtamaArgRef circle =
            PatternOf({StepOf(3, 0.0f, 0.05f, 120), StepOf(16, 0.0f, 0.0f, 0, 0)});
        const EtamaArgRef tightCircle =
            PatternOf({StepOf(3, 0.0f, 0.1f, 120), StepOf(16, 0.0f, 0.0f, 0, 0)});
        // Bouncing off all four walls of the upper playfield (y 104 to 344,
        // clear of the player's graze band).
        bullets_->SetBounceArea(384.0f, 240.0f);
        const EtamaArgRef bounce = PatternOf({StepOf(6, -999.0f, 0.0f, 1000000, 0xf)});
        // Slowing to a stop and turning a third of a turn every 30 frames:
        // small triangles that stay where they are.
        const EtamaArgRef redirect =
            PatternOf({StepOf(4, 2.0f * kPi / 3.0f, 1.5f, 30, 1000000, 0)});
        const EtamaArgRef patterns[3] = {circle, bounce, redirect};

        for (int i = 0; i < kBullets; ++i) {
            EtamaShotInf shot;
            shot.ways = 1;
            shot.rows = 1;
            shot.type = i % 17;
            shot.colour = i % 16;
            shot.angle1 = static_cast<float>(i) * 0.37f;
            if (i < kInGrazeBand) {
                // Circles of radius 5 starting 15 to 29 pixels from the
                // player: 5 to 39 pixels away, always within the graze reach
                // (40) and never over the player's centre (a hit needs it
                // within the bullet's radius, at most 4 here).
                const float around = static_cast<float>(i) * 2.39996f;
                const float d = 15.0f + static_cast<float>(i % 15);
                shot.pos = {kPlayerAt.x + d * std::cos(around), kPlayerAt.y + d * std::sin(around),
                            0.0f};
                shot.speed1 = shot.speed2 = 0.5f;
                bullets_->Shoot(shot, tightCircle);
            } else {
                // Circles of radius 20 to 40 that stay on the playfield.
                shot.pos = {static_cast<float>(i % 25) * 8.0f - 100.0f,
                            static_cast<float>(i / 25 % 30) * 6.0f + 130.0f, 0.0f};
                shot.speed1 = shot.speed2 = 1.0f + static_cast<float>(i % 3) * 0.5f;
                bullets_->Shoot(shot, patterns[i % 3]);
            }
        }
        return InitItems(group);
    }
    ~BulletWorld() {
        itemSetHooks(nullptr);
        ItemInf::DeleteForSide(0);
        BulletInf::DeleteForSide(0);
        g_gameState.sides[0].player.Delete();
        g_gameState.sides[0].status = nullptr;
        delete manager_;
        g_sprtCtrl = nullptr;
        g_mother.device.reset();
    }
    void Frame() {
        bullets_->CalcAll();
        items_->Calc();
    }
    int Live() const { return bullets_->GetLiveCount(); }
    bool PlayerUntouched() const { return player_->state == PlayerInf::kAlive; }
    int Grazes() const { return g_gameState.stats.status[0].GetGrazeTotal(); }
    int LiveItems() const { return items_->GetLiveCount(); }

    // Outside the timing: the items back where they started every 30 frames;
    // false when the pool no longer holds 512 falling and 1024 homing items.
    bool KeepItems() {
        if (++itemFrames_ % kItemPeriod == 0) {
            for (const ItemStart& s : itemStarts_) {
                s.item->pos = s.pos;
                s.item->vel = s.vel;
                s.item->state = s.state;
                s.item->homingSpeed = s.homingSpeed;
            }
        }
        int falling = 0, homing = 0;
        LinkInf<ItemDataInf*>& head = items_->ActiveList();
        for (LinkInf<ItemDataInf*>* n = head.next; n != &head; n = n->next) {
            falling += n->item->state == ItemDataInf::kFalling;
            homing += n->item->state == ItemDataInf::kCollecting;
        }
        return falling == kFalling && homing == kHoming && LiveItems() == kFalling + kHoming;
    }

  private:
    struct ItemStart {
        ItemDataInf* item;
        FVector pos, vel;
        int32_t state;
        float homingSpeed;
    };

    bool InitItems(SprtGroupInf* group) {
        g_gameState.stats.status[0].Reset(0);
        g_gameState.BindStatus(0);
        hooks_.group = group;
        itemSetHooks(&hooks_);
        items_ = ItemInf::Create(0);
        if (items_ == nullptr) return Fail("the item manager could not be created");
        // Falling beside the player, out of its reach, drifting as they fall.
        for (int i = 0; i < kFalling; ++i) {
            const float side = i % 2 == 0 ? -1.0f : 1.0f;
            const FVector at{side * (100.0f + static_cast<float>(i % 23) * 3.0f),
                             40.0f + static_cast<float>(i / 23) * 10.0f, 0.0f};
            if (items_->Spawn(1 + i % 8, at, 0xFFFFFFFFu, -kHalfPi + side * 0.3f, 1.0f, 0, 0, -1) ==
                nullptr) {
                return Fail("no falling item");
            }
        }
        // Stones that enter play, then home in on the player from every side
        // of a ring 420 away.
        for (int i = 0; i < kHoming; ++i) {
            if (items_->Spawn(ItemInf::kRandomStone, {0.0f, 100.0f, 0.0f}, 0xFFFFFFFFu, -kHalfPi,
                              0.0f, 0, 0, -1) == nullptr) {
                return Fail("no stone item");
            }
        }
        for (int i = 0; i < 4; ++i) items_->Calc();
        LinkInf<ItemDataInf*>& head = items_->ActiveList();
        int ring = 0;
        for (LinkInf<ItemDataInf*>* n = head.next; n != &head; n = n->next) {
            ItemDataInf* it = n->item;
            if (it->kind >= ItemInf::kRedStone) {
                if (it->state != ItemDataInf::kLaunched && it->state != ItemDataInf::kFalling)
                    return Fail("a stone item did not enter play");
                const float a = -kPi * static_cast<float>(ring++) / static_cast<float>(kHoming);
                it->pos = {kPlayerAt.x + 420.0f * std::cos(a), kPlayerAt.y + 420.0f * std::sin(a),
                           0.0f};
                it->state = ItemDataInf::kCollecting;
                it->homingSpeed = 5.0f;
            }
            itemStarts_.push_back({it, it->pos, it->vel, it->state, it->homingSpeed});
        }
        return KeepItems() || Fail("the items are not as set up");
    }

    static bool Fail(const char* why) {
        std::fprintf(stderr, "bullet_bench: %s\n", why);
        return false;
    }

    BenchArchive archive_;  // outlives the manager
    SprtCtrlInf* manager_ = nullptr;
    PlayerInf* player_ = nullptr;
    BulletInf* bullets_ = nullptr;
    BenchItemHooks hooks_;
    ItemInf* items_ = nullptr;
    std::vector<ItemStart> itemStarts_;
    int itemFrames_ = 0;
};

void BM_BulletFrame(benchmark::State& state) {
    BulletWorld world;
    if (!world.Init()) {
        state.SkipWithError("set-up failed");
        return;
    }
    for (int i = 0; i < 60; ++i) {
        world.Frame();
        world.KeepItems();
    }
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        world.Frame();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!world.KeepItems()) {
            state.SkipWithError("items lost");
            return;
        }
    }
    const double usPerFrame = seconds * 1e6 / static_cast<double>(state.iterations());
    if (world.Live() != kBullets || !world.PlayerUntouched() || world.Grazes() == 0) {
        const std::string why = std::to_string(world.Live()) + " bullets live, the player " +
                                (world.PlayerUntouched() ? "untouched" : "hit") + ", " +
                                std::to_string(world.Grazes()) + " grazes";
        state.SkipWithError(why.c_str());
        return;
    }
    state.counters["us_per_frame"] = usPerFrame;
    state.counters["bullets"] = static_cast<double>(world.Live());
    state.counters["grazes"] = static_cast<double>(world.Grazes());
    state.counters["items"] = static_cast<double>(world.LiveItems());
    std::printf("bullet and item frame: %.1f us for %d bullets (%d grazes) and %d items\n",
                usPerFrame, world.Live(), world.Grazes(), world.LiveItems());
}
BENCHMARK(BM_BulletFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// One bomb over a full pool of standing bullets.
class BombWorld {
  public:
    explicit BombWorld(int chara) : chara_(chara) {}
    bool Init() {
        const std::string anm = DemoPlayerAnmName(chara_);
        if (!archive_.Open(
                {{"bullet.anm", BulletAnmFile().Build()}, {anm, DemoPlayerAnm(chara_).Build()}})) {
            return Fail(archive_.error().c_str());
        }
        g_mother.device = std::make_unique<plat::NullDevice>(plat::PresentParams());
        manager_ = new SprtCtrlInf();
        g_sprtCtrl = manager_;
        SprtGroupInf* bullets = preloadAnimAsync(BulletInf::kAnmSlot, "bullet.anm");
        SprtGroupInf* player = preloadAnimAsync(PlayerInf::kAnmSlot, anm.c_str());
        if (bullets == nullptr || player == nullptr) return Fail("cannot load the sprite files");
        while (!manager_->IsAnimLoadDone()) manager_->postloadAnimTick();
        if (!bullets->IsReady() || !player->IsReady()) return Fail("a sprite file did not build");

        player_ = MemCtrlInf::New<PlayerInf>("bench PlayerInf");
        if (player_ == nullptr) return Fail("no player");
        player_->anm = player;
        *player_->GetPos() = kPlayerAt;
        g_gameState.sides[0].player.Set(player_);
        g_gameState.stats.status[0].Reset(0);
        g_gameState.stats.status[0].SetChara(chara_);
        g_gameState.BindStatus(0);
        if (HitCtrlInf::Create(0) == nullptr) return Fail("no hit objects");
        randGameplay().Seed(4321);
        return true;
    }
    ~BombWorld() {
        BombInf::DeleteForSide(0);
        BulletInf::DeleteForSide(0);
        HitCtrlInf::DeleteForSide(0);
        g_gameState.sides[0].player.Delete();
        g_gameState.sides[0].status = nullptr;
        delete manager_;
        g_sprtCtrl = nullptr;
        g_mother.device.reset();
    }

    // Outside the timing: a fresh pool and the bomb one frame before its
    // heaviest; false when either is not as planned.
    bool Prepare() {
        BombInf::DeleteForSide(0);
        BulletInf::DeleteForSide(0);
        manager_->FreeAll();
        if (HitCtrlInf* hits = gameGetHitCtrl(0)) hits->Calc();
        bullets_ = BulletInf::Create(0);
        if (bullets_ == nullptr) return Fail("no bullet manager");
        const EtamaArgRef still = PatternOf({});
        for (int i = 0; i < kBullets; ++i) {
            EtamaShotInf shot;
            shot.ways = 1;
            shot.rows = 1;
            shot.type = i % 17;
            shot.colour = i % 16;
            // 50 columns over the playfield's width, 40 rows down to the player.
            shot.pos = {static_cast<float>(i % 50) * 7.6f - 186.0f,
                        static_cast<float>(i / 50) * 9.0f + 40.0f, 0.0f};
            bullets_->Shoot(shot, still);
        }
        bullets_->CalcAll();
        if (bullets_->GetLiveCount() != kBullets) {
            std::fprintf(stderr, "bullet_bench: %d bullets\n", bullets_->GetLiveCount());
            return false;
        }
        bomb_ = BombInf::Create(0);
        if (bomb_ == nullptr) return Fail("no bomb task");
        bomb_->Start();
        if (auto* beam = dynamic_cast<BombVelkinAInf*>(bomb_->current)) {
            if (SprtInf* s = beam->beam.GetSprt()) s->SetScale(1.0f, 1.0f);
            beam->timer.Set(3);
        } else if (auto* orbs = dynamic_cast<BombAozelAInf*>(bomb_->current)) {
            orbs->Calc();  // ring 1
            orbs->timer.Set(BombAozelAInf::kSecondRingFrame);
            orbs->Calc();  // ring 2
            orbs->timer.Set(BombAozelAInf::kExplodeAllFrame);
        } else {
            return Fail("no bomb");
        }
        return true;
    }
    void Frame() { bomb_->Calc(); }
    int Cancelled() {
        int n = 0;
        LinkInf<BulletDataInf*>& head = bullets_->LiveList();
        for (auto* node = head.next; node != &head; node = node->next)
            n += node->item->state == BulletDataInf::kCancelled;
        return n;
    }

  private:
    static bool Fail(const char* why) {
        std::fprintf(stderr, "bullet_bench: %s\n", why);
        return false;
    }

    int chara_;
    BenchArchive archive_;
    SprtCtrlInf* manager_ = nullptr;
    PlayerInf* player_ = nullptr;
    BulletInf* bullets_ = nullptr;
    BombInf* bomb_ = nullptr;
};

void BM_BombFrame(benchmark::State& state) {
    const int chara = static_cast<int>(state.range(0));
    BombWorld world(chara);
    if (!world.Init()) {
        state.SkipWithError("set-up failed");
        return;
    }
    double seconds = 0.0;
    int cancelled = 0;
    for (auto _ : state) {
        if (!world.Prepare()) {
            state.SkipWithError("no full pool or bomb");
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        world.Frame();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cancelled = world.Cancelled();
    }
    if (cancelled == 0) {
        state.SkipWithError("the bomb cancelled nothing");
        return;
    }
    const double usPerFrame = seconds * 1e6 / static_cast<double>(state.iterations());
    state.counters["us_per_frame"] = usPerFrame;
    state.counters["cancelled"] = static_cast<double>(cancelled);
    std::printf("%s bomb frame: %.1f us over %d bullets, %d cancelled\n",
                chara == 0 ? "orb" : "beam", usPerFrame, kBullets, cancelled);
}
BENCHMARK(BM_BombFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
