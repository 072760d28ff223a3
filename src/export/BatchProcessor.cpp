/*
 * Moves each job through a cycle between two threads. enqueueOperation stamps a job with the
 * current generation, counts it and wakes the operating queue, where runEnqueuedOperations starts
 * what the limit and the loaded originals permit. A job's completion hops to the GUI thread, where
 * finishOperation frees its slot, counts it and lets rearmOrDrain schedule the next pass or
 * announce the drained queue. A stop only sets a flag, which the next pass turns into a reset and
 * a new generation. Counters, failed paths and generation change under m_stateMutex.
 */
#include "export/BatchProcessor.h"

#include "documents/ImageObject.h"
#include "export/StatusManager.h"
#include "platform/appkit/AlertPresenter.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/dispatch/SerialQueue.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Guards the per-type counter arrays: only types 0 to 2 are valid indexes into them.
bool isKnownType(qint32 type)
{
    return type >= BatchOperationProcess && type <= BatchOperationLoad;
}

} // namespace

BatchProcessor* BatchProcessor::sharedBatchProcessor()
{
    static BatchProcessor* instance = [] {
        auto* processor = new BatchProcessor;
        // The first call may come from another thread, and the object would then belong to that
        // one; moving it makes its queued slots run on the application's thread.
        if (QCoreApplication::instance())
            processor->moveToThread(QCoreApplication::instance()->thread());
        return processor;
    }();
    return instance;
}

BatchProcessor::BatchProcessor()
    : m_operatingQueue(new SerialQueue(QStringLiteral("com.orvane.batchProcessorOperatingQueue")))
{
    resetState();
}

void BatchProcessor::setStatusManager(StatusManager* statusManager)
{
    if (m_statusManager == statusManager)
        return;
    // Without this, the stop button of the replaced status line would still end processing.
    if (m_statusManager)
        disconnect(m_statusManager, nullptr, this, nullptr);
    m_statusManager = statusManager;
    // The status line's stop button drops the waiting jobs.
    if (statusManager)
        connect(statusManager, &StatusManager::terminateProcessingRequested, this,
            &BatchProcessor::terminateProcessing);
}

StatusManager* BatchProcessor::statusManager() const
{
    return m_statusManager.data();
}

void BatchProcessor::loadOriginalImages(const QList<BatchImagePtr>& images)
{
    enqueueOperation(BatchOperationLoad, images, 0, true);
}

void BatchProcessor::processImages(const QList<BatchImagePtr>& images)
{
    enqueueOperation(BatchOperationProcess, images, 0, true);
}

void BatchProcessor::transformImages(const QList<BatchImagePtr>& images, qint32 transformation)
{
    if (transformation == 0)
        return;
    // Not unique, unlike loads and processing: two equal transformations in a row are two jobs,
    // and both are carried out.
    enqueueOperation(BatchOperationTransform, images, transformation, false);
}

void BatchProcessor::enqueueOperation(
    qint32 type, const QList<BatchImagePtr>& images, qint32 transformation, bool unique)
{
    for (const BatchImagePtr& image : images) {
        if (!image)
            continue;
        BatchOperation operation { type, transformation, image };
        {
            // Stamping, queueing and counting share one lock, so a reset falls either before the
            // job, which then belongs to the new generation, or after it, and removes it together
            // with its count.
            std::lock_guard lock(m_stateMutex);
            operation.generation = m_generation;
            bool appended = true;
            if (unique)
                appended = m_queue.pushObjectIfUnique(operation);
            else
                m_queue.pushObject(operation);
            // A rejected duplicate is not counted; it would never finish, and its batch would
            // never reach its total.
            if (appended && isKnownType(type))
                ++m_numEnqueuedOperationsByType[type];
            // A new request cancels a stop that no pass has carried out yet.
            m_terminateOperations = false;
        }
        if (StatusManager* status = statusManager())
            status->startOperation(statusManagerOperationFor(type));
    }
    // The check runs on the operating queue, so it cannot overlap a pass. While the loop is marked
    // running, the new jobs are left to the pass that follows the next finish.
    m_operatingQueue->async([this] {
        if (!m_isOperatingLoopRunning && m_queue.count() > 0)
            runEnqueuedOperations();
    });
}

