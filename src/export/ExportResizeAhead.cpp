#include "export/ExportResizeAhead.h"

#include "platform/dispatch/DispatchPools.h"
#include "presets/ExportPreset.h"

#include <QSet>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>

struct ExportResizeAhead::Shared {
    std::mutex mutex;
    std::condition_variable changed;
    QList<std::optional<QImage>> results; // under mutex; set once the photo's image is made
    int running = 0; // started and not done, under mutex
    std::atomic<bool> stopped { false };
};

bool ExportResizeAhead::isWorthMakingAhead(const ExportPreset& preset)
{
    return preset.constrainImageSize() && preset.constrainType() == QStringLiteral("file size");
}

ExportResizeAhead::ExportResizeAhead(
    const QList<ImageObjectPtr>& images, const ExportPreset& preset, int window)
    : m_images(images)
    , m_values(preset.values())
    , m_shared(std::make_shared<Shared>())
    , m_window(std::max(1, window))
{
    const bool worth = isWorthMakingAhead(preset);
    m_shared->results.resize(images.size());
    // A photo listed twice is made by the loop the second time: two makings of one
    // photo at once would both change its metadata.
    QSet<const ImageObject*> seen;
    for (const ImageObjectPtr& image : images) {
        const bool first = image && !seen.contains(image.get());
        seen.insert(image.get());
        m_ahead << (worth && first);
    }
}

ExportResizeAhead::~ExportResizeAhead()
{
    m_shared->stopped = true;
    std::unique_lock lock(m_shared->mutex);
    m_shared->changed.wait(lock, [this] { return m_shared->running == 0; });
}

void ExportResizeAhead::startUpTo(qsizetype last)
{
    for (; m_started <= last && m_started < m_images.size(); ++m_started) {
        if (!m_ahead.at(m_started))
            continue;
        {
            std::lock_guard lock(m_shared->mutex);
            ++m_shared->running;
        }
        // On the blocking pool: making an evicted final image again waits for the photo's
        // queue, which drains on the work pool.
        DispatchPools::blockingPool().start(
            [shared = m_shared, image = m_images.at(m_started), values = m_values, index = m_started] {
                QImage made;
                if (!shared->stopped) {
                    ExportPreset preset; // each photo's own, read on its thread only
                    preset.setValues(values);
                    ImageMemoryCache::Hold held; // the final image, in memory while the size is searched
                    if (!image->finalImageForExport(held).isNull())
                        made = image->resizedExportImage(preset);
                }
                std::lock_guard lock(shared->mutex);
                shared->results[index] = std::move(made);
                --shared->running;
                shared->changed.notify_all();
            });
    }
}

std::optional<QImage> ExportResizeAhead::take(qsizetype index)
{
    if (index < 0 || index >= m_images.size())
        return std::nullopt;
    startUpTo(index + m_window);
    if (!m_ahead.at(index))
        return std::nullopt;
    std::unique_lock lock(m_shared->mutex);
    m_shared->changed.wait(lock, [&] { return m_shared->results.at(index).has_value(); });
    std::optional<QImage> made = std::move(m_shared->results[index]);
    m_shared->results[index].reset();
    return made;
}
