/*
 * Runs the stone enemy from the moment player 0's counter reaches its threshold until the carrier
 * is gone. CalcSpawn drives it: it spawns the carrier, steps the attached stones, then drains the
 * counter while the run lasts. A stone can be created only while the controller exists; Create
 * links it into the controller's list, and Start then spawns the attack enemy whose death hook
 * pays out. Carriers are kept as ids and looked up at each use, so a carrier that is gone reads as
 * null. The `active` flag gates the run, and the notice needs both that flag and an attached
 * stone.
 */
#include "enemy/stoneenemy.h"

#include <algorithm>
#include <cstdio>

#include "bullet/bullet.h"
#include "bullet/item.h"
#include "bullet/laser.h"
#include "core/memctrl.h"
#include "core/rand.h"
#include "enemy/enemyctl.h"
#include "game/front.h"
#include "game/game_modules.h"
#include "game/gamestate.h"
#include "sprite/ascii.h"
#include "sprite/effect.h"

namespace {

constexpr int kEffectSparkle = 10;
constexpr int kEffectAttach = 11;
constexpr int kEnemyAnmIndex = 2;

// The index is the colour. The carrier name and the letter build the names given to Spawn, so they
// must match the names of the enemy scripts.
struct ColourRow {
    const char* carrier;
    char letter;
    uint32_t notice;
    uint32_t sparkle;
    uint32_t effect;
};
constexpr ColourRow kColourRows[StoneEnemyCtrlInf::kColours] = {
    {"StoneR", 'R', 0xFFFF4040u, 0xFFFF4040u, 0xFFFF0000u},
    {"StoneB", 'B', 0xFF4040FFu, 0xFF4040FFu, 0xFF0000FFu},
    {"StoneY", 'Y', 0xFFFFFF00u, 0xFFF0F040u, 0xFFFFFF00u},
    {"StoneG", 'G', 0xFF40FF40u, 0xFF40F040u, 0xFF00FF00u},
};

// By level 0..4.
constexpr int kCarrierLife[StoneEnemyCtrlInf::kLevels] = {5000, 6000, 7000, 8000, 8000};
constexpr int kDropCount[StoneEnemyCtrlInf::kLevels] = {10, 15, 20, 22, 25};
// One value serves as both the width and the height of the drop's scatter.
constexpr float kDropSquare[StoneEnemyCtrlInf::kLevels] = {64.0f, 80.0f, 88.0f, 96.0f, 112.0f};

constexpr int kPowerItem = 1;
constexpr int kPointItem = 2;
constexpr int kLifePiece = 4;

StoneEnemyCtrlInf* g_stoneEnemyCtrl = nullptr;

int ClampColour(int colour) {
    return std::clamp(colour, 0, StoneEnemyCtrlInf::kColours - 1);
}

// A level past the table reads its last entry, so stoneEnemyCarrierLife(7) gives 8000.
int ClampLevel(int level) {
    return std::clamp(level, 0, StoneEnemyCtrlInf::kLevels - 1);
}

// The stone follows its carrier; the origin once the carrier is gone.
int FollowCarrier(SprtInf* sprite) {
    // The user data can be null, since the stone's destructor clears it on the sprite before
    // deleting that sprite.
    const auto* stone = static_cast<const StoneEnemyInf*>(sprite->userData);
    const EnemyInf* carrier = stone != nullptr ? stone->carrier.GetEnemy() : nullptr;
    sprite->SetOffset(carrier != nullptr ? carrier->data.motion.position : FVector{});
    return 0;
}

// The attack enemy's death: bullets and lasers around it cancelled, the
// colour's level up and the stone bonus.
int AttackEnemyDied(EnemyInf* enemy, int colour) {
    const FVector at = enemy->data.motion.position;
    if (BulletInf* bullets = gameGetBullets(0))
        bullets->CancelInCircle(at, StoneEnemyCtrlInf::kClearRadius, 0, BulletInf::kNoCancelLimit,
                                0);
    if (LaserInf* lasers = gameGetLaser(0))
        lasers->CancelInCircle(at, StoneEnemyCtrlInf::kClearRadius, 0, true);
    if (PlayerStatusInf* status = gameGetStats(0)) {
        // The raise counts from the next stone of this colour, because a stone reads its level
        // once, in Start.
        status->AddColorLevel(colour, 1);
        status->AddStoneBonus(StoneEnemyCtrlInf::kStoneBonus);
    }
    return 0;
}

}  // namespace

