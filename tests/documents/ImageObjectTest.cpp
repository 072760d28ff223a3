// The photo document: fields of a new photo, copies, the image setters and the
// browser refresh they trigger.
#include "documents/ImageObject.h"

#include "documents/ImageRefreshNotifier.h"
#include "platform/dispatch/SerialQueue.h"
#include "presets/ImageSettings.h"
#include "presets/ProcessingPreset.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>
#include <gtest/gtest.h>
#include <ostream>

// Readable QString values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Builds a new buffer filled with one flat colour. Two calls with equal arguments give equal
// pixels but different cacheKey values, so a test that needs the very same image twice has to keep
// the QImage and pass it again.
QImage picture(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_RGBX8888);
    image.fill(colour);
    return image;
}

// Counts the redraw requests the photos announce, and on which thread they arrive.
struct RefreshReceiver : QObject {
    RefreshReceiver()
    {
        // The receiver is the connection's context object, so the connection to the shared
        // notifier ends when the receiver is destroyed. A receiver made inside a loop therefore
        // counts nothing from another round.
        connect(ImageRefreshNotifier::shared(), &ImageRefreshNotifier::refreshImageRequested, this,
            [this](const ImageObjectPtr& image) {
                ++refreshes;
                // The comparison adds 1 for a call on a thread other than the application's and 0
                // otherwise.
                offGuiThread += QThread::currentThread() != QCoreApplication::instance()->thread();
                last = image;
            });
    }
    int refreshes = 0;
    int offGuiThread = 0;
    ImageObjectPtr last;
};

// Delivers what is already posted to the main thread and returns without waiting for more, so work
// on another queue has to be finished before this call. The repeated passes give events posted by
// a handler in one pass a later pass to run in.
void drainMainQueue()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

} // namespace

TEST(ImageObjectTest, NewPhotoHoldsOnlyItsPath)
{
    auto photo = ImageObject::create("/a/b/IMG_1.JPG");
    EXPECT_EQ(photo->path(), "/a/b/IMG_1.JPG");
    EXPECT_EQ(photo->filename(), "IMG_1");
    EXPECT_EQ(photo->version(), 0u);
    EXPECT_FALSE(photo->isOriginalImageLoaded());
    EXPECT_EQ(photo->originalImageSize(), QSizeF(0, 0));
    EXPECT_EQ(photo->imageSizeAsString(false), "0 x 0");
    EXPECT_EQ(photo->imageSizeAsString(true), "0 x 0");
    EXPECT_EQ(photo->finalThumbnailImage(), nullptr);
    EXPECT_EQ(photo->centeredImagePoint(), QPointF(0.5, 0.5));
    EXPECT_TRUE(photo->needToAnalyzeOriginalImage());
    EXPECT_FALSE(photo->isProcessingFullImage() || photo->isProcessingThumbnail()
        || photo->isAnalyzingOriginalImage() || photo->showsOriginalInBrowser());
    ASSERT_NE(photo->processingSerialQueue(), nullptr);
    EXPECT_EQ(photo->processingSerialQueue()->label(), "com.orvane.processingSerialQueue");

    ASSERT_NE(photo->autoProcessingPreset(), nullptr);
    EXPECT_TRUE(photo->autoProcessingPreset()->detailAuto());
    EXPECT_EQ(photo->autoProcessingPreset()->exposureConfiguration(), ProcessingConfigurationAuto);
    EXPECT_EQ(photo->autoProcessingPreset()->colorCorrectionConfiguration(), ProcessingConfigurationAuto);
    EXPECT_EQ(photo->metadata(), nullptr);
    ASSERT_NE(photo->settings(), nullptr);
    EXPECT_NE(photo->settings()->processingPreset(), nullptr);

    // A default-constructed object goes without the setup that create() does: it has no settings,
    // queue or automatic preset, its analysis flag is off, and its centre is (0, 0) instead of
    // (0.5, 0.5).
    ImageObject empty;
    EXPECT_EQ(empty.settings(), nullptr);
    EXPECT_EQ(empty.processingSerialQueue(), nullptr);
    EXPECT_EQ(empty.autoProcessingPreset(), nullptr);
    EXPECT_TRUE(empty.path().isEmpty());
    EXPECT_FALSE(empty.needToAnalyzeOriginalImage());
    EXPECT_EQ(empty.centeredImagePoint(), QPointF(0, 0));

    // The original's size and rectangle follow the new picture at once, while
    // imageSizeAsString(true) stays at "0 x 0" because it does not take its value from the
    // original alone.
    photo->setOriginalImage(picture(640, 480, 0xFF102030));
    EXPECT_TRUE(photo->isOriginalImageLoaded());
    EXPECT_EQ(photo->originalImageSizeAsString(), "640 x 480");
    EXPECT_EQ(photo->originalImageRect(), QRectF(0, 0, 640, 480));
    EXPECT_EQ(photo->imageSizeAsString(true), "0 x 0");
}

