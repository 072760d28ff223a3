// The preview controller over small real photos: frames of the layouts, the shared
// zoom and position, texts, zoom controls, crop edits as undo steps and the fast
// preview of the visible part.
#include "views/ImageViewController.h"

#include "app/AppController.h"
#include "app/MainWindowController.h"
#include "app/UndoManager.h"
#include "documents/ImageObject.h"
#include "engine/Image.h"
#include "engine/ImageProcessor.h"
#include "graphics/BitmapFunctions.h"
#include "platform/defaults/UserDefaults.h"
#include "presets/ImageSettings.h"
#include "presets/ProcessingPreset.h"
#include "views/ImageView.h"
#include "views/ImageViewFast.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWidget>
#include <gtest/gtest.h>
#include <thread>

namespace {

// A loaded photo of a colour gradient with a few sharp lines, so sharpening shows.
ImageObjectPtr loadedPhoto(const QString& path, int w, int h)
{
    // A new Format_RGB32 image holds undefined pixels, so the gradient has to cover all of it
    // before the lines go on top at x 5, 22, 39 and so on.
    QImage image(w, h, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, w, h);
    gradient.setColorAt(0, QColor(30, 60, 160));
    gradient.setColorAt(1, QColor(230, 190, 60));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(QPen(Qt::white, 1));
    for (int x = 5; x < w; x += 17)
        painter.drawLine(x, 0, x, h);
    painter.end();
    if (!image.save(path, "JPEG", 95))
        return nullptr;
    ImageObjectPtr photo = ImageObject::create(path);
    bool loaded = false;
    // The flag is captured by reference and read on the next line, so the completion block has to
    // run before this call returns. A failed load gives a null photo, as a failed save does.
    photo->loadImageFromDiskWorkerWithCompletionBlock([&](bool ok) { loaded = ok; });
    return loaded ? photo : nullptr;
}

// Keeps the picked points and mode changes in the order they come, so a test can also check that
// nothing more was reported.
class GrayTarget : public GrayPointPickerTarget {
public:
    QList<QPointF> points;
    QList<bool> modes;
    void grayPointPickerDidSelectImagePoint(QPointF p) override { points << p; }
    void setColorPickerMode(bool on) override { modes << on; }
};

// The controllers are locals of the test bodies, so they are destroyed before the app controller,
// undo manager and gray target they were given. The temporary directory is declared first and
// therefore goes last.
class PreviewControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The defaults live in this test's own directory, set before a controller is made, so a
        // layout or sync choice stored by one test is not read by the next.
        UserDefaults::standard().setStorageFile(m_dir.filePath("defaults.ini"));
        AppController::registerDefaults();
        app.setPhotoSinks([](const QList<ImageObjectPtr>&) {}, [](const QList<ImageObjectPtr>&) {});
    }
    ImageObjectPtr photo(const char* name, int w = 600, int h = 400)
    {
        ImageObjectPtr p = loadedPhoto(m_dir.filePath(name), w, h);
        EXPECT_TRUE(p);
        return p;
    }
    // The controller shown with a content area of the given size.
    std::unique_ptr<ImageViewController> controller(QSize content = QSize(804, 600))
    {
        auto c = std::make_unique<ImageViewController>(&app);
        c->setUndoManager(&undo);
        c->setGrayPointPickerTarget(&gray);
        c->awakeFromNib();
        QWidget* view = c->previewWidget();
        view->show();
        QWidget* area = view->findChild<QWidget*>("previewContent");
        // Tests ask for a size of the content area, so the height of everything around it is
        // added: with a view of 640 and an area of 600, that is 40. The first resize can change
        // this difference, so it is measured and applied again once the events are handled.
        view->resize(content.width(), content.height() + (view->height() - area->height()));
        QCoreApplication::processEvents();
        view->resize(content.width(), content.height() + (view->height() - area->height()));
        settle();
        return c;
    }
    // Runs the event loop for the given time, so queued calls and short timers are done before the
    // next check; a plain sleep would hold them up.
    static void settle(int ms = 30) { QTest::qWait(ms); }
    void focus(const ImageObjectPtr& p)
    {
        app.setFocusImage(p);
        settle();
    }
    static void mouse(ImageView* view, QEvent::Type type, QPointF viewPoint)
    {
        // Tests give points with y upwards, while Qt wants widget points with y downwards. After a
        // release Qt lists only the buttons still down, hence none there.
        const QPointF w = view->toWidgetSpace(viewPoint);
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, w, view->mapToGlobal(w), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(view, &event);
    }
    static void setExposure(const ImageObjectPtr& p, int value)
    {
        {
            // The preset is written under the photo's mutex. The inner scope gives the lock back
            // before the update is asked for, so that call runs without it.
            std::lock_guard lock(p->mutex());
            p->settingsObject()->processingPreset()->setExposure(Decimal(value));
        }
        p->updateImageFromSettingsRefreshingAuto(false);
    }

    QTemporaryDir m_dir;
    AppController app;
    UndoManager undo;
    GrayTarget gray;
};

} // namespace

