// The replay task of a game. Recording, its step turns the live buttons into
// player 0's game words (the only input the play modules read) and keeps them
// per stage with the stage's seed and statistics; playing back, it feeds the
// recorded words instead. Files are checked whole before anything is used.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/func.h"
#include "game/record_format.h"

struct GameModuleRow;

namespace replay {

// A checked body: the data header and, per stage index, where its parts lie.
struct Parsed {
    struct Stage {
        bool present = false;
        size_t header = 0;  // offsets into the body
        size_t frames = 0;
        int frameCount = 0;
        size_t speeds = 0;
        int speedCount = 0;
    };
    std::vector<uint8_t> body;
    Stage stages[rpyfmt::kStages];
    // Copies: a header inside the body need not be aligned.
    rpyfmt::DataHeader data{};
    rpyfmt::StageHeader headers[rpyfmt::kStages]{};

    const rpyfmt::DataHeader& Data() const { return data; }
    const rpyfmt::StageHeader& Header(int stage) const { return headers[stage]; }
    rpyfmt::Frame FrameAt(int stage, int index) const;
};

// Checks a whole file and unpacks its body: 0, or -1 when any check fails.
int Parse(const uint8_t* file, size_t size, Parsed& out);
// Reads the replay folder's file `name` whole: 0, or -1 (and `out` empty)
// unless it is a regular file no larger than a save writes. Never waits on
// a pipe or reads a device.
int ReadFile(const char* name, std::vector<uint8_t>& out);
// A plain file name inside the replay folder.
bool NameIsPlain(const char* name);
// The replay folder's file of that name.
std::string Path(const char* name);

}  // namespace replay

class ReplayInf : public TaskInf {
  public:
    static constexpr int kCalcPriority = 21;
    static constexpr int kFastPriority = 46;
    static constexpr int kDrawPriority = 91;
    static constexpr int kModeRecord = 0;
    static constexpr int kModePlay = 1;
    static constexpr int kModeHeaders = 2;
    // Focus is added when this option is on and shot has been held longer.
    static constexpr uint32_t kShotFocusFrames = 9;
    // Fast forward runs game frames until the counter is a multiple of this.
    static constexpr int kFastStride = 8;

    // The game's replay task (the global pointer); null when it cannot be made.
    static ReplayInf* Create(int mode, const char* name = "");
    // A task that only reads a file's headers, for lists; not the game's.
    static ReplayInf* CreateLoadOnly(const char* name);
    static void Delete();

    ReplayInf();
    ~ReplayInf() override;

    int Init(int mode, const char* name);
    int Load(const char* name);
    // Writes the replay as `name` in the replay folder: 0, or -1 (nothing
    // marked saved, the recording as it was). The end marker goes in once,
    // with the first save written. The player name is `playerName`, or
    // without one the file name's start.
    int Save(const char* name, bool withEndMarker, const char* playerName = nullptr);
    void SetDateAndStage();
    // The game task was rebuilt for the next stage.
    void BeginStage();
    // Stage transition: the steps run, player 0's record starts afresh.
    void Enable() override;
    void Disable() override;

    int Calc();
    int CalcFast();
    int Draw();

    bool IsPlaying() const { return mode == kModePlay; }
    // The pause task's end menu is open: playback feeds no input. The pause
    // task sets it as the menu opens; a stage transition of playback clears it.
    bool EndMenuOpen() const { return (replayFlags_ & kEndMenuOpen) != 0; }
    void SetEndMenuOpen() { replayFlags_ |= kEndMenuOpen; }
    // The stage header of stage n, recorded or loaded; null when none.
    const rpyfmt::StageHeader* GetStageHeader(int n) const;
    const rpyfmt::DataHeader& GetDataHeader() const { return data_; }
    // The data header as a save now writes it: the run's score and slow-down
    // rate, which a recording's header holds only once written.
    rpyfmt::DataHeader HeaderToSave() const;
    // Recording: card n's clock value (seconds x 100 + hundredths) into the
    // current stage's header; the spell cards call it when a card ends.
    void StoreCardClock(int n, uint32_t value);
    // The frames recorded so far in stage n (before saving) or loaded.
    int GetFrameCount(int n) const;
    // Characters 7..10 of the file name.
    std::string GetNameText() const;

    int mode = kModeRecord;
    int32_t frameCounter = -1;
    int shownSpeed = 0;

  private:
    enum : uint32_t { kSaved = 1, kEndMenuOpen = 2 };
    struct Block {
        rpyfmt::Frame frames[rpyfmt::kFramesPerBlock];
        uint8_t speeds[rpyfmt::kFramesPerBlock / rpyfmt::kFramesPerSpeedByte];
        int frameCount = 0;
        int speedCount = 0;
    };
    struct Entry {
        int frameIndex = -1;  // -1: the stage has not begun
        int speedCursor = 0;
    };

    void RecordStep();
    void PlayStep();
    void AppendFrame(int stage, const rpyfmt::Frame& f);
    void DropLastFrame(int stage);
    // The file of the recording; empty when it cannot be packed or would
    // be larger than the loader takes.
    std::vector<uint8_t> BuildFile(bool saved);
    rpyfmt::StageHeader& NewStageHeader(int stage);
    void FillStageStart(rpyfmt::StageHeader& h);
    std::vector<uint8_t> BuildBody(int* first, int* last);

    rpyfmt::DataHeader data_{};
    std::unique_ptr<rpyfmt::StageHeader> headers_[rpyfmt::kStages];
    std::vector<std::unique_ptr<Block>> blocks_[rpyfmt::kStages];
    replay::Parsed loaded_;
    Entry entries_[rpyfmt::kStages];
    funcChainInf* fastEntry_ = nullptr;
    int currentStage_ = -1;
    uint32_t replayFlags_ = 0;
    bool fastForward_ = false;
    std::string fileName_;
};

extern ReplayInf* g_replay;

// The game task's row: create (record or play), resume (the next stage),
// enable, disable, destroy.
void replayFillModuleRow(GameModuleRow& row);

// The file a playback started from the title's replay list plays; null
// until one is chosen.
void replaySetPlayName(const char* name);
const char* replayPlayName();
// Player 0's character, stones, rank, stage and mode as the file begins, for
// a playback started without the title: 0 or -1.
int replayPrepareStart(const char* name);
// One line of the hash trace, when QELO_HASH_TRACE=path turns it on: the
// stage, the frame and the state hash (`hash` of the stage clock, called only
// then: it walks every object in play), so two runs compare frame by frame.
void replayHashTraceFrame(int playFrames, uint64_t (*hash)(uint32_t), uint32_t stageClock);
