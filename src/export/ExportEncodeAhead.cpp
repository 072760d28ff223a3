#include "export/ExportEncodeAhead.h"

#include "platform/dispatch/DispatchPools.h"
#include "presets/ExportPreset.h"

#include <QSet>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>

struct ExportEncodeAhead::Shared {
    std::mutex mutex;
    std::condition_variable changed;
    QList<std::optional<QByteArray>> results; // under mutex; set once the photo's file is made
    int running = 0; // started and not done, under mutex
    std::atomic<bool> stopped { false };
};

ExportEncodeAhead::ExportEncodeAhead(
    const QList<ImageObjectPtr>& images, const ExportPreset& preset, int window)
    : m_images(images)
    , m_values(preset.values())
    , m_shared(std::make_shared<Shared>())
    , m_window(std::max(1, window))
{
    m_shared->results.resize(images.size());
    // A photo listed twice is exported by the loop the second time: two makings of
    // one photo at once would both change its metadata.
    QSet<const ImageObject*> seen;
    for (const ImageObjectPtr& image : images) {
        m_ahead << (image && !seen.contains(image.get()));
        seen.insert(image.get());
    }
}

ExportEncodeAhead::~ExportEncodeAhead()
{
    m_shared->stopped = true;
    std::unique_lock lock(m_shared->mutex);
    m_shared->changed.wait(lock, [this] { return m_shared->running == 0; });
}

void ExportEncodeAhead::startUpTo(qsizetype last)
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
                QByteArray made;
                if (!shared->stopped) {
                    ExportPreset preset; // each photo's own, read on its thread only
                    preset.setValues(values);
                    made = image->encodedExportFile(preset);
                }
                std::lock_guard lock(shared->mutex);
                shared->results[index] = std::move(made);
                --shared->running;
                shared->changed.notify_all();
            });
    }
}

std::optional<QByteArray> ExportEncodeAhead::take(qsizetype index)
{
    if (index < 0 || index >= m_images.size())
        return std::nullopt;
    startUpTo(index + m_window);
    if (!m_ahead.at(index))
        return std::nullopt;
    std::unique_lock lock(m_shared->mutex);
    m_shared->changed.wait(lock, [&] { return m_shared->results.at(index).has_value(); });
    std::optional<QByteArray> made = std::move(m_shared->results[index]);
    m_shared->results[index].reset();
    return made;
}
