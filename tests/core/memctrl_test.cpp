/*
 * Checks the allocation helpers on the null platform: typed and array creation, raw blocks, the
 * tag that labels an allocation, running out of memory, and the scope that swaps the default
 * polymorphic resource. Object lifetimes are followed through one static counter, so a test that
 * builds a Counted must also destroy it.
 */
#include "core/memctrl.h"

#include <gtest/gtest.h>

#include <memory_resource>
#include <stdexcept>
#include <vector>

#include "core/log.h"
#include "support/null_platform_test.h"

using MemCtrlTest = NullPlatformTest;

namespace {

struct Counted {
    static int live;
    int value;
    explicit Counted(int v = 7) : value(v) { ++live; }
    ~Counted() { --live; }
};
int Counted::live = 0;

struct Throws {
    Throws() { throw std::runtime_error("no"); }
};

struct Huge {
    char bytes[1];
};

}  // namespace

TEST_F(MemCtrlTest, TypedCreationConstructsAndDeleteDestroys) {
    Counted* c = MemCtrlInf::New<Counted>(MEM_TAG(Counted), 42);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->value, 42);
    EXPECT_EQ(Counted::live, 1);
    MemCtrlInf::Delete(c);
    EXPECT_EQ(Counted::live, 0);
    // The type has to be spelled out: nullptr gives the template nothing to deduce it from.
    MemCtrlInf::Delete<Counted>(nullptr);
}

TEST_F(MemCtrlTest, TagNamesFileLineAndType) {
    std::string tag = MEM_TAG(Counted);
    // rfind at position 0 tests the start, so the tag carries the bare file name without
    // directories.
    EXPECT_EQ(tag.rfind("memctrl_test.cpp:", 0), 0u);
    EXPECT_EQ(tag.substr(tag.size() - 8), " Counted");
}

TEST_F(MemCtrlTest, ConstructorExceptionPassesThrough) {
    EXPECT_THROW(MemCtrlInf::New<Throws>(MEM_TAG(Throws)), std::runtime_error);
}

TEST_F(MemCtrlTest, ArraysBuildAndDestroyEveryElement) {
    Counted* items = MemCtrlInf::NewArray<Counted>(MEM_TAG(Counted), 5);
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(Counted::live, 5);
    EXPECT_EQ(items[4].value, 7);
    MemCtrlInf::DeleteArray(items);
    EXPECT_EQ(Counted::live, 0);
}

TEST_F(MemCtrlTest, RawBlocksAndNullFrees) {
    void* block = MemCtrlInf::Malloc(64, "block");
    ASSERT_NE(block, nullptr);
    MemCtrlInf::Free(block);
    MemCtrlInf::Free(nullptr);
    std::byte* bytes = MemCtrlInf::AllocBytes("bytes", 16);
    ASSERT_NE(bytes, nullptr);
    MemCtrlInf::FreeBytes(bytes);
    MemCtrlInf::FreeBytes(nullptr);
}

TEST_F(MemCtrlTest, OutOfMemoryAnswersNullAndLogsTheTag) {
    // Half of the address range can't be served; the answer is null, not a std::bad_alloc.
    EXPECT_EQ(MemCtrlInf::Malloc(SIZE_MAX / 2, "huge block"), nullptr);
    EXPECT_TRUE(g_log.HasError());
    EXPECT_NE(g_log.Text().find("huge block"), std::string::npos);
}

TEST_F(MemCtrlTest, DefaultResourceScopeRoutesPolymorphicAllocators) {
    std::pmr::memory_resource* before = std::pmr::get_default_resource();
    {
        DefaultResourceScope scope;
        EXPECT_NE(std::pmr::get_default_resource(), before);
        // The vector keeps the resource it was built with. Declared after scope, it is destroyed
        // first, while that resource is still in place.
        std::pmr::vector<int> values{1, 2, 3};
        // Any two allocator resources compare equal.
        debug_memory_resource other;
        EXPECT_TRUE(std::pmr::get_default_resource()->is_equal(other));
        EXPECT_EQ(values.size(), 3u);
    }
    EXPECT_EQ(std::pmr::get_default_resource(), before);
}
