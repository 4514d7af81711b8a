/*
 * Counts how deeply each slot is locked, changing the count only under its mutex.
 */
#include "core/locktable.h"

LockTableInf g_lockTable;

void LockTableInf::Lock(int slot) {
    if (!enabled_) return;
    mutexes_[slot].lock();
    ++depth_[slot];
}

void LockTableInf::Unlock(int slot) {
    if (!enabled_) return;
    --depth_[slot];
    mutexes_[slot].unlock();
}
