#pragma once

#include "presets/SettingsValues.h"

#include <QImage>
#include <QObject>
#include <memory>

class SerialQueue;

// The fast preview's processing of the visible part, off the GUI thread. It owns the
// part's engine records and processor, which live on its own serial queue across runs
// until the part changes. Each run works from a private copy of the settings, never
// from the photo's own, and is tagged with the photo version and part generation it
// was asked for, so the caller shows only results that are still current. Requests
// made while a run is busy collapse into one next run with the latest settings.
class FastPreviewJob : public QObject {
    Q_OBJECT

public:
    // One run: a value copy of the photo's settings (detail already left out of its
    // processing when asked; its effects laid over the result), the scale of the
    // part against the photo, and the tags of the result.
    struct Request {
        SettingsValues settings;
        float scaleFactor = 1.0f;
        quint64 photoVersion = 0;
        quint64 partGeneration = 0;
    };

    explicit FastPreviewJob(QObject* parent = nullptr);
    // Waits for the run in progress; pending runs are dropped.
    ~FastPreviewJob() override;

    // A new part to process (its records and processor made on the queue); earlier
    // pending runs are dropped.
    void setPart(const QImage& part, int isoSpeed, quint64 partGeneration);
    // Drops the part, its records and processor.
    void clear();
    bool hasPart() const { return m_hasPart; }
    void process(Request request);

    // Blocks until every run asked for so far is done (tests and benchmarks).
    void waitUntilIdle();
    // Runs made since creation.
    int runCount() const;

    // The engine's processing of the part with one request's settings, on the calling
    // thread: what a run does, without the queue.
    static QImage processPart(const QImage& part, int isoSpeed, const Request& request);

signals:
    // From the queue's thread; connect with a queued connection.
    void partProcessed(const QImage& image, quint64 photoVersion, quint64 partGeneration);

private:
    struct Worker;
    // Runs the pending request on the queue until none is left.
    void drain(const std::shared_ptr<Worker>& worker);

    std::shared_ptr<Worker> m_worker;
    std::unique_ptr<SerialQueue> m_queue;
    bool m_hasPart = false;
};