TEST_F(PreviewControllerTest, LayoutsPlaceTheirViewsAndKeepZoomAndEachPhotosPosition)
{
    auto c = controller();
    ASSERT_EQ(c->previewLayout(), 0);
    ASSERT_TRUE(c->originalImageView() && c->finalImageView());
    // The content is 804 wide: two views of 400 with a gap of 4, so the final view starts at 404.
    EXPECT_EQ(c->originalImageView()->geometry(), QRect(0, 0, 400, 600));
    EXPECT_EQ(c->finalImageView()->geometry(), QRect(404, 0, 400, 600));
    EXPECT_FALSE(c->syncButton()->isHidden());

    ImageObjectPtr a = photo("a.jpg", 2000, 1200), b = photo("b.jpg", 2000, 1200);
    focus(a);
    c->setZoomFactor(1.0);
    c->finalImageView()->moveImageByDelta(300, 0);
    const QPointF panned = a->centeredImagePoint();
    EXPECT_GT(panned.x(), 0.5);
    // Sync on: the original follows the final view.
    EXPECT_EQ(c->originalImageView()->centeredImagePoint(), panned);

    // This goes through the layout action, as a user's choice does, and that path writes the
    // default. setPreviewLayout further down only switches, which is why the stored value is still
    // 1 at the end.
    c->previewLayoutDidChange(c->layoutActions()[1]);
    EXPECT_EQ(UserDefaults::standard().value("previewLayout").toInt(), 1);
    EXPECT_EQ(c->originalImageView(), nullptr);
    EXPECT_EQ(c->finalImageView()->geometry(), QRect(0, 0, 804, 600));
    EXPECT_TRUE(c->syncButton()->isHidden());
    EXPECT_EQ(c->finalImageView()->zoomFactor(), 1.0);
    EXPECT_EQ(c->finalImageView()->centeredImagePoint(), panned);
    EXPECT_TRUE(c->layoutActions()[1]->isChecked());

    // Another photo opens at its own position, at the current zoom.
    focus(b);
    EXPECT_EQ(c->finalImageView()->zoomFactor(), 1.0);
    EXPECT_EQ(c->finalImageView()->centeredImagePoint(), b->centeredImagePoint());
    focus(a);
    EXPECT_EQ(c->finalImageView()->centeredImagePoint(), panned);

    // The next layout after the original is the comparison; the stored choice stays.
    c->setPreviewLayout(2);
    c->setNextLayout(nullptr);
    EXPECT_EQ(c->previewLayout(), 0);
    EXPECT_EQ(UserDefaults::standard().value("previewLayout").toInt(), 1);
}

