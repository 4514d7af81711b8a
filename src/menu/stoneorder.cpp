/*
 * Maps a stone position to its index in each store, and finds the way back by trying the four
 * positions against that same mapping, so the two directions cannot disagree.
 */
#include "menu/stoneorder.h"

#include "game/status.h"

int stoneStoreIndex(int position, StoneStore store) {
    if (position < 0 || position > 3) return -1;
    switch (store) {
        case StoneStore::MenuItem: return position + 1;
        case StoneStore::StatusRecord: return stoneStoredIndex(position);
        case StoneStore::ScoreFile:
        case StoneStore::ReplayHeader:
        case StoneStore::TextKey: return position;
    }
    return -1;
}

int stonePositionAt(int index, StoneStore store) {
    // For MenuItem, index 3 gives position 2, because positions 0 to 2 map to 1, 2 and 3; index 0
    // matches no position and gives -1.
    for (int p = 0; p < 4; ++p) {
        if (stoneStoreIndex(p, store) == index) return p;
    }
    return -1;
}
