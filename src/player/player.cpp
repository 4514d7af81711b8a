/*
 * Runs a player through its states, one Calc a frame: buttons first, then the code of the present
 * state, then flashing, sprite, timers, shots and kill chain. A strike leads from Hit to the hit
 * window; a bomb there returns to alive, otherwise Die, the dying state, Respawn and the entering
 * glide follow. One state timer serves all states and is set to a new value at each change of
 * state. The position lives in fixedPos in 1/128 pixel, and pos is the float copy made from it, so
 * both must change together. Other modules are reached through a replaceable hooks object.
 */
#include "player/player.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/log.h"
#include "core/pad.h"
#include "core/soundmgr.h"
#include "enemy/enemyctl.h"
#include "game/game.h"
#include "game/game_modules.h"
#include "game/gamestate.h"
#include "sprite/effect.h"

namespace {

constexpr int kSoundPlayerHit = 2;
constexpr int kSoundHitAbsorbed = 45;
constexpr int kEffectFocusMarker = 19;
constexpr int kEffectDeath = 21;
constexpr int kEffectHit = 22;
constexpr int kItemPower = 1;
constexpr uint32_t kItemColour = 0xffffffffu;
constexpr uint32_t kPlayerFlashBlue = 0xff0000ffu;
constexpr uint32_t kPlayerFlashRed = 0xffff0000u;

PlayerHooks g_defaultHooks;
// Points at the defaults from the start, so playerHooks can be dereferenced before anything is
// installed. An installed object is not owned here and must outlive its use.
PlayerHooks* g_hooks = &g_defaultHooks;

// Direction table (dx, dy) by direction 0..8.
constexpr int kDirections[9][2] = {{0, 0},   {0, -1}, {0, 1},  {-1, 0}, {1, 0},
                                   {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};

// Diagonals are tested before single buttons, which would otherwise match first. Opposite buttons
// do not cancel out: up with down gives 2 (down), left with right gives 3 (left). Codes from 5 up
// are the diagonals, which Move relies on to choose the speed.
int DirectionOf(uint32_t held) {
    auto all = [&](uint32_t m) { return (held & m) == m; };
    if (all(kButtonUp | kButtonLeft)) return 5;
    if (all(kButtonDown | kButtonLeft)) return 7;
    if (all(kButtonUp | kButtonRight)) return 6;
    if (all(kButtonDown | kButtonRight)) return 8;
    if (held & kButtonDown) return 2;
    if (held & kButtonUp) return 1;
    if (held & kButtonLeft) return 3;
    if (held & kButtonRight) return 4;
    return 0;
}

// Power lost at a death: a share of a level by the level held.
int PowerLoss(int level, int perLevel) {
    // With 100 per level, the loss is 100 from level 4 up, 80 at level 3, 60 at level 2 and 50
    // below that.
    if (level >= 4) return perLevel;
    if (level == 3) return perLevel * 80 / 100;
    if (level == 2) return perLevel * 60 / 100;
    return perLevel * 50 / 100;
}

// A fixed-point coordinate moved by a step of any size, kept within the limits;
// 64-bit so that no step read from a table can overflow it.
int32_t StepClamped(int32_t v, int64_t step, int32_t lo, int32_t hi) {
    // Narrowing back is lossless because the clamped value lies between two 32-bit limits.
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{v} + step, lo, hi));
}

}  // namespace

PlayerHooks& playerHooks() {
    return *g_hooks;
}

void playerSetHooks(PlayerHooks* hooks) {
    g_hooks = hooks != nullptr ? hooks : &g_defaultHooks;
}

// The hit manager comes second, after a successful load. If it fails the player is deleted again,
// so a caller gets either both or null.
PlayerInf* PlayerInf::Create(int side) {
    PlayerInf* player = taskCreate<PlayerInf>("PlayerInf", side);
    if (player == nullptr) return nullptr;
    if (playerHooks().CreateHitCtrl(side) != 0) return taskDelete(player);
    return player;
}

void PlayerInf::DeleteForSide(int side) {
    GameSideInf* rec = g_gameState.elem48At(side);
    if (rec == nullptr) return;
    rec->DeleteHitCtrl();
    rec->DeletePlayer();
}