// One pass, run on the operating queue only. Once the loop is operating, jobs leave m_queue on
// this queue alone, which keeps the indexes gathered below valid until they are removed.
void BatchProcessor::runEnqueuedOperations()
{
    {
        std::lock_guard lock(m_stateMutex);
        if (m_terminateOperations)
            resetStateLocked();
    }
    if (m_queue.count() == 0) {
        // Also after a stop, and when the last job finished before its pass
        // had taken it out of the queue: nothing waits any more.
        m_isOperatingLoopRunning = false;
        MainQueue::async([this] { emit queueDrained(); });
        return;
    }
    m_isOperatingLoopRunning = true;
    const quint64 limit = operationLimit();

    std::vector<quint64> started;
    // Jobs that cannot start yet are stepped over and keep their place. With a limit of 2 and the
    // queue process A (not loaded), load A, process B (loaded), the pass starts indexes 1 and 2
    // and leaves A's processing waiting at 0.
    for (quint64 index = 0; index < m_queue.count() && m_numRunningOperations < limit; ++index) {
        const std::optional<BatchOperation> operation = m_queue.objectAtIndex(index);
        if (!operation)
            break;
        const BatchImagePtr& image = operation->image;
        const bool startable = operation->operation == BatchOperationLoad
            || ((operation->operation == BatchOperationProcess
                    || operation->operation == BatchOperationTransform)
                && image->isOriginalImageLoaded());
        if (!startable)
            continue;

        // Counted before the job starts: its finish may reach the GUI thread
        // before the call returns.
        ++m_numRunningOperations;
        started.push_back(index);
        // The operation is captured by value, since the local copy ends with this iteration and
        // the queued one is removed after the loop.
        BatchImage::Completion completion = [this, op = *operation](bool success) {
            MainQueue::async([this, op, success] { finishOperation(op, success); });
        };
        switch (operation->operation) {
        case BatchOperationProcess:
            image->processImageCompletionBlock(std::move(completion));
            break;
        case BatchOperationTransform:
            image->applyTransformation(operation->transformation, std::move(completion));
            break;
        // Only loads get here, because the startable test has turned away unknown types.
        default:
            image->loadImageFromDiskCompletionBlock(std::move(completion));
            break;
        }
    }
    if (!started.empty())
        m_queue.removeObjectsAtIndexes(std::move(started));
    // Jobs that wait for a load with nothing running would get no finish to
    // start the next pass: leave the loop idle so that the next enqueue does.
    else if (m_numRunningOperations == 0)
        m_isOperatingLoopRunning = false;
}

// Runs on the GUI thread for each started job, including those from before a stop: they held a
// slot too, so the running count drops whatever their generation.
void BatchProcessor::finishOperation(const BatchOperation& operation, bool success)
{
    --m_numRunningOperations;
    if (operation.operation == BatchOperationLoad && !success) {
        {
            std::lock_guard lock(m_stateMutex);
            if (operation.generation == m_generation)
                m_importFailedImages.append(operation.image->path());
        }
        // Emitted for an earlier generation as well, whereas the path is kept for the alert only
        // if the load belongs to the current one.
        emit imageLoadFailed(operation.image);
        // Its process and transform jobs can never start: take them out so that the queue drains.
        m_operatingQueue->async([this, image = operation.image] { dropOperationsWaitingFor(image); });
    }
    countFinishedOperation(operation);
    rearmOrDrain();
    emit operationFinished();
}

void BatchProcessor::countFinishedOperation(const BatchOperation& operation)
{
    const qint32 type = operation.operation;
    if (!isKnownType(type))
        return;
    float progress = 1.0f;
    bool batchComplete = false;
    QStringList failedPaths;
    {
        std::lock_guard lock(m_stateMutex);
        // A job started before a stop belongs to no batch of the current generation.
        if (operation.generation != m_generation)
            return;
        quint64& finished = m_numFinishedOperationsByType[type];
        quint64& enqueued = m_numEnqueuedOperationsByType[type];
        ++finished;
        // Jobs added during a batch raise the total, so progress can fall back: 3 of 4 gives 0.75,
        // and if four more are queued, the next finish gives 4 of 8, or 0.5.
        if (enqueued > 0)
            progress = float(finished) / float(enqueued);
        // Both counters restart from zero here, so the next job of this type opens a new batch.
        // The failed paths are swapped out under the lock and shown after it is released.
        if (finished >= enqueued) {
            batchComplete = true;
            finished = 0;
            enqueued = 0;
            if (type == BatchOperationLoad)
                failedPaths.swap(m_importFailedImages);
        }
    }

    // From here on the mutex is free. It is not recursive, so a receiver that enqueued new jobs
    // while it was held would deadlock.
    const qint32 statusOperation = statusManagerOperationFor(type);
    StatusManager* status = statusManager();
    if (status)
        status->setProgress(progress, statusOperation);
    if (!batchComplete)
        return;
    if (status)
        status->endOperation(statusOperation);
    if (type == BatchOperationLoad) {
        if (!failedPaths.isEmpty())
            showCannotOpenAlert(failedPaths);
    } else if (type == BatchOperationProcess) {
        emit processingBatchFinished();
    }
}

void BatchProcessor::rearmOrDrain()
{
    const bool waiting = m_queue.count() > 0;
    // The flag stays set through the delay, so an enqueue in the meantime does not start a pass of
    // its own.
    m_isOperatingLoopRunning = waiting;
    if (waiting)
        m_operatingQueue->asyncAfter(10ms, [this] { runEnqueuedOperations(); });
    else
        MainQueue::async([this] { emit queueDrained(); });
}

