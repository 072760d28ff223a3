// Serial queues, the main queue and the memory budget.
#include "platform/dispatch/DispatchPools.h"
#include "platform/dispatch/GlobalQueue.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/dispatch/MemoryBudget.h"
#include "platform/dispatch/SerialQueue.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

// Runs the event loop until the condition holds; the deadline only guards against a hang.
bool waitUntil(const std::function<bool()>& condition)
{
    QDeadlineTimer deadline(30000);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        // Blocks sent to the main queue need this thread's event loop, so sleeping here instead
        // would keep them from ever running.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Keeps the highest number of blocks seen running at once.
struct ConcurrencyMeter {
    std::atomic<int> running { 0 };
    std::atomic<int> highest { 0 };
    void enter()
    {
        // Raises the maximum without a lock. When the exchange fails, seen is reloaded: with now 3
        // and seen 2, another thread storing 4 makes seen 4, and the loop ends without lowering
        // the maximum.
        int now = ++running;
        int seen = highest.load();
        while (now > seen && !highest.compare_exchange_weak(seen, now)) { }
    }
    void leave() { --running; }
};

} // namespace

TEST(SerialQueueTest, RunsBlocksInOrderOneAtATime)
{
    SerialQueue queue("com.orvane.test");
    EXPECT_EQ(queue.label(), "com.orvane.test");
    // Has no lock on purpose: the queue alone must keep the blocks from overlapping.
    std::vector<int> order;
    ConcurrencyMeter meter;
    for (int i = 0; i < 2000; ++i) {
        // The index is captured by value because an asynchronous block may run after the loop has
        // moved on.
        auto block = [&, i] {
            meter.enter();
            EXPECT_TRUE(queue.isCurrent());
            order.push_back(i);
            meter.leave();
        };
        // Every tenth block is given synchronously from this thread: it still takes its turn.
        if (i % 10 == 9)
            queue.sync(block);
        else
            queue.async(block);
    }
    // Returns only after the blocks queued before it, so the vector can be read from this thread
    // afterwards.
    queue.sync([] {});
    ASSERT_EQ(order.size(), 2000u);
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(order[i], i);
    EXPECT_EQ(meter.highest.load(), 1);
    EXPECT_FALSE(queue.isCurrent());
}

TEST(SerialQueueTest, SyncRunsOnCallerAndInsideOwnQueueAtOnce)
{
    SerialQueue queue("q");
    std::thread::id ranOn;
    // Keeps the queue busy, so the sync below has to wait its turn and still run on the calling
    // thread.
    queue.async([] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
    queue.sync([&] { ranOn = std::this_thread::get_id(); });
    EXPECT_EQ(ranOn, std::this_thread::get_id());

    // A sync into the queue from one of its own blocks must not wait for itself.
    std::atomic<bool> nested { false };
    queue.sync([&] { queue.sync([&] { nested = true; }); });
    EXPECT_TRUE(nested);
}

TEST(SerialQueueTest, DelayedBlockRunsOnTheQueueAfterEarlierOnes)
{
    SerialQueue queue("q");
    std::mutex m;
    std::vector<int> order;
    std::atomic<bool> onQueue { false };
    // Queued first but due 30 ms later, so the plain block queued after it must overtake it.
    queue.asyncAfter(std::chrono::milliseconds(30), [&] {
        onQueue = queue.isCurrent();
        std::lock_guard l(m);
        order.push_back(2);
    });
    queue.async([&] {
        std::lock_guard l(m);
        order.push_back(1);
    });
    // The lock is needed because this thread polls the vector while the queue's blocks may be
    // appending to it.
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard l(m);
        return order.size() == 2;
    }));
    EXPECT_EQ(order, (std::vector<int> { 1, 2 }));
    EXPECT_TRUE(onQueue);
}

TEST(SerialQueueTest, DifferentQueuesRunInParallel)
{
    // Four blocks on four queues wait for each other: they can only all finish when the
    // queues run at the same time.
    const int n = std::min(4, DispatchPools::workPool().maxThreadCount());
    ASSERT_GE(n, 2);
    std::vector<std::unique_ptr<SerialQueue>> queues;
    std::mutex m;
    std::condition_variable cv;
    int arrived = 0;
    std::atomic<int> metAll { 0 };
    for (int i = 0; i < n; ++i) {
        queues.push_back(std::make_unique<SerialQueue>("q"));
        queues.back()->async([&] {
            std::unique_lock l(m);
            ++arrived;
            cv.notify_all();
            // Waiting releases the mutex so that the others can arrive. If they do not, the wait
            // ends after 30 seconds and metAll stays below n, so the test fails and does not hang.
            if (cv.wait_for(l, std::chrono::seconds(30), [&] { return arrived == n; }))
                ++metAll;
        });
    }
    // Waits for every block to end before the mutex, the condition and the counters they use go
    // out of scope.
    for (auto& q : queues)
        q->sync([] {});
    EXPECT_EQ(metAll.load(), n);
}

