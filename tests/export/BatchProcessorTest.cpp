/*
 * Runs the shared batch processor on fake photos and checks its limit, its order, its failure
 * report and its stop. A test queues jobs, the processor starts them on each photo's own serial
 * queue, and the completions lead it to the next ones, while the fakes count what runs at once and
 * can hold a job at a gate. The fixture lends the processor a status manager and an alert
 * recorder, and the waits run the event loop so that results reach the main thread. The processor
 * is one object for the whole program, so each test must leave it idle and unhooked.
 */
#include "export/BatchProcessor.h"

#include "export/StatusManager.h"
#include "platform/appkit/AlertPresenter.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/dispatch/SerialQueue.h"

#include <QCoreApplication>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

namespace {

// How many jobs of the fake photos are inside their work at once.
struct Concurrency {
    // Both counters are atomic because jobs are entered and left on different threads.
    std::atomic<int> now { 0 };
    std::atomic<int> max { 0 };
    void enter()
    {
        const int n = ++now;
        int seen = max;
        // Raises the maximum without a lock. A failed exchange loads the present maximum into
        // seen, and the loop ends once that is at least n: with n = 3 and seen = 1, another thread
        // storing 2 makes the exchange fail, and the second try replaces 2 by 3.
        while (n > seen && !max.compare_exchange_weak(seen, n)) { }
    }
    void leave() { --now; }
};

// A photo whose jobs run on its own serial queue: the load reads a small
// image file (and fails when there is none), processing converts it to grey.
// A gated photo's jobs wait inside their work until the gate opens.
class FakePhoto : public BatchImage {
public:
    FakePhoto(QString path, Concurrency& concurrency, bool gated = false)
        : m_path(std::move(path))
        , m_concurrency(concurrency)
        , m_gateOpen(!gated)
    {
    }

    QString path() const override { return m_path; }
    bool isOriginalImageLoaded() const override { return m_loaded; }

    void loadImageFromDiskCompletionBlock(Completion completion) override
    {
        run(std::move(completion), [this] {
            // The file is decoded before the lock is taken, so a slow read does not block
            // openGate() or transformations().
            QImage image(m_path);
            std::lock_guard lock(m_mutex);
            m_image = image;
            // A missing file gives a null image; the load then reports failure and the photo stays
            // unloaded.
            m_loaded = !image.isNull();
            return m_loaded.load();
        });
    }
    void processImageCompletionBlock(Completion completion) override
    {
        // Looked at when the processor starts the job, not later on the queue, so a job started
        // ahead of its load is noted even if that load ends in the meantime.
        if (!m_loaded)
            m_processedUnloaded = true;
        run(std::move(completion), [this] {
            std::lock_guard lock(m_mutex);
            m_image = m_image.convertToFormat(QImage::Format_Grayscale8);
            ++m_processed;
            return true;
        });
    }
    void applyTransformation(qint32 transformation, Completion completion) override
    {
        run(std::move(completion), [this, transformation] {
            std::lock_guard lock(m_mutex);
            // Appended in the order the jobs run, which lets a test compare the order of two
            // rotations of one photo.
            m_transformations.append(transformation);
            return true;
        });
    }

    void openGate()
    {
        std::lock_guard lock(m_mutex);
        m_gateOpen = true;
        // Wakes a job that already waits; a job that comes later finds m_gateOpen true and does
        // not wait at all.
        m_gate.notify_all();
    }

    bool started() const { return m_started; }
    int processed() const { return m_processed; }
    bool processedUnloaded() const { return m_processedUnloaded; }
    QList<qint32> transformations() const
    {
        std::lock_guard lock(m_mutex);
        return m_transformations;
    }

private:
    // Common path of the three jobs: count the job as started in the caller's thread, then wait
    // for the gate, work and report on the photo's queue. A job held at the gate thus already
    // takes up one of the processor's slots, which is what the limit tests measure. The queue's
    // block uses this photo by plain pointer, so the photo has to live until its jobs are done.
    template <typename Work> void run(Completion completion, Work work)
    {
        m_started = true;
        m_concurrency.enter();
        m_queue.async([this, completion = std::move(completion), work] {
            {
                // The lock is given up at the end of this inner block, since the work takes the
                // same mutex again and std::mutex cannot be locked twice by one thread.
                std::unique_lock lock(m_mutex);
                m_gate.wait(lock, [this] { return m_gateOpen; });
            }
            const bool success = work();
            // Leaves before the completion is called: the completion may start the next job, which
            // would otherwise be counted together with this finished one and push the maximum over
            // the limit.
            m_concurrency.leave();
            completion(success);
        });
    }

