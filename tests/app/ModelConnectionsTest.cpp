// The application's connections to the model's announcements: browser redraws,
// the tip pages after processing, the export presets manager window.
#include "app/ModelConnections.h"

#include "app/MainWindowController.h"
#include "documents/ImageObject.h"
#include "export/BatchProcessor.h"
#include "help/TipPage.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/dispatch/SerialQueue.h"
#include "presets/PresetsManager.h"
#include "views/ImageBrowserView.h"
#include "views/ImageBrowserViewController.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QImage picture(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_RGBX8888);
    image.fill(colour);
    return image;
}

// Handling one event may post another, so a single pass might not see a chain of deliveries
// through. Three passes give such follow-up events a chance to run.
void drainMainQueue()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// A browser that counts the redraw requests it receives.
class CountingBrowserView : public ImageBrowserView {
public:
    // Does not call the base version, so a request leaves nothing behind but the count and the
    // latest photo.
    void refreshImage(const ImageObjectPtr& image) override
    {
        ++refreshes;
        last = image;
    }
    int refreshes = 0;
    ImageObjectPtr last;
};

// A main window with its browser, connected to the photos' redraw requests.
struct MainWindowChain {
    MainWindowController window;
    ImageBrowserViewController browser;
    CountingBrowserView view;
    // Starts in layout 0, in which the browser is shown. A test that needs another layout sets it
    // after construction and before it asks for a redraw.
    MainWindowChain()
    {
        window.setBrowserController(&browser);
        browser.setView(&view);
        window.setCurrentLayout(0);
        ModelConnections::connectBrowserRefresh(&window);
    }
};

// A photo whose jobs succeed at once on its own queue.
class InstantPhoto : public BatchImage {
public:
    QString path() const override { return QStringLiteral("/p/instant.jpg"); }
    bool isOriginalImageLoaded() const override { return true; }
    void loadImageFromDiskCompletionBlock(Completion completion) override { finish(std::move(completion)); }
    void processImageCompletionBlock(Completion completion) override { finish(std::move(completion)); }
    void applyTransformation(qint32, Completion completion) override { finish(std::move(completion)); }

private:
    // The completion runs as a job on the photo's queue and not inside the caller's own call, and
    // it reports success each time.
    void finish(Completion completion)
    {
        m_queue.async([completion = std::move(completion)] { completion(true); });
    }
    SerialQueue m_queue { QStringLiteral("instant") };
};

} // namespace

TEST(ModelConnectionsTest, RedrawReachesTheBrowserWhileTheWindowShowsIt)
{
    const struct {
        const char* name;
        qint32 layout;
        int refreshes;
    } cases[] = {
        { "browser only", 0, 1 },
        { "preview above browser", 1, 1 },
        { "preview only", 2, 0 },
        { "before the first layout", -1, 0 },
    };
    for (const auto& c : cases) {
        // A new chain for each case starts the count at 0 and ends the previous window's
        // connection.
        MainWindowChain chain;
        chain.window.setCurrentLayout(c.layout);
        auto photo = ImageObject::create("/p/x.jpg");
        // Setting the thumbnail is what makes the photo ask for a redraw here; nothing calls the
        // browser directly.
        photo->setFlippedFinalThumbnail(picture(4, 3, 0xFF336699));
        // Still 0 right after the request, in every layout: the redraw is deferred until the main
        // queue is drained.
        EXPECT_EQ(chain.view.refreshes, 0) << c.name;
        drainMainQueue();
        EXPECT_EQ(chain.view.refreshes, c.refreshes) << c.name;
        if (c.refreshes) {
            EXPECT_EQ(chain.view.last, photo) << c.name;
        }
    }
}

TEST(ModelConnectionsTest, RedrawWithoutBrowserOrWindowDoesNothing)
{
    auto photo = ImageObject::create("/p/x.jpg");
    {
        MainWindowChain chain;
        chain.browser.setView(nullptr);
        photo->refreshImageInBrowser();
        drainMainQueue();
        // The view comes back only after the queue is drained. The count staying at 0 shows that a
        // request made without a view is dropped and not replayed later.
        chain.browser.setView(&chain.view);
        EXPECT_EQ(chain.view.refreshes, 0);
    }
    // The connection ended with the window.
    photo->refreshImageInBrowser();
    drainMainQueue();
}

TEST(ModelConnectionsTest, ProcessingBatchAsksForTheTipPagesHalfASecondLater)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    UserDefaults::standard().setStorageFile(dir.filePath("defaults.conf"));
    UserDefaults::standard().setValue("tipPagesToHide", 0);
    // The record of pages shown is shared by the whole process, so it is cleared here and again at
    // the end to keep tests from affecting each other.
    TipPage::resetSession();

    BatchProcessor* processor = BatchProcessor::sharedBatchProcessor();
    ModelConnections::connectProcessingTipPages(processor);
    QElapsedTimer sinceBatch;
    QObject::connect(
        processor, &BatchProcessor::processingBatchFinished, processor, [&] { sinceBatch.start(); });

    processor->processImages({ std::make_shared<InstantPhoto>() });
    // Waits for up to 10 seconds but returns as soon as a page is open. The wait also runs the
    // event loop, which the delayed request needs.
    ASSERT_TRUE(QTest::qWaitFor([] { return TipPage::openPage() != nullptr; }, 10000));
    ASSERT_TRUE(sinceBatch.isValid());
    // The bound lies below the half second because a timer may fire a little early; a page opened
    // straight after the batch would still fail.
    EXPECT_GE(sinceBatch.elapsed(), 400);
    // The customise page opened; being open, it kept the copy-settings page back.
    EXPECT_EQ(TipPage::openPage()->page(), TipPageCustomize);
    // Comparing the whole value, and not just testing for the customise page, also proves that no
    // second page was shown.
    EXPECT_EQ(TipPage::pagesShownInSession(), quint64(TipPageCustomize));
    TipPage::resetSession();
}

TEST(ModelConnectionsTest, PresetsStoreTogglesTheWindowsPresetsManager)
{
    MainWindowController window;
    PresetsManager* presets = PresetsManager::sharedPresetsManager();
    ModelConnections::connectExportPresetsManager(presets, &window);
    QSignalSpy toggles(&window, &MainWindowController::exportPresetsManagerToggleRequested);
    // The count is read without processing events, so the store's request must reach the window
    // and be passed on before this call returns.
    presets->showExportPresetsManager();
    EXPECT_EQ(toggles.count(), 1);
}
