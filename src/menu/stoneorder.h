// Stone positions (main 0, normal 1, slow 2, sub 3) lie in a different order
// in each place that stores them; this one function maps them.
#pragma once

enum class StoneStore {
    MenuItem,      // the stone menu's position cursor: 1 main, 2 normal, 3 slow, 4 sub
    StatusRecord,  // the status record's tables: main, slow, normal, sub
    ScoreFile,     // the score file's equipment: main, normal, slow, sub
    ReplayHeader,  // a replay's selection values: main, normal, slow, sub
    TextKey,       // stonetext.txt: MAIN, WIDE, NARROW, SUB
};

// Where position 0..3 lies in `store`; -1 outside 0..3.
int stoneStoreIndex(int position, StoneStore store);
// The position stored at `index` of `store`; -1 when none is.
int stonePositionAt(int index, StoneStore store);
