// Large zero-filled blocks straight from the system, for pools of records
// that are taken in bursts (thousands of sprites in one frame when a screen
// of bullets turns into shots). Pages are asked for as huge pages where the
// system offers them: a small page costs a fault on its first write and a
// TLB entry on every later visit, and a burst writes thousands of them.
// Untouched pages cost nothing, as with calloc.
#pragma once

#include <cstddef>

// `bytes` of zeros, or null when the system refuses.
void* bigBlockAllocate(size_t bytes);
// Gives back a block from bigBlockAllocate of the same size; null does nothing.
void bigBlockFree(void* block, size_t bytes);
// Makes the pages under [start, start + bytes) present and writable now,
// their contents untouched, so first writes there fault no more. Where the
// system cannot, nothing happens.
void bigBlockPrefault(void* start, size_t bytes);