const char* stoneEnemyCarrierName(int colour) {
    return kColourRows[ClampColour(colour)].carrier;
}

char stoneEnemyLetter(int colour) {
    return kColourRows[ClampColour(colour)].letter;
}

int stoneEnemyCarrierLife(int level) {
    return kCarrierLife[ClampLevel(level)];
}

// ---------------------------------------------------------------------------
// One stone

StoneEnemyInf::~StoneEnemyInf() {
    // The controller's destructor deletes the first stone until its list is empty, so it would
    // never end if the node stayed linked.
    node.Unlink();
    if (g_sprtCtrl != nullptr) {
        if (SprtInf* s = sprite.GetSprt()) {
            // Both the callback and the user data lead back to this stone, so they are cut before
            // its memory goes.
            s->ClearCallbacks();
            s->userData = nullptr;
        }
        sprite.Delete();
    }
}

StoneEnemyInf* StoneEnemyInf::Create(EnemyInf* carrier, int colour) {
    // Without a controller (a script run outside a game) no stone is kept.
    StoneEnemyCtrlInf* ctrl = StoneEnemyCtrlInf::GetInstance();
    // A colour out of range is refused here, not clamped, so a wrong script argument makes no
    // stone at all.
    if (ctrl == nullptr || colour < 0 || colour >= StoneEnemyCtrlInf::kColours) return nullptr;
    auto* stone = MemCtrlInf::New<StoneEnemyInf>("stoneenemy:75 StoneEnemyInf");
    if (stone == nullptr) return nullptr;
    // Linked before Start, so whatever runs during the spawn in Start already finds a stone in the
    // list.
    ctrl->Attach(stone);
    stone->Start(carrier, colour);
    return stone;
}

void StoneEnemyInf::Start(EnemyInf* host, int colourIndex) {
    // An id is kept in place of the pointer because the carrier may be deleted while the stone
    // still exists.
    carrier = host != nullptr ? host->data.id : EnemyID{};
    colour = ClampColour(colourIndex);
    timer.Set(0);
    EnemyCtrlInf* ctrl = gameGetEnemyCtrl(0);
    const FVector at = host != nullptr ? host->data.motion.position : FVector{};

    SprtGroupInf* group = ctrl != nullptr ? ctrl->GetAnmGroup(kEnemyAnmIndex) : nullptr;
    if (group != nullptr) {
        SprtInf* s = nullptr;
        // Colour 2 runs script 314 of the group.
        group->CreateSprite(&sprite, "enemy", kFirstScript + colour, &at, 0.0f, -1, &s);
        if (s != nullptr) {
            s->userData = this;
            s->SetCallback(&FollowCarrier);
        }
    }
    if (EffectInf* effect = gameGetEffectInf(0)) {
        EffectArgInf args;
        args.pos = at;
        args.size = FVector{0.0f, 0.06f, 128.0f};
        args.color = kColourRows[colour].effect;
        effect->Spawn(nullptr, kEffectAttach, &args, nullptr).SetOffset(at);
    }

    EnemyArgInf spawnArgs;
    // The attack enemy starts with a copy of the carrier's script variables.
    if (host != nullptr) spawnArgs.vars = host->data.vars;
    spawnArgs.spawner = carrier;
    PlayerStatusInf* status = gameGetStats(0);
    level = status != nullptr ? status->GetColorLevel(colour) : 0;
    char name[32];
    // The name counts levels from 1: colour 1 at level 2 gives "StoneAttackLevel_B3".
    std::snprintf(name, sizeof name, "StoneAttackLevel_%c%d", kColourRows[colour].letter,
                  level + 1);
    EnemyInf* attack = ctrl != nullptr ? ctrl->Spawn(name, spawnArgs, host) : nullptr;
    if (attack != nullptr) {
        EnemyDropInf& drop = attack->data.drop;
        // The total is read before this stone is added to it at the end of Start. A total of 2 or
        // 6 gives a bomb piece, 3 or 7 a life piece, and any other remainder leaves the main item
        // as it was.
        const int total = status != nullptr ? status->GetIncidentTotal() : 0;
        if (total % 4 == 2) drop.mainItem = ItemInf::kBombPiece;
        if (total % 4 == 3) drop.mainItem = kLifePiece;
        // Item numbers start at 1 and the counts at 0, hence the subtraction.
        drop.counts[kPowerItem - 1] = kDropCount[level];
        drop.counts[kPointItem - 1] = kDropCount[level];
        drop.scatterWidth = kDropSquare[level];
        drop.scatterHeight = kDropSquare[level];
        // The hook captures the colour by value and not the stone, which may already be freed when
        // the attack enemy dies.
        const int c = colour;
        attack->deathHook = [c](EnemyInf* e) { return AttackEnemyDied(e, c); };
    }
    // Counted even when the attack enemy could not be spawned.
    if (status != nullptr) status->AddIncident(colour);
}

