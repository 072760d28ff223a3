// The batch processor driving real photo documents: small JPEG files are
// loaded, analysed and processed on the photos' queues under the limit.
#include "documents/ImageObject.h"
#include "export/BatchProcessor.h"
#include "export/StatusManager.h"
#include "platform/appkit/AlertPresenter.h"
#include "platform/defaults/UserDefaults.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Keeps each alert and answers with a default response, so that no dialog can hold up the wait
// further down.
struct RecordingAlerts : AlertPresenter {
    QList<Alert> alerts;
    AlertResponse runModal(const Alert& alert) override
    {
        alerts.append(alert);
        return {};
    }
};

TEST(BatchProcessorPhotos, LoadsAndProcessesPhotoDocumentsAndReportsTheUnreadable)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    UserDefaults::standard().setStorageFile(dir.filePath("defaults.conf"));
    // Three jobs at a time, so the 200 photos have to share the slots.
    UserDefaults::standard().setValue("numberUsedProcessorCores", 3);
    RecordingAlerts alerts;
    AlertPresenter* previous = AlertPresenter::install(&alerts);
    StatusManager status;
    BatchProcessor* processor = BatchProcessor::sharedBatchProcessor();
    processor->setStatusManager(&status);

    QList<ImageObjectPtr> readable;
    QList<ImageObjectPtr> unreadable;
    for (int i = 0; i < 188; ++i) {
        QImage image(24, 16, QImage::Format_RGB32);
        // The shade changes with i and stays in the colour range: red runs from 10 to 197, blue
        // from 250 down to 63.
        image.fill(QColor(10 + i, 120, 250 - i));
        const QString path = dir.filePath(QStringLiteral("IMG_%1.jpg").arg(i));
        ASSERT_TRUE(image.save(path, "JPEG"));
        readable.append(ImageObject::create(path));
    }
    for (int i = 0; i < 12; ++i) {
        const QString path = dir.filePath(QStringLiteral("BROKEN_%1.jpg").arg(i));
        if (i % 2) { // half are missing, half hold no picture
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("not a picture");
        }
        unreadable.append(ImageObject::create(path));
    }
    QList<BatchImagePtr> all(readable.begin(), readable.end());
    all.append(QList<BatchImagePtr>(unreadable.begin(), unreadable.end()));

    QList<BatchImagePtr> removed;
    // The status manager is the context object, so this connection to the shared processor ends
    // with the test.
    QObject::connect(processor, &BatchProcessor::imageLoadFailed, &status,
        [&](const BatchImagePtr& photo) { removed.append(photo); });
    processor->loadOriginalImages(all);
    processor->processImages(all);
    // The queue has to be idle and the status line empty as well. The wait runs the event loop, so
    // calls posted to this thread get through; it gives up after two minutes.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !processor->isProcessing() && status.currentOperations().isEmpty(); }, 120000));

    for (const ImageObjectPtr& photo : readable) {
        EXPECT_TRUE(photo->isOriginalImageLoaded()) << photo->path().toStdString();
        EXPECT_FALSE(photo->finalImage().isNull()) << photo->path().toStdString();
    }
    EXPECT_EQ(removed.size(), 12);
    for (const ImageObjectPtr& photo : unreadable)
        EXPECT_TRUE(removed.contains(photo));

    ASSERT_EQ(alerts.alerts.size(), 1);
    EXPECT_EQ(alerts.alerts[0].messageText, "Cannot open the following 12 file(s):");
    const QStringList lines = alerts.alerts[0].informativeText.split('\n');
    // Ten names fill indexes 0 to 9, so the count of the rest, 12 - 10 = 2, stands at index 10.
    // The size is asserted first, as reading beyond the list's end is not allowed.
    ASSERT_GT(lines.size(), 11);
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(lines[i].contains("BROKEN_")) << lines[i].toStdString();
    EXPECT_EQ(lines[10], "  ...and 2 more...");

    // The processor is shared and outlives this test, while the status manager and the alert
    // recorder are locals: both are unhooked before they go.
    processor->setStatusManager(nullptr);
    AlertPresenter::install(previous);
}

} // namespace