TEST_F(PreviewControllerTest, StoredLayoutOutsideTheRangeReadsAsComparison)
{
    // 7 and -1 have no layout, and QVariant turns a text that is no number into 0. Each value
    // needs a new controller, since the stored layout is picked up during its setup.
    for (const QVariant& stored : { QVariant(7), QVariant(-1), QVariant("final") }) {
        UserDefaults::standard().setValue("previewLayout", stored);
        auto c = controller();
        EXPECT_EQ(c->previewLayout(), 0) << stored.toString().toStdString();
        EXPECT_NE(c->originalImageView(), nullptr);
    }
}

TEST_F(PreviewControllerTest, ZoomIsSharedWhilePositionsFollowOnlyWithSync)
{
    auto c = controller();
    focus(photo("a.jpg", 2000, 1200));
    c->setSyncPreviews(false);
    EXPECT_FALSE(UserDefaults::standard().value("syncPreviewZoomedPositions").toBool());
    c->originalImageView()->setZoomFactor(0.5);
    EXPECT_EQ(c->zoomFactor(), 0.5);
    EXPECT_EQ(c->finalImageView()->zoomFactor(), 0.5);
    const QPointF original = c->originalImageView()->centeredImagePoint();
    c->finalImageView()->moveImageByDelta(100, 50);
    EXPECT_EQ(c->originalImageView()->centeredImagePoint(), original);
    c->setSyncPreviews(true);
    EXPECT_EQ(c->originalImageView()->centeredImagePoint(), c->finalImageView()->centeredImagePoint());
}

TEST_F(PreviewControllerTest, TextsForNoPhotoLoadingAndProcessing)
{
    auto c = controller();
    EXPECT_EQ(c->originalImageView()->noImageText(), "Select an image to preview");
    EXPECT_EQ(c->finalImageView()->noImageText(), "");
    ImageObjectPtr loading = ImageObject::create(m_dir.filePath("missing.jpg"));
    focus(loading);
    EXPECT_EQ(c->originalImageView()->noImageText(), "Loading\u2026");
    EXPECT_EQ(c->finalImageView()->noImageText(), "");
    EXPECT_EQ(c->originalImageView()->imageOverlayTopShadedText(), "Original");
    EXPECT_EQ(c->finalImageView()->imageOverlayTopShadedText(), "Final");
    // With two views the original carries the loading note and the final stays empty; a final view
    // on its own has to show the note itself.
    c->setPreviewLayout(1);
    settle();
    EXPECT_EQ(c->finalImageView()->noImageText(), "Loading\u2026");

    // Without a final image the original is shown darkened under the note.
    ImageObjectPtr p = photo("a.jpg");
    focus(p);
    EXPECT_EQ(c->finalImageView()->imageOverlayCenterText(), "Processing\u2026");
    // Equal cache keys mean both QImage objects share the same pixels, so the final view shows the
    // original itself, not a lookalike. The mirrored image below has new pixels and a key of its
    // own.
    EXPECT_EQ(c->finalImageView()->image().cacheKey(), p->originalImage().cacheKey());
    const QImage final = p->originalImage().mirrored();
    p->setFinalImage(final);
    // Going false, true, false ends with a change from true to false whatever the flag was before.
    // The final image is set first, so it is there when processing is reported as over.
    p->setIsProcessingFullImage(false);
    p->setIsProcessingFullImage(true);
    p->setIsProcessingFullImage(false);
    settle();
    EXPECT_EQ(c->finalImageView()->imageOverlayCenterText(), "");
    EXPECT_EQ(c->finalImageView()->image().cacheKey(), final.cacheKey());
    c->setFastPreviewMode(true);
    settle();
    EXPECT_EQ(c->finalImageView()->imageOverlayTopShadedText(), "Final (fast preview)");
}

