/*
 * Formats ranking rows for the ASCII printer and copies the last typed name out of the score
 * record while holding its lock. The two functions share no state.
 */
#include "menu/rankingtext.h"

#include <ctime>

#include "core/locktable.h"
#include "game/score.h"
#include "menu/replaylist.h"
#include "sprite/ascii.h"

namespace rankingtext {

std::string LastName() {
    char name[9] = "        ";
    if (g_score != nullptr) {
        auto lock = ScoreLock();
        const char* stored = g_score->GetStatusChunk()->name;
        // Stops at a zero or after eight characters, so a stored "AB" comes back as "AB" and six
        // blanks.
        for (int i = 0; i < 8 && stored[i] != 0; ++i) name[i] = stored[i];
    }
    return name;
}

void PrintRow(const FVector& at, int place, const scorefmt::RankingRow& row) {
    const auto score = static_cast<unsigned long long>(row.score);
    if (row.date == 0) {
        // The continue count prints straight after the score as its last digit: 12345 with 2
        // continues reads 123452.
        g_ascii->Printf(at, "%2d  %.8s  %9llu%d  ----/--/-- --:--  Stage -  ---%%", place,
                        row.name, score, row.continues);
        return;
    }
    const std::time_t t = static_cast<std::time_t>(row.date);
    std::tm tm{};
    localtime_r(&t, &tm);
    const char* stage = row.stage < 6 ? replaylist::kStageNames[row.stage] : "       ";
    g_ascii->Printf(at, "%2d  %.8s  %9llu%d  %.4d/%.2d/%.2d %.2d:%.2d  %s  %2.1f%%", place,
                    row.name, score, row.continues, tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                    tm.tm_hour, tm.tm_min, stage, row.slowRate);
}

}  // namespace rankingtext