PlayerInf::PlayerInf() {
    DebugTrace("initialize PlayerInf\n");
}

// The calc and draw functions go first, so neither can run on a player being taken apart. The
// shots are cleared only after a complete load, since Load sets them up last.
PlayerInf::~PlayerInf() {
    DebugTrace("shutdown PlayerInf\n");
    RemoveFuncs();
    if (loaded_) shots.ClearAll();
    if (anm != nullptr && g_sprtCtrl != nullptr) {
        // With the end flag the files stay loaded for what follows; only their sprites go.
        if (g_gameState.GetEndFlag()) {
            g_sprtCtrl->DeleteSlotSprts(kAnmSlot + side, false);
            g_sprtCtrl->DeleteSlotSprts(kAnmSlot + 1 + side, false);
        } else {
            g_sprtCtrl->ReleaseAnim(kAnmSlot + side);
            g_sprtCtrl->ReleaseAnim(kAnmSlot + 1 + side);
        }
    }
    // These two sprites come from the effect and stone menu groups, so releasing the player's own
    // animation slots does not remove them.
    if (g_sprtCtrl != nullptr) {
        focusMarker.Delete();
        killChain.gauge.Delete();
    }
    sprite.FreeUserData();
    // Cleared only while the record still names this player, so a successor that has registered
    // itself stays in place.
    if (sideRec != nullptr && sideRec->player.Get() == this) sideRec->player.Clear();
}

int PlayerInf::LoadShotTable(ShotTableInf* out, const char* name) {
    return out != nullptr && out->Load(name) == 0 ? 0 : -1;
}

int PlayerInf::Load(int sideIndex) {
    sideRec = g_gameState.elem48At(sideIndex);
    if (sideRec == nullptr) {
        g_log.ErrorPrintf("%s", kBrokenData);
        return -1;
    }
    side = sideIndex;
    // Registered before the files load. If loading fails, the destructor takes the entry out
    // again.
    sideRec->player.Set(this);
    if (g_sprtCtrl != nullptr) g_sprtCtrl->SetSide(side);

    PlayerStatusInf* status = gameGetStats(side);
    // Character 1 loads pl01.anm and pl01.sht; without a status it is character 0. The same buffer
    // serves both names, one after the other.
    const int chara = status != nullptr ? status->GetChara() : 0;
    char name[32];
    std::snprintf(name, sizeof name, "pl%02d.anm", chara);
    anm = preloadAnimWait(kAnmSlot + side, name);
    std::snprintf(name, sizeof name, "pl%02d.sht", chara);
    if (anm == nullptr && preloadAnimWaitGivenUp()) return -1;  // no fault of the file
    if (anm == nullptr || LoadShotTable(&sht, name) != 0) {
        g_log.ErrorPrintf("%s", kBrokenData);
        return -1;
    }
    // From here on the sprite may run and be drawn, and the destructor clears the shots. The
    // failing returns above leave this false.
    loaded_ = true;
    shots.Init(*this, side);
    AttachCalc(funcAddCalcDisabled(kCalcPriority, &FuncThunk<&PlayerInf::Calc>::Call, this));
    AttachDraw(funcAddDrawDisabled(kDrawPriority, &FuncThunk<&PlayerInf::Draw>::Call, this));

    // Move uses them as 0 standing, 1 starting left, 2 stopping from left, 3 starting right and 4
    // stopping from right.
    for (int i = 0; i < 5; ++i) scripts[i] = i;
    SetupSprite(scripts[0]);
    SetPos(0.0f, 400.0f);
    LoadSpeeds();
    // Maximum power is 100 for each level in the table: four levels give 400.
    if (status != nullptr) {
        // The table's level count is not trusted to stay inside 32 bits.
        status->SetMaxPower(statClamp(int64_t{sht.PowerLevels()} * 100, INT32_MIN, INT32_MAX));
        status->SetPowerPerLevel(ShotTableInf::kPowerPerLevel);
    }
    stateTimer.Set(0);
    invincible.Set(0);
    optionSmoothing = 30;
    optionCount = 0;
    speedFactor = 1.0f;
    // Options wait at y -400 pixels, far above the playfield, until they are placed.
    ForEachOption([&](PlayerOptionInf& o) {
        o.current.y = -400 * 128;
        o.side = side;
        o.sideRec = sideRec;
    });
    playerFlags &= ~kFlagSecondBomb;
    killChain.Init(side);
    return 0;
}