TEST_F(PreviewControllerTest, ZoomControlsFollowTheZoomAndTheFit)
{
    auto c = controller();
    focus(photo("a.jpg", 2000, 1200));
    struct Case {
        int tag;
        double start, end;
        bool out, in, fit, actual;
    };
    // Zoom 0.0 is the fit and 1.0 is actual pixels. Tags 3 and 2 go straight to these ends; tag 1
    // from 0.95 stops at 1.0 and tag 0 from 0.05 stops at 0.0 instead of overshooting. Tag 9 has
    // no action and leaves 0.3, where all four controls are on. At each end, the two controls that
    // lead there are off.
    const Case cases[] = {
        { 3, 0.4, 0.0, false, true, false, true },
        { 1, 0.95, 1.0, true, false, true, false },
        { 0, 0.05, 0.0, false, true, false, true },
        { 2, 0.3, 1.0, true, false, true, false },
        { 9, 0.3, 0.3, true, true, true, true },
    };
    for (const Case& k : cases) {
        c->setZoomFactor(k.start);
        QObject sender;
        sender.setProperty("tag", k.tag);
        c->zoomDidChange(&sender);
        EXPECT_NEAR(c->zoomFactor(), k.end, 1e-12) << k.tag;
        EXPECT_NEAR(c->finalImageView()->zoomFactor(), k.end, 1e-12);
        EXPECT_EQ(c->zoomOutControlsEnabled(), k.out) << k.tag;
        EXPECT_EQ(c->zoomInControlsEnabled(), k.in);
        EXPECT_EQ(c->fitImageControlsEnabled(), k.fit);
        EXPECT_EQ(c->actualPixelsControlsEnabled(), k.actual);
        EXPECT_EQ(c->zoomButton(0)->isEnabled(), k.out);
    }
    EXPECT_TRUE(c->isActualImageSizeShown() == (c->zoomFactor() == 1.0));
    // A photo smaller than the views: every zoom control is off, actual size is shown.
    focus(photo("small.jpg", 120, 80));
    EXPECT_FALSE(c->zoomControlsEnabled());
    EXPECT_FALSE(c->fitImageControlsEnabled() || c->actualPixelsControlsEnabled());
    EXPECT_TRUE(c->isActualImageSizeShown());
}

TEST_F(PreviewControllerTest, CropDragIsOneUndoStepRestoringTheRectangleBeforeThePress)
{
    auto c = controller();
    ImageObjectPtr p = photo("a.jpg");
    focus(p);
    c->setCropMode(true);
    settle();
    ImageView* view = c->finalImageView();
    ASSERT_TRUE(view->cropMode());
    const QRectF before = p->cropRect();
    // Drag the top side down in 20 steps.
    const QRectF R = view->cropRectInView().rect;
    // With y upwards, y plus height is the top side, and the press lands 3 points above it, close
    // enough to take hold. The 20 moves of 5 points pull it down by 100, so the crop loses height.
    QPointF at(R.center().x(), R.y() + R.height() + 3);
    mouse(view, QEvent::MouseButtonPress, at);
    for (int i = 0; i < 20; ++i) {
        at.ry() -= 5;
        mouse(view, QEvent::MouseMove, at);
    }
    mouse(view, QEvent::MouseButtonRelease, at);
    settle();
    const QRectF after = p->cropRect();
    ASSERT_NE(after, before);
    EXPECT_LT(after.height(), before.height());
    // The 20 moves between press and release count as one step, so undo has to go back to the
    // rectangle before the press, not to that of the move before the last.
    ASSERT_EQ(undo.count(), 1);
    EXPECT_EQ(undo.undoText(), "Crop");
    undo.undo();
    EXPECT_EQ(p->cropRect(), before);
    undo.redo();
    EXPECT_EQ(p->cropRect(), after);
}

TEST_F(PreviewControllerTest, CropChangesFromAWorkerThreadReachTheViewsOnTheGuiThread)
{
    auto c = controller();
    ImageObjectPtr p = photo("a.jpg");
    focus(p);
    c->setFastPreviewMode(true);
    settle();
    ASSERT_EQ(c->croppedOriginalImage().size(), QSize(600, 400));
    // The join makes sure the worker's call is over. Widgets may only be touched on the GUI
    // thread, so the views follow when settle runs its event loop.
    std::thread worker([&] { p->setCropRect(QRectF(100, 50, 300, 200)); });
    worker.join();
    settle();
    EXPECT_EQ(c->croppedOriginalImage().size(), QSize(300, 200));
    EXPECT_EQ(c->finalImageView()->image().size(), QSize(300, 200));
}