// Runs on the operating queue, like the passes, so the indexes cannot shift between the scan and
// the removal.
void BatchProcessor::dropOperationsWaitingFor(const BatchImagePtr& image)
{
    std::vector<quint64> indexes;
    QList<BatchOperation> dropped;
    const quint64 count = m_queue.count();
    for (quint64 index = 0; index < count; ++index) {
        const std::optional<BatchOperation> operation = m_queue.objectAtIndex(index);
        if (!operation || operation->image != image)
            continue;
        // Leaves the queue untouched, even if jobs were already collected: with process A at 0 and
        // load A at 1, the processing stays and waits for the second load.
        if (operation->operation == BatchOperationLoad)
            return; // a later load of the same photo may still succeed
        if (operation->operation == BatchOperationProcess
            || operation->operation == BatchOperationTransform) {
            indexes.push_back(index);
            dropped.append(*operation);
        }
    }
    if (dropped.isEmpty())
        return;
    m_queue.removeObjectsAtIndexes(std::move(indexes));
    // Counted as finished, so that their batches end and the status line follows.
    MainQueue::async([this, dropped] {
        for (const BatchOperation& operation : dropped)
            countFinishedOperation(operation);
        rearmOrDrain();
    });
}

void BatchProcessor::terminateProcessing()
{
    MainQueue::async([this] {
        if (!isProcessing())
            return;
        {
            std::lock_guard lock(m_stateMutex);
            m_terminateOperations = true;
        }
        // The stop is carried out by the next pass, which otherwise comes only
        // after a finish; with nothing running none would come.
        if (m_numRunningOperations == 0)
            m_operatingQueue->async([this] { runEnqueuedOperations(); });
    });
}

bool BatchProcessor::isProcessing() const
{
    // Three separate reads without the mutex: the answer holds for a moment only and may be
    // outdated when the caller acts on it.
    return m_queue.count() > 0 || m_numRunningOperations > 0 || m_isOperatingLoopRunning;
}

void BatchProcessor::resetState()
{
    std::lock_guard lock(m_stateMutex);
    resetStateLocked();
}

// The running count is deliberately left out: jobs already started still finish and decrement it,
// and from zero the unsigned value would wrap around.
void BatchProcessor::resetStateLocked()
{
    m_queue.removeAllObjects();
    m_terminateOperations = false;
    m_isOperatingLoopRunning = false;
    m_importFailedImages.clear();
    m_numEnqueuedOperationsByType.fill(0);
    m_numFinishedOperationsByType.fill(0);
    // Makes finishes of older jobs recognisable. The constructor's reset already raises it to 1,
    // so an operation with the default generation 0 does not match.
    ++m_generation;
}

qint32 BatchProcessor::statusManagerOperationFor(qint32 type)
{
    switch (type) {
    case BatchOperationProcess:
        return StatusOperationProcessing;
    case BatchOperationTransform:
        return StatusOperationTransforming;
    case BatchOperationLoad:
        return StatusOperationImporting;
    default:
        return StatusOperationNone;
    }
}

quint64 BatchProcessor::operationLimit()
{
    const qint64 limit = UserDefaults::standard().integerValue(QStringLiteral("numberUsedProcessorCores"));
    // A value stored on a larger machine, or written by hand, never asks for
    // more operations than this machine has cores.
    const qint64 cores = std::max(1, QThread::idealThreadCount());
    // Zero or a negative setting gives 1, so a pass can start at least one job; 16 on a machine
    // with 8 cores gives 8.
    return quint64(std::clamp<qint64>(limit, 1, cores));
}

QString BatchProcessor::cannotOpenMessageText(const QStringList& paths)
{
    return QStringLiteral("Cannot open the following %1 file(s):").arg(paths.size());
}

QString BatchProcessor::cannotOpenInformativeText(const QStringList& paths, quint64 maxEdgeSize)
{
    constexpr qsizetype kListed = 10;
    QString text = paths.mid(0, kListed).join(QLatin1Char('\n'));
    // With 12 paths, ten are listed and the line says 2 more.
    if (paths.size() > kListed)
        text += QStringLiteral("\n  ...and %1 more...").arg(paths.size() - kListed);
    // The number is filled into this literal before it is appended, so a "%1" within a listed path
    // stays as it is.
    text += QStringLiteral(
        "\n\nPossible reasons:\n \u2022 unsupported file format\n \u2022 insufficient file access "
        "permissions\n \u2022 the image is too large: the maximum supported edge size is %1 pixels")
                .arg(maxEdgeSize);
    return text;
}

// Called on the GUI thread at the end of a load batch, so many failed photos share one alert.
void BatchProcessor::showCannotOpenAlert(const QStringList& paths)
{
    Alert alert;
    alert.style = Alert::Style::Warning;
    alert.messageText = cannotOpenMessageText(paths);
    alert.informativeText = cannotOpenInformativeText(paths, ImageObject::maxSupportedImageEdgeSize());
    AlertPresenter::run(alert);
}