int StoneEnemyInf::Calc() {
    EnemyInf* host = carrier.GetEnemy();
    // The 1 makes CalcSpawn delete this stone and end the run.
    if (host == nullptr) return 1;
    if (timer.current > kSparkleDelay) {
        if (EffectInf* effect = gameGetEffectInf(0)) {
            RandInf& rand = randGameplay();
            uint32_t c = kColourRows[colour].sparkle;
            // Darkens red, green and blue by separate draws of 0 to 63 and leaves the top byte
            // alone. The min stops a channel at 0 instead of borrowing from the next one: 0x40
            // with a draw of 50 leaves 14. The three draws come from the gameplay random source,
            // so changing their number shifts the draws that follow.
            for (int shift : {16, 8, 0}) {
                const uint32_t lower = rand.Next() % 64u;
                const uint32_t channel = (c >> shift) & 0xFFu;
                c = (c & ~(0xFFu << shift)) | ((channel - std::min(channel, lower)) << shift);
            }
            EffectArgInf args;
            args.pos = host->data.motion.position;
            args.color = c;
            effect->Spawn(nullptr, kEffectSparkle, &args, nullptr).SetOffset(args.pos);
        }
    }
    timer.Tick();
    return 0;
}

// ---------------------------------------------------------------------------
// Controller

StoneEnemyCtrlInf* StoneEnemyCtrlInf::Create() {
    // A second call returns the controller that exists, with its state untouched.
    if (g_stoneEnemyCtrl == nullptr)
        g_stoneEnemyCtrl = MemCtrlInf::New<StoneEnemyCtrlInf>("stoneenemy:66 StoneEnemyCtrlInf");
    return g_stoneEnemyCtrl;
}

void StoneEnemyCtrlInf::Delete() {
    StoneEnemyCtrlInf* ctrl = g_stoneEnemyCtrl;
    // Cleared first, so that GetInstance already answers null while the controller and its stones
    // are being destroyed.
    g_stoneEnemyCtrl = nullptr;
    MemCtrlInf::Delete(ctrl);
}

StoneEnemyCtrlInf* StoneEnemyCtrlInf::GetInstance() {
    return g_stoneEnemyCtrl;
}

bool StoneEnemyCtrlInf::IsStoneEnemyActive() {
    return g_stoneEnemyCtrl != nullptr && g_stoneEnemyCtrl->active != 0;
}

StoneEnemyCtrlInf::StoneEnemyCtrlInf() {
    stones.InitHead(nullptr);
}