TEST(ImageObjectTest, RenamingChangesOnlyThePath)
{
    // The new name replaces everything before the last dot of the file name, and the folder stays.
    // So "archive.tar.gz" renamed to "x" becomes "x.gz", not "x.tar.gz", and a name without a dot
    // gains no extension.
    const struct {
        const char* path;
        const char* name;
        const char* renamed;
    } cases[] = {
        { "/a/b/IMG_1.JPG", "IMG_2", "/a/b/IMG_2.JPG" },
        { "/a/b/archive.tar.gz", "x", "/a/b/x.gz" },
        { "/a/noext", "other", "/a/other" },
        { "plain.png", "p2", "p2.png" },
    };
    for (const auto& c : cases) {
        auto photo = ImageObject::create(c.path);
        QSignalSpy spy(photo.get(), &ImageObject::pathChanged);
        photo->setFilename(c.name);
        EXPECT_EQ(photo->path(), c.renamed);
        EXPECT_EQ(spy.count(), 1);
    }
}

TEST(ImageObjectTest, CopyIsASecondDocumentOfTheSamePhoto)
{
    auto photo = ImageObject::create("/p/x.jpg");
    // The four pictures have four different colours, so a copy that mixed up two pictures of the
    // same size would fail the comparison at the end.
    photo->setOriginalImage(picture(6, 4, 0xFF112233));
    photo->setFinalImage(picture(6, 4, 0xFF445566));
    photo->setFlippedOriginalThumbnail(picture(3, 2, 0xFF778899));
    photo->setShowsOriginalInBrowser(true);
    photo->setFlippedFinalThumbnail(picture(3, 2, 0xFFAABBCC));
    photo->setVersion(7);
    photo->setCenteredImagePoint(QPointF(0.25, 0.75));
    // Both flags are set against their initial values, so the checks on the copy can tell a reset
    // from a carried-over value: a copy starts with no processing under way and with its analysis
    // still to be done.
    photo->setIsProcessingFullImage(true);
    photo->setNeedToAnalyzeOriginalImage(false);
    photo->settings()->processingPreset()->setExposure(42);
    photo->settings()->setStraightenAngle(Decimal(3.5));

    auto copy = photo->copy();
    ASSERT_NE(copy->settings(), photo->settings());
    EXPECT_EQ(copy->settings()->processingPreset()->exposure(), 42);
    EXPECT_EQ(copy->settings()->straightenAngle(), Number(Decimal(3.5)));
    // A change through the copy must not reach the photo. The copy goes to -10 while the photo
    // keeps 42, which proves that the preset inside the settings is duplicated too and not shared.
    copy->settings()->processingPreset()->setExposure(-10);
    EXPECT_EQ(photo->settings()->processingPreset()->exposure(), 42);
    EXPECT_EQ(copy->path(), "/p/x.jpg");
    EXPECT_EQ(copy->version(), 7u);
    EXPECT_TRUE(copy->showsOriginalInBrowser());
    EXPECT_EQ(copy->centeredImagePoint(), QPointF(0.25, 0.75));
    EXPECT_FALSE(copy->isProcessingFullImage());
    EXPECT_TRUE(copy->needToAnalyzeOriginalImage());
    EXPECT_NE(copy->processingSerialQueue(), photo->processingSerialQueue());
    // Pointers to the four const getters let one loop run the same two checks on each picture.
    QImage (ImageObject::*getters[])() const = { &ImageObject::originalImage, &ImageObject::finalImage,
        &ImageObject::flippedOriginalThumbnail, &ImageObject::flippedFinalThumbnail };
    for (auto getter : getters) {
        const QImage mine = (photo.get()->*getter)();
        const QImage theirs = (copy.get()->*getter)();
        EXPECT_EQ(mine, theirs);
        // Plain QImage assignment shares the pixels and keeps the cacheKey. Equal pixels under a
        // different key show that the copy has image data of its own.
        EXPECT_NE(mine.cacheKey(), theirs.cacheKey());
    }
}