    const QString m_path;
    Concurrency& m_concurrency;
    SerialQueue m_queue { QStringLiteral("com.orvane.processingSerialQueue") };
    mutable std::mutex m_mutex;
    std::condition_variable m_gate;
    bool m_gateOpen;
    QImage m_image;
    std::atomic<bool> m_loaded { false };
    std::atomic<bool> m_started { false };
    std::atomic<bool> m_processedUnloaded { false };
    std::atomic<int> m_processed { 0 };
    QList<qint32> m_transformations;
};

using FakePhotoPtr = std::shared_ptr<FakePhoto>;

struct RecordingAlerts : AlertPresenter {
    QList<Alert> alerts;
    AlertResponse runModal(const Alert& alert) override
    {
        alerts.append(alert);
        return {};
    }
};

// Tests the condition while running the event loop, for up to a minute, so results handed to the
// main thread can arrive. It returns false on a timeout, and callers assert on that.
bool waitFor(const std::function<bool()>& condition)
{
    return QTest::qWaitFor(condition, 60000);
}

// Gives each test its own folder and defaults file, a limit of 3, and its recorders hooked into
// the shared processor. The photos are held in m_photos so that they outlive their jobs.
class BatchProcessorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        UserDefaults::standard().setStorageFile(m_dir.filePath("defaults.conf"));
        setLimit(3);
        m_previousAlerts = AlertPresenter::install(&m_alerts);
        m_processor->setStatusManager(&m_status);
    }

    void TearDown() override
    {
        // A test that ended early may leave jobs at their gates. They are let go first, or the
        // wait for idle below would run into its timeout; only an idle processor may lose its
        // status manager and alerts.
        for (const FakePhotoPtr& photo : m_photos)
            photo->openGate();
        EXPECT_TRUE(waitForIdle());
        m_processor->setStatusManager(nullptr);
        AlertPresenter::install(m_previousAlerts);
    }

    void setLimit(qint64 limit) { UserDefaults::standard().setValue("numberUsedProcessorCores", limit); }

    // Photos whose files are written, or left missing so that their loads fail.
    QList<BatchImagePtr> makePhotos(int count, bool writeFiles = true, bool gated = false)
    {
        QList<BatchImagePtr> photos;
        for (int i = 0; i < count; ++i) {
            // The number comes from the count of photos made so far, so several calls in one test
            // get different files.
            const QString path = m_dir.filePath(QStringLiteral("photo-%1.png").arg(m_photos.size()));
            if (writeFiles) {
                QImage image(8, 6, QImage::Format_RGB32);
                // The factor stays below 12, so red is at most 20 * 11 = 220 and the colour stays
                // valid for any count.
                image.fill(QColor(20 * (i % 12), 100, 200));
                EXPECT_TRUE(image.save(path));
            }
            auto photo = std::make_shared<FakePhoto>(path, m_concurrency, gated);
            m_photos.append(photo);
            photos.append(photo);
        }
        return photos;
    }

    // The cast is right for photos from makePhotos(), which makes no other kind.
    static FakePhoto* fake(const BatchImagePtr& photo) { return static_cast<FakePhoto*>(photo.get()); }

    bool waitForIdle()
    {
        return waitFor(
            [this] { return !m_processor->isProcessing() && m_status.currentOperations().isEmpty(); });
    }

    int startedCount(const QList<BatchImagePtr>& photos)
    {
        int n = 0;
        for (const BatchImagePtr& photo : photos)
            n += fake(photo)->started();
        return n;
    }

    QTemporaryDir m_dir;
    Concurrency m_concurrency;
    QList<FakePhotoPtr> m_photos;
    RecordingAlerts m_alerts;
    AlertPresenter* m_previousAlerts = nullptr;
    StatusManager m_status;
    BatchProcessor* m_processor = BatchProcessor::sharedBatchProcessor();
};

