#include "engine/BandRunner.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace GLMCPP {

namespace {

thread_local bool t_allowed = false;

// The processor count, shared by the threads of photo work and the helpers: a thread in
// an outermost Scope counts as running, as does a helper while it works on bands, and a
// helper takes bands only while fewer than this many run. So photos side by side keep the
// cores to themselves, and a core that a photo leaves idle (its run waits, ends, or waits
// for the memory budget outside a Scope) goes to the bands of the photos still running.
unsigned processorCount()
{
    static const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return cores;
}

std::atomic<unsigned> g_running { 0 };
// Whether the calling thread is counted in g_running.
thread_local bool t_running = false;

// One call of run: its bands are claimed one at a time by whoever works on it.
struct Job {
    const std::function<void(size_t, size_t)>* body = nullptr;
    size_t count = 0;
    size_t band = 0;
    size_t bands = 0;
    std::atomic<size_t> next { 0 };
    std::atomic<size_t> finished { 0 };
    std::mutex mutex;
    std::condition_variable allFinished;

    // Works through the bands that nobody has claimed yet; a helper stops once more
    // threads run than there are processors.
    void work(bool helper)
    {
        for (;;) {
            if (helper && g_running.load(std::memory_order_relaxed) > processorCount())
                return;
            const size_t k = next.fetch_add(1);
            if (k >= bands)
                return;
            const size_t begin = k * band;
            (*body)(begin, std::min(count, begin + band));
            if (finished.fetch_add(1) + 1 == bands) {
                std::lock_guard lock(mutex);
                allFinished.notify_all();
            }
        }
    }
    bool exhausted() const { return next.load() >= bands; }
};

// The helper threads and the jobs they may join. Never destroyed: the helpers wait on
// it until the process ends.
class Helpers {
public:
    static Helpers& shared()
    {
        static Helpers* helpers = new Helpers;
        return *helpers;
    }

    unsigned count() const { return m_count; }

    void offer(const std::shared_ptr<Job>& job)
    {
        {
            std::lock_guard lock(m_mutex);
            m_jobs.push_back(job);
        }
        // Only as many helpers as there are free processors (and bands beside the caller's)
        // are woken: the others would find every processor taken and sleep again.
        const unsigned running = g_running.load(std::memory_order_relaxed);
        const unsigned cores = processorCount();
        const size_t free = running < cores ? cores - running : 0;
        const size_t wake = std::min({ free, job->bands - 1, size_t(m_count) });
        if (wake >= m_count)
            m_wake.notify_all();
        else
            for (size_t i = 0; i < wake; ++i)
                m_wake.notify_one();
    }

    void withdraw(const std::shared_ptr<Job>& job)
    {
        std::lock_guard lock(m_mutex);
        const auto it = std::find(m_jobs.begin(), m_jobs.end(), job);
        if (it != m_jobs.end())
            m_jobs.erase(it);
    }

    // Wakes a helper that waits for a processor to become free. Taken so that the wake
    // cannot fall between a helper's look at the count and its sleep.
    void processorFreed()
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_jobs.empty())
                return;
        }
        m_wake.notify_one();
    }

private:
    Helpers()
    {
        const unsigned cores = processorCount();
        m_count = cores > 1 ? cores - 1 : 0;
        for (unsigned i = 0; i < m_count; ++i)
            std::thread([this] { loop(); }).detach();
    }

    void loop()
    {
        // Helpers only run bands of callers that allow them, so bands of their own are allowed too.
        t_allowed = true;
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock lock(m_mutex);
                for (;;) {
                    while (!m_jobs.empty() && m_jobs.front()->exhausted())
                        m_jobs.pop_front();
                    if (!m_jobs.empty()) {
                        if (g_running.fetch_add(1) < processorCount())
                            break;
                        // Every processor runs: look again when one is freed. The wait is
                        // bounded only as a safety net; each freeing of a processor wakes a helper.
                        g_running.fetch_sub(1);
                        m_wake.wait_for(lock, std::chrono::milliseconds(50));
                        continue;
                    }
                    m_wake.wait(lock);
                }
                job = m_jobs.front();
            }
            t_running = true;
            job->work(true);
            t_running = false;
            // The processor is this helper's to look for the next job with: no other is woken.
            g_running.fetch_sub(1);
        }
    }

    unsigned m_count = 0;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::shared_ptr<Job>> m_jobs;
};

} // namespace

BandRunner::Scope::Scope()
    : m_previous(t_allowed)
    , m_counted(!t_running)
{
    t_allowed = true;
    if (m_counted) {
        t_running = true;
        g_running.fetch_add(1);
    }
}

BandRunner::Scope::~Scope()
{
    t_allowed = m_previous;
    if (m_counted) {
        t_running = false;
        g_running.fetch_sub(1);
        Helpers::shared().processorFreed();
    }
}

bool BandRunner::isAllowed()
{
    return t_allowed && Helpers::shared().count() > 0;
}

bool BandRunner::isProcessorFree()
{
    return g_running.load(std::memory_order_relaxed) < processorCount();
}

namespace {

// Items in each band run makes of count items, or 0 when it makes no bands.
size_t bandSize(size_t count, size_t minBand)
{
    const size_t possible = count / std::max<size_t>(minBand, 1);
    if (possible < 2 || !BandRunner::isAllowed())
        return 0;
    // Several bands per thread, so that threads slowed by other work take fewer of them.
    const size_t threads = size_t(Helpers::shared().count()) + 1;
    const size_t bands = std::min(possible, 4 * threads);
    return (count + bands - 1) / bands;
}

} // namespace

size_t BandRunner::bandCount(size_t count, size_t minBand)
{
    const size_t band = bandSize(count, minBand);
    return band ? (count + band - 1) / band : 1;
}

void BandRunner::run(size_t count, size_t minBand, const std::function<void(size_t, size_t)>& body)
{
    if (count == 0)
        return;
    const size_t band = bandSize(count, minBand);
    if (band == 0) {
        body(0, count);
        return;
    }
    auto job = std::make_shared<Job>();
    job->body = &body;
    job->count = count;
    job->band = band;
    job->bands = (count + band - 1) / band;
    Helpers::shared().offer(job);
    job->work(false);
    if (job->finished.load() != job->bands) {
        // While it waits for the helpers' last bands, the caller's processor is free.
        if (t_running) {
            g_running.fetch_sub(1);
            Helpers::shared().processorFreed();
        }
        {
            std::unique_lock lock(job->mutex);
            job->allFinished.wait(lock, [&] { return job->finished.load() == job->bands; });
        }
        if (t_running)
            g_running.fetch_add(1);
    }
    Helpers::shared().withdraw(job);
}

} // namespace GLMCPP