TEST(ImageObjectTest, ReleasingKeepsTheFinalThumbnail)
{
    auto photo = ImageObject::create("/p/x.jpg");
    photo->setOriginalImage(picture(2, 2, 0xFF000000));
    photo->setFlippedOriginalThumbnail(picture(1, 1, 0xFF000000));
    photo->setFinalImage(picture(2, 2, 0xFFFFFFFF));
    photo->setFlippedFinalThumbnail(picture(1, 1, 0xFFFFFFFF));
    // The narrower release comes first, so the checks after it can show that the original is still
    // loaded. The second release then drops the original and its thumbnail, and the final
    // thumbnail survives both.
    photo->releaseFinalImageData();
    EXPECT_TRUE(photo->finalImage().isNull());
    EXPECT_FALSE(photo->flippedFinalThumbnail().isNull());
    EXPECT_TRUE(photo->isOriginalImageLoaded());
    photo->releaseImageData();
    EXPECT_FALSE(photo->isOriginalImageLoaded());
    EXPECT_TRUE(photo->flippedOriginalThumbnail().isNull());
    EXPECT_FALSE(photo->flippedFinalThumbnail().isNull());
}

TEST(ImageObjectTest, NewFinalThumbnailAsksForARedrawOnTheGuiThread)
{
    const struct {
        const char* name;
        bool showsOriginal;
        bool sameImage;
        int refreshes;
    } cases[] = {
        { "new thumbnail", false, false, 1 },
        { "browser shows the original", true, false, 0 },
        { "same image again", false, true, 0 },
    };
    for (const auto& c : cases) {
        RefreshReceiver receiver;
        auto photo = ImageObject::create("/p/x.jpg");
        const QImage thumbnail = picture(4, 3, 0xFF336699);
        // The first assignment announces a redraw of its own. It is delivered and the count set
        // back to zero, so that the count below covers just the repeated assignment of the same
        // QImage.
        if (c.sameImage) {
            photo->setFlippedFinalThumbnail(thumbnail);
            drainMainQueue();
            receiver.refreshes = 0;
        }
        photo->setShowsOriginalInBrowser(c.showsOriginal);
        // Thumbnails are made on the photo's queue; the request arrives on the GUI thread's loop.
        SerialQueue worker("worker");
        // sync returns once the setter has run, so the request has been made by the next line. The
        // count must still be zero there, because delivery waits for the main thread's event loop.
        worker.sync([&] { photo->setFlippedFinalThumbnail(thumbnail); });
        EXPECT_EQ(receiver.refreshes, 0) << c.name;
        drainMainQueue();
        EXPECT_EQ(receiver.refreshes, c.refreshes) << c.name;
        EXPECT_EQ(receiver.offGuiThread, 0) << c.name;
        if (c.refreshes) {
            EXPECT_EQ(receiver.last, photo) << c.name;
        }
    }
}

TEST(ImageObjectTest, RefreshOfARemovedPhotoIsNotAnnounced)
{
    // Nobody listening, then a photo removed before the posted block runs.
    auto photo = ImageObject::create("/p/x.jpg");
    // This request is drained before the receiver exists. Left pending, it would be delivered to
    // the receiver later and spoil the expected count of zero.
    photo->refreshImageInBrowser();
    drainMainQueue();

    RefreshReceiver receiver;
    photo->refreshImageInBrowser();
    // Drops the test's pointer while the request is still pending. The posted block must not keep
    // the photo alive or announce it once it is gone.
    photo.reset();
    drainMainQueue();
    EXPECT_EQ(receiver.refreshes, 0);
}

TEST(ImageObjectTest, CopyMadeOnAQueueLivesOnTheGuiThread)
{
    auto photo = ImageObject::create("/p/x.jpg");
    ImageObjectPtr copy;
    SerialQueue worker("worker");
    worker.async([&] { copy = photo->copy(); });
    // The queue runs its blocks in order, so this empty block returns after the copy has been made
    // and makes it safe to read the variable captured by reference.
    worker.sync([] {});
    ASSERT_NE(copy, nullptr);
    // A QObject belongs to the thread that creates it, and its queued calls and timers depend on
    // that thread's event loop. The copy, its settings and both presets are checked one by one,
    // since moving an object to another thread takes along its children but not other objects it
    // merely points to.
    QThread* gui = QCoreApplication::instance()->thread();
    EXPECT_EQ(copy->thread(), gui);
    EXPECT_EQ(copy->settings()->thread(), gui);
    EXPECT_EQ(copy->settings()->processingPreset()->thread(), gui);
    EXPECT_EQ(copy->autoProcessingPreset()->thread(), gui);
}