TEST_F(BatchProcessorTest, LoadsAndProcessesEveryPhotoWithinTheLimit)
{
    // The direct connection below runs the lambda in whichever thread emits the signal. A report
    // sent from a worker would therefore be counted here, where a queued connection would hide it.
    std::atomic<int> reportsOffGuiThread { 0 };
    int progressReports = 0;
    QObject::connect(
        &m_status, &StatusManager::statusLineChanged, &m_status,
        [&] {
            ++progressReports;
            reportsOffGuiThread += QThread::currentThread() != qApp->thread();
        },
        Qt::DirectConnection);

    QSignalSpy processingBatches(m_processor, &BatchProcessor::processingBatchFinished);
    const QList<BatchImagePtr> photos = makePhotos(200);
    // Loads and processing are queued together without a wait between them, so the processor
    // itself has to hold each photo's processing back until its load is done.
    m_processor->loadOriginalImages(photos);
    m_processor->processImages(photos);
    // Read before the event loop has run again: the batch and both operations have to show as soon
    // as the calls return.
    EXPECT_TRUE(m_processor->isProcessing());
    EXPECT_TRUE(m_status.isPerformingOperation(StatusOperationImporting));
    EXPECT_TRUE(m_status.isPerformingOperation(StatusOperationProcessing));
    ASSERT_TRUE(waitForIdle());

    for (const BatchImagePtr& photo : photos) {
        EXPECT_TRUE(photo->isOriginalImageLoaded());
        EXPECT_EQ(fake(photo)->processed(), 1);
        EXPECT_FALSE(fake(photo)->processedUnloaded());
    }
    EXPECT_LE(m_concurrency.max, 3);
    EXPECT_GT(progressReports, 0);
    EXPECT_EQ(reportsOffGuiThread, 0);
    EXPECT_TRUE(m_alerts.alerts.isEmpty());

    // The one processing batch is announced once; the load batch is not.
    EXPECT_EQ(processingBatches.count(), 1);
}

// Gated loads show the limit exactly: each finish starts the next one, and a
// limit below 1 counts as 1.
TEST_F(BatchProcessorTest, NeverRunsMoreThanTheLimit)
{
    // Pairs of the stored setting and the limit expected from it; 0 and -4 both have to act as 1,
    // or nothing would be started.
    const std::pair<qint64, int> cases[] = { { 2, 2 }, { 0, 1 }, { -4, 1 } };
    for (const auto& [setting, limit] : cases) {
        setLimit(setting);
        // The counter is shared by the three cases, so the maximum of the last one must not carry
        // over.
        m_concurrency.max = 0;
        const QList<BatchImagePtr> photos = makePhotos(5, true, true);
        m_processor->loadOriginalImages(photos);
        // Each round opens one gate. With limit 2 the rounds run from 2 to 7: the started count
        // goes 2, 3, 4, 5, 5, 5 and the running count 2, 2, 2, 2, 1, 0. In the last round no
        // unloaded photo is left, so no gate is opened.
        for (int started = limit; started <= 5 + limit; ++started) {
            const int expected = std::min(started, 5);
            ASSERT_TRUE(waitFor([&] { return startedCount(photos) == expected; })) << setting;
            EXPECT_EQ(m_concurrency.now, std::min(limit, 5 - (started - limit))) << setting;
            for (const BatchImagePtr& photo : photos) {
                if (fake(photo)->started() && !photo->isOriginalImageLoaded()) {
                    fake(photo)->openGate();
                    ASSERT_TRUE(waitFor([&] { return photo->isOriginalImageLoaded(); }));
                    // One gate only in each round: a second would free two slots and upset the
                    // counts of the next round.
                    break;
                }
            }
        }
        ASSERT_TRUE(waitForIdle());
        EXPECT_EQ(m_concurrency.max, limit) << setting;
    }
}

struct FailedLoadsCase {
    int failures;
    bool listsMore;
};

