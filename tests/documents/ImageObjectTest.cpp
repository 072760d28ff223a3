// The photo document: fields of a new photo, copies, the image setters and the
// browser refresh they trigger.
#include "documents/ImageObject.h"

#include "app/AppController.h"
#include "app/AppDelegate.h"
#include "app/MainWindowController.h"
#include "platform/dispatch/SerialQueue.h"
#include "presets/ImageSettings.h"
#include "presets/ProcessingPreset.h"
#include "views/ImageBrowserView.h"
#include "views/ImageBrowserViewController.h"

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

QImage picture(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_RGBX8888);
    image.fill(colour);
    return image;
}

// A browser that counts the redraw requests it receives.
class CountingBrowserView : public ImageBrowserView {
public:
    void refreshImage(const ImageObjectPtr& image) override
    {
        ++refreshes;
        last = image;
    }
    int refreshes = 0;
    ImageObjectPtr last;
};

// The chain from the application delegate down to the browser view.
struct MainWindowChain {
    AppDelegate delegate;
    AppController app;
    MainWindowController window;
    ImageBrowserViewController browser;
    CountingBrowserView view;
    MainWindowChain()
    {
        delegate.setAppController(&app);
        app.setMainWindowController(&window);
        window.setBrowserController(&browser);
        browser.setView(&view);
        window.setCurrentLayout(0);
    }
};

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

    ImageObject empty;
    EXPECT_EQ(empty.settings(), nullptr);
    EXPECT_EQ(empty.processingSerialQueue(), nullptr);
    EXPECT_EQ(empty.autoProcessingPreset(), nullptr);
    EXPECT_TRUE(empty.path().isEmpty());
    EXPECT_FALSE(empty.needToAnalyzeOriginalImage());
    EXPECT_EQ(empty.centeredImagePoint(), QPointF(0, 0));

    photo->setOriginalImage(picture(640, 480, 0xFF102030));
    EXPECT_TRUE(photo->isOriginalImageLoaded());
    EXPECT_EQ(photo->originalImageSizeAsString(), "640 x 480");
    EXPECT_EQ(photo->originalImageRect(), QRectF(0, 0, 640, 480));
    EXPECT_EQ(photo->imageSizeAsString(true), "0 x 0");
}

