#include "export/ExportEncodeAhead.h"

#include "engine/BandRunner.h"
#include "platform/dispatch/DispatchPools.h"
#include "presets/ExportPreset.h"

#include <QSet>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

// A photo's file as made, with the photo's version when it was made (unset when it
// changed while it was made).
struct Made {
    QByteArray bytes;
    std::optional<quint64> version;
};

} // namespace

struct ExportEncodeAhead::Shared {
    std::mutex mutex;
    std::condition_variable changed;
    QList<std::optional<Made>> results; // under mutex; set once the photo's file is made
    int running = 0; // started and not done, under mutex
    uint64_t heldBytes = 0; // of the made files not taken yet, under mutex
    std::atomic<bool> stopped { false };
};

ExportEncodeAhead::ExportEncodeAhead(const QList<ImageObjectPtr>& images, const ExportPreset& preset,
    int window, uint64_t heldBytesWhileWaiting)
    : m_images(images)
    , m_values(preset.values())
    , m_shared(std::make_shared<Shared>())
    , m_window(std::max(1, window))
    , m_heldBytesWhileWaiting(heldBytesWhileWaiting)
{
    m_shared->results.resize(images.size());
    // A photo listed twice is exported by the loop the second time: two makings of
    // one photo at once would both change its metadata.
    QSet<const ImageObject*> seen;
    for (const ImageObjectPtr& image : images) {
        m_plans << (image && !seen.contains(image.get()) ? Plan::Waiting : Plan::Loop);
        seen.insert(image.get());
    }
}

ExportEncodeAhead::~ExportEncodeAhead()
{
    m_shared->stopped = true;
    std::unique_lock lock(m_shared->mutex);
    m_shared->changed.wait(lock, [this] { return m_shared->running == 0; });
}

void ExportEncodeAhead::start(qsizetype index)
{
    m_plans[index] = Plan::Started;
    {
        std::lock_guard lock(m_shared->mutex);
        ++m_shared->running;
    }
    // On the blocking pool: making an evicted final image again waits for the photo's
    // queue, which drains on the work pool.
    DispatchPools::blockingPool().start(
        [shared = m_shared, image = m_images.at(index), values = m_values, index] {
            Made made;
            if (!shared->stopped) {
                // Counted among the running photo work, so that the engine's helpers leave
                // this core to it; its own conversions may go in bands.
                GLMCPP::BandRunner::Scope bands;
                const quint64 before = image->version();
                ExportPreset preset; // each photo's own, read on its thread only
                preset.setValues(values);
                made.bytes = image->encodedExportFile(preset);
                if (image->version() == before)
                    made.version = before;
            }
            std::lock_guard lock(shared->mutex);
            shared->heldBytes += uint64_t(made.bytes.size());
            shared->results[index] = std::move(made);
            --shared->running;
            shared->changed.notify_all();
        });
}

void ExportEncodeAhead::startReady()
{
    while (m_firstWaiting < m_plans.size() && m_plans.at(m_firstWaiting) != Plan::Waiting)
        ++m_firstWaiting;
    for (qsizetype i = m_firstWaiting; i < m_images.size(); ++i) {
        if (m_plans.at(i) != Plan::Waiting)
            continue;
        {
            std::lock_guard lock(m_shared->mutex);
            if (m_shared->running >= m_window || m_shared->heldBytes >= m_heldBytesWhileWaiting)
                return;
        }
        const ImageObjectPtr& image = m_images.at(i);
        if (image->hasFinalImage() && !image->isFinalImageEvicted())
            start(i);
    }
}

void ExportEncodeAhead::startUpTo(qsizetype last)
{
    for (qsizetype i = m_firstWaiting; i <= last && i < m_images.size(); ++i)
        if (m_plans.at(i) == Plan::Waiting)
            start(i);
}

std::optional<QByteArray> ExportEncodeAhead::take(qsizetype index)
{
    if (index < 0 || index >= m_images.size())
        return std::nullopt;
    startUpTo(index + m_window);
    m_firstWaiting = std::max(m_firstWaiting, std::min(index + m_window + 1, m_images.size()));
    if (m_plans.at(index) != Plan::Started)
        return std::nullopt;
    std::unique_lock lock(m_shared->mutex);
    m_shared->changed.wait(lock, [&] { return m_shared->results.at(index).has_value(); });
    Made made = std::move(*m_shared->results[index]);
    m_shared->results[index].reset();
    m_shared->heldBytes -= uint64_t(made.bytes.size());
    lock.unlock();
    // The room this file leaves goes to the next photos whose final images are in memory, as
    // while the run waited: when the wait ended with the held files at their bound, the last
    // photos would otherwise start only once the loop, slowed by its writes, comes near them,
    // and be made one after another on otherwise idle cores.
    startReady();
    // Made before a change of the photo (its settings, a turn): the loop makes it anew.
    if (made.version != m_images.at(index)->version())
        return std::nullopt;
    return std::move(made.bytes);
}