void PlayerInf::SetupSprite(int script) {
    if (anm != nullptr) anm->SetupSprtNoParent(&sprite, script);
}

void PlayerInf::LoadSpeeds() {
    // Pixels become whole 1/128 steps, with the fraction cut off: 4.5 pixels a frame becomes 576.
    for (int i = 0; i < 4; ++i) speeds[i] = mathTruncToInt(sht.Speed(i) * 128.0f);
}

void PlayerInf::ResetItemAndHitParams() {
    collectSpeed = 5.0f;
    pickupRadius = 30.0f;
    attractRadius = 70.0f;
    collectLineY = 128.0f;
    hitRadius = 3.0f;
    hitRadiusFocused = 3.0f;
}

// The float position is read back from the fixed one so that the two agree to 1/128 pixel. There
// is no clamping here: Respawn needs y 480, which lies below the playfield limit of 432.
void PlayerInf::SetPos(float x, float y) {
    fixedPos = {mathTruncToInt(x * 128.0f), mathTruncToInt(y * 128.0f)};
    pos = fixedPos.ToFVector();
    SnapOptions(1);
}

float PlayerInf::AngleFrom(const FVector& point) const {
    // Y grows downwards, so pi/2 points straight down; atan2 of two zeros would give 0, to the
    // right.
    if (point.x == pos.x && point.y == pos.y) return kHalfPi;
    return std::atan2(pos.y - point.y, pos.x - point.x);
}

float PlayerInf::AngleTo(const FVector& point) const {
    if (point.x == pos.x && point.y == pos.y) return kHalfPi;
    return std::atan2(point.y - pos.y, point.x - pos.x);
}

// A running main attack is tested before the focus and so wins over it. The second index is 0 for
// the normal stone, 1 for the slow stone and 2 for the main attack.
int PlayerInf::GetShotSet() const {
    PlayerStatusInf* status = gameGetStats(0);
    if (status == nullptr) return 0;
    if (playerHooks().StoneAttackState(0) == 1)
        return sht.DamageCap(status->GetStoneLevel(kStoneSlow), 2);
    if (focused) return sht.DamageCap(status->GetStoneLevel(kStoneSlow), 1);
    return sht.DamageCap(status->GetStoneLevel(kStoneNormal), 0);
}

void PlayerInf::Enable() {
    TaskInf::Enable();
    SetupOptions(-1);
}

void PlayerInf::ReadInput() {
    // Cleared first, so a missing input task or device reads as no buttons instead of last
    // frame's.
    held_ = pressed_ = 0;
    if (g_inputTask == nullptr) return;
    const int record = g_inputTask->GetPlayerDevice(side);
    if (record < 0 || record >= InputInf::kRecordCount || g_inputState[record] == nullptr) return;
    held_ = g_inputState[record]->TestHeld(~0u);
    pressed_ = g_inputState[record]->TestPressed(~0u);
}

int PlayerInf::Calc() {
    if (g_sprtCtrl != nullptr) g_sprtCtrl->SetSide(side);
    ReadInput();
    PlayerHooks& hooks = playerHooks();

    // The tests are chained so that a change can take effect in the same frame: an entry that ends
    // here goes on to move as alive, and a death in the hit window reaches CalcDying at once. A
    // bomb in the hit window is the exception; movement resumes in the next frame.
    if (state == kEntering) CalcEntering();
    if (state == kAlive) {
        if (stateTimer.IsAtMost(1)) SetupSprite(scripts[0]);
        const bool blocked = g_gameTask != nullptr && g_gameTask->TestFlag19();
        if (!blocked && hooks.CanBomb(side) && Pressed(kButtonBomb)) hooks.StartBomb(side);
        Move();
    } else if (state == kHitWindow) {
        // Expiry is tested before the button. With a window of 8, counts 0 to 7 still accept a
        // bomb, and one pressed at count 8 comes too late.
        if (stateTimer.IsAtLeast(deathbombWindow)) {
            Die();
        } else if (Pressed(kButtonBomb) && hooks.CanBomb(side)) {
            hooks.StartBomb(side);
            // Starting at 60 instead of 0 keeps the alive branch from setting up the standing
            // sprite again.
            stateTimer.Set(60);
            state = kAlive;
        }
    }
    if (state == kDying) CalcDying();

    FlashInvincible();
    // Reset after Move has used it, so a changed factor lasts for one frame and has to be set
    // again before the next.
    speedFactor = 1.0f;
    if (loaded_) {
        sprite.RunScript();
        sprite.SetScale(1.0f, 1.0f);
    }
    stateTimer.Tick();
    frameTimer.Tick();
    shots.Calc();
    killChain.Calc();
    return kFuncNext;
}

