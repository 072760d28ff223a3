/*
 * Counts reserved bytes under a mutex and lets callers sleep on a condition variable until enough
 * are given back. Each Reservation returns its bytes through give(), which wakes the waiters.
 */
#include "platform/dispatch/MemoryBudget.h"

#include <unistd.h>

MemoryBudget::MemoryBudget(uint64_t capacityBytes)
    : m_capacity(capacityBytes)
{
}

MemoryBudget& MemoryBudget::photoWork()
{
    static MemoryBudget budget([] {
        long pages = sysconf(_SC_PHYS_PAGES);
        long pageSize = sysconf(_SC_PAGESIZE);
        // If the system reports no memory size, 4 GiB is assumed, which makes the budget 2 GiB.
        uint64_t physical
            = (pages > 0 && pageSize > 0) ? uint64_t(pages) * uint64_t(pageSize) : (uint64_t(4) << 30);
        return physical / 2;
    }());
    return budget;
}

MemoryBudget::Reservation MemoryBudget::reserve(uint64_t bytes)
{
    std::unique_lock lock(m_mutex);
    // With a capacity of 8 and 6 reserved, a request for 3 waits until at most 5 remain.
    m_freed.wait(lock, [&] { return m_reserved == 0 || m_reserved + bytes <= m_capacity; });
    m_reserved += bytes;
    return Reservation(this, bytes);
}

uint64_t MemoryBudget::reserved() const
{
    std::lock_guard lock(m_mutex);
    return m_reserved;
}

void MemoryBudget::give(uint64_t bytes)
{
    {
        std::lock_guard lock(m_mutex);
        m_reserved -= bytes;
    }
    // Waiters want different amounts, so all must test again; waking one might pick a request that
    // still doesn't fit.
    m_freed.notify_all();
}

MemoryBudget::Reservation::Reservation(Reservation&& other) noexcept
    : m_budget(other.m_budget)
    , m_bytes(other.m_bytes)
{
    // The emptied source gives nothing back, so the bytes are returned once.
    other.m_budget = nullptr;
    other.m_bytes = 0;
}

MemoryBudget::Reservation& MemoryBudget::Reservation::operator=(Reservation&& other) noexcept
{
    if (this != &other) {
        // The bytes held so far go back first, or they would stay reserved for good.
        release();
        m_budget = other.m_budget;
        m_bytes = other.m_bytes;
        other.m_budget = nullptr;
        other.m_bytes = 0;
    }
    return *this;
}

void MemoryBudget::Reservation::release()
{
    if (m_budget)
        m_budget->give(m_bytes);
    // Clearing the pointer makes a second release(), or the destructor after it, do nothing.
    m_budget = nullptr;
    m_bytes = 0;
}
