#pragma once

#include <QtGlobal>
#include <algorithm>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <vector>

// An ordered array that several threads may use at once: reads run side by
// side, every change runs alone. Elements compare with operator== for the
// uniqueness test of pushObjectIfUnique.
//
// Changes take the lock exclusively and are done when the call returns, so a
// read made after a change, from any thread, sees it. The array gives no
// atomicity across calls: a count followed by objectAtIndex is two steps.
template <typename T> class ThreadSafeMutableArray {
public:
    ThreadSafeMutableArray() = default;
    ThreadSafeMutableArray(const ThreadSafeMutableArray&) = delete;
    ThreadSafeMutableArray& operator=(const ThreadSafeMutableArray&) = delete;

    quint64 count() const
    {
        std::shared_lock lock(m_mutex);
        return m_elements.size();
    }

    // The element at the index, or nothing when the index is at or beyond the count.
    std::optional<T> objectAtIndex(quint64 index) const
    {
        std::shared_lock lock(m_mutex);
        if (index >= m_elements.size())
            return std::nullopt;
        return m_elements[index];
    }

    // The first element, or nothing when the array is empty.
    std::optional<T> frontObject() const
    {
        std::shared_lock lock(m_mutex);
        if (m_elements.empty())
            return std::nullopt;
        return m_elements.front();
    }

    void pushObject(T object)
    {
        std::unique_lock lock(m_mutex);
        m_elements.push_back(std::move(object));
    }

    // Appends the object unless an equal element is present; the test and the
    // append happen under one lock. Returns whether it appended.
    bool pushObjectIfUnique(T object)
    {
        std::unique_lock lock(m_mutex);
        if (std::find(m_elements.begin(), m_elements.end(), object) != m_elements.end())
            return false;
        m_elements.push_back(std::move(object));
        return true;
    }

    // An index at or beyond the count is ignored.
    void removeObjectAtIndex(quint64 index)
    {
        std::unique_lock lock(m_mutex);
        if (index < m_elements.size())
            m_elements.erase(m_elements.begin() + qint64(index));
    }

    // Removes the elements at all the indexes at once (indexes refer to the
    // array before the removal; order and repeats do not matter, indexes at or
    // beyond the count are ignored).
    void removeObjectsAtIndexes(std::vector<quint64> indexes)
    {
        std::unique_lock lock(m_mutex);
        std::sort(indexes.begin(), indexes.end());
        indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
        for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) {
            if (*it < m_elements.size())
                m_elements.erase(m_elements.begin() + qint64(*it));
        }
    }

    void removeAllObjects()
    {
        std::unique_lock lock(m_mutex);
        m_elements.clear();
    }

    // Takes the first element out under one lock; nothing when the array is empty.
    std::optional<T> popObject()
    {
        std::unique_lock lock(m_mutex);
        if (m_elements.empty())
            return std::nullopt;
        T first = std::move(m_elements.front());
        m_elements.erase(m_elements.begin());
        return first;
    }

private:
    mutable std::shared_mutex m_mutex;
    std::vector<T> m_elements;
};
