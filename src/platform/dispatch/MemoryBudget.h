#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

// A budget of bytes shared by work that runs in parallel: each task reserves what it
// will need before it allocates and waits while the others hold too much. A request
// larger than the whole budget is granted when nothing else is reserved, so that it
// runs alone instead of never.
class MemoryBudget {
public:
    explicit MemoryBudget(uint64_t capacityBytes);
    MemoryBudget(const MemoryBudget&) = delete;
    MemoryBudget& operator=(const MemoryBudget&) = delete;

    // The budget of photo loads and processing: half of the machine's physical memory.
    static MemoryBudget& photoWork();

    // Holds reserved bytes until it is destroyed or released.
    class Reservation {
    public:
        Reservation() = default;
        Reservation(Reservation&& other) noexcept;
        Reservation& operator=(Reservation&& other) noexcept;
        ~Reservation() { release(); }
        void release();
        uint64_t bytes() const { return m_bytes; }

    private:
        friend class MemoryBudget;
        Reservation(MemoryBudget* budget, uint64_t bytes)
            : m_budget(budget)
            , m_bytes(bytes)
        {
        }
        MemoryBudget* m_budget = nullptr;
        uint64_t m_bytes = 0;
    };

    // Blocks until the bytes fit into the budget, then reserves them.
    Reservation reserve(uint64_t bytes);

    uint64_t capacity() const { return m_capacity; }
    uint64_t reserved() const;

private:
    void give(uint64_t bytes);

    const uint64_t m_capacity;
    mutable std::mutex m_mutex;
    std::condition_variable m_freed;
    uint64_t m_reserved = 0;
};
