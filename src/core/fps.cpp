/*
 * Counts calculated frames in Measure and, about once a second, turns them into the rate Draw
 * prints and the tallies GetSlowdownRate compares. Init starts the first interval, so it belongs
 * before the first Measure.
 */
#include "core/fps.h"

#include "core/main.h"
#include "core/mother.h"
#include "game/game.h"
#include "sprite/ascii.h"

FPSInf* g_fps = nullptr;

FPSInf* FPSInf::Create() {
    return taskCreate<FPSInf>(MEM_TAG(FPSInf));
}

FPSInf::FPSInf() {
    g_fps = this;
    ResetTimeStamp(0);
}

FPSInf::~FPSInf() {
    // The draw entry holds `this`, so it has to go before the object does.
    RemoveFuncs();
    if (g_fps == this) g_fps = nullptr;
}

int FPSInf::Init() {
    AttachDraw(funcAddDrawEnabled(96, &FuncThunk<&FPSInf::Draw>::Call, this));
    last_ = appGetTime();
    return drawEntry ? 0 : -1;
}

int FPSInf::Measure() {
    double t = appGetTime();
    // If the clock stepped back, the interval restarts here instead of waiting for the old time to
    // return.
    if (last_ > t) last_ = t;
    double elapsed = t - last_;
    if (elapsed >= 1.0) {
        last_ += elapsed;
        fps_ = static_cast<float>(frames_ / elapsed);
        if (GameInf* game = g_gameTask) {
            if (!game->IsLoading() && !game->IsPaused()) {
                ideal_ += 60.0;
                // Above 57 counts as a full 60, so 58 adds no slowdown, while 50 adds 50 against
                // an ideal of 60.
                achieved_ += fps_ > 57.0f ? 60.0 : fps_;
            }
            game->gameFlags &= ~GameInf::kLoadingFrameSeen;
        }
        frames_ = 0;
    }
    // Added after the reset, so this call's frames belong to the new interval; a frameSkip of 1
    // adds 2.
    frames_ += g_mother.config.frameSkip + 1u;
    return 1;
}

int FPSInf::Draw() {
    // Hidden on the title (and in scene 15). Before the loading has ended the
    // printer is still being built on the loading thread.
    const int next = g_mother.GetNextScene();
    if (next == kSceneTitle || next == 15 || g_mother.curScene <= kSceneLoading) return kFuncNext;
    AsciiInf* ascii = g_ascii;
    if (ascii == nullptr) return kFuncNext;
    uint32_t colour = 0xffffffffu;
    if (fps_ < 30.0f) {
        colour = 0xff5050ffu;
    } else if (fps_ < 40.0f) {
        colour = 0xffa0a0ffu;
    }
    ascii->SetColor(colour);
    ascii->SetStyle(1);
    ascii->Printf(FVector{588.0f, 470.0f, 0.0f}, "%.1ffps", fps_ + 0.05f);
    ascii->SetColor(0xffffffffu);
    ascii->SetStyle(0);
    return kFuncNext;
}

float FPSInf::GetSlowdownRate() const {
    if (ideal_ <= 0.0) return 0.0f;
    // 570 achieved of 600 ideal gives 5.
    return static_cast<float>(100.0 - achieved_ / ideal_ * 100.0);
}

void FPSInf::ResetTimeStamp(int slot) {
    // Start and end are equal, so the elapsed time is 0 until SetTimeStamp moves the end.
    starts_[slot] = stamps_[slot] = Clock::now();
}

void FPSInf::SetTimeStamp(int slot) {
    stamps_[slot] = Clock::now();
}

double FPSInf::GetElapsedSec(int slot) const {
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(stamps_[slot] - starts_[slot]);
    return us.count() / 1e6;
}
