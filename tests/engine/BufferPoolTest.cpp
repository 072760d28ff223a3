#include "engine/BufferPool.h"

#include "engine/Image.h"

#include <gtest/gtest.h>

namespace {

using GLMCPP::BufferPool;

// A block given back is handed to the next request of about its size, and to no request
// it cannot hold or would hold at a large waste; records reuse their planes run after run.
TEST(BufferPool, ReusesBlocksOfAboutTheSizeAsked)
{
    BufferPool::clear();
    const size_t bytes = 4 * BufferPool::kMinBytes;
    void* block = BufferPool::take(bytes);
    ASSERT_NE(block, nullptr);
    BufferPool::give(block, bytes);
    EXPECT_EQ(BufferPool::heldBytes(), bytes);
    void* larger = BufferPool::take(bytes + 1);
    void* muchSmaller = BufferPool::take(bytes / 2);
    EXPECT_NE(larger, block);
    EXPECT_NE(muchSmaller, block);
    EXPECT_EQ(BufferPool::take(bytes - 64), block);
    EXPECT_EQ(BufferPool::heldBytes(), 0u);
    std::free(larger);
    std::free(muchSmaller);
    std::free(block); // a pooled block is a plain malloc block

    // Small blocks are left to malloc.
    BufferPool::give(BufferPool::take(64), 64);
    EXPECT_EQ(BufferPool::heldBytes(), 0u);

    const float* firstL = nullptr;
    for (int run = 0; run < 3; ++run) {
        Image record(1024, 768);
        ASSERT_TRUE(record.allocateRgb());
        ASSERT_TRUE(record.allocateLab());
        if (run == 0)
            firstL = record.L;
        else
            EXPECT_TRUE(record.L == firstL || record.a == firstL || record.b == firstL
                || static_cast<const void*>(record.rgba) == firstL);
    }
    EXPECT_LE(BufferPool::heldBytes(), BufferPool::capacity());
    BufferPool::clear();
    EXPECT_EQ(BufferPool::heldBytes(), 0u);
}

// The pool keeps no more than its capacity: the longest unused blocks go first.
TEST(BufferPool, FreesTheLongestUnusedBeyondItsCapacity)
{
    BufferPool::clear();
    const size_t bytes = BufferPool::capacity() / 3 + 1;
    void* first = BufferPool::take(bytes);
    void* second = BufferPool::take(bytes);
    void* third = BufferPool::take(bytes);
    ASSERT_TRUE(first && second && third);
    BufferPool::give(first, bytes);
    BufferPool::give(second, bytes);
    BufferPool::give(third, bytes);
    EXPECT_EQ(BufferPool::heldBytes(), 2 * bytes);
    void* a = BufferPool::take(bytes);
    void* b = BufferPool::take(bytes);
    EXPECT_TRUE((a == second && b == third) || (a == third && b == second));
    std::free(a);
    std::free(b);
    EXPECT_EQ(BufferPool::heldBytes(), 0u);
}

// A lowered bound frees what is beyond it at the next block given back, and a block larger
// than the bound is not kept at all; the bound never exceeds the maximum.
TEST(BufferPool, KeepsWithinALoweredCapacity)
{
    BufferPool::clear();
    const size_t bytes = 4 * BufferPool::kMinBytes;
    void* first = BufferPool::take(bytes);
    void* second = BufferPool::take(bytes);
    void* large = BufferPool::take(3 * bytes);
    ASSERT_TRUE(first && second && large);
    BufferPool::give(first, bytes);
    BufferPool::setCapacity(2 * bytes);
    EXPECT_EQ(BufferPool::capacity(), 2 * bytes);
    BufferPool::give(large, 3 * bytes);
    EXPECT_EQ(BufferPool::heldBytes(), bytes);
    BufferPool::setCapacity(bytes);
    BufferPool::give(second, bytes);
    EXPECT_EQ(BufferPool::heldBytes(), bytes);
    void* again = BufferPool::take(bytes);
    EXPECT_EQ(again, second);
    std::free(again);

    BufferPool::setCapacity(SIZE_MAX);
    EXPECT_EQ(BufferPool::capacity(), BufferPool::maximumCapacity());
    BufferPool::clear();
}

} // namespace
