// The cache of decoded pictures on its own: least recently used eviction within the
// budget, holds that wait for room and protect what they hold, keeps that only protect.
#include "documents/ImageMemoryCache.h"

#include "engine/BufferPool.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

// 5 x 5 pixels of 4 bytes: 100 bytes.
QImage picture()
{
    QImage image(5, 5, QImage::Format_ARGB32);
    image.fill(Qt::red);
    return image;
}

TEST(ImageMemoryCache, EvictsTheLeastRecentlyUsedAndKeepsTheEvictedSize)
{
    ImageMemoryCache cache(250);
    auto a = cache.createSlot(), b = cache.createSlot(), c = cache.createSlot();
    a->store(picture());
    b->store(picture());
    EXPECT_FALSE(a->image().isNull()); // a is now used after b
    c->store(picture());
    EXPECT_TRUE(a->isResident());
    EXPECT_TRUE(c->isResident());
    EXPECT_FALSE(b->isResident());
    EXPECT_TRUE(b->isEvicted());
    EXPECT_TRUE(b->hasPicture());
    EXPECT_EQ(b->size(), QSize(5, 5));
    EXPECT_EQ(cache.residentBytes(), 200u);
    EXPECT_LE(cache.peakResidentBytes(), 250u);

    // Made again for the generation it was evicted at; a picture stored since wins.
    const uint64_t generation = b->generation();
    EXPECT_TRUE(b->restore(picture(), generation));
    EXPECT_FALSE(b->restore(picture(), generation));
    // Clearing is no eviction: nothing is to be made again.
    b->store(QImage());
    EXPECT_FALSE(b->hasPicture());
    EXPECT_FALSE(b->isEvicted());
}

TEST(ImageMemoryCache, HeldAndKeptPicturesStayWhileTheBudgetShrinks)
{
    ImageMemoryCache cache(1000);
    auto held = cache.createSlot(), kept = cache.createSlot(), free = cache.createSlot();
    held->store(picture());
    kept->store(picture());
    free->store(picture());
    {
        ImageMemoryCache::Hold hold = cache.hold({ { held, 0 } });
        ImageMemoryCache::Hold keep = cache.keep({ kept });
        cache.setCapacity(0);
        EXPECT_TRUE(held->isResident());
        EXPECT_TRUE(kept->isResident());
        EXPECT_TRUE(free->isEvicted());
    }
    // Released: the next change of the cache frees them.
    cache.setCapacity(0);
    EXPECT_TRUE(held->isEvicted());
    EXPECT_TRUE(kept->isEvicted());
    EXPECT_EQ(cache.residentBytes(), 0u);
}

TEST(ImageMemoryCache, HoldWaitsForRoomUnlessItIsAloneOrBringsNothingNew)
{
    ImageMemoryCache cache(250);
    auto a = cache.createSlot(), b = cache.createSlot(), huge = cache.createSlot();
    a->store(picture());

    ImageMemoryCache::Hold first = cache.hold({ { a, 0 } });
    // Holding a picture that is in memory, or one held already, never waits.
    ImageMemoryCache::Hold again = cache.hold({ { a, 0 } });
    EXPECT_EQ(cache.heldBytes(), 100u);

    std::atomic<bool> granted { false };
    std::thread waiting([&] {
        ImageMemoryCache::Hold second = cache.hold({ { b, 200 } });
        granted = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(granted);
    again.release();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(granted); // a is still held by the first hold
    first.release();
    waiting.join();
    EXPECT_TRUE(granted);
    EXPECT_EQ(cache.heldBytes(), 0u);

    // Alone, a hold larger than the whole budget is granted.
    ImageMemoryCache::Hold alone = cache.hold({ { huge, 10000 } });
    EXPECT_EQ(cache.heldBytes(), 10000u);
}

// The shared cache lends the pool of idle working buffers what its budget leaves, down to
// the pool's floor while pictures fill the budget; other caches leave the pool alone.
TEST(ImageMemoryCache, SharedCacheLendsItsRoomToTheBufferPool)
{
    using GLMCPP::BufferPool;
    ImageMemoryCache& shared = ImageMemoryCache::shared();
    const uint64_t before = shared.capacity();
    const size_t floor = BufferPool::maximumCapacity() / 8;
    QImage large(1024, 1024, QImage::Format_ARGB32); // 4 MB
    large.fill(Qt::red);
    const uint64_t bytes = uint64_t(large.sizeInBytes());
    shared.setCapacity(floor + bytes);
    EXPECT_EQ(BufferPool::capacity(), floor + bytes);
    {
        auto slot = shared.createSlot();
        slot->store(large);
        EXPECT_EQ(BufferPool::capacity(), floor);
        ImageMemoryCache own(1);
        own.createSlot()->store(picture());
        EXPECT_EQ(BufferPool::capacity(), floor);
    }
    // The photo gone, its room is lent again.
    EXPECT_EQ(BufferPool::capacity(), floor + bytes);
    shared.setCapacity(uint64_t(1) << 50);
    EXPECT_EQ(BufferPool::capacity(), BufferPool::maximumCapacity());
    shared.setCapacity(before);
}

} // namespace
