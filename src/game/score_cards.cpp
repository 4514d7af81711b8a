// The spell cards' history kept in the score image: attempts and captures of
// each card in both modes, in the current character's record and the shared
// one alike.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "core/locktable.h"
#include "enemy/card.h"
#include "game/score.h"

namespace {

// Counter words of a history record: captures by mode, then attempts.
constexpr int kCaptures = 0;
// The mode is added to either base, so words 0 and 1 hold the captures and words 2 and 3 the
// attempts.
constexpr int kAttempts = 2;

class ScoreCardHistory : public CardHistory {
  public:
    void CountAttempt(int id, int mode, const char* name) override {
        Update(id, mode, [&](scorefmt::CardHistory& h) {
            // Clearing the field and copying at most one byte less than its size leaves a closing
            // zero even when the name is cut. A null name keeps the stored one.
            if (name != nullptr) {
                std::memset(h.name, 0, sizeof h.name);
                std::strncpy(h.name, name, sizeof h.name - 1);
            }
            Add(h.counters[kAttempts + mode]);
        });
    }
    void CountCapture(int id, int mode) override {
        Update(id, mode, [&](scorefmt::CardHistory& h) { Add(h.counters[kCaptures + mode]); });
    }
    CardTally Tally(int id, int mode) override {
        CardTally tally;
        // Reads the current record alone, while the counting calls also write the shared one. A
        // bad id or mode, or no score object, gives the default tally.
        if (!Valid(id, mode) || g_score == nullptr) return tally;
        std::lock_guard lock(g_lockTable.Get(kLockScore));
        if (const scorefmt::CardHistory* h =
                g_score->GetCardHistory(g_score->GetCurrentRecord(), id)) {
            tally.captures = static_cast<int32_t>(h->counters[kCaptures + mode]);
            tally.attempts = static_cast<int32_t>(h->counters[kAttempts + mode]);
        }
        return tally;
    }

  private:
    static bool Valid(int id, int mode) { return id >= 0 && id < kCards && mode >= 0 && mode < 2; }
    static void Add(uint32_t& counter) {
        // The count stays at kMaxCount once it gets there.
        counter = std::min<uint32_t>(counter + 1, static_cast<uint32_t>(kMaxCount));
    }
    // Runs f on both records under one hold of the score lock, so a save taking that lock cannot
    // store one updated without the other.
    template <class F>
    static void Update(int id, int mode, F f) {
        if (!Valid(id, mode) || g_score == nullptr) return;
        std::lock_guard lock(g_lockTable.Get(kLockScore));
        scorefmt::RecordChunk* own = g_score->GetCurrentRecord();
        scorefmt::RecordChunk* shared = g_score->GetTotalRecord();
        if (scorefmt::CardHistory* h = g_score->GetCardHistory(own, id)) f(*h);
        // If both pointers name the same record, a second f would count one attempt twice.
        if (shared == own) return;
        if (scorefmt::CardHistory* h = g_score->GetCardHistory(shared, id)) f(*h);
    }
};

ScoreCardHistory g_scoreCardHistory;

}  // namespace

CardHistory* scoreCardHistory() {
    return &g_scoreCardHistory;
}
