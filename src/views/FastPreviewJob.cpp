/*
 * Turns a picture part into engine records once and then runs the engine over them, all in blocks
 * of one serial queue. setPart and clear post their work and drop the waiting request; process
 * fills a single slot and posts a drain only when none is scheduled. The drain loop empties that
 * slot, compares part generations and emits the result from the queue. The mutex covers just the
 * slot and its flag, so asking for a run does not wait for the one in progress.
 */
#include "views/FastPreviewJob.h"

#include "documents/ImageObject.h"
#include "engine/Image.h"
#include "engine/ImageProcessor.h"
#include "engine/ProcessingPreset.h"
#include "graphics/BitmapFunctions.h"
#include "platform/dispatch/SerialQueue.h"
#include "presets/ProcessingPreset.h"

#include <atomic>
#include <mutex>
#include <optional>

// The queue's side: touched only by blocks of the queue, except the fields under mutex.
struct FastPreviewJob::Worker {
    std::unique_ptr<Image> source;
    std::unique_ptr<Image> destination;
    std::unique_ptr<GLMCPP::ImageProcessor> processor;
    GLMCPP::ProcessingPreset record;
    quint64 generation = 0;

    std::mutex mutex;
    std::optional<Request> pending; // under mutex
    bool drainScheduled = false; // under mutex
    std::atomic<bool> cancelled { false };
    std::atomic<int> runs { 0 };

    void build(const QImage& part, int isoSpeed, quint64 partGeneration)
    {
        release();
        // Set before anything can fail, so that drain takes and drops requests for a part without
        // a processor and does not leave them waiting for a build.
        generation = partGeneration;
        source = CreateImageRecordFromCGImage(part);
        if (!source)
            return;
        // The source stays pristine; every run overwrites the copy.
        destination = std::make_unique<Image>(*source, true);
        processor.reset(
            createImageProcessor(GLMCPP::ImageProcessorTypeSIMD, source.get(), &record, isoSpeed));
        if (processor)
            processor->destination = destination.get();
    }

    void release()
    {
        // The processor goes first because it holds a raw pointer to the destination.
        processor.reset();
        destination.reset();
        source.reset();
    }

    // The result of one run over the part, or a null picture.
    QImage run(const Request& request)
    {
        if (!processor || !request.settings.processing)
            return QImage();
        record = ::ProcessingPreset::engineRecord(*request.settings.processing);
        processor->preset = &record;
        processor->scaleFactor = request.scaleFactor;
        destination->freeLab();
        processor->process();
        QImage image = CreateCGImageFromImageRecord(destination.get());
        if (!image.isNull() && request.settings.definesEffects)
            image = ImageObject::imageWithAppliedEffects(image, request.scaleFactor, request.settings);
        return image;
    }
};

FastPreviewJob::FastPreviewJob(QObject* parent)
    : QObject(parent)
    , m_worker(std::make_shared<Worker>())
    , m_queue(std::make_unique<SerialQueue>("com.orvane.fastPreviewQueue"))
{
}

FastPreviewJob::~FastPreviewJob()
{
    m_worker->cancelled = true;
    {
        std::lock_guard lock(m_worker->mutex);
        m_worker->pending.reset();
    }
    // Queued blocks use this object, so its members may go only after the queue has run them; the
    // flag set above makes a queued build skip its work.
    m_queue->sync([] {});
}

void FastPreviewJob::setPart(const QImage& part, int isoSpeed, quint64 partGeneration)
{
    m_hasPart = !part.isNull();
    {
        std::lock_guard lock(m_worker->mutex);
        m_worker->pending.reset();
    }
    std::shared_ptr<Worker> worker = m_worker;
    m_queue->async([this, worker, part, isoSpeed, partGeneration] {
        if (worker->cancelled)
            return;
        worker->build(part, isoSpeed, partGeneration);
        // Example: a drain busy with part 4 finds a request for part 5 in the slot and returns. No
        // other drain is scheduled for it, so this call picks it up once part 5 is built.
        drain(worker);
    });
}

void FastPreviewJob::clear()
{
    m_hasPart = false;
    {
        std::lock_guard lock(m_worker->mutex);
        m_worker->pending.reset();
    }
    std::shared_ptr<Worker> worker = m_worker;
    m_queue->async([worker] { worker->release(); });
}

void FastPreviewJob::process(Request request)
{
    std::shared_ptr<Worker> worker = m_worker;
    {
        std::lock_guard lock(worker->mutex);
        worker->pending = std::move(request);
        // The flag is cleared under the same lock that finds nothing to run, so a request stored
        // here is either seen by the scheduled drain or gets a new one.
        if (worker->drainScheduled)
            return;
        worker->drainScheduled = true;
    }
    m_queue->async([this, worker] { drain(worker); });
}

void FastPreviewJob::drain(const std::shared_ptr<Worker>& worker)
{
    for (;;) {
        Request next;
        {
            std::lock_guard lock(worker->mutex);
            if (!worker->pending || worker->cancelled) {
                worker->drainScheduled = false;
                return;
            }
            if (worker->pending->partGeneration > worker->generation) {
                // For a part whose build is still queued: that build drains it.
                worker->drainScheduled = false;
                return;
            }
            next = std::move(*worker->pending);
            // A moved-from optional is still engaged; without the reset the loop would take the
            // same request again.
            worker->pending.reset();
        }
        // A request for an older part than the one built is stale.
        if (next.partGeneration != worker->generation || !worker->processor)
            continue;
        // The lock is released by now, so process() can replace the waiting request during a long
        // run.
        const QImage image = worker->run(next);
        ++worker->runs;
        // The destructor waits for this block, so the object is still alive here.
        if (!worker->cancelled)
            emit partProcessed(image, next.photoVersion, next.partGeneration);
    }
}

void FastPreviewJob::waitUntilIdle()
{
    m_queue->sync([] {});
}

int FastPreviewJob::runCount() const
{
    return m_worker->runs.load();
}

QImage FastPreviewJob::processPart(const QImage& part, int isoSpeed, const Request& request)
{
    Worker worker;
    // No generations are compared on this path; a part that cannot be built yields a null picture
    // from run().
    worker.build(part, isoSpeed, request.partGeneration);
    return worker.run(request);
}
