#include "platform/dispatch/SerialQueue.h"

#include "platform/dispatch/DispatchPools.h"

#include <QRunnable>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace {

// Waits of sync callers: the drain hands the queue over by setting granted.
struct SyncWaiter {
    bool granted = false;
};

struct Item {
    std::function<void()> block;
    SyncWaiter* waiter = nullptr;
};

} // namespace

struct SerialQueue::State : std::enable_shared_from_this<SerialQueue::State> {
    explicit State(const QString& l)
        : label(l)
    {
    }

    const QString label;
    std::mutex mutex;
    std::condition_variable handOver;
    std::deque<Item> items;
    // True while a drain is scheduled or running, or a sync caller holds the queue.
    bool active = false;

    void push(std::function<void()> block);
    void schedule();
    void drainOne();
    void resume();
};

namespace {

thread_local const SerialQueue::State* t_currentQueue = nullptr;

// Marks the calling thread as running a block of the queue for its lifetime.
class CurrentQueueScope {
public:
    explicit CurrentQueueScope(const SerialQueue::State* q)
        : m_previous(t_currentQueue)
    {
        t_currentQueue = q;
    }
    ~CurrentQueueScope() { t_currentQueue = m_previous; }

private:
    const SerialQueue::State* m_previous;
};

void runBlock(const std::function<void()>& block, const QString& label)
{
    try {
        block();
    } catch (...) {
        std::fprintf(stderr, "ERROR: a block of the queue %s ended with an exception\n", qPrintable(label));
    }
}

// One thread that holds the delayed blocks of every queue until their time comes.
class DelayedBlocks {
public:
    static DelayedBlocks& instance()
    {
        static DelayedBlocks* blocks = new DelayedBlocks; // lives until the process ends
        return *blocks;
    }

    void add(std::chrono::steady_clock::time_point when, std::function<void()> block)
    {
        std::lock_guard lock(m_mutex);
        m_blocks.emplace(when, std::move(block));
        if (!m_started) {
            m_started = true;
            std::thread([this] { run(); }).detach();
        }
        m_wake.notify_one();
    }

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (m_blocks.empty()) {
                m_wake.wait(lock);
                continue;
            }
            auto first = m_blocks.begin();
            if (std::chrono::steady_clock::now() < first->first) {
                m_wake.wait_until(lock, first->first);
                continue;
            }
            std::function<void()> block = std::move(first->second);
            m_blocks.erase(first);
            lock.unlock();
            block();
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> m_blocks;
    bool m_started = false;
};

} // namespace

void SerialQueue::State::push(std::function<void()> block)
{
    std::lock_guard lock(mutex);
    items.push_back(Item { std::move(block), nullptr });
    if (!active) {
        active = true;
        schedule();
    }
}

void SerialQueue::State::schedule()
{
    // One block per pool task, so that a busy queue cannot hold a pool thread while other
    // queues wait.
    auto self = shared_from_this();
    DispatchPools::workPool().start([self] { self->drainOne(); });
}

void SerialQueue::State::drainOne()
{
    std::unique_lock lock(mutex);
    if (items.empty()) {
        active = false;
        return;
    }
    Item item = std::move(items.front());
    items.pop_front();
    if (item.waiter) {
        // The queue passes to the sync caller, which resumes it when its block is done.
        item.waiter->granted = true;
        handOver.notify_all();
        return;
    }
    lock.unlock();
    {
        CurrentQueueScope scope(this);
        runBlock(item.block, label);
    }
    item.block = nullptr; // captured objects are released outside the lock
    resume();
}

void SerialQueue::State::resume()
{
    std::lock_guard lock(mutex);
    if (items.empty())
        active = false;
    else
        schedule();
}

SerialQueue::SerialQueue(const QString& label)
    : m_state(std::make_shared<State>(label))
{
}

SerialQueue::~SerialQueue() = default;

QString SerialQueue::label() const
{
    return m_state->label;
}

void SerialQueue::async(std::function<void()> block)
{
    m_state->push(std::move(block));
}

void SerialQueue::sync(const std::function<void()>& block)
{
    if (isCurrent()) {
        runBlock(block, m_state->label);
        return;
    }
    {
        std::unique_lock lock(m_state->mutex);
        if (!m_state->active) {
            m_state->active = true;
        } else {
            SyncWaiter waiter;
            m_state->items.push_back(Item { {}, &waiter });
            m_state->handOver.wait(lock, [&] { return waiter.granted; });
        }
    }
    {
        CurrentQueueScope scope(m_state.get());
        runBlock(block, m_state->label);
    }
    m_state->resume();
}

void SerialQueue::asyncAfter(std::chrono::milliseconds delay, std::function<void()> block)
{
    auto state = m_state;
    DelayedBlocks::instance().add(std::chrono::steady_clock::now() + delay,
        [state, block = std::move(block)]() mutable { state->push(std::move(block)); });
}

bool SerialQueue::isCurrent() const
{
    return t_currentQueue == m_state.get();
}
