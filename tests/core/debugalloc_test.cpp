/*
 * Checks that objects from DebugAllocator are default-built, die with their last reference and let
 * constructor errors through, and that rebinding keeps the tag. Tracked counts its living
 * instances in a static member, which has to be back at zero when a test ends.
 */
#include "core/debugalloc.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

struct Tracked {
    static inline int live = 0;
    int value = 7;
    float values[4] = {};
    Tracked() { ++live; }
    ~Tracked() { --live; }
};

struct Throwing {
    Throwing() { throw std::runtime_error("refused"); }
};

TEST(DebugAllocatorTest, SharedObjectsAreDefaultBuiltAndDieWithTheirLastReference) {
    {
        std::shared_ptr<Tracked> a = DebugAllocator<Tracked>::MakeShared("test:1 Counted");
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->value, 7);
        EXPECT_EQ(a->values[3], 0.0f);
        EXPECT_EQ(Tracked::live, 1);
        std::shared_ptr<Tracked> b = a;  // a second holder, as a fired bullet is
        a.reset();
        EXPECT_EQ(Tracked::live, 1);
        // The count is one again after the reset, so the allocator keeps no hidden reference.
        EXPECT_EQ(b.use_count(), 1);
    }
    EXPECT_EQ(Tracked::live, 0);
}

TEST(DebugAllocatorTest, RebindingKeepsTheTagAndConstructorErrorsPassThrough) {
    const DebugAllocator<Tracked> alloc("test:2 Counted");
    const DebugAllocator<int> rebound(alloc);
    EXPECT_STREQ(rebound.Tag(), "test:2 Counted");
    EXPECT_TRUE(alloc == rebound);
    EXPECT_THROW(DebugAllocator<Throwing>::MakeShared("test:3 Throwing"), std::runtime_error);
}

}  // namespace
