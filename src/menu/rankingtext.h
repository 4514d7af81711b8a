// What the title's and the in-game ranking screens share: the name typed last,
// and one row of a ranking as the records print it.
#pragma once

#include <mutex>
#include <string>

#include "core/mathutil.h"
#include "game/record_format.h"

namespace rankingtext {

// Eight characters, blank-padded; blanks without score data.
std::string LastName();
// Place (1-based), name, score, continues, date and stage, slow rate; an
// empty row (no date) shows dashes.
void PrintRow(const FVector& at, int place, const scorefmt::RankingRow& row);

}  // namespace rankingtext