void PlayerInf::CalcEntering() {
    PlayerHooks& hooks = playerHooks();
    const int32_t count = stateTimer.current;
    // Respawn sets the timer to 0 inside Calc, whose tick follows, so the first count seen here is
    // normally 1. Testing for 0 alone would miss it.
    if (count <= 1) SetupSprite(scripts[0]);
    // Glides from y 480 up to y 400 over 60 frames.
    fixedPos.y = static_cast<int32_t>(int64_t{count} * -10240 / 60 + 61440);
    // At count 30 the height is 61440 - 5120 = 56320, or 440 pixels. That is still below the
    // playfield limit, so the glide writes the position directly; ApplyStep would clamp it to 432.
    pos.y = static_cast<float>(fixedPos.y) / 128.0f;
    SnapOptions(1);
    // Drops the trail left from before the death.
    std::fill(std::begin(history), std::end(history), fixedPos);
    // From halfway on, a 640-pixel circle, larger than the playfield, removes bullets and lasers
    // in every frame, cancel-proof lasers included, and a one-frame hit circle goes with the
    // player.
    if (count >= 30) {
        hooks.CancelBullets(side, pos, 640.0f);
        hooks.CancelLasers(side, pos, 640.0f, false);
        hooks.AddHitCircle(side, pos, 120.0f, 0.0f, 1, 10, true);
    } else {
        // The circle widens around the place of death: 64 pixels at count 0, 320 at count 15.
        // Cancel-proof lasers go only within a quarter of it, 80 pixels at count 15.
        const float r = static_cast<float>(count) * 512.0f / 30.0f + 64.0f;
        hooks.CancelLasers(side, deathPos, r, true);
        hooks.CancelLasers(side, deathPos, r / 4.0f, false);
    }
    if (count >= 60) {
        RestoreOptions();
        state = kAlive;
        stateTimer.Set(0);
    }
}

void PlayerInf::CalcDying() {
    PlayerHooks& hooks = playerHooks();
    PlayerStatusInf* status0 = gameGetStats(0);
    // Happens once, three counts into the death. Power must be reduced before SetupOptions, which
    // builds the options for the level that is left.
    if (stateTimer.Equals(3)) {
        if (status0 != nullptr) {
            status0->ReducePower(PowerLoss(status0->GetPowerLevel(), status0->GetPowerPerLevel()));
        }
        const float base = AngleTo({0.0f, pos.y - 224.0f, 0.0f});
        constexpr float kStep = kPi / 28.0f;
        // Seven items pi/28 apart, about 6.4 degrees, starting 22.5 degrees to one side of that
        // aim.
        for (int i = 0; i < 7; ++i) {
            hooks.SpawnItem(kItemPower, pos, kItemColour, base + i * kStep - 3.5f * kStep, 3.0f, 0,
                            0, -1);
        }
        SetupOptions(-1);
    }
    if (!stateTimer.IsAtLeast(30)) return;
    // Die has already taken the life, so a player with 0 in stock is still playing and -1 ends the
    // game.
    const bool gameOver = status0 != nullptr && status0->GetLives() < 0;
    if (gameOver && stateTimer.Equals(30)) {
        if (!hooks.IsReplayPlaying()) hooks.OpenGameOverMenu();
        // Moves the timer past 30, so the next run goes on to Respawn instead of opening the menu
        // again. A replay takes the same path without the menu.
        stateTimer.Tick();
        return;
    }
    Respawn();
}