TEST(SerialQueueTest, FiveHundredQueuesShareThePool)
{
    const int poolSize = DispatchPools::workPool().maxThreadCount();
    std::vector<std::unique_ptr<SerialQueue>> queues;
    // Sized in advance so the inner vectors never move. Each is appended to by one queue only and
    // needs no lock, unlike the set of threads, which all the queues share.
    std::vector<std::vector<int>> orders(500);
    std::mutex threadsMutex;
    std::set<std::thread::id> threads;
    ConcurrencyMeter meter;
    std::atomic<int> ran { 0 };
    for (int q = 0; q < 500; ++q)
        queues.push_back(std::make_unique<SerialQueue>("com.orvane.processingSerialQueue"));
    // Steps are the outer loop, so the blocks of the 500 queues are interleaved and the pool has
    // to switch between queues while keeping the order within each.
    for (int step = 0; step < 4; ++step) {
        for (int q = 0; q < 500; ++q) {
            queues[q]->async([&, q, step] {
                meter.enter();
                {
                    std::lock_guard l(threadsMutex);
                    threads.insert(std::this_thread::get_id());
                }
                orders[q].push_back(step);
                meter.leave();
                ++ran;
            });
        }
    }
    // Destroying a queue keeps its pending blocks: they still run.
    queues[0].reset();
    for (int q = 1; q < 500; ++q)
        queues[q]->sync([] {});
    // The destroyed queue can no longer be synced, so the counter tells when its blocks are done:
    // 500 queues with 4 blocks make 2000. It is raised last in a block, after the other writes.
    ASSERT_TRUE(waitUntil([&] { return ran.load() == 2000; }));
    for (int q = 0; q < 500; ++q)
        ASSERT_EQ(orders[q], (std::vector<int> { 0, 1, 2, 3 })) << "queue " << q;
    // Only the asynchronous blocks record their thread; the empty sync blocks do not count.
    EXPECT_LE(int(threads.size()), poolSize);
    EXPECT_LE(meter.highest.load(), poolSize);
}

TEST(MainQueueTest, WorkerReachesTheGuiThread)
{
    QThread* gui = QCoreApplication::instance()->thread();
    SerialQueue queue("q");
    std::atomic<bool> syncOnGui { false }, asyncOnGui { false }, delayedOnGui { false };
    std::atomic<bool> syncRan { false }, ranBeforeReturn { false }, workerDone { false };
    std::vector<int> order; // touched only on the GUI thread
    // Has to start on a worker: its MainQueue::sync blocks until this thread runs the event loop
    // in waitUntil. The delayed block is requested first but must come last, and the async block
    // posted before the sync one must run before it.
    queue.async([&] {
        EXPECT_FALSE(MainQueue::isCurrent());
        MainQueue::asyncAfter(std::chrono::milliseconds(20), [&] {
            delayedOnGui = QThread::currentThread() == gui;
            order.push_back(3);
        });
        MainQueue::async([&] {
            asyncOnGui = QThread::currentThread() == gui;
            order.push_back(1);
        });
        MainQueue::sync([&] {
            syncOnGui = QThread::currentThread() == gui;
            order.push_back(2);
            syncRan = true;
        });
        // The blocking call has returned only after its block ran.
        ranBeforeReturn = syncRan.load();
        workerDone = true;
    });
    // Also waits for the worker's last write, since the third block on the GUI thread does not
    // show that the worker has finished with these locals.
    ASSERT_TRUE(waitUntil([&] { return order.size() == 3 && workerDone; }));
    EXPECT_TRUE(syncOnGui);
    EXPECT_TRUE(asyncOnGui);
    EXPECT_TRUE(delayedOnGui);
    EXPECT_TRUE(ranBeforeReturn);
    EXPECT_EQ(order, (std::vector<int> { 1, 2, 3 }));

    bool inline_ = false;
    // Already on the GUI thread, the block must run directly; posting it and waiting would block
    // the very thread that has to run it.
    MainQueue::sync([&] { inline_ = true; });
    EXPECT_TRUE(inline_);
}

TEST(MainQueueTest, GlobalQueueRunsOffTheGuiThread)
{
    std::atomic<bool> done { false };
    // Starts as true, so the check passes only if the block really stored false. It is written
    // before done, which ends the wait.
    std::atomic<bool> onGui { true };
    GlobalQueue::async([&] {
        onGui = MainQueue::isCurrent();
        done = true;
    });
    ASSERT_TRUE(waitUntil([&] { return done.load(); }));
    EXPECT_FALSE(onGui);
}

TEST(MemoryBudgetTest, ParallelHoldersStayWithinTheBudget)
{
    MemoryBudget budget(100);
    std::atomic<int64_t> held { 0 };
    std::atomic<int64_t> highest { 0 };
    std::atomic<int> finished { 0 };
    const uint64_t sizes[] = { 10, 60, 35, 100, 5, 70, 40, 25 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                // Each thread starts at another place in the table, so different sizes compete:
                // thread 2 begins with 35, 100, 5.
                uint64_t size = sizes[(t + i) % 8];
                auto reservation = budget.reserve(size);
                // Counted after the reservation is granted and taken back before it ends, so held
                // is never more than what is really reserved. A peak above 100 would therefore
                // prove an overrun.
                int64_t now = held += int64_t(size);
                int64_t seen = highest.load();
                while (now > seen && !highest.compare_exchange_weak(seen, now)) { }
                std::this_thread::yield();
                held -= int64_t(size);
            }
            ++finished;
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(finished.load(), 8);
    EXPECT_LE(highest.load(), 100);
    EXPECT_EQ(budget.reserved(), 0u);

    // A request above the whole budget runs when it is alone.
    {
        // 500 against a capacity of 100 is granted in full, neither cut down nor left waiting for
        // room that can never come.
        auto big = budget.reserve(500);
        EXPECT_EQ(budget.reserved(), 500u);
    }
    EXPECT_EQ(budget.reserved(), 0u);
    EXPECT_GT(MemoryBudget::photoWork().capacity(), 0u);
}
