// The replay files the title lists: their headers read from the replay
// folder, the list rows as the screens print them, and the scan that fills
// the list on a worker thread while the main thread shows it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "game/record_format.h"

struct ReplayEntryInf {
    std::string file;
    rpyfmt::DataHeader data{};
    bool present[rpyfmt::kStages] = {};
    rpyfmt::StageHeader headers[rpyfmt::kStages]{};

    bool IsSpellPractice() const { return data.flags & rpyfmt::DataHeader::kFlagSpellPractice; }
    bool HasStage(int n) const { return n >= 0 && n < rpyfmt::kStages && present[n]; }
};

namespace replaylist {

inline constexpr int kSlots = 25;
inline constexpr int kUserFiles = 50;
inline constexpr int kEntries = 100;
inline constexpr const char* kSlotFormat = "qelo_%.2d.rpy";
inline constexpr const char* kUserPattern = "qelo_ud????.rpy";

// The display tables. The game's stage index stops at 3, so a cleared game's
// rows read "St3" and "Stage 3"; the later entries show only a larger index
// read from a file.
inline constexpr const char* kCharas[] = {"Aozel ", "Velkin"};
inline constexpr const char* kCharaFullNames[] = {"白籠 澪音", "雷原 真季乃"};
inline constexpr const char* kDifficulties[] = {"Easy   ", "Normal ", "Hard   ", "Lunatic",
                                                "Extra  "};
inline constexpr const char* kReplayStages[] = {"tst", "St1", "St2", "St3", "All", "All"};
inline constexpr const char* kShotTypes[] = {"Red    ", "Red2   ",   "Blue   ", "Blue2  ",
                                             "Yellow ", "Yellow2", "Green  ", "Green2 "};
inline constexpr const char* kStageNames[] = {"test   ", "Stage 1", "Stage 2",
                                              "Stage 3", "Clear  ", "Clear  "};
// The in-game slot list's short difficulty names.
inline constexpr const char* kShortDifficulties[] = {"E ", "N ", "H ", "L ", "EX", "OD"};

// The lists that print replay rows: the title's numbered slots and user
// files, and the in-game menu's slots.
enum class RowKind { kNumbered, kUser, kPause };

// The file of numbered slot 1..25.
std::string SlotFile(int slot);
// The headers of a replay folder file; null when it is missing, not a
// regular file, larger than a replay can be, or fails its checks.
std::unique_ptr<ReplayEntryInf> Load(const std::string& file);
// Whether every value a row prints lies inside its table.
bool Printable(const ReplayEntryInf& e);
// One row of a list: slot 1..25, or a user file. An empty or unprintable
// entry gives the list's empty row.
std::string Row(int slot, const ReplayEntryInf* e, RowKind kind);
// The row of a replay being saved into slot 1..25 (numbered or in-game),
// from the header the save writes (ReplayInf::HeaderToSave): a blank name;
// the title's saving shows the stage as "St3".
std::string SavingRow(int slot, const rpyfmt::DataHeader& d, RowKind kind);

}  // namespace replaylist

// The 100 entries (0..24 numbered slots, 25..74 user files). The scan fills
// them on a worker; every access goes through the lock, and a stop request
// ends the scan at the next file.
class ReplayListInf {
  public:
    void Clear();
    // Numbered slots, then the user files (exact pattern, by name, at most 50).
    void Scan();
    void ScanSlots();
    void RequestStop() { stop_.store(true, std::memory_order_release); }
    bool Finished() const { return finished_.load(std::memory_order_acquire); }
    void Restart() {
        stop_.store(false, std::memory_order_release);
        finished_.store(false, std::memory_order_release);
    }
    // A copy of entry i (empty when there is none).
    std::shared_ptr<const ReplayEntryInf> Get(int i) const;
    void Set(int i, std::unique_ptr<ReplayEntryInf> e);

  private:
    mutable std::mutex lock_;
    std::shared_ptr<const ReplayEntryInf> entries_[replaylist::kEntries];
    std::atomic<bool> stop_{false};
    std::atomic<bool> finished_{false};
};
