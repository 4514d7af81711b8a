// The score file: the player's permanent record (rankings, card history,
// counts, unlocks, equipment, settings) in a fixed-layout image, read at
// start-up from the main file merged over its backup and written back to
// both, but never over a file that was there and could not be read. Disk
// work runs on the object's own worker thread under lock slot 20; everything
// that writes the image takes that lock too, so a save never sums a chunk
// while it changes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/thread.h"
#include "game/record_format.h"

struct GameModuleRow;
struct GameCalls;
struct GameRecordKey;

namespace score {

// Every chunk to its defaults; the status chunk's random bytes come from the
// presentation generator.
void SetDefaults(scorefmt::Chunks& chunks);
// Checks a file and copies each of its sound chunks over `into`; the rest
// stays. False when the file counts as missing (absent, short or a wrong
// header), in which case nothing is copied.
bool Parse(const uint8_t* file, int size, scorefmt::Chunks& into);
// The whole file for `chunks` (sums stored in the copy it packs); empty when
// memory runs out.
std::vector<uint8_t> BuildFile(const scorefmt::Chunks& chunks);
// The byte sum a chunk's header holds.
uint32_t ChunkSum(const void* chunk, uint32_t size);

// The ranking row `score` enters in `table` (moving the rows below it down),
// or -1 when all ten rows are higher. An equal score goes above.
int InsertRanking(scorefmt::RankingRow (&table)[scorefmt::kRows], uint64_t score, int continues,
                  int stage, int64_t date, float slowRate);

}  // namespace score

class ScoreInf {
  public:
    // Makes the object (the global pointer) and starts reading the files; the
    // reading thread holds lock slot 20 before this returns.
    static ScoreInf* Create();
    // Waits for the worker, saves once more and destroys the object.
    static void Delete();
    // Saves the object's image now, on the calling thread (any), once its
    // files have been read in; for a way out that cannot wait for Delete. 0
    // also when there is nothing to save; -1 when a file could not be written.
    static int SaveIfOpen();

    ScoreInf();
    ~ScoreInf();

    // Waits for the previous job, then saves on the worker. 0.
    int StartSaveThread();
    // Waits for the worker's job to end.
    void Wait();
    // The load and the save as the worker runs them (the save answers 0, or
    // -1 when a file could not be written).
    void LoadNow();
    int SaveNow();

    // The image; callers hold lock slot 20 while they read or write it.
    scorefmt::RecordChunk* GetCharaShotData(int chara, int mainStone);
    scorefmt::RecordChunk* GetCurrentRecord();
    scorefmt::RecordChunk* GetTotalRecord() { return &current_.shared; }
    scorefmt::StatusChunk* GetStatusChunk() { return &current_.status; }
    // The card history record n of a record; null outside the history. The
    // spell cards reach their history through this until they keep their own.
    scorefmt::CardHistory* GetCardHistory(scorefmt::RecordChunk* record, int card);

    // Under lock slot 20: the stone equipped at position 0..3 for chara 0..1
    // (the default equipment outside those).
    int GetCharaCounter(int position, int chara);
    // Under lock slot 20: the current score into the ranking of the current
    // rank of `record`; the row, or -1.
    int InsertRanking(scorefmt::RecordChunk* record);
    // Under lock slot 20: the stage-practice best of the current rank and
    // stage; stage 0 has no entry and does nothing.
    void UpdateHighScore(scorefmt::RecordChunk* record);
    // Unlock flag n set and n pushed for the notices; a full stack drops it.
    void Unlock(int n);
    // The newest pending unlock, or -1.
    int PopUnlock();
    // Music-room mark.
    void MarkHeard(int index);

    // The last save's result per file (main, backup): 0 or -1.
    int lastSaveResult = 0;

  private:
    scorefmt::Chunks current_{};
    scorefmt::Chunks backup_{};  // as last read or written
    // Files found but not readable at the load: never written over.
    bool mainHeld_ = false;
    bool backupHeld_ = false;
    int unlockCount_ = 0;
    int unlocks_[scorefmt::kUnlockStack] = {};
    ThreadInf worker_;
};

extern ScoreInf* g_score;

// The spell cards' history in the score image; installed while the score
// object exists.
class CardHistory;
CardHistory* scoreCardHistory();

// Fills the game's score calls and the game state's score hooks.
void scoreFillGameCalls(GameCalls& calls);
// The data folder's file of that name.
std::string scorePath(const char* name);