// Each deletion unlinks the stone's own node, which is what moves the loop on.
StoneEnemyCtrlInf::~StoneEnemyCtrlInf() {
    while (!stones.IsEmpty()) MemCtrlInf::Delete(stones.next->item);
}

void StoneEnemyCtrlInf::Attach(StoneEnemyInf* stone) {
    stones.PushBack(&stone->node);
}

StoneEnemyInf* StoneEnemyCtrlInf::FirstStone() {
    return stones.IsEmpty() ? nullptr : stones.next->item;
}

int StoneEnemyCtrlInf::CountStones() const {
    int n = 0;
    for (const LinkInf<StoneEnemyInf*>* l = stones.next; l != &stones; l = l->next) ++n;
    return n;
}

int StoneEnemyCtrlInf::ChooseColour(bool take) {
    PlayerStatusInf* status = gameGetStats(0);
    if (status == nullptr) return 0;
    const int pending = status->GetPendingColor();
    if (pending >= 0 && pending < kColours) {
        // A pending value of -1 fails the range test above, so a taken colour is used once; a mere
        // query leaves it in place.
        if (take) status->SetPendingColor(-1);
        return pending;
    }
    // Starting below 0 lets colour 0 win when all gauges are empty. Gauges of 30, 50, 50 and 10
    // give colour 1, as only a greater value replaces the best.
    int best = -1;
    int colour = 0;
    for (int c = 0; c < kColours; ++c) {
        const int g = status->GetColorGauge(c);
        if (g > best) {
            best = g;
            colour = c;
        }
    }
    return colour;
}

int StoneEnemyCtrlInf::GetCurrentColor() {
    // An attached stone answers with its own colour, because the spawn has already used up the
    // pending colour and the gauge. Between the carrier's spawn and its stone's arrival the list
    // is empty, and the answer comes from the gauges again.
    if (active != 0) {
        if (const StoneEnemyInf* first = FirstStone()) return first->colour;
    }
    return ChooseColour(false);
}

void StoneEnemyCtrlInf::CalcSpawn() {
    PlayerStatusInf* status = gameGetStats(0);
    EnemyCtrlInf* ctrl = gameGetEnemyCtrl(0);
    const FrontInf* front = FrontInf::GetInstance();
    const bool dialogue = front != nullptr && front->IsMsgActive();
    if (ctrl != nullptr && ctrl->AnyBoss() && active == 0 && !dialogue) {
        // The gauge gains 1 on even counts only, and the timer stands still without a boss, during
        // dialogue or while a stone enemy is active.
        if (counterTimer.current % 2 == 0 && status != nullptr) status->AddGauge(1);
        counterTimer.Tick();
    }

    if (active == 0 && status != nullptr && ctrl != nullptr &&
        status->GetStoneEnemyCounter() >= status->GetStoneEnemyThreshold()) {
        const int colour = ChooseColour(true);
        const int level = status->GetColorLevel(colour);
        EnemyArgInf args;
        args.position = FVector{kSpawnSpreadX * randGameplay().GetSigned(), kSpawnY, 0.0f};
        args.life = stoneEnemyCarrierLife(level);
        // Set before Spawn, so that code run by the spawn already sees the stone enemy as active.
        active = 1;
        EnemyInf* spawned = ctrl->Spawn(stoneEnemyCarrierName(colour), args, nullptr);
        // A failed spawn leaves an empty id, which the check after the stone loop takes for a
        // carrier that is gone.
        carrier = spawned != nullptr ? spawned->data.id : EnemyID{};
        status->SetColorGauge(colour, 0);
        noticeTimer.Set(0);
        noticeScale.Start(60, 4, 1.0f, 0.0f);
        noticeAlpha.Start(120, 4, 255, 0);
        counterDrain.Start(kDrainFrames, 5, 1.0f, 0.0f);
    }

    for (LinkInf<StoneEnemyInf*>* l = stones.next; l != &stones;) {
        // The next link is read before Calc, since deleting the stone frees the link the loop
        // stands on.
        LinkInf<StoneEnemyInf*>* next = l->next;
        StoneEnemyInf* stone = l->item;
        if (stone->Calc() != 0) {
            MemCtrlInf::Delete(stone);
            active = 0;
        }
        l = next;
    }
    // A carrier gone before it attached its stone ends the stone enemy too,
    // its counter spent (else a carrier that cannot be made would be tried
    // again every frame).
    if (active != 0 && stones.IsEmpty() && carrier.GetEnemy() == nullptr) {
        active = 0;
        if (status != nullptr) status->SetStoneEnemyCounter(0);
    }

    if (active != 0) {
        // The counter follows the drain from the full threshold down to 0: a threshold of 1000
        // with the drain at 0.25 gives 250.
        if (status != nullptr)
            status->SetStoneEnemyCounter(static_cast<int>(
                static_cast<float>(status->GetStoneEnemyThreshold()) * counterDrain.GetCurrent()));
        noticeTimer.Tick();
        // The last step answers the end value without storing it.
        noticeScale.current = noticeScale.Update();
        noticeAlpha.current = noticeAlpha.Update();
        counterDrain.current = counterDrain.Update();
    }
}

