/*
 * Runs the panel as a task with two callbacks, Calc and Draw. Init finds the sprite group and
 * attaches both; the first Calc pays the bonus and opens the banner, and later ones wait for a key
 * or the time-out, count a short close and delete the task. Draw follows that state and writes the
 * text while the banner's sprite exists. Calls to the game task and the music go through
 * stageClearHooks(), where an empty entry is skipped.
 */
#include "game/stageclear.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>

#include "core/mathutil.h"
#include "core/memctrl.h"
#include "core/mother.h"
#include "core/pad.h"
#include "core/screen.h"
#include "game/front.h"
#include "game/game.h"
#include "game/game_modules.h"
#include "game/gamestate.h"
#include "platform/cp932.h"
#include "sprite/ascii.h"

namespace {

StageClearInf* g_stageClear = nullptr;

constexpr int kJapaneseFont = 4;
constexpr float kTextX = 224.0f;

// The text goes through "%s", so a percent sign in it is not read as a format. Needs g_ascii to be
// set, which Draw checks first.
void Print(float y, const std::string& utf8) {
    g_ascii->JPrintf(FVector{kTextX, y, 0.0f}, "%s", plat::Utf8ToCp932(utf8).c_str());
}

}  // namespace

// The lambdas look g_gameTask up at each call instead of capturing it, since the table outlives
// any one game task.
StageClearHooks StageClearProgramHooks() {
    StageClearHooks h;
    h.beginStageClear = [] {
        if (g_gameTask != nullptr) g_gameTask->BeginStageClear();
    };
    h.clearScreenHold = [] { g_screenHold = 0; };
    h.bgmFadeOut = [](float seconds) { g_mother.BgmFadeOut(seconds); };
    h.stageEnd = [] {
        if (g_gameTask != nullptr) g_gameTask->StageEnd();
    };
    h.isPaused = [] { return g_gameTask != nullptr && g_gameTask->IsPaused(); };
    h.pressed = [] {
        const InputStateInf* in = inputPlayerState();
        return in != nullptr ? in->gamePressed : 0u;
    };
    return h;
}

StageClearHooks& stageClearHooks() {
    static StageClearHooks hooks = StageClearProgramHooks();
    return hooks;
}

StageClearInf* StageClearInf::Create(void* arg) {
    // The old screen goes first: the new constructor overwrites g_stageClear, and Destroy would
    // then hit the new screen.
    Destroy();
    return taskCreate<StageClearInf>("stageclear:89 StageClearInf", arg);
}

StageClearInf* StageClearInf::GetInstance() {
    return g_stageClear;
}

void StageClearInf::Destroy() {
    if (g_stageClear != nullptr) taskDelete(g_stageClear);
}

StageClearInf::StageClearInf() {
    g_stageClear = this;
}

StageClearInf::~StageClearInf() {
    RemoveFuncs();
    banner.Delete();
    // A newer screen may hold the pointer by now, and then it must stay.
    if (g_stageClear == this) g_stageClear = nullptr;
}

int StageClearInf::Init(void* creatorArg) {
    arg = creatorArg;
    // Opened on the main thread, which builds the files: it cannot wait for
    // one, so the panel's group must be there already.
    group = g_sprtCtrl != nullptr ? g_sprtCtrl->Group(FrontInf::kPanelSlot) : nullptr;
    // Failing before the callbacks are attached leaves none that could run with a null group.
    if (group == nullptr || !group->IsReady()) return -1;
    AttachCalc(funcAddCalcEnabled(kCalcPriority, &FuncThunk<&StageClearInf::Calc>::Call, this));
    AttachDraw(funcAddDrawEnabled(kDrawPriority, &FuncThunk<&StageClearInf::Draw>::Call, this));
    state = kStart;
    timer.Set(0);
    return 0;
}