TEST_F(BatchProcessorTest, FailedLoadsAreReportedTogetherAndTheirJobsDropped)
{
    setLimit(1); // one at a time, so the failures come in their order
    // Twelve failures go over the ten names an alert lists and leave 2 more; exactly ten is the
    // edge where the extra line must not appear.
    for (const FailedLoadsCase c : { FailedLoadsCase { 12, true }, FailedLoadsCase { 10, false } }) {
        m_alerts.alerts.clear();
        const QList<BatchImagePtr> good = makePhotos(3);
        const QList<BatchImagePtr> missing = makePhotos(c.failures, false);
        QList<BatchImagePtr> all = good + missing;
        QList<BatchImagePtr> removed;
        const auto connection = QObject::connect(
            m_processor, &BatchProcessor::imageLoadFailed, &m_status, [&](const BatchImagePtr& photo) {
                EXPECT_EQ(QThread::currentThread(), qApp->thread());
                removed.append(photo);
            });
        // Processing queued before the loads waits for them; that of the failed photos can never start.
        m_processor->processImages(all);
        m_processor->loadOriginalImages(all);
        ASSERT_TRUE(waitForIdle()) << c.failures << " waiting " << m_processor->waitingOperationCount()
                                   << " processing " << m_processor->isProcessing() << " ops "
                                   << m_status.currentOperations().size();
        // The lambda refers to this round's list, so it has to be disconnected before the list
        // goes out of scope.
        QObject::disconnect(connection);

        // Compares the order too, and shows that none of the three good photos is announced as
        // failed.
        EXPECT_EQ(removed, missing);
        for (const BatchImagePtr& photo : good)
            EXPECT_EQ(fake(photo)->processed(), 1);
        for (const BatchImagePtr& photo : missing)
            EXPECT_EQ(fake(photo)->processed(), 0);

        // One alert for the whole batch, however many of its loads fail.
        ASSERT_EQ(m_alerts.alerts.size(), 1);
        const Alert& alert = m_alerts.alerts[0];
        EXPECT_EQ(alert.style, Alert::Style::Warning);
        EXPECT_EQ(alert.messageText, QStringLiteral("Cannot open the following %1 file(s):").arg(c.failures));
        QStringList listed;
        for (int i = 0; i < 10; ++i)
            listed.append(missing[i]->path());
        QString expected = listed.join('\n');
        if (c.listsMore)
            expected += "\n  ...and 2 more...";
        expected += QString::fromUtf8(
            "\n\nPossible reasons:\n \u2022 unsupported file format\n \u2022 insufficient "
            "file access permissions\n \u2022 the image is too large: the maximum "
            "supported edge size is 20000 pixels");
        EXPECT_EQ(alert.informativeText, expected);
    }
}

// With a limit of 2 and six gated loads, two run and four wait when the stop comes. The stop drops
// the four, but cannot interrupt the two, which go on holding their slots until their gates open.
TEST_F(BatchProcessorTest, StopDropsWaitingJobsAndOldFinishesStayOutOfTheNextBatch)
{
    setLimit(2);
    const QList<BatchImagePtr> first = makePhotos(6, true, true);
    m_processor->loadOriginalImages(first);
    ASSERT_TRUE(waitFor([&] { return startedCount(first) == 2; }));
    QList<BatchImagePtr> running;
    for (const BatchImagePtr& photo : first) {
        if (fake(photo)->started())
            running.append(photo);
    }

    m_status.terminateAllOperations();
    EXPECT_TRUE(m_status.currentOperations().isEmpty());
    fake(running[0])->openGate();
    // The status line empties at once, while the waiting jobs are checked only after a running
    // load has finished; hence the wait.
    ASSERT_TRUE(waitFor([&] { return m_processor->waitingOperationCount() == 0; }));
    EXPECT_TRUE(m_processor->isProcessing()); // the other load still runs

    // A new batch while a load of the stopped one still runs: it starts with the one free slot.
    const QList<BatchImagePtr> second = makePhotos(3, true, true);
    m_processor->loadOriginalImages(second);
    ASSERT_TRUE(waitFor([&] { return startedCount(second) == 1; }));
    // The last load of the stopped batch ends while the new batch is listed. It has to free its
    // slot for a second new load without counting as progress of the new batch, so the progress
    // stays at 0.
    fake(running[1])->openGate();
    ASSERT_TRUE(waitFor([&] { return startedCount(second) == 2; }));
    ASSERT_EQ(m_status.currentOperations().size(), 1);
    EXPECT_EQ(m_status.currentOperations()[0].operation, StatusOperationImporting);
    EXPECT_EQ(m_status.currentOperations()[0].progress, 0.0f);

    for (const BatchImagePtr& photo : second)
        fake(photo)->openGate();
    ASSERT_TRUE(waitForIdle());
    // Still the two from the beginning: none of the four dropped loads was started later.
    EXPECT_EQ(startedCount(first), 2);
    for (const BatchImagePtr& photo : second)
        EXPECT_TRUE(photo->isOriginalImageLoaded());
}