// The timer starts at the carrier's spawn, so frames that pass before the stone is attached come
// off the 200.
bool StoneEnemyCtrlInf::NoticeShown() {
    return active != 0 && FirstStone() != nullptr && noticeTimer.current < kNoticeFrames;
}

uint32_t StoneEnemyCtrlInf::NoticeColour() {
    const StoneEnemyInf* first = FirstStone();
    // Counts 0 to 5 of each eight take the stone's colour, 6 and 7 are white.
    if (first == nullptr || noticeTimer.current % 8 > 5) return 0xFFFFFFFFu;
    return kColourRows[first->colour].notice;
}

void StoneEnemyCtrlInf::ShowNotice() {
    StoneEnemyInf* first = FirstStone();
    // NoticeShown is true only with a stone in the list, so `first` can be used without its own
    // null test from here on.
    if (!NoticeShown() || g_ascii == nullptr) return;
    const uint32_t colour = NoticeColour();
    const EnemyInf* host = first->carrier.GetEnemy();
    const float cx = host != nullptr ? host->data.motion.position.x : 0.0f;
    // The text follows the carrier only within 112 either side of the centre, then moves to screen
    // coordinates: a carrier at 150 puts it at 336.
    const float x = std::clamp(cx, -112.0f, 112.0f) + 224.0f;
    AsciiInf& ascii = *g_ascii;
    ascii.SetAlign(0, 1);
    ascii.SetStyle(12);
    ascii.SetColor(colour);
    auto lines = [&] {
        ascii.PrintStr(FVector{x, 160.0f, 0.0f}, "Velum Stone Appeared!");
        ascii.PrintStrInt(FVector{x, 176.0f, 0.0f}, "Level ", first->level + 1);
    };
    lines();
    ascii.SetStyleWord(1);
    ascii.SetColorAlpha(noticeAlpha.GetCurrent());
    const float v = noticeScale.GetCurrent();
    // Three more copies lie over the plain text. While the scale value runs from 1 to 0 they
    // shrink from 2.0, 1.66 and 1.33 to the plain size, as their alpha fades over a longer time.
    for (float k : {1.0f, 0.66f, 0.33f}) {
        ascii.SetScale(k * v + 1.0f, k * v + 1.0f);
        lines();
    }
    // The text writer is shared, so the style must not carry over to later text.
    ascii.ResetStyle();
}

void stoneEnemyFillModuleRow(GameModuleRow& row) {
    row.create = [](const GameBuildInf&) {
        return StoneEnemyCtrlInf::Create() != nullptr ? 0 : -1;
    };
    row.destroy = [](int) { StoneEnemyCtrlInf::Delete(); };
}