void PlayerInf::Respawn() {
    state = kEntering;
    gameSpeed = 1.0f;
    playerHooks().AddHitCircle(side, pos, 32.0f, 16.0f, 30, 150, false);
    // Bombs are refilled to the starting stock only when fewer than two are left; a stock of three
    // is kept as it is.
    if (PlayerStatusInf* status0 = gameGetStats(0); status0 != nullptr && status0->GetBombs() < 2) {
        status0->SetBombs(status0->GetStartBombs());
    }
    // Saved before SetPos moves the player away, because CalcEntering centres its widening laser
    // cancel here.
    deathPos = pos;
    SetPos(0.0f, 480.0f);
    // The count also runs down during the 60-frame entry, which leaves about 220 frames once the
    // player can move.
    invincible.Set(280);
    stateTimer.Set(0);
}

// Counts invincibility down in whatever state the player is. The blue flash has priority: the red
// highlight, four counts out of eight, shows only when no invincibility is left.
void PlayerInf::FlashInvincible() {
    if (invincible.current > 0) {
        invincible.Dec();
        if (stateTimer.Every(3)) {
            sprite.SetColor2(kPlayerFlashBlue);
            sprite.SetColorMode(1);
        } else {
            sprite.SetColorMode(0);
        }
        return;
    }
    sprite.SetColorMode(0);
    if ((playerFlags & kFlagHighlight) != 0 && stateTimer.Mod(8) < 4) {
        sprite.SetColor2(kPlayerFlashRed);
        sprite.SetColorMode(1);
    }
}

void PlayerInf::Move() {
    direction = DirectionOf(held_);
    const int dx = kDirections[direction][0];
    const int dy = kDirections[direction][1];

    const EnemyCtrlInf* ctrl = sideRec != nullptr ? sideRec->enemyCtrl.Get() : nullptr;
    // Focus needs at least one enemy and a frame timer of 4 or more; without these the slow button
    // has no effect on speed or options.
    if (ctrl != nullptr && ctrl->GetEnemyCount() > 0 && frameTimer.IsAtLeast(4)) {
        const bool slow = Held(kButtonSlow);
        if (slow != focused) focusSwitchPos = fixedPos;
        focused = slow;
    } else {
        focused = false;
        optionSmoothing = 30;
    }

    if (focused) {
        if (focusMarker.id == 0) {
            EffectInf* effect = gameGetEffectInf(side);
            SprtGroupInf* group =
                effect != nullptr ? effect->GetAnmGroup(EffectInf::kGroupEffect) : nullptr;
            if (group != nullptr &&
                group->CreateSprt(&focusMarker, "effect", kEffectFocusMarker, kOwnLayer).id != 0) {
                focusMarker.SetScale2(1.0f, 1.0f);
            }
        }
    } else if (focusMarker.id != 0) {
        // The marker is not deleted: it gets interrupt 1 and the id is forgotten, so focusing
        // again makes a new one.
        if (focusMarker.IsAlive()) focusMarker.Interrupt(1);
        focusMarker.id = 0;
    }

    const bool diagonal = direction >= 5;
    // The four speeds are 0 normal, 1 focused, 2 diagonal and 3 focused diagonal. Diagonals have
    // their own entries because the chosen speed is applied to x and y in full.
    const int32_t s = focused ? speeds[diagonal ? 3 : 1] : speeds[diagonal ? 2 : 0];
    // A speed from a damaged table may be any int32: the step is kept in 64 bits.
    const auto scaled = [&](int d) {
        return mathTruncToInt(static_cast<float>(int64_t{d} * s) * speedFactor);
    };
    const int32_t stepX = scaled(dx);
    const int32_t stepY = scaled(dy);

    // A script is set up only when the horizontal direction changes, so holding a button does not
    // restart it. Going straight from left to right skips the stopping script.
    const int32_t previousX = lastStep[0];
    if (stepX < 0 && previousX >= 0) {
        SetupSprite(scripts[1]);
    } else if (stepX == 0 && previousX < 0) {
        SetupSprite(scripts[2]);
    }
    if (stepX > 0 && previousX <= 0) {
        SetupSprite(scripts[3]);
    } else if (stepX == 0 && previousX > 0) {
        SetupSprite(scripts[4]);
    }
    // Keeps the wanted step, not the clamped one, so pushing against the edge still counts as
    // moving and holds the sideways sprite.
    lastStep[0] = stepX;
    lastStep[1] = stepY;

    ApplyStep(stepX, stepY);
    if (focusMarker.id != 0) {
        if (SprtInf* marker = focusMarker.GetSprt()) marker->SetOffset(pos);
    }
    // The newest position is at index 0 and the oldest drops off the end. Copying backwards is
    // needed because the ranges overlap. Standing still leaves the trail as it is.
    if (stepX != 0 || stepY != 0) {
        std::copy_backward(std::begin(history), std::end(history) - 1, std::end(history));
        history[0] = fixedPos;
    }
    // Counts the frames since the options were released; at 30 the option count drops to 0, after
    // a last update.
    if ((playerFlags & kFlagOptionsReleased) != 0) ++optionReleaseCount;
    ForEachOption([this](PlayerOptionInf& o) { UpdateOption(o); });
    if (optionReleaseCount >= kOptionReleaseFrames) optionCount = 0;
}

