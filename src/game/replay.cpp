#include "game/replay.h"

#include "core/log.h"
#include "core/mother.h"
#include "core/pad.h"
#include "game/game.h"
#include "game/game_modules.h"

ReplayInf* g_replay = nullptr;

ReplayInf* ReplayInf::Create(int mode) {
    Delete();
    g_replay = taskCreate<ReplayInf>(MEM_TAG(ReplayInf), mode);
    return g_replay;
}

void ReplayInf::Delete() {
    g_replay = taskDelete(g_replay);
}

int ReplayInf::Init(int replayMode) {
    if (replayMode != kModeRecord) {
        g_log.ErrorPrintf("リプレイの再生はまだできません\r\n");
        return -1;
    }
    mode = replayMode;
    frameCounter = -1;
    AttachCalc(funcAddCalcDisabled(kCalcPriority, &FuncThunk<&ReplayInf::Calc>::Call, this));
    return 0;
}

void ReplayInf::Enable() {
    TaskInf::Enable();
    if (InputStateInf* rec = g_inputState[InputInf::kRecordPlayer1]) rec->ClearDerived();
    frameCounter = 0;
}

int ReplayInf::Calc() {
    if (g_gameTask == nullptr) return kFuncNext;
    InputStateInf* rec = g_inputState[InputInf::kRecordPlayer1];
    if (rec == nullptr) return kFuncNext;
    rec->gamePrevious = rec->gameHeld;
    rec->gameHeld = rec->current & 0xFFFFu;
    rec->UpdateGameWords();
    if (g_mother.config.Option(ConfigInf::kOptShotCountsAsFocus) &&
        rec->gameHoldCount[0] > kShotFocusFrames) {
        rec->gameHeld |= kButtonSlow;
    }
    if (frameCounter >= 0) ++frameCounter;
    return kFuncNext;
}

void replayFillModuleRow(GameModuleRow& row) {
    row.create = [](const GameBuildInf& b) {
        return ReplayInf::Create(b.replayMode) != nullptr ? 0 : -1;
    };
    row.enable = [](int) {
        if (g_replay != nullptr) g_replay->Enable();
    };
    row.disable = [](int) {
        if (g_replay != nullptr) g_replay->Disable();
    };
    row.destroy = [](int) { ReplayInf::Delete(); };
}