TEST_F(PreviewControllerTest, FastPreviewRunsOnceAfterABurstAndTheVisiblePartIsTheEnginesResult)
{
    // 600 x 400 pixels do not fit into 500 x 400 points, so the photo is shown below zoom 1. The
    // sharpening of 80 set below would make the comparison differ if the fast preview applied it
    // there.
    auto c = controller(QSize(500, 400));
    c->setPreviewLayout(1);
    ImageObjectPtr p = photo("a.jpg");
    {
        std::lock_guard lock(p->mutex());
        ProcessingPreset* preset = p->settingsObject()->processingPreset().get();
        preset->setSharpeningConfiguration(ProcessingConfigurationManual);
        preset->setSharpening(Decimal(80));
    }
    focus(p);
    c->setFastPreviewMode(true);
    settle(200);
    FastPreviewJob* job = c->fastPreviewJob();
    auto* fast = qobject_cast<ImageViewFast*>(c->finalImageView());
    ASSERT_TRUE(fast);
    ASSERT_TRUE(job->hasPart());
    // This waits for the job's own work only. The result reaches the view through the event loop,
    // so settle has to follow before the part is looked at.
    job->waitUntilIdle();
    settle();
    ASSERT_FALSE(fast->shownImagePart().isNull());
    const int runs = job->runCount();

    // A burst of edits: one run, 10 ms after the last.
    for (int v = 1; v <= 5; ++v)
        setExposure(p, v * 5);
    // The notifications, then the one refresh they ask for.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(c->isReprocessTimerActive());
    EXPECT_EQ(c->reprocessTimerInterval(), 10);
    settle(100);
    job->waitUntilIdle();
    settle();
    EXPECT_EQ(job->runCount(), runs + 1);

    // The part is the engine's own processing of the visible part, detail left out below zoom 1.
    const QImage part = fast->createShownImagePart();
    ProcessingPresetValues values = p->settingsObject()->processingPreset()->values();
    EXPECT_EQ(values.sharpening, 80) << "the photo's own preset is never touched";
    // The values are a local copy, so the photo's preset stays as it is. Each of the three detail
    // steps needs both settings: manual, so that no automatic amount comes in, and an amount of 0.
    values.sharpeningConfiguration = ProcessingConfigurationManual;
    values.sharpening = 0;
    values.luminanceNoiseConfiguration = ProcessingConfigurationManual;
    values.luminanceNoise = 0;
    values.colorNoiseConfiguration = ProcessingConfigurationManual;
    values.colorNoise = 0;
    std::unique_ptr<Image> record = CreateImageRecordFromCGImage(part);
    GLMCPP::ProcessingPreset engine = ProcessingPreset::engineRecord(values);
    // The processor gets plain pointers to the record and the engine preset; both are declared
    // before it and so outlive it. It changes the record in place, which is read back after
    // process, and the scale factor has to be set before that call.
    std::unique_ptr<GLMCPP::ImageProcessor> processor(
        createImageProcessor(GLMCPP::ImageProcessorTypeSIMD, record.get(), &engine, 0));
    processor->scaleFactor = float(fast->shownImageScale());
    processor->process();
    const QImage direct = CreateCGImageFromImageRecord(record.get()).convertToFormat(QImage::Format_RGB32);
    const QImage shown = fast->shownImagePart().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), direct.size());
    int worst = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb a = shown.pixel(x, y), b = direct.pixel(x, y);
            // Keeps the largest difference of a single colour channel over the whole part: 120
            // against 122 gives 2 and fails, while a rounding step of 1 passes.
            worst = std::max({ worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                std::abs(qBlue(a) - qBlue(b)) });
        }
    EXPECT_LE(worst, 1);

    // A result for an older version is not shown.
    const QImage current = fast->shownImagePart();
    // The stale image has the right size, so only its version, one below the photo's, tells the
    // view to turn it down. An unchanged cache key shows that the current part is still in place.
    QImage stale(current.size(), QImage::Format_RGB32);
    stale.fill(Qt::red);
    emit job->partProcessed(stale, p->version() - 1, 0);
    settle();
    EXPECT_EQ(fast->shownImagePart().cacheKey(), current.cacheKey());
}

