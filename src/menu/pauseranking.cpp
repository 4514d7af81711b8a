// The in-game menu's ranking entry after a game over or a clear, and the
// play overlays it hides while a menu is up.
#include <cstring>
#include <ctime>
#include <mutex>

#include "core/locktable.h"
#include "game/front.h"
#include "game/gamestate.h"
#include "game/score.h"
#include "menu/menuinput.h"
#include "menu/pause.h"
#include "menu/rankingtext.h"
#include "menu/replaylist.h"
#include "sprite/ascii.h"

namespace {

// Until the timer reaches this count the name entry is not stepped, so it takes no keys.
constexpr int kNameDelay = 10;
constexpr float kRankRowsX = 48.0f;
constexpr float kRankNameColumn = 3 * 9.0f;

// Row i of the table, under its heading.
float RowY(int i) {
    // The heading takes the first two steps of 15, so row 0 stands at 94 and row 3 at 139.
    return 64.0f + 15.0f * static_cast<float>(i + 2);
}

using rankingtext::LastName;

}  // namespace

// Spell practice leaves the records alone and stage practice updates the high score without
// entering the ranking, so neither asks for a name.
bool PauseInf::RankingCheck() {
    noRanking = 1;
    if (g_score == nullptr || g_gameState.IsSpellPractice()) return false;
    if (g_gameState.IsPractice()) {
        g_score->UpdateHighScore(g_score->GetCurrentRecord());
        return false;
    }
    const int place = g_score->InsertRanking(g_score->GetCurrentRecord());
    if (place < 0) return false;
    // The cursor carries the place won from here on: RunRankingName writes the name to that row
    // and DrawRanking highlights it.
    cursor.SetCount(kSlots);
    cursor.SetWrap(1);
    cursor.SetCurrent(place);
    names.Begin(LastName().c_str());
    noRanking = 0;
    return true;
}

void PauseInf::RunRankingName() {
    if (timer.current < kNameDelay) return;
    if (names.Step() != NameEntryInf::Result::Done) return;
    menu::PlaySound(menu::kSoundConfirm);
    if (g_score != nullptr) {
        auto lock = ScoreLock();
        const int rank = g_gameState.GetRank();
        scorefmt::RecordChunk* r = g_score->GetCurrentRecord();
        const int place = cursor.GetCurrent();
        // The place comes back from a cursor that counts kSlots entries, not ranking rows, so it
        // is checked again before it indexes the table.
        if (r != nullptr && rank >= 0 && rank < scorefmt::kRanks && place >= 0 &&
            place < scorefmt::kRows) {
            char* name = r->ranking[rank][place].name;
            // Clearing the whole field first keeps no bytes of an older name behind the copied
            // ones.
            std::memset(name, 0, sizeof r->ranking[rank][place].name);
            std::memcpy(name, names.Name(), NameEntryInf::kMaxLength);
        }
        // The status chunk gets the name even when the checks above refused the row.
        char* stored = g_score->GetStatusChunk()->name;
        std::memset(stored, 0, sizeof g_score->GetStatusChunk()->name);
        std::memcpy(stored, names.Name(), NameEntryInf::kMaxLength);
    }
    backdrop.Interrupt(kListPanelGone);
    menuSprite.Show();
    OpenGameOverItems();
}

void PauseInf::DrawRanking() {
    if (g_score == nullptr) return;
    const int rank = g_gameState.GetRank();
    if (rank < 0 || rank >= scorefmt::kRanks) return;
    scorefmt::RankingRow rows[scorefmt::kRows];
    {
        // The rows are copied under the lock, which is released before the slower printing begins.
        auto lock = ScoreLock();
        const scorefmt::RecordChunk* r = g_score->GetCurrentRecord();
        if (r == nullptr) return;
        std::memcpy(rows, r->ranking[rank], sizeof rows);
    }
    g_ascii->SetColor(0xFFFFFFFFu);
    g_ascii->Printf(FVector{kRankRowsX, 64.0f, 0.0f}, "            Score Ranking!!");
    for (int i = 0; i < scorefmt::kRows; ++i) {
        g_ascii->SetColor(cursor.IsCurrent(i) ? menu::kYellow : menu::kGrey);
        const scorefmt::RankingRow& row = rows[i];
        const FVector at{kRankRowsX, RowY(i), 0.0f};
        // Kept in tens, as printed: the continues follow as the last digit.
        const auto tens = static_cast<unsigned long long>(row.score);
        // A zero date marks a row without a dated run, which gets dashes instead of the epoch's
        // date.
        if (row.date == 0) {
            g_ascii->Printf(at, "%2d %.8s %9llu%d --/--/-- Stage -", i + 1, row.name, tens,
                            row.continues);
            continue;
        }
        const std::time_t t = static_cast<std::time_t>(row.date);
        std::tm tm{};
        localtime_r(&t, &tm);
        const char* stage = row.stage < 6 ? replaylist::kStageNames[row.stage] : "       ";
        // A stored score of 12345 with 2 continues prints as 123452. tm_year counts from 1900, so
        // 2024 is 124 and prints as 24, and tm_mon counts from 0.
        g_ascii->Printf(at, "%2d %.8s %9llu%d %.2d/%.2d/%.2d %s", i + 1, row.name, tens,
                        row.continues, tm.tm_year % 100, tm.tm_mon + 1, tm.tm_mday, stage);
    }
    // The name typed over the place's blank one, after "nn ".
    names.Draw({kRankRowsX + kRankNameColumn, RowY(cursor.GetCurrent()), 0.0f},
               {kNameGridX, kNameGridY, 0.0f});
}

// The dialogue and the side panel's marker draw above the darkened capture:
// hidden while a menu is up, shown again when play goes on.
void PauseInf::ShowPlayOverlays(bool shown) {
    // Without a front there is nothing to hide, and a front may have no dialogue while its marker
    // still has to be switched.
    FrontInf* front = FrontInf::GetInstance();
    if (front == nullptr) return;
    if (MsgInf* msg = front->GetMsg()) {
        if (shown) {
            msg->Show();
        } else {
            msg->Hide();
        }
    }
    if (shown) {
        front->enemyMarker.Show();
    } else {
        front->enemyMarker.Hide();
    }
}
