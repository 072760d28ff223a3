#pragma once

#include <cstddef>
#include <cstdlib>

namespace GLMCPP {

// Large working buffers kept for reuse: the planes and RGBA records of one run and the
// copies its operations make. A fresh large block costs the kernel's zeroing of every
// page the first time it is touched; a block given back here is handed to the next run
// that asks for about the same size, its pages already in place. The pool holds a
// bounded number of bytes and frees the longest unused blocks beyond that; the bound
// may change at any time (the photos' pictures leave it what their budget does not use).
//
// Blocks are plain malloc blocks: one taken here may be released with std::free, and
// any malloc block may be given back. Their contents are undefined, as malloc's are.
class BufferPool {
public:
    // Blocks smaller than this are left to malloc, which reuses them cheaply itself.
    static constexpr size_t kMinBytes = size_t(256) << 10;

    // A block of at least bytes, or null when none can be allocated.
    static void* take(size_t bytes);
    // Gives back a block of at least bytes (null is ignored).
    static void give(void* block, size_t bytes);

    // Frees every kept block.
    static void clear();
    // Bytes of the kept blocks.
    static size_t heldBytes();
    // Most bytes the pool keeps: a quarter of the physical memory unless set lower.
    static size_t capacity();
    static size_t maximumCapacity();
    // A new bound (at most the maximum), applied from the next block given back.
    static void setCapacity(size_t bytes);

    // Sets the process's allocator for photo work. Blocks of kMappedBytes or more are mapped
    // on their own and unmapped when freed: by default the allocator adapts that threshold
    // upwards to the blocks freed (up to 32 MB), and the planes and pictures below it then
    // stay in its per-thread arenas after they are freed, between smaller blocks that keep
    // the pages resident: with many worker threads gigabytes that no one uses. The smaller
    // blocks (thumbnails, the encoder's strips, metadata) stay in the arenas, which keep up
    // to kArenaKeptBytes free at their top and grow in steps of kArenaStepBytes: with the
    // allocator's own 128 KB they gave pages back and took fresh ones thousands of times a
    // batch, each a system call that waits on the process's one memory-map lock with every
    // page fault of the workers, and each fresh page cleared by the kernel again.
    // Called once at the process's start.
    static constexpr size_t kMappedBytes = size_t(4) << 20;
    static constexpr size_t kArenaKeptBytes = size_t(16) << 20;
    static constexpr size_t kArenaStepBytes = size_t(4) << 20;
    static void configureAllocator();
};

// A buffer of count elements from the pool, given back when it goes out of scope.
template <typename T> class PooledBuffer {
public:
    explicit PooledBuffer(size_t count)
        : m_bytes(count * sizeof(T))
        , m_data(static_cast<T*>(BufferPool::take(m_bytes)))
    {
    }
    ~PooledBuffer() { BufferPool::give(m_data, m_bytes); }
    PooledBuffer(const PooledBuffer&) = delete;
    PooledBuffer& operator=(const PooledBuffer&) = delete;

    T* data() const { return m_data; }
    explicit operator bool() const { return m_data != nullptr; }

private:
    size_t m_bytes;
    T* m_data;
};

} // namespace GLMCPP