TEST_F(PreviewControllerTest, PanningDropsThePartAndRebuildsOnce100MsAfterItRests)
{
    auto c = controller(QSize(500, 400));
    c->setPreviewLayout(1);
    ImageObjectPtr p = photo("a.jpg", 1600, 1200);
    focus(p);
    c->setFastPreviewMode(true);
    c->setZoomFactor(1.0);
    settle(200);
    FastPreviewJob* job = c->fastPreviewJob();
    job->waitUntilIdle();
    settle();
    auto* fast = qobject_cast<ImageViewFast*>(c->finalImageView());
    ASSERT_TRUE(fast && !fast->shownImagePart().isNull());
    const int runs = job->runCount();
    for (int i = 0; i < 5; ++i) {
        fast->moveImageByDelta(10, 0);
        // 20 ms is shorter than the timer's 100 ms, so each move starts the wait again and no run
        // comes in between. The 250 ms afterwards leave time for the single run.
        QTest::qWait(20);
    }
    EXPECT_TRUE(fast->shownImagePart().isNull());
    EXPECT_FALSE(job->hasPart());
    EXPECT_EQ(c->reprocessTimerInterval(), 100);
    settle(250);
    job->waitUntilIdle();
    settle();
    EXPECT_EQ(job->runCount(), runs + 1);
    EXPECT_FALSE(fast->shownImagePart().isNull());
}

TEST_F(PreviewControllerTest, AViewWithNoVisiblePartStartsNothing)
{
    auto c = controller(QSize(500, 400));
    c->setPreviewLayout(1);
    focus(photo("a.jpg"));
    // Area and view are emptied before the fast preview is switched on, so at no moment is there a
    // visible part that could start a run.
    c->previewWidget()->findChild<QWidget*>("previewContent")->resize(0, 0);
    c->finalImageView()->resize(0, 0);
    c->setFastPreviewMode(true);
    // 200 ms is longer than both waits, 10 ms after an edit and 100 ms after a pan, so a timer
    // started here would have fired and raised the run count.
    settle(200);
    EXPECT_FALSE(c->fastPreviewJob()->hasPart());
    EXPECT_FALSE(c->isReprocessTimerActive());
    EXPECT_EQ(c->fastPreviewJob()->runCount(), 0);
}

