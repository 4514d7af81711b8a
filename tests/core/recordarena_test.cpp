// Kept blocks for records beyond a pool, and the large zeroed blocks with
// their prefault.
#include "core/recordarena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "core/bigblock.h"

namespace {

struct ArenaRecord {
    static inline int live = 0;
    int value = 7;
    ArenaRecord* self = this;
    ArenaRecord() { ++live; }
    ~ArenaRecord() { --live; }
};

TEST(RecordArenaTest, RecordsAreBuiltFreshAndTheirPlacesReused) {
    {
        RecordArena<ArenaRecord> arena;
        ArenaRecord* a = arena.Take("test:1 Record");
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->value, 7);
        EXPECT_EQ(a->self, a);
        EXPECT_EQ(ArenaRecord::live, 1);
        a->value = 99;
        arena.Give(a);
        EXPECT_EQ(ArenaRecord::live, 0);
        // The place given back serves next, built anew.
        ArenaRecord* b = arena.Take("test:1 Record");
        EXPECT_EQ(b, a);
        EXPECT_EQ(b->value, 7);
        arena.Give(b);
        arena.Give(nullptr);
        EXPECT_EQ(arena.Capacity(), RecordArena<ArenaRecord>::kBlock);
    }
    EXPECT_EQ(ArenaRecord::live, 0);
}

TEST(RecordArenaTest, ABurstTakesReservedPlacesSideBySideAndNoMore) {
    RecordArena<ArenaRecord> arena;
    const int burst = RecordArena<ArenaRecord>::kBlock * 3 + 5;
    arena.Reserve(burst, "test:2 Record");
    const int reserved = arena.Capacity();
    EXPECT_GE(reserved, burst);
    EXPECT_LT(reserved, burst + RecordArena<ArenaRecord>::kBlock);
    arena.Reserve(10, "test:2 Record");  // never shrinks or grows for less
    EXPECT_EQ(arena.Capacity(), reserved);

    std::vector<ArenaRecord*> taken;
    for (int i = 0; i < burst; ++i) taken.push_back(arena.Take("test:2 Record"));
    EXPECT_EQ(arena.Capacity(), reserved);
    EXPECT_EQ(std::set<ArenaRecord*>(taken.begin(), taken.end()).size(), taken.size());
    // Within a block, one after another in memory.
    for (int i = 1; i < RecordArena<ArenaRecord>::kBlock; ++i)
        EXPECT_GT(taken[i], taken[i - 1]) << i;
    for (ArenaRecord* r : taken) arena.Give(r);
    EXPECT_EQ(ArenaRecord::live, 0);
    // Taken again, the burst needs no block more.
    for (int i = 0; i < burst; ++i) taken[i] = arena.Take("test:2 Record");
    EXPECT_EQ(arena.Capacity(), reserved);
    for (ArenaRecord* r : taken) arena.Give(r);
}

TEST(BigBlockTest, BlocksAreZeroedAndPrefaultKeepsTheirContents) {
    constexpr size_t kBytes = (size_t{5} << 20) + 123;  // not a whole number of pages
    auto* block = static_cast<uint8_t*>(bigBlockAllocate(kBytes));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[0], 0);
    EXPECT_EQ(block[kBytes / 2], 0);
    EXPECT_EQ(block[kBytes - 1], 0);
    std::memset(block + 4000, 0x5A, 300);  // across a page boundary
    bigBlockPrefault(block + 3000, size_t{3} << 20);
    bigBlockPrefault(block + kBytes - 10, 10);
    bigBlockPrefault(nullptr, 100);
    for (int i = 4000; i < 4300; ++i) ASSERT_EQ(block[i], 0x5A) << i;
    EXPECT_EQ(block[3999], 0);
    EXPECT_EQ(block[4300], 0);
    EXPECT_EQ(block[kBytes - 1], 0);
    block[kBytes - 1] = 1;  // the whole size is writable
    bigBlockFree(block, kBytes);
    bigBlockFree(nullptr, kBytes);
    EXPECT_EQ(bigBlockAllocate(0), nullptr);
}

}  // namespace
