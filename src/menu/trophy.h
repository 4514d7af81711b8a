// Achievements: their texts from "trophy_tr.txt" (kept scrambled in memory,
// read back through one static buffer), their unlocked flags in the score
// data, and the banner task that slides in each newly earned one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "core/func.h"
#include "core/timer.h"
#include "sprite/sprtlib.h"

struct GameCalls;
struct LoadingModuleRow;

namespace trophy {

inline constexpr int kCount = 128;
inline constexpr int kFieldBytes = 256;
inline constexpr int kSets = 2;  // 0 while locked (a hint), 1 once unlocked
inline constexpr int kLines = 3;
inline constexpr const char* kTextFile = "trophy_tr.txt";

// XOR with a running key, the same operation both ways. Unscrambling stops at
// the byte that turns into the terminator (or the end of the field).
void Scramble(uint8_t* bytes, size_t size);
std::string Unscramble(const uint8_t* bytes, size_t size);

// Whether achievement n is earned in the score data (under its lock).
bool IsUnlocked(int n);

}  // namespace trophy

struct TrophyMsgInf {
    int32_t id = -1;
    uint8_t title[trophy::kFieldBytes] = {};
    uint8_t text[trophy::kSets][trophy::kLines][trophy::kFieldBytes] = {};

    // Starts loading the banner's sprites and reads the table; 0, or -1 with
    // a log line when either file is missing.
    static int LoadTable();
    // The file's code page 932 text over `records` (kCount of them).
    static void Parse(TrophyMsgInf* records, const uint8_t* data, size_t size);
};

// The texts of the loaded table, unscrambled into one static buffer that the
// next call overwrites; null when the record is not defined.
namespace TrophyText {
const char* Title(int id);
const char* Line(int id, int set, int line);
}  // namespace TrophyText

class TrophyInf : public TaskInf {
  public:
    static constexpr int kCalcPriority = 17;
    static constexpr int kDrawPriority = 93;
    static constexpr int kAnmSlot = 20;
    static constexpr const char* kAnmFile = "trophy.anm";
    static constexpr const char* kGroupName = "trophy";
    static constexpr int kBannerScript = 0;
    static constexpr int kTitleScript = 7;
    static constexpr int kCaptionScript = 8;
    static constexpr int kShowFrames = 240;
    static constexpr int kSound = 79;
    enum State : int { kWaiting = 0, kShowing = 1, kClosing = 2 };

    // Marks achievement n earned and queues its banner; null when it was
    // earned already or the banner cannot be shown.
    static TrophyInf* Create(int n);
    static TrophyInf* GetInstance();
    // Banner task, animation slot and table.
    static int ReleaseTable();

    TrophyInf();
    ~TrophyInf() override;
    int Init(int n);
    void Enable() override;
    void Disable() override;
    int Calc();
    int Draw();

    SprtGroupInf* group = nullptr;
    std::deque<int> queue;
    int shown = -1;  // the achievement on the banner
    int previousState = kWaiting;
    int state = kWaiting;
    Timer timer{};
    SprtID banner{}, title{}, caption{};
};

LoadingModuleRow trophyLoadingRow();
void trophyFillGameCalls(GameCalls& calls);