TEST(ImageObjectTest, RenamingChangesOnlyThePath)
{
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
    photo->setOriginalImage(picture(6, 4, 0xFF112233));
    photo->setFinalImage(picture(6, 4, 0xFF445566));
    photo->setFlippedOriginalThumbnail(picture(3, 2, 0xFF778899));
    photo->setShowsOriginalInBrowser(true);
    photo->setFlippedFinalThumbnail(picture(3, 2, 0xFFAABBCC));
    photo->setVersion(7);
    photo->setCenteredImagePoint(QPointF(0.25, 0.75));
    photo->setIsProcessingFullImage(true);
    photo->setNeedToAnalyzeOriginalImage(false);
    photo->settings()->processingPreset()->setExposure(42);
    photo->settings()->setStraightenAngle(Decimal(3.5));

    auto copy = photo->copy();
    ASSERT_NE(copy->settings(), photo->settings());
    EXPECT_EQ(copy->settings()->processingPreset()->exposure(), 42);
    EXPECT_EQ(copy->settings()->straightenAngle(), Number(Decimal(3.5)));
    copy->settings()->processingPreset()->setExposure(-10);
    EXPECT_EQ(photo->settings()->processingPreset()->exposure(), 42);
    EXPECT_EQ(copy->path(), "/p/x.jpg");
    EXPECT_EQ(copy->version(), 7u);
    EXPECT_TRUE(copy->showsOriginalInBrowser());
    EXPECT_EQ(copy->centeredImagePoint(), QPointF(0.25, 0.75));
    EXPECT_FALSE(copy->isProcessingFullImage());
    EXPECT_TRUE(copy->needToAnalyzeOriginalImage());
    EXPECT_NE(copy->processingSerialQueue(), photo->processingSerialQueue());
    QImage (ImageObject::*getters[])() const = { &ImageObject::originalImage, &ImageObject::finalImage,
        &ImageObject::flippedOriginalThumbnail, &ImageObject::flippedFinalThumbnail };
    for (auto getter : getters) {
        const QImage mine = (photo.get()->*getter)();
        const QImage theirs = (copy.get()->*getter)();
        EXPECT_EQ(mine, theirs);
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
    photo->releaseFinalImageData();
    EXPECT_TRUE(photo->finalImage().isNull());
    EXPECT_FALSE(photo->flippedFinalThumbnail().isNull());
    EXPECT_TRUE(photo->isOriginalImageLoaded());
    photo->releaseImageData();
    EXPECT_FALSE(photo->isOriginalImageLoaded());
    EXPECT_TRUE(photo->flippedOriginalThumbnail().isNull());
    EXPECT_FALSE(photo->flippedFinalThumbnail().isNull());
}

TEST(ImageObjectTest, NewFinalThumbnailRedrawsTheBrowserCell)
{
    const struct {
        const char* name;
        qint32 layout;
        bool showsOriginal;
        bool sameImage;
        int refreshes;
    } cases[] = {
        { "browser only", 0, false, false, 1 },
        { "preview above browser", 1, false, false, 1 },
        { "preview only", 2, false, false, 0 },
        { "before the first layout", -1, false, false, 0 },
        { "browser shows the original", 0, true, false, 0 },
        { "same image again", 0, false, true, 0 },
    };
    for (const auto& c : cases) {
        MainWindowChain chain;
        chain.window.setCurrentLayout(c.layout);
        auto photo = ImageObject::create("/p/x.jpg");
        const QImage thumbnail = picture(4, 3, 0xFF336699);
        if (c.sameImage) {
            photo->setFlippedFinalThumbnail(thumbnail);
            drainMainQueue();
            chain.view.refreshes = 0;
        }
        photo->setShowsOriginalInBrowser(c.showsOriginal);
        photo->setFlippedFinalThumbnail(thumbnail);
        // The redraw happens on the GUI thread's loop, not inside the setter.
        EXPECT_EQ(chain.view.refreshes, 0) << c.name;
        drainMainQueue();
        EXPECT_EQ(chain.view.refreshes, c.refreshes) << c.name;
        if (c.refreshes) {
            EXPECT_EQ(chain.view.last, photo) << c.name;
        }
    }
}

TEST(ImageObjectTest, RefreshWithoutMainWindowDoesNothing)
{
    // No delegate at all, then a chain whose browser is gone, then a photo removed
    // before the posted block runs.
    auto photo = ImageObject::create("/p/x.jpg");
    photo->refreshImageInBrowser();
    drainMainQueue();

    MainWindowChain chain;
    chain.browser.setView(nullptr);
    photo->refreshImageInBrowser();
    drainMainQueue();
    chain.browser.setView(&chain.view);

    photo->refreshImageInBrowser();
    photo.reset();
    drainMainQueue();
    EXPECT_EQ(chain.view.refreshes, 0);
}

TEST(ImageObjectTest, CopyMadeOnAQueueLivesOnTheGuiThread)
{
    auto photo = ImageObject::create("/p/x.jpg");
    ImageObjectPtr copy;
    SerialQueue worker("worker");
    worker.async([&] { copy = photo->copy(); });
    worker.sync([] {});
    ASSERT_NE(copy, nullptr);
    QThread* gui = QCoreApplication::instance()->thread();
    EXPECT_EQ(copy->thread(), gui);
    EXPECT_EQ(copy->settings()->thread(), gui);
    EXPECT_EQ(copy->settings()->processingPreset()->thread(), gui);
    EXPECT_EQ(copy->autoProcessingPreset()->thread(), gui);
}
