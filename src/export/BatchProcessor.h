#pragma once

#include "export/BatchOperation.h"
#include "export/ThreadSafeMutableArray.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <array>
#include <atomic>
#include <mutex>

class SerialQueue;
class StatusManager;

// The one place through which the long jobs on photos start: loading
// originals, processing full images and transforming photos. Waiting jobs are
// queued and started from a serial operating queue, never more at a time than
// the user default "numberUsedProcessorCores" allows; every finish is counted
// on the GUI thread, moves the status line's progress and, at the end of a
// batch, reports failed loads or announces the finished processing.
//
// All calls but isProcessing() are made on the GUI thread.
class BatchProcessor : public QObject {
    Q_OBJECT

public:
    static BatchProcessor* sharedBatchProcessor();

    // The status line that shows the batches' progress, and whose stop button
    // terminates processing (not owned; may be unset).
    void setStatusManager(StatusManager* statusManager);

    void loadOriginalImages(const QList<BatchImagePtr>& images);
    void processImages(const QList<BatchImagePtr>& images);
    // Transformation code 0 does nothing at all.
    void transformImages(const QList<BatchImagePtr>& images, qint32 transformation);
    void enqueueOperation(
        qint32 type, const QList<BatchImagePtr>& images, qint32 transformation, bool unique);

    // Asks the operating loop to drop every waiting job; jobs already running
    // finish and report as usual.
    void terminateProcessing();
    // True while jobs wait or run. Safe from any thread.
    bool isProcessing() const;
    // Number of jobs waiting to start. Safe from any thread.
    quint64 waitingOperationCount() const { return m_queue.count(); }

    // The status line's operation of a batch job type (0 for unknown types).
    static qint32 statusManagerOperationFor(qint32 type);

    // The alert texts for failed loads: the message with the count, and the
    // paths (ten at most) with the reasons.
    static QString cannotOpenMessageText(const QStringList& paths);
    static QString cannotOpenInformativeText(const QStringList& paths, quint64 maxEdgeSize);

    // Limit on the jobs running at once, as the operating loop reads it.
    static quint64 operationLimit();

signals:
    // A photo could not be loaded and is to leave the document.
    void imageLoadFailed(const BatchImagePtr& image);
    // Nothing waits any more: the toolbar controls that are disabled while
    // the batch processor works may come back.
    void queueDrained();
    // A job has finished and was counted (on the GUI thread).
    void operationFinished();
    // A batch of full processing has finished (on the GUI thread); the
    // application asks for its tip pages half a second later.
    void processingBatchFinished();

private:
    BatchProcessor();

    void runEnqueuedOperations();
    void finishOperation(const BatchOperation& operation, bool success);
    void countFinishedOperation(const BatchOperation& operation);
    void rearmOrDrain();
    void dropOperationsWaitingFor(const BatchImagePtr& image);
    void resetState();
    // Drops every waiting job and clears the flags, counters and failed loads; m_stateMutex held.
    void resetStateLocked();
    void showCannotOpenAlert(const QStringList& paths);
    StatusManager* statusManager() const;

    ThreadSafeMutableArray<BatchOperation> m_queue;
    SerialQueue* m_operatingQueue = nullptr; // never destroyed, like the processor itself
    QPointer<StatusManager> m_statusManager;

    std::atomic<bool> m_isOperatingLoopRunning { false };
    std::atomic<bool> m_terminateOperations { false };
    std::atomic<quint64> m_numRunningOperations { 0 };

    // Guards the per-type counters, the failed-load list and the generation,
    // so that a reset on the operating queue and an enqueue or finish on the
    // GUI thread never interleave.
    mutable std::mutex m_stateMutex;
    quint64 m_generation = 0;
    std::array<quint64, 3> m_numEnqueuedOperationsByType {};
    std::array<quint64, 3> m_numFinishedOperationsByType {};
    QStringList m_importFailedImages;
};