TEST_F(BatchProcessorTest, StopWithNothingRunningIsCarriedOut)
{
    // Processing of a photo that nothing loads waits with nothing running.
    const QList<BatchImagePtr> photos = makePhotos(1);
    m_processor->processImages(photos);
    ASSERT_TRUE(waitFor([&] { return m_processor->isProcessing(); }));
    // Set up before the stop, so that a signal sent during the call itself is not missed.
    QSignalSpy drained(m_processor, &BatchProcessor::queueDrained);
    m_status.terminateAllOperations();
    ASSERT_TRUE(waitForIdle());
    ASSERT_TRUE(waitFor([&] { return drained.count() > 0; })); // the toolbar comes back
    EXPECT_EQ(m_processor->waitingOperationCount(), 0u);
    EXPECT_EQ(fake(photos[0])->processed(), 0);
}

TEST_F(BatchProcessorTest, QueueingRules)
{
    setLimit(1);
    const QList<BatchImagePtr> photos = makePhotos(2);

    // Unique jobs are queued once; the status line shows the operation once.
    m_processor->processImages(photos);
    // Give the pass a moment to find only jobs that wait for their loads and
    // nothing running: the loads queued below must still be started.
    QTest::qWait(30);
    m_processor->processImages(photos);
    // Two, not four: the second request for the same photos adds nothing, neither to the queue nor
    // to the status line.
    EXPECT_EQ(m_processor->waitingOperationCount(), 2u);
    EXPECT_EQ(m_status.currentOperations().size(), 1);

    // Transformation 0 queues nothing; two rotations of a photo queue twice and apply in order.
    m_processor->transformImages(photos.mid(0, 1), 0);
    EXPECT_EQ(m_processor->waitingOperationCount(), 2u);
    EXPECT_FALSE(m_status.isPerformingOperation(StatusOperationTransforming));
    m_processor->transformImages(photos.mid(0, 1), 1);
    m_processor->transformImages(photos.mid(0, 1), 2);
    // The two processing jobs and the two rotations. Rotations are not merged the way processing
    // is, as dropping one would change the result.
    EXPECT_EQ(m_processor->waitingOperationCount(), 4u);

    // The loads behind the waiting jobs start first.
    m_processor->loadOriginalImages(photos);
    // The processing and the rotations were queued first and yet have to let the loads pass. With
    // a limit of 1, taking them strictly in order would leave the single slot to jobs that cannot
    // start.
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(fake(photos[0])->transformations(), (QList<qint32> { 1, 2 }));
    for (const BatchImagePtr& photo : photos) {
        EXPECT_EQ(fake(photo)->processed(), 1);
        EXPECT_FALSE(fake(photo)->processedUnloaded());
    }
}

TEST(BatchProcessorStatus, OperationTypesMapToStatusOperations)
{
    EXPECT_EQ(BatchProcessor::statusManagerOperationFor(BatchOperationProcess), StatusOperationProcessing);
    EXPECT_EQ(
        BatchProcessor::statusManagerOperationFor(BatchOperationTransform), StatusOperationTransforming);
    EXPECT_EQ(BatchProcessor::statusManagerOperationFor(BatchOperationLoad), StatusOperationImporting);
    // Values on both sides of the known operation types give no operation.
    EXPECT_EQ(BatchProcessor::statusManagerOperationFor(-1), StatusOperationNone);
    EXPECT_EQ(BatchProcessor::statusManagerOperationFor(3), StatusOperationNone);
}

} // namespace