TEST_F(PreviewControllerTest, GrayPointPickerReportsCroppedPixelsFromTheTopAndEndsOnAKeyEquivalent)
{
    auto c = controller(QSize(500, 400));
    c->setPreviewLayout(1);
    ImageObjectPtr p = photo("a.jpg");
    p->setCropRect(QRectF(100, 50, 300, 200));
    focus(p);
    c->setFastPreviewMode(true);
    settle(100);
    auto* fast = qobject_cast<ImageViewFast*>(c->finalImageView());
    ASSERT_TRUE(fast);
    c->setIsGrayPointPickerInFinalPreviewActive(true);
    ASSERT_TRUE(fast->isGrayPointPickerActive());
    // The 300 x 200 crop fits the view at its pixel size, centred at (100, 100).
    const double zoom = fast->zoomFactor();
    // x is 150 - 100 = 50 pixels from the crop's left side. y is 250 - 100 = 150 from its bottom,
    // which is 200 - 150 = 50 from its top, so the picker reports (50, 50).
    mouse(fast, QEvent::MouseButtonPress, { 150, 250 });
    mouse(fast, QEvent::MouseButtonRelease, { 150, 250 });
    EXPECT_EQ(fast->zoomFactor(), zoom) << "picking never zooms";
    ASSERT_EQ(gray.points.size(), 1);
    EXPECT_NEAR(gray.points[0].x(), 50, 1e-9);
    EXPECT_NEAR(gray.points[0].y(), 50, 1e-9);
    // In the margin: nothing.
    mouse(fast, QEvent::MouseButtonPress, { 20, 20 });
    mouse(fast, QEvent::MouseButtonRelease, { 20, 20 });
    EXPECT_EQ(gray.points.size(), 1);
    // Qt sends ShortcutOverride before it runs a matching shortcut, and accepting it holds the
    // shortcut back. The target hears of the end alone: modes holds one false and no entry for the
    // start.
    QKeyEvent key(QEvent::ShortcutOverride, Qt::Key_Z, Qt::ControlModifier, "z");
    QApplication::sendEvent(fast, &key);
    EXPECT_TRUE(key.isAccepted());
    EXPECT_EQ(gray.modes, QList<bool>({ false }));
    EXPECT_FALSE(fast->isGrayPointPickerActive());
}

TEST_F(PreviewControllerTest, ReturnInCropModeClosesTheCropPanelThroughThePanelDriver)
{
    // Declared before the preview controller, so it outlives it. The app controller lives longer
    // than both and is given this pointer, which is why the pointer is set to null when the test
    // ends.
    MainWindowController main;
    main.setAppController(&app);
    app.setMainWindowController(&main);
    auto c = controller();
    focus(photo("a.jpg"));
    main.setPanel(main.panelCropStraightenController(), false);
    ASSERT_EQ(main.currentPanel(), main.panelCropStraightenController());
    c->setCropMode(true);
    settle();
    QKeyEvent key(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(c->finalImageView(), &key);
    EXPECT_TRUE(key.isAccepted());
    EXPECT_EQ(main.currentPanel(), nullptr);
    app.setMainWindowController(nullptr);
}

TEST_F(PreviewControllerTest, CropModeReplacesTheFastViewAndLeavingItRestoresItWhileThePanelNeedsIt)
{
    MainWindowController main;
    main.setAppController(&app);
    app.setMainWindowController(&main);
    auto c = controller();
    c->setPreviewLayout(1);
    ImageObjectPtr p = photo("a.jpg");
    p->setCropRect(QRectF(100, 50, 300, 200));
    focus(p);
    main.setPanel(main.panelAdjustmentsController(), false);
    // This need is what brings the fast preview back after crop mode, which itself switches it
    // off.
    ASSERT_TRUE(main.layoutRequiresFastPreview());
    c->setFastPreviewMode(true);
    settle();
    // The fast and the plain view are different classes, so a mode switch replaces the object and
    // finalImageView has to be asked again each time.
    ASSERT_TRUE(qobject_cast<ImageViewFast*>(c->finalImageView()));
    EXPECT_EQ(c->finalImageView()->image().size(), QSize(300, 200));
    c->setCropMode(true);
    settle();
    EXPECT_FALSE(c->fastPreviewMode());
    EXPECT_FALSE(qobject_cast<ImageViewFast*>(c->finalImageView()));
    EXPECT_TRUE(c->finalImageView()->cropMode());
    // Cropping needs the parts outside the rectangle too, so this view gets all 600 x 400 pixels,
    // where the fast view had the 300 x 200 cut.
    EXPECT_EQ(c->finalImageView()->image().size(), QSize(600, 400)) << "the uncropped original";
    c->setCropMode(false);
    settle();
    EXPECT_TRUE(c->fastPreviewMode());
    EXPECT_TRUE(qobject_cast<ImageViewFast*>(c->finalImageView()));
    app.setMainWindowController(nullptr);
}
