/*
 * Keeps the one global game state that outlives each game task, and gives modules access to it.
 * Statistics go through a clamp when read through a getter and when written through a setter, so a
 * field loaded with an out-of-range number still reads as a legal one. Modules find each other
 * through a per-side table of slots, where a bad side and an empty slot both answer null. Play
 * time is measured between clock marks and handed to the score hooks, while the hash folds
 * statistics, modes, random generator and module digests into one number for comparing a replay
 * with its recording.
 */
#include "game/gamestate.h"

#include <cstring>

#include "core/mother.h"
#include "core/rand.h"
#include "game/game.h"
#include "platform/platform.h"

// Constant-initialised: modules created by other static objects may use it.
constinit GameStateInf g_gameState;
GameScoreHooks* g_gameScoreHooks = nullptr;

void gameDeleteTask(TaskInf* task) {
    if (!task) return;
    // The block starts at the most derived object, wherever the task base sits in it.
    void* block = dynamic_cast<void*>(task);
    // The block address must be taken before this call: dynamic_cast needs a live object, and the
    // destructor ends its life. The memory then goes back through MemCtrlInf::Free, not through
    // delete.
    task->~TaskInf();
    MemCtrlInf::Free(block);
}

// Statistics.

namespace {

constexpr int32_t kPointValueMin = 10'000 * 100;
constexpr int32_t kPointValueMax[GameStatsInf::kRankExtra + 1] = {
    200'000 * 100, 500'000 * 100, 700'000 * 100, 1'000'000 * 100, 500'000 * 100};

}  // namespace

// Rank, stage, continues, frame counts and the point value with its limits stay as they were, so a
// caller that wants those fresh sets them separately.
void GameStatsInf::Reset() {
    misses = 0;
    spare528 = 0;
    status[0].Reset(0);
    status[1].Reset(1);
}

int GameStatsInf::GetRank() const {
    return statClamp(rank, 0, kRankExtra);
}

void GameStatsInf::SetRank(int n) {
    rank = statClamp(n, 0, kRankExtra);
}

int GameStatsInf::GetContinues() const {
    return statClamp(continues, 0, kMaxContinues);
}

void GameStatsInf::SetContinues(int n) {
    continues = statClamp(n, 0, kMaxContinues);
}

void GameStatsInf::CountContinue() {
    continues = statClamp(int64_t{continues} + 1, 0, kMaxContinues);
}

int GameStatsInf::GetPlayFrames() const {
    return statClamp(playFrames, 0, kMaxFrames);
}

void GameStatsInf::SetPlayFrames(int n) {
    playFrames = statClamp(n, 0, kMaxFrames);
}

void GameStatsInf::AddPlayFrames(int n) {
    // The sum is made in 64 bits so that it cannot overflow before the clamp: 999,999,990 plus 20
    // stops at 999,999,999. A negative n can take the count down to 0 but no further.
    playFrames = statClamp(int64_t{playFrames} + n, 0, kMaxFrames);
}

int GameStatsInf::GetStageFrames() const {
    return statClamp(stageFrames, 0, kMaxFrames);
}

void GameStatsInf::SetStageFrames(int n) {
    stageFrames = statClamp(n, 0, kMaxFrames);
}

void GameStatsInf::AddStageFrames(int n) {
    stageFrames = statClamp(int64_t{stageFrames} + n, 0, kMaxFrames);
}

int GameStatsInf::GetStage() const {
    return statClamp(stage, 0, 999);
}

int GameStatsInf::GetStartStage() const {
    return statClamp(startStage, 0, 999);
}

int GameStatsInf::GetPhase() const {
    return statClamp(phase, 0, 999);
}

void GameStatsInf::SetPhase(int n) {
    phase = statClamp(n, 0, 999);
}

