// Enemy instructions that spawn further enemies, manage the enemy's own
// sprites (its anm slots; slot 0 is the main sprite), start free-standing
// sprites and effects, and reach other enemies by id: opcodes 300-344 and
// 800-802. Every one answers 0.
//
// Indexes and ids come from script files, so each is checked: a slot outside
// 0..kMaxAnmSlot, an animation index outside the controller's table, a
// missing group, enemy, boss or event entry all mean "do nothing".
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/scalarops.h"
#include "enemy/enemy.h"
#include "enemy/enemyctl.h"
#include "enemy/enemyops.h"
#include "game/gamestate.h"
#include "script/eclvm.h"
#include "sprite/effect.h"
#include "sprite/sprtlib.h"

namespace ecl::enemy {
namespace {

// A script's slot number grows the slot array; a bound keeps a bad number
// from allocating without end.
constexpr int kMaxAnmSlot = 255;
// Frames 339 runs a new sprite's script ahead; more would stall the frame.
constexpr int kMaxPreRunFrames = 3600;

SprtGroupInf* AnmGroup(EnemyInf& e, int index) {
    EnemyCtrlInf* ctrl = e.Ctrl();
    if (ctrl == nullptr || index < 0 || index >= EnemyCtrlInf::kAnmTableSize) return nullptr;
    return ctrl->GetAnmGroup(index);
}

EnemyInf* FindEnemy(EnemyInf& e, int32_t id) {
    EnemyCtrlInf* ctrl = e.Ctrl();
    return ctrl != nullptr ? ctrl->FindEnemy(EnemyID(static_cast<uint32_t>(id))) : nullptr;
}

// Slot n, growing the array; null for a number out of bounds.
EnemyAnmSlotInf* GrowSlot(EnemyDataInf& d, int n) {
    if (n < 0 || n > kMaxAnmSlot) return nullptr;
    if (static_cast<size_t>(n) >= d.anmSlots.size()) d.anmSlots.resize(static_cast<size_t>(n) + 1);
    return &d.anmSlots[static_cast<size_t>(n)];
}

// Slot n only when it exists.
EnemyAnmSlotInf* ExistingSlot(EnemyDataInf& d, int n) {
    if (n < 0 || static_cast<size_t>(n) >= d.anmSlots.size()) return nullptr;
    return &d.anmSlots[static_cast<size_t>(n)];
}

// ---------------------------------------------------------------------------
// Spawning

enum SpawnKind : unsigned {
    kRelative = 1u << 0,
    kMirrored = 1u << 1,
    kNoBoss = 1u << 2,
};

int Spawn(EnemyInf& e, SptExec& x, unsigned kind) {
    const std::string name(x.NextString());
    float dx = x.NextFloat();
    const float dy = x.NextFloat();
    const int32_t life = x.NextInt();
    const int32_t stored = x.NextInt();
    const int32_t item = x.NextInt();

    EnemyDataInf& d = e.data;
    EnemyCtrlInf* ctrl = e.Ctrl();
    if (ctrl == nullptr) return 0;
    if ((kind & kNoBoss) && ctrl->GetBoss(0) != nullptr) return 0;
    if (ctrl->GetEnemyCount() >= ctrl->enemyLimit) return 0;

    EnemyArgInf a;
    int32_t mirror = (kind & kMirrored) ? 1 : 0;
    // A mirrored spawner reflects the x it is given (an offset from itself
    // for the relative spawns), not the sum with its own position.
    if (d.state & EnemyDataInf::kStateMirrored) {
        dx = -dx;
        mirror ^= 1;
    }
    a.position = {dx, dy, 0.0f};
    if (kind & kRelative) a.position += d.motion.position;
    a.mirror = mirror;
    a.life = life;
    a.storedValue = stored;
    a.item = item;
    a.scroll = 0;
    a.vars = d.vars;
    a.spawner = d.id;

    // The controller refuses spawns nested too deep (a child's first frame
    // spawning again).
    EnemyInf* parent = (d.aux & EnemyDataInf::kAuxLinkChildren) ? &e : nullptr;
    ctrl->Spawn(name.c_str(), a, parent);
    return 0;
}

template <unsigned Kind>
int SpawnOp(EnemyInf& e, SptExec& x) {
    return Spawn(e, x, Kind);
}

// ---------------------------------------------------------------------------
// Anm slots

enum class SetSlotKind { kPlain, kDirection, kPose, kReset };

// Replaces slot n's sprite by one of `script` from the group anmFile.
void SetSlot(EnemyInf& e, int n, int script, SetSlotKind kind) {
    EnemyDataInf& d = e.data;
    EnemyAnmSlotInf* slot = GrowSlot(d, n);
    if (slot == nullptr) return;
    slot->sprite.Delete();
    if (kind == SetSlotKind::kPlain && script < 0) return;

    SprtID id{};
    if (SprtGroupInf* group = AnmGroup(e, d.anmFile))
        group->CreateSprtFlag2(&id, nullptr, script, d.layerBase + 7);
    d.anmSlots[static_cast<size_t>(n)].sprite = id;

    if (n == 0) {
        if (kind == SetSlotKind::kPlain || kind == SetSlotKind::kDirection) {
            d.mainScript = script;
            d.mainAnmFile = d.anmFile;
        }
        if (kind != SetSlotKind::kReset && id.GetSprt() != nullptr) {
            SprtInf* s = id.GetSprt();
            d.mainExtent = {std::fabs(s->GetDrawWidth()), std::fabs(s->GetDrawHeight())};
        }
    }
    if (d.flags & EnemyDataInf::kFlagHidden) id.Hide();
}

int Op302AnmFile(EnemyInf& e, SptExec& x) {
    e.data.anmFile = x.Int(0);
    return 0;
}

int Op303SetSlot(EnemyInf& e, SptExec& x) {
    SetSlot(e, x.Int(0), x.Int(1), SetSlotKind::kPlain);
    return 0;
}

int Op306SetDirectionSlot(EnemyInf& e, SptExec& x) {
    const int n = x.Int(0);
    const int script = x.Int(1);
    if (n < 0 || n > kMaxAnmSlot) return 0;
    SetSlot(e, n, script, SetSlotKind::kDirection);
    if (n == 0) {
        EnemyDataInf& d = e.data;
        d.state |= EnemyDataInf::kStateDirSprite;
        d.dirBaseScript = script;
        d.direction = 0;
    }
    return 0;
}

// The poses follow the direction script. Both numbers come from the script,
// so the sums wrap like the script machine's own.
int Op313Pose(EnemyInf& e, SptExec& x) {
    SetSlot(e, x.Int(0), ops::WrapAdd(e.data.dirBaseScript, 5), SetSlotKind::kPose);
    return 0;
}

int Op316PoseVariant(EnemyInf& e, SptExec& x) {
    const int n = x.Int(0);
    const int variant = x.Int(1);
    const int base = e.data.dirBaseScript;
    SetSlot(e, n, variant < 0 ? base : ops::WrapAdd(ops::WrapAdd(base, 5), variant),
            SetSlotKind::kPose);
    return 0;
}

int Op318ResetMain(EnemyInf& e, SptExec&) {
    EnemyDataInf& d = e.data;
    SetSlot(e, 0, d.dirBaseScript, SetSlotKind::kReset);
    d.direction = 0;
    d.mainScript = d.dirBaseScript;
    d.mainAnmFile = d.anmFile;
    d.state &= ~EnemyDataInf::kStateDirSprite;
    return 0;
}

int Op317Interrupt(EnemyInf& e, SptExec& x) {
    EnemyAnmSlotInf* slot = ExistingSlot(e.data, x.Int(0));
    const int n = static_cast<int16_t>(x.Int(1));
    if (slot != nullptr) slot->sprite.Interrupt(n);
    return 0;
}

int Op320SlotOffset(EnemyInf& e, SptExec& x) {
    EnemyAnmSlotInf* slot = ExistingSlot(e.data, x.Int(0));
    const float ox = x.Float(1);
    const float oy = x.Float(2);
    if (slot != nullptr) slot->offset = {ox, oy, 0.0f};
    return 0;
}

int Op322SlotParent(EnemyInf& e, SptExec& x) {
    EnemyAnmSlotInf* slot = ExistingSlot(e.data, x.Int(0));
    const int parent = x.Int(1);
    if (slot != nullptr) slot->parent = parent;
    return 0;
}

// Sprite properties: the slot's live sprite, or nothing.
SprtInf* SlotSprite(EnemyInf& e, SptExec& x) {
    EnemyAnmSlotInf* slot = GrowSlot(e.data, x.Int(0));
    return slot != nullptr ? slot->sprite.GetSprt() : nullptr;
}

uint32_t Rgb(int32_t r, int32_t g, int32_t b) {
    return (static_cast<uint32_t>(r) & 0xFFu) << 16 | (static_cast<uint32_t>(g) & 0xFFu) << 8 |
           (static_cast<uint32_t>(b) & 0xFFu);
}

int Op319Rotation(EnemyInf& e, SptExec& x) {
    if (SprtInf* s = SlotSprite(e, x)) s->SetRotateZ(x.Float(1));
    return 0;
}

int Op325Colour(EnemyInf& e, SptExec& x) {
    if (SprtInf* s = SlotSprite(e, x)) s->SetRGB(Rgb(x.Int(1), x.Int(2), x.Int(3)));
    return 0;
}

int Op326ColourFade(EnemyInf& e, SptExec& x) {
    if (SprtInf* s = SlotSprite(e, x)) {
        const uint32_t to = (s->color & 0xFF000000u) | Rgb(x.Int(3), x.Int(4), x.Int(5));
        s->StartColorInterp(x.Int(1), x.Int(2), s->color, to);
    }
    return 0;
}

int Op327Alpha(EnemyInf& e, SptExec& x) {
    if (SprtInf* s = SlotSprite(e, x))
        s->SetColor((s->color & 0x00FFFFFFu) | (static_cast<uint32_t>(x.Int(1)) & 0xFFu) << 24);
    return 0;
}

int Op328AlphaFade(EnemyInf& e, SptExec& x) {
    if (SprtInf* s = SlotSprite(e, x))
        s->StartAlphaInterp(x.Int(1), x.Int(2), static_cast<int>(s->GetAlpha()), x.Int(3) & 0xFF);
    return 0;
}

int Op329Scale(EnemyInf& e, SptExec& x) {
    if (SprtInf* s = SlotSprite(e, x)) s->SetScale(x.Float(1), x.Float(2));
    return 0;
}

int Op330ScaleFade(EnemyInf& e, SptExec& x) {
    if (SprtInf* s = SlotSprite(e, x))
        s->StartScaleInterp(x.Int(1), x.Int(2), s->scale, FVector2(x.Float(3), x.Float(4)));
    return 0;
}

int Op331Alpha2(EnemyInf& e, SptExec& x) {
    if (SprtInf* s = SlotSprite(e, x))
        s->SetColor2((s->color2 & 0x00FFFFFFu) | (static_cast<uint32_t>(x.Int(1)) & 0xFFu) << 24);
    return 0;
}

int Op332Alpha2Fade(EnemyInf& e, SptExec& x) {
    // Starting the fade also switches the colour mode to the second colour.
    if (SprtInf* s = SlotSprite(e, x))
        s->StartAlpha2Interp(x.Int(1), x.Int(2), static_cast<int>(s->color2 >> 24),
                             x.Int(3) & 0xFF);
    return 0;
}

int Op333OffsetMove(EnemyInf& e, SptExec& x) {
    if (SprtInf* s = SlotSprite(e, x))
        s->StartPosInterp(x.Int(1), x.Int(2), s->pos, FVector(x.Float(3), x.Float(4), 0.0f));
    return 0;
}

int Op335Scale2(EnemyInf& e, SptExec& x) {
    if (SprtInf* s = SlotSprite(e, x)) s->SetScale2(x.Float(1), x.Float(2));
    return 0;
}

int Op336Layer(EnemyInf& e, SptExec& x) {
    if (SprtInf* s = SlotSprite(e, x)) s->SetLayer(x.Int(1));
    return 0;
}

int Op337Blend(EnemyInf& e, SptExec& x) {
    if (SprtInf* s = SlotSprite(e, x)) s->blendMode = static_cast<uint8_t>(x.Int(1));
    return 0;
}

// ---------------------------------------------------------------------------
// Free-standing sprites and effects

// Hands a new sprite to the side's effect manager, which keeps its handle
// in the tracking table; without one the sprite simply lives on its own.
void Track(EnemyInf& e, SprtID id) {
    if (id.id == 0) return;
    if (EffectInf* fx = gameGetEffectInf(e.data.side)) fx->TrackSprt(id);
}

// 307, 314, 315, 338: at a place, with an angle, on the script's own layer.
SprtID TrackedAt(EnemyInf& e, int anm, int script, const FVector& at, float angle) {
    SprtID id{};
    if (SprtGroupInf* group = AnmGroup(e, anm))
        group->CreateSprite(&id, nullptr, script, &at, angle, -1);
    Track(e, id);
    return id;
}

// 308, 339: without a place.
SprtID TrackedNoPos(EnemyInf& e, int anm, int script) {
    SprtID id{};
    if (SprtGroupInf* group = AnmGroup(e, anm)) group->CreateSprtFlag2(&id, nullptr, script, -1);
    Track(e, id);
    return id;
}

int Op307SpriteHere(EnemyInf& e, SptExec& x) {
    TrackedAt(e, x.Int(0), x.Int(1), *e.GetPos(), 0.0f);
    return 0;
}

int Op308Sprite(EnemyInf& e, SptExec& x) {
    TrackedNoPos(e, x.Int(0), x.Int(1));
    return 0;
}

int Op315SpriteRotated(EnemyInf& e, SptExec& x) {
    const int anm = x.Int(0);
    const int script = x.Int(1);
    const float rotation = x.Float(2);
    const FVector at = *e.GetPos();
    SprtID id = TrackedAt(e, anm, script, at, 0.0f);
    if (SprtInf* s = id.GetSprt()) {
        s->SetOffset(at);
        s->SetRotateZ(rotation);
    }
    return 0;
}

int Op338SpriteOffset(EnemyInf& e, SptExec& x) {
    const int anm = x.Int(0);
    const int script = x.Int(1);
    const FVector at = *e.GetPos() + FVector(x.Float(2), x.Float(3), 0.0f);
    TrackedAt(e, anm, script, at, x.Float(4));
    return 0;
}

int Op339SpritePreRun(EnemyInf& e, SptExec& x) {
    const int anm = x.Int(0);
    const int script = x.Int(1);
    const int frames = std::min(x.Int(2), kMaxPreRunFrames);
    SprtID id = TrackedNoPos(e, anm, script);
    for (int i = 0; i < frames; ++i) {
        SprtInf* s = id.GetSprt();
        if (s == nullptr || s->offset < 0) break;
        if (s->RunScript() != 0) {
            id.Delete();
            break;
        }
    }
    return 0;
}

int Op323DeathEffect(EnemyInf& e, SptExec& x) {
    EnemyDataInf& d = e.data;
    d.deathEffectAnm = x.Int(0);
    d.deathEffectScript = x.Int(1);
    return 0;
}

int Op334Effect(EnemyInf& e, SptExec& x) {
    const int kind = x.Int(0);
    EffectInf* fx = gameGetEffectInf(e.data.side);
    if (fx == nullptr) return 0;
    const int slot = fx->FindFreeTrackSlot();
    if (slot < 0) return 0;
    EffectArgInf args;
    args.pos = *e.GetPos();
    fx->Spawn(&fx->trackTable[slot], kind, &args, nullptr);
    return 0;
}

// ---------------------------------------------------------------------------
// Other enemies

// 324, 801: writes the position of an enemy into two float variables. Each
// address is resolved right before its write: resolving a record variable
// may grow the record array and move what an earlier address pointed into.
void WritePosition(SptExec& x, FVector p) {
    *x.FloatVar(0) = p.x;
    *x.FloatVar(1) = p.y;
}

int Op324PositionOf(EnemyInf& e, SptExec& x) {
    EnemyInf* other = FindEnemy(e, x.Int(2));
    WritePosition(x, *(other != nullptr ? other : &e)->GetPos());
    return 0;
}

int Op801PositionOfExisting(EnemyInf& e, SptExec& x) {
    if (EnemyInf* other = FindEnemy(e, x.Int(2))) WritePosition(x, *other->GetPos());
    return 0;
}

int Op340Remove(EnemyInf& e, SptExec& x) {
    if (EnemyInf* other = FindEnemy(e, x.Int(0))) other->MarkRemoved();
    return 0;
}

int Op341LinkOn(EnemyInf& e, SptExec&) {
    e.data.aux |= EnemyDataInf::kAuxLinkChildren;
    return 0;
}

int Op342LinkOff(EnemyInf& e, SptExec&) {
    e.data.aux &= ~EnemyDataInf::kAuxLinkChildren;
    return 0;
}

int Op343FollowParent(EnemyInf& e, SptExec& x) {
    EnemyDataInf& d = e.data;
    if (x.Int(0) & 1)
        d.aux |= EnemyDataInf::kAuxFollowParent;
    else
        d.aux &= ~EnemyDataInf::kAuxFollowParent;
    return 0;
}

int Op344Exists(EnemyInf& e, SptExec& x) {
    const bool exists = FindEnemy(e, x.Int(1)) != nullptr;
    *x.IntVar(0) = exists ? 1 : 0;
    return 0;
}

// Frees another enemy's asynchronous contexts and restarts its main one at
// a function. On the running enemy itself the machine notices the restart
// and goes on at the new function.
void Restart(EnemyInf& target, const char* function) {
    target.FreeAsync();
    target.Reset();
    target.StartMain(target.resource, function);
}

int Op800Restart(EnemyInf& e, SptExec& x) {
    const int32_t id = x.NextInt();
    const std::string name(x.NextString());
    if (EnemyInf* other = FindEnemy(e, id)) Restart(*other, name.c_str());
    return 0;
}

int Op802BossEvent(EnemyInf& e, SptExec& x) {
    const int event = x.Int(0);
    EnemyCtrlInf* ctrl = e.Ctrl();
    if (ctrl == nullptr || event < 0) return 0;
    for (int slot = 0; slot < 3; ++slot) {
        if (slot == e.data.bossSlot) continue;
        EnemyInf* boss = ctrl->GetBoss(slot);
        if (boss == nullptr || boss == &e) continue;
        std::vector<EnemyEventInf>& events = boss->data.events;
        if (static_cast<size_t>(event) >= events.size()) continue;
        const EnemyEventInf& ev = events[static_cast<size_t>(event)];
        if (ev.lifeThreshold < 0) continue;
        // The name is copied: the restart may change the boss's events.
        char function[sizeof ev.lifeFunction];
        std::copy(std::begin(ev.lifeFunction), std::end(ev.lifeFunction), function);
        function[sizeof function - 1] = '\0';
        Restart(*boss, function);
    }
    return 0;
}

}  // namespace

void RegisterSpawnOps() {
    SetOp(300, &SpawnOp<kRelative>);
    SetOp(301, &SpawnOp<0>);
    SetOp(304, &SpawnOp<kRelative | kMirrored>);
    SetOp(305, &SpawnOp<kMirrored>);
    SetOp(309, &SpawnOp<kRelative | kNoBoss>);
    SetOp(310, &SpawnOp<kNoBoss>);
    SetOp(311, &SpawnOp<kRelative | kMirrored | kNoBoss>);
    SetOp(312, &SpawnOp<kMirrored | kNoBoss>);
    SetOp(321, &SpawnOp<kRelative>);

    SetOp(302, &Op302AnmFile);
    SetOp(303, &Op303SetSlot);
    SetOp(306, &Op306SetDirectionSlot);
    SetOp(307, &Op307SpriteHere);
    SetOp(308, &Op308Sprite);
    SetOp(313, &Op313Pose);
    SetOp(314, &Op307SpriteHere);
    SetOp(315, &Op315SpriteRotated);
    SetOp(316, &Op316PoseVariant);
    SetOp(317, &Op317Interrupt);
    SetOp(318, &Op318ResetMain);
    SetOp(319, &Op319Rotation);
    SetOp(320, &Op320SlotOffset);
    SetOp(322, &Op322SlotParent);
    SetOp(323, &Op323DeathEffect);
    SetOp(324, &Op324PositionOf);
    SetOp(325, &Op325Colour);
    SetOp(326, &Op326ColourFade);
    SetOp(327, &Op327Alpha);
    SetOp(328, &Op328AlphaFade);
    SetOp(329, &Op329Scale);
    SetOp(330, &Op330ScaleFade);
    SetOp(331, &Op331Alpha2);
    SetOp(332, &Op332Alpha2Fade);
    SetOp(333, &Op333OffsetMove);
    SetOp(334, &Op334Effect);
    SetOp(335, &Op335Scale2);
    SetOp(336, &Op336Layer);
    SetOp(337, &Op337Blend);
    SetOp(338, &Op338SpriteOffset);
    SetOp(339, &Op339SpritePreRun);
    SetOp(340, &Op340Remove);
    SetOp(341, &Op341LinkOn);
    SetOp(342, &Op342LinkOff);
    SetOp(343, &Op343FollowParent);
    SetOp(344, &Op344Exists);
    SetOp(800, &Op800Restart);
    SetOp(801, &Op801PositionOfExisting);
    SetOp(802, &Op802BossEvent);
}

}  // namespace ecl::enemy