void PlayerInf::ApplyStep(int32_t dx, int32_t dy) {
    // Game speed is applied here and speedFactor in Move: a step of 512 at game speed 0.5 moves
    // 256, or 2 pixels. stepF keeps the step from before the clamp.
    stepF = {static_cast<float>(dx) * gameSpeed, static_cast<float>(dy) * gameSpeed, 0.0f};
    fixedPos.x = StepClamped(fixedPos.x, mathTruncToInt(stepF.x), kMinX, kMaxX);
    fixedPos.y = StepClamped(fixedPos.y, mathTruncToInt(stepF.y), kMinY, kMaxY);
    pos = fixedPos.ToFVector();
}

void PlayerInf::Hit() {
    PlayerHooks& hooks = playerHooks();
    // Enemies are marked and the card bonus is lost even when the main attack absorbs the hit.
    enemyCtrlMarkPlayerMiss(gameGetEnemyCtrl(0));
    hooks.LoseCardBonus(side);
    // The main stone attack takes the hit instead.
    if (hooks.StoneAttackState(side) == 1) {
        hooks.SetStoneAttackState(side, 2);
        g_soundManager.PlaySE(kSoundHitAbsorbed, 0);
        // The attack state is now 2 and absorbs no more, so without these frames a contact right
        // afterwards would open the hit window.
        invincible.Set(4);
        return;
    }
    g_soundManager.PlaySE(kSoundPlayerHit, 0);
    if (EffectInf* effect = gameGetEffectInf(side)) {
        if (SprtGroupInf* group = effect->GetAnmGroup(EffectInf::kGroupEffect)) {
            group->CreateSprite(nullptr, "effect", kEffectHit, &pos, 0.0f, kOwnLayer);
        }
    }
    hooks.LoseCardBonus(side);
    // The hit window is measured from 0, so the timer has to be restarted along with the state.
    stateTimer.Set(0);
    state = kHitWindow;
    invincible.Set(6);
    SetupSprite(scripts[0]);
    deathbombWindow = 8;
}

// The life is taken here and not in Hit, so a bomb inside the hit window saves it. Restarting the
// timer matters because CalcDying acts at fixed counts.
void PlayerInf::Die() {
    PlayerHooks& hooks = playerHooks();
    enemyCtrlMarkPlayerMiss(gameGetEnemyCtrl(0));
    effectSpawnTrackedSprite(gameGetEffectInf(side), EffectInf::kGroupEffect, kEffectDeath, pos,
                             0.0f);
    if (PlayerStatusInf* status = gameGetStats(side)) {
        status->AddLives(-1);
        status->AddMissCount(1);
    }
    if (PlayerStatusInf* status0 = gameGetStats(0)) {
        for (int colour = kColorRed; colour <= kColorGreen; ++colour) {
            status0->AddColorLevel(colour, -2);
        }
        status0->AddGauge(-500);
    }
    state = kDying;
    stateTimer.Set(0);
    invincible.Set(180);
    SetupSprite(scripts[0]);
    ForEachOption([](PlayerOptionInf& o) {
        o.state = 0;
        o.mainSprite.Interrupt(1);
        o.glowSprite.Interrupt(1);
    });
    optionCount = 0;
    hooks.LoseCardBonus(side);
    if (EnemyCtrlInf* ctrl = gameGetEnemyCtrl(side)) {
        ctrl->AddMissCount(1);
        ctrl->SetNoMissFlag(0);
    }
    g_gameState.stats.AddStageMiss();
}