int GameStatsInf::GetPracticeCard() const {
    return statClamp(practiceCard, -1, 9'999);
}

void GameStatsInf::SetPracticeCard(int n) {
    practiceCard = statClamp(n, -1, 9'999);
}

int GameStatsInf::GetMissCount() const {
    return statClamp(misses, 0, kMaxMisses);
}

void GameStatsInf::AddStageMiss() {
    misses = statClamp(int64_t{misses} + 1, 0, kMaxMisses);
}

int GameStatsInf::GetPointValue() const {
    // The limits are fields, not constants. Until ResetPointValue or a loaded block sets them both
    // are 0, and every value reads and stores as 0.
    return statClamp(pointValue, pointValueMin, pointValueMax);
}

void GameStatsInf::SetPointValue(int n) {
    pointValue = statClamp(n, pointValueMin, pointValueMax);
}

void GameStatsInf::ResetPointValue(int forRank) {
    pointValueMin = kPointValueMin;
    // The rank is clamped before it indexes the table, so 7 uses the entry of rank 4 and gives a
    // maximum of 50,000,000.
    pointValueMax = kPointValueMax[statClamp(forRank, 0, kRankExtra)];
    pointValue = pointValueMin;
}

// Game state.

GameSideInf* GameStateInf::elem48At(int side) {
    return side >= 0 && side < kSideCount ? &sides[side] : nullptr;
}

void GameStateInf::BindStatus(int side) {
    // gameGetStats answers null for a side until this has run for it. A side outside the table is
    // ignored.
    if (GameSideInf* s = elem48At(side)) s->status = &stats.status[side];
}

void GameStateInf::AddScore(int64_t points) {
    // The sign is tested before the cast, since -5 turned unsigned would become a number close to
    // 2^64.
    if (points > 0) stats.status[0].AddScore(static_cast<uint64_t>(points));
}

void GameStateInf::SetScore(int64_t v) {
    stats.status[0].SetScore(v < 0 ? 0 : static_cast<uint64_t>(v));
}

void GameStateInf::SetGameMode(int mode) {
    // The test looks at the mode being left. Going from normal play to spell practice therefore
    // clears the card too, and the card has to be set after the mode.
    if (gameMode != kGameSpellPractice) stats.practiceCard = -1;
    gameMode = mode;
}

namespace {

bool PlaysReplay() {
    return g_gameTask && g_gameTask->replayMode == 1;
}

}  // namespace

void GameStateInf::StartPlayClock() {
    if (PlaysReplay()) return;
    playClockMark = plat::Get().clock->Seconds();
}

void GameStateInf::AddPlayTime() {
    if (PlaysReplay()) return;
    const int next = g_mother.GetNextScene();
    // Returning here leaves the mark where it was, so the time since then is still counted by a
    // later call unless StartPlayClock moves the mark first.
    if (next == -1 || next == kSceneQuit) return;
    const double now = plat::Get().clock->Seconds();
    const double elapsed = now - playClockMark;
    // A clock that went back adds nothing (NaN fails the test too).
    if (elapsed >= 0.0) {
        const double hundredths = elapsed * 100.0;
        // Fractions are cut off: 1.239 seconds adds 123. The bound is tested first because
        // converting a double of 2^63 or more to int64_t is undefined.
        const int64_t add = hundredths < 0x1p63 ? static_cast<int64_t>(hundredths) : INT64_MAX;
        if (g_gameScoreHooks) g_gameScoreHooks->AddPlayTime(add);
    }
    // Moves even when nothing was added, so after a clock step backwards counting resumes from the
    // new time.
    playClockMark = now;
}

uint64_t GameStateInf::Hash(uint32_t stageClock) const {
    GameDigest h;
    h.Value(stats);
    // The best score a game starts from comes from the score file, not the
    // replay, and only the panel shows it (with its note of it beaten): a
    // playback after a new best keeps in step.
    h.Value(modeBits & ~uint32_t{kModePanel});
    h.Value(gameMode);
    h.Value(stageClock);
    // The words that decide the generator's next draws.
    const RandInf& r = g_rand[kRandGameplay];
    h.Value(r.state);
    h.Value(r.low);
    h.Value(r.high);
    h.Value(r.range);
    h.Value(r.last);
    // The digest depends on the order of its bytes, so two runs compare equal only if the table's
    // entries, and the values above, are fed in the same order.
    for (const GameDigestEntry& entry : gameDigestTable()) entry.digest(h);
    return h.Result();
}

uint64_t gameStateHash(uint32_t stageClock) {
    return g_gameState.Hash(stageClock);
}

// Side table access.

namespace {

const GameSideInf* Side(int side) {
    return g_gameState.elem48At(side);
}

}  // namespace

BulletInf* gameGetBullets(int side) {
    const GameSideInf* s = Side(side);
    return s ? s->bullets.Get() : nullptr;
}

PlayerInf* gameGetPlayer(int side) {
    const GameSideInf* s = Side(side);
    return s ? s->player.Get() : nullptr;
}

EnemyCtrlInf* gameGetEnemyCtrl(int side) {
    const GameSideInf* s = Side(side);
    return s ? s->enemyCtrl.Get() : nullptr;
}

ItemInf* gameGetItems(int side) {
    const GameSideInf* s = Side(side);
    return s ? s->items.Get() : nullptr;
}

CardInf* gameGetCard(int side) {
    const GameSideInf* s = Side(side);
    return s ? s->card.Get() : nullptr;
}

LaserInf* gameGetLaser(int side) {
    const GameSideInf* s = Side(side);
    return s ? s->laser.Get() : nullptr;
}

BombInf* gameGetBomb(int side) {
    const GameSideInf* s = Side(side);
    return s ? s->bomb.Get() : nullptr;
}

SmallScoreInf* gameGetSmallScore(int side) {
    const GameSideInf* s = Side(side);
    return s ? s->smallScore.Get() : nullptr;
}

EffectInf* gameGetEffectInf(int side) {
    const GameSideInf* s = Side(side);
    return s ? s->effect.Get() : nullptr;
}

PlayerStatusInf* gameGetStats(int side) {
    const GameSideInf* s = Side(side);
    return s ? s->status : nullptr;
}

HitCtrlInf* gameGetHitCtrl(int side) {
    const GameSideInf* s = Side(side);
    return s ? s->hitCtrl.Get() : nullptr;
}

WeaponStoneInf* gameGetWeaponStone(int side) {
    const GameSideInf* s = Side(side);
    return s ? s->weaponStone.Get() : nullptr;
}

GameStatsInf* gameGetStageInfo() {
    return &g_gameState.stats;
}