// Stage 3, rate 1,234, 7 incidents and 2 levels in all give 300,000 + 8,638 + 200,000 = 508,638,
// cut to 508,630. At the upper clamp 2,147,483,647 becomes 2,147,483,640. The record is not const
// because its getters write clamped values back.
int32_t StageClearInf::ComputeBonus(PlayerStatusInf& st, int stage) {
    int64_t incidents = 0, levels = 0;
    for (int c = 0; c < 4; ++c) {
        incidents += std::clamp(st.GetIncidentLevel(c), 0, 999'999);
        levels += std::clamp(st.GetColorLevel(c), 0, 4);
    }
    // In 64 bits: the rate times the incidents passes 32 bits at high rates.
    const int64_t sum = int64_t{stage} * 100'000 + int64_t{st.GetPointRate()} * incidents +
                        levels * 100'000;
    const int64_t clamped = std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX);
    return static_cast<int32_t>(clamped / 10 * 10);
}

int StageClearInf::Calc() {
    StageClearHooks& h = stageClearHooks();
    if (state == kStart) {
        if (h.beginStageClear) h.beginStageClear();
        banner.Delete();
        group->CreateSprt(&banner, "fronttr", kBannerScript, -1);
        bonus = ComputeBonus(g_gameState.stats.status[0], g_gameState.GetStage());
        // The state leaves kStart in this same call, so the bonus is paid once; Draw prints the
        // stored value.
        g_gameState.AddScore(bonus);
        if (h.clearScreenHold) h.clearScreenHold();
        state = kPassing;
        state = kShowing;
    } else if (state == kShowing) {
        const bool confirm = h.pressed && (h.pressed() & kConfirm) != 0;
        // A press before count 120 is dropped, not remembered; from 120 either confirm bit closes
        // the panel, and at 300 it closes unasked.
        if (timer.current >= kMinFrames && (confirm || timer.current >= kMaxFrames)) {
            banner.Delete();
            state = kClosing;
            // The close is matched by equality with 10, so the count, already 120 or more, has to
            // restart.
            timer.Set(0);
            if (h.bgmFadeOut) h.bgmFadeOut(2.0f);
        }
    } else if (state == kClosing && timer.current == kCloseFrames) {
        if (h.stageEnd) h.stageEnd();
        // No member is touched after this, as the task may be gone.
        taskDelete(this);
        return kFuncNext;
    }
    timer.Tick();
    return kFuncNext;
}

int StageClearInf::Draw() {
    StageClearHooks& h = stageClearHooks();
    const bool paused = h.isPaused && h.isPaused();
    SprtInf* b = banner.GetSprt();
    if (b != nullptr && !paused && g_ascii != nullptr) {
        AsciiInf& p = *g_ascii;
        p.ResetStyle();
        // Taking the banner's alpha makes the text fade along with it.
        p.SetColorAlpha(static_cast<int>(b->GetAlpha()));
        p.SetJFont(kJapaneseFont);
        p.SetAlign(0, 1);
        PlayerStatusInf& st = g_gameState.stats.status[0];
        Print(200.0f, "クリアステータス");
        static const char* const kLevels[4] = {
            "赤の異変レベル　　　%d", "青の異変レベル　　　%d",
            "黄の異変レベル　　　%d", "緑の異変レベル　　　%d"};
        // The index is the colour number, so the labels must stay in StoneColor order: red, blue,
        // yellow, green.
        for (int c = 0; c < 4; ++c) {
            char line[128];
            std::snprintf(line, sizeof line, kLevels[c], st.GetIncidentLevel(c));
            Print(230.0f + 20.0f * static_cast<float>(c), line);
        }
        char digits[40];
        numToCommaText(digits, sizeof digits, bonus);
        Print(320.0f, std::string("クリアボーナス　　　") + digits);
        p.SetStyle(4);
        p.ResetStyle();
    }
    if (state == kShowing && !paused) {
        banner.Show();
    } else {
        banner.Hide();
    }
    return kFuncNext;
}

void stageClearFillModuleRow(GameModuleRow& row) {
    row.name = "stageclear";
    row.destroy = [](int) { StageClearInf::Destroy(); };
}
