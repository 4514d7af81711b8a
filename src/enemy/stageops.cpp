// Enemy instructions through which the stage script and the bosses drive
// the rest of the game: sounds and shakes, dialogue and its waits, spell
// cards and their flags, the stage phase, the game speed, the stage logo,
// the background's fog and labels, and score: opcodes 516-520, 522-524, 528,
// 531-534, 536, 537, 541, 548, 551, 561, 562, 622 and 630. The waits (519,
// 520) answer -1 while they hold; every other one answers 0.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>

#include "bullet/bullet.h"
#include "bullet/laser.h"
#include "core/fog.h"
#include "core/scalarops.h"
#include "core/screen.h"
#include "core/timer.h"
#include "enemy/card.h"
#include "enemy/enemy.h"
#include "enemy/enemyctl.h"
#include "enemy/enemyhooks.h"
#include "enemy/enemyops.h"
#include "game/background.h"
#include "game/front.h"
#include "game/game.h"
#include "game/gamestate.h"
#include "script/eclvm.h"

namespace ecl::enemy {
namespace {

// This is bit 0 of life.flags. Op562CardScaling ORs bit 0 of its operand straight into the flags,
// so it relies on this value being 1.
constexpr uint32_t kLifeCardScaling = 0x1;
// Op520WaitBosses polls slots 0 to 2; a boss in a higher slot does not hold the wait.
constexpr int kWaitedBossSlots = 3;

// The card is looked up by the enemy's side on each call, and callers treat null as having no card
// to act on.
CardInf* Card(EnemyInf& e) {
    return gameGetCard(e.side);
}

int Op516Sound(EnemyInf& e, SptExec& x) {
    enemyHooks().PlaySound(x.Int(0), e.data.motion.position.x);
    return 0;
}

int Op517Shake(EnemyInf&, SptExec& x) {
    ScreenInf::Create(ScreenInf::kShakeRamp, x.Int(0), x.Int(1), x.Int(2), 0, 0);
    return 0;
}

// Starting a dialogue also clears the field on the enemy's side: bullets, then lasers, then
// enemies. Each step has its own null test, so a missing front does not stop the clearing.
int Op518Dialogue(EnemyInf& e, SptExec& x) {
    const int32_t index = x.Int(0);
    if (FrontInf* front = FrontInf::GetInstance()) front->StartMsg(index);
    if (BulletInf* bullets = gameGetBullets(e.side)) bullets->CancelAll(0);
    if (LaserInf* lasers = gameGetLaser(e.side)) lasers->CancelAll(0, false);
    if (EnemyCtrlInf* ctrl = e.Ctrl()) ctrl->KillAll();
    return 0;
}

int Op519WaitDialogue(EnemyInf&, SptExec&) {
    const FrontInf* front = FrontInf::GetInstance();
    // With no front the wait ends at once, so a script cannot hang on a dialogue that nothing
    // could finish.
    return front != nullptr && front->IsMsgActive() ? -1 : 0;
}

int Op520WaitBosses(EnemyInf& e, SptExec&) {
    EnemyCtrlInf* ctrl = e.Ctrl();
    if (ctrl == nullptr) return 0;
    for (int slot = 0; slot < kWaitedBossSlots; ++slot) {
        if (ctrl->GetBoss(slot) != nullptr) return -1;
    }
    return 0;
}

// Spell card start; `rankShift` is added to the rank (-1 keeps the id).
template <int kRankShift>
int OpCardStart(EnemyInf& e, SptExec& x) {
    // The Next calls consume operands in sequence, so their order must stay id, frames, record,
    // name. For the shifted forms, id 20 at rank 3 becomes 23 with shift 0, 22 with shift 1 and 21
    // with shift 2.
    int32_t id = x.NextInt();
    const int32_t frames = x.NextInt();
    const int32_t record = x.NextInt();
    const std::string_view field = x.NextBytes();
    // The unscrambled text lives in this local string, which keeps the pointer given to Start
    // valid for the whole call.
    const std::string name =
        cardUnscrambleName(reinterpret_cast<const uint8_t*>(field.data()), field.size());
    // The id is a script value: the sum wraps as the script's integers do.
    if (kRankShift >= 0) id = ops::WrapAdd(id, ops::WrapSub(g_gameState.GetRank(), kRankShift));
    if (CardInf* card = Card(e)) card->Start(id, name.c_str(), frames, record);
    EnemyLifeInf& life = e.data.life;
    life.flags |= kLifeCardScaling;
    // The fine life is rebuilt from the whole life in units of 1/kCardScale, dropping any finer
    // remainder it held. The product is taken in 64 bits and clamped, because life comes from the
    // script and could overflow 32 bits.
    life.fineLife = static_cast<int32_t>(
        std::clamp<int64_t>(int64_t{life.life} * kCardScale, INT32_MIN, INT32_MAX));
    // The enemy's clock restarts with the card, even when the side has no card object.
    e.data.clock.Set(0);
    return 0;
}

int Op523CardEnd(EnemyInf& e, SptExec&) {
    if (CardInf* card = Card(e)) card->End();
    // Only the scaling bit goes; fineLife keeps the value it has reached.
    e.data.life.flags &= ~kLifeCardScaling;
    return 0;
}

int Op524Phase(EnemyInf& e, SptExec& x) {
    const int32_t phase = x.Int(0);
    // A running game task carries out the phase change itself; the state is written directly only
    // when there is none.
    if (g_gameTask != nullptr) {
        g_gameTask->SetPhase(phase);
    } else {
        g_gameState.SetStagePhase(phase);
    }
    // Op564CountDefeat compares this phase with the current stage phase, so the enemy that changes
    // the phase takes the new one as its own.
    e.data.spawnPhase = phase;
    // Weight 0 makes Op564CountDefeat pass the enemy over until opcode 500 or 563 gives it a
    // weight again.
    e.data.killWeight = 0;
    return 0;
}

int Op534Marks(EnemyInf&, SptExec& x) {
    enemyHooks().SetMarkCount(x.Int(0));
    return 0;
}

int Op536NoDecay(EnemyInf& e, SptExec&) {
    if (CardInf* card = Card(e)) card->flags |= CardInf::kNoDecay;
    return 0;
}

int Op537NoAura(EnemyInf& e, SptExec&) {
    if (CardInf* card = Card(e)) card->DeleteAura();
    return 0;
}

int Op541GameSpeed(EnemyInf&, SptExec& x) {
    // Every timer scales by it: a factor that is not a finite, non-negative
    // number is ignored.
    const float factor = x.Float(0);
    // NaN and negative values already fail the comparison; isfinite is what keeps out positive
    // infinity. Zero is accepted.
    if (std::isfinite(factor) && factor >= 0.0f) gameSpeed = factor;
    return 0;
}

int Op548StageLogo(EnemyInf&, SptExec&) {
    if (FrontInf* front = FrontInf::GetInstance()) front->ShowStageLogo();
    return 0;
}

int Op551Fog(EnemyInf&, SptExec& x) {
    const int32_t frames = x.Int(0);
    const int32_t mode = x.Int(1);
    const auto colour = static_cast<uint32_t>(x.Int(2));
    const float nearZ = x.Float(3);
    const float farZ = x.Float(4);
    float components[4];
    // Components come out lowest byte first and stay in 0..255: 0x80FF4020 gives 32, 64, 255, 128.
    for (int i = 0; i < 4; ++i) components[i] = static_cast<float>((colour >> (8 * i)) & 0xFFu);
    FogInf fog;
    fog.Set(nearZ, farZ, components);
    if (BackGroundInf* bg = BackGroundInf::Get(0)) bg->StartFogChange(frames, mode, fog);
    return 0;
}

int Op561LowerBanner(EnemyInf& e, SptExec& x) {
    if (CardInf* card = Card(e)) {
        // Only bit 0 counts: 3 sets the flag, 2 clears it.
        if (x.Int(0) & 1) {
            card->flags |= CardInf::kLowerBanner;
        } else {
            card->flags &= ~CardInf::kLowerBanner;
        }
    }
    return 0;
}

int Op562CardScaling(EnemyInf& e, SptExec& x) {
    EnemyLifeInf& life = e.data.life;
    // Replaces the scaling bit and keeps the other flags. Unlike a card start, it does not rebuild
    // fineLife.
    life.flags = (life.flags & ~kLifeCardScaling) | (static_cast<uint32_t>(x.Int(0)) & 1u);
    return 0;
}

int Op622BackgroundLabel(EnemyInf&, SptExec& x) {
    if (BackGroundInf* bg = BackGroundInf::Get(0)) bg->JumpToLabel(x.Int(0));
    return 0;
}

int Op630Score(EnemyInf& e, SptExec& x) {
    const int32_t points = x.Int(0);
    // The same number goes to the score and to the popup, so what is shown is the amount passed to
    // AddScore.
    g_gameState.AddScore(points);
    enemyHooks().ShowScorePopup(e.side, e.data.motion.position, points);
    return 0;
}

}  // namespace

void RegisterStageOps() {
    SetOp(516, Op516Sound);
    SetOp(517, Op517Shake);
    SetOp(518, Op518Dialogue);
    SetOp(519, Op519WaitDialogue);
    SetOp(520, Op520WaitBosses);
    // Shift -1 leaves the id alone, so 522 and 528 behave identically.
    SetOp(522, OpCardStart<-1>);
    SetOp(528, OpCardStart<-1>);
    SetOp(531, OpCardStart<0>);
    SetOp(532, OpCardStart<1>);
    SetOp(533, OpCardStart<2>);
    SetOp(523, Op523CardEnd);
    SetOp(524, Op524Phase);
    SetOp(534, Op534Marks);
    SetOp(536, Op536NoDecay);
    SetOp(537, Op537NoAura);
    SetOp(541, Op541GameSpeed);
    SetOp(548, Op548StageLogo);
    SetOp(551, Op551Fog);
    SetOp(561, Op561LowerBanner);
    SetOp(562, Op562CardScaling);
    SetOp(622, Op622BackgroundLabel);
    SetOp(630, Op630Score);
}

}  // namespace ecl::enemy
