#include "engine/BufferPool.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <malloc.h>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace GLMCPP {

namespace {

struct Block {
    void* data;
    size_t bytes;
    uint64_t stamp; // when it was given back, to free the longest unused first
};

// One pool for the process: runs move between worker threads, and a record made on one
// thread is often released on another.
struct Pool {
    std::mutex mutex;
    std::vector<Block> blocks;
    size_t held = 0;
    uint64_t clock = 0;
    size_t maximum = 0;
    std::atomic<size_t> capacity { 0 };

    Pool()
    {
        // A quarter of the physical memory, as much as the photos' pictures have by default:
        // the pictures lend the pool the room of that budget they do not use (see
        // setCapacity), and with a smaller bound a batch whose runs side by side need more
        // freed their planes for the kernel to clear fresh pages for the next runs.
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGESIZE);
        const uint64_t physical
            = (pages > 0 && pageSize > 0) ? uint64_t(pages) * uint64_t(pageSize) : (uint64_t(4) << 30);
        maximum = size_t(std::min<uint64_t>(physical / 4, SIZE_MAX / 2));
        capacity = maximum;
    }
};

Pool& pool()
{
    static Pool* shared = new Pool; // never destroyed: blocks may come back during exit
    return *shared;
}

} // namespace

void* BufferPool::take(size_t bytes)
{
    if (bytes < kMinBytes)
        return std::malloc(bytes ? bytes : 1);
    Pool& p = pool();
    {
        std::lock_guard lock(p.mutex);
        // The smallest kept block that fits without wasting more than half the request,
        // the most recently given among equals, since its pages are likeliest in cache.
        const size_t most = bytes + bytes / 2;
        auto best = p.blocks.end();
        for (auto it = p.blocks.begin(); it != p.blocks.end(); ++it) {
            if (it->bytes < bytes || it->bytes > most)
                continue;
            if (best == p.blocks.end() || it->bytes < best->bytes
                || (it->bytes == best->bytes && it->stamp > best->stamp))
                best = it;
        }
        if (best != p.blocks.end()) {
            void* data = best->data;
            p.held -= best->bytes;
            *best = p.blocks.back();
            p.blocks.pop_back();
            return data;
        }
    }
    return std::malloc(bytes);
}

void BufferPool::give(void* block, size_t bytes)
{
    if (!block)
        return;
    Pool& p = pool();
    const size_t capacity = p.capacity.load(std::memory_order_relaxed);
    if (bytes < kMinBytes || bytes > capacity) {
        std::free(block);
        return;
    }
    std::vector<void*> freed;
    {
        std::lock_guard lock(p.mutex);
        p.blocks.push_back({ block, bytes, ++p.clock });
        p.held += bytes;
        while (p.held > capacity) {
            auto oldest = std::min_element(p.blocks.begin(), p.blocks.end(),
                [](const Block& x, const Block& y) { return x.stamp < y.stamp; });
            freed.push_back(oldest->data);
            p.held -= oldest->bytes;
            *oldest = p.blocks.back();
            p.blocks.pop_back();
        }
    }
    // Freed outside the lock: unmapping large blocks takes a while.
    for (void* data : freed)
        std::free(data);
}

void BufferPool::clear()
{
    Pool& p = pool();
    std::vector<Block> blocks;
    {
        std::lock_guard lock(p.mutex);
        blocks.swap(p.blocks);
        p.held = 0;
    }
    for (const Block& b : blocks)
        std::free(b.data);
}

size_t BufferPool::heldBytes()
{
    Pool& p = pool();
    std::lock_guard lock(p.mutex);
    return p.held;
}

size_t BufferPool::capacity()
{
    return pool().capacity.load(std::memory_order_relaxed);
}

size_t BufferPool::maximumCapacity()
{
    return pool().maximum;
}

void BufferPool::setCapacity(size_t bytes)
{
    Pool& p = pool();
    p.capacity.store(std::min(bytes, p.maximum), std::memory_order_relaxed);
}

void BufferPool::configureAllocator()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, int(kMappedBytes));
    mallopt(M_TRIM_THRESHOLD, int(kArenaKeptBytes));
    mallopt(M_TOP_PAD, int(kArenaStepBytes));
#endif
}

} // namespace GLMCPP