// Undoes what a stage may have changed, speeds and script numbers included. The position is kept,
// and the trail is filled with it.
void PlayerInf::ResetForStage() {
    state = kAlive;
    stateTimer.Set(0);
    frameTimer.Set(0);
    if (g_sprtCtrl != nullptr) focusMarker.Delete();
    focusMarker.id = 0;
    shots.ClearAll();
    RestoreOptions();
    SetupOptions(-1);
    speedFactor = 1.0f;
    playerFlags &= ~kFlagSecondBomb;
    std::fill(std::begin(history), std::end(history), fixedPos);
    damageMultiplier = 1.0f;
    LoadSpeeds();
    ResetItemAndHitParams();
    deathbombWindow = 8;
    for (int i = 0; i < 5; ++i) scripts[i] = i;
}

int PlayerInf::Draw() {
    // Hidden while dying; during the hit window the character is still drawn.
    if (state == kDying || !loaded_ || g_sprtCtrl == nullptr) return kFuncNext;
    g_sprtCtrl->SetLayerCamera(kDrawLayer, side);
    sprite.SetOffset(pos);
    sprite.SetOriginMode(1);
    g_sprtCtrl->DrawSprt(&sprite);
    g_sprtCtrl->Flush();
    return kFuncNext;
}

void enemyCtrlMarkPlayerMiss(EnemyCtrlInf* ctrl) {
    if (ctrl == nullptr) return;
    LinkInf<EnemyInf*>& head = ctrl->Enemies();
    // The list is a ring with the head as its end mark, so the walk stops on coming back to the
    // head or on a null link.
    for (LinkInf<EnemyInf*>* node = head.next; node != nullptr && node != &head;
         node = node->next) {
        if (node->item != nullptr) node->item->data.aux |= EnemyDataInf::kAuxCaught;
    }
}

uint32_t effectSpawnTrackedSprite(EffectInf* effect, int anm, int script, const FVector& at,
                                  float angle) {
    if (effect == nullptr) return 0;
    const int slot = effect->FindFreeTrackSlot();
    if (slot < 0 || slot >= EffectInf::kTrackSlots) return 0;
    SprtGroupInf* group = effect->GetAnmGroup(anm);
    if (group == nullptr) return 0;
    if (group->CreateSprite(&effect->trackTable[slot], nullptr, script, &at, angle, kOwnLayer).id ==
        0)
        return 0;
    // The track bit keeps slot 0 apart from failure: slot 0 answers 0x80000000, while 0 means no
    // sprite.
    return static_cast<uint32_t>(slot) | EffectInf::kTrackBit;
}

// The player is looked up when a call is made, not captured here, so calls after its deletion do
// nothing. The two option calls go to side 0.
void playerFillModuleRow(GameModuleRow& row, GameCalls& calls) {
    row.create = [](const GameBuildInf& b) {
        return PlayerInf::Create(b.side) != nullptr ? 0 : -1;
    };
    row.reset = [](int side) {
        if (PlayerInf* p = gameGetPlayer(side)) p->ResetForStage();
    };
    row.enable = [](int side) {
        if (PlayerInf* p = gameGetPlayer(side)) p->Enable();
    };
    row.disable = [](int side) {
        if (PlayerInf* p = gameGetPlayer(side)) p->Disable();
    };
    row.destroy = [](int side) { PlayerInf::DeleteForSide(side); };
    calls.setupOptions = [](int level) {
        if (PlayerInf* p = gameGetPlayer(0)) p->SetupOptions(level);
    };
    calls.releaseOptionSprites = [] {
        if (PlayerInf* p = gameGetPlayer(0)) p->ReleaseOptionSprites();
    };
}
