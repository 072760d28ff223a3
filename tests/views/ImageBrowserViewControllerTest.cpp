// The browser controller on the real application controller: the first import, removals,
// the single-focus flag, the zoom binding and its limits, rotation with its undo step and
// the file-name item across a restart.
#include "views/ImageBrowserViewController.h"

#include "app/ActionRouter.h"
#include "app/AppController.h"
#include "app/ImagesArrayController.h"
#include "app/MainWindowController.h"
#include "app/UndoManager.h"
#include "platform/defaults/UserDefaults.h"
#include "support/PhotoFixtures.h"
#include "views/ImageBrowserView.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The application controller, recording the removals the browser asks for.
class RecordingAppController : public AppController {
public:
    // Counts requests without passing them on, so the photos stay in the list and a test sees only
    // that the browser asked.
    int removals = 0;
    void removeSelectedImages(QObject*) override { ++removals; }
};

// The defaults key the zoom is bound to; tests write it to drive the browser and read it to see
// what the browser stored.
const QString kZoom = QStringLiteral("imageBrowserZoomFactor");

// An application controller with its browser controller over a temporary defaults
// file; photos are recorded, never loaded.
class ControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes before the defaults are registered and the controller is built, so neither touches
        // the user's own settings.
        UserDefaults::standard().setStorageFile(m_dir.filePath(QStringLiteral("defaults.ini")));
        AppController::registerDefaults();
        AppController::resetImportAllowancesForTesting();
        app = std::make_unique<RecordingAppController>();
        app->setPhotoSinks([](const QList<ImageObjectPtr>&) {}, [](const QList<ImageObjectPtr>&) {});
        start();
    }
    void TearDown() override
    {
        // The application controller lets go of the window before it is destroyed, and the window
        // goes before the application controller, to which it was given a plain pointer.
        app->setMainWindowController(nullptr);
        window.reset();
        app.reset();
    }

    // A new main window with its browser controller, as at a start of the application.
    void start()
    {
        // A second call within a test plays a restart: the window, its browser controller and the
        // menu item are new, while the application controller and the defaults file carry on.
        if (window)
            app->setMainWindowController(nullptr);
        // The old window goes before the menu item is replaced, because its browser controller was
        // given a plain pointer to that item.
        window.reset();
        menuItem = std::make_unique<QAction>();
        window = std::make_unique<MainWindowController>();
        window->setAppController(app.get());
        app->setMainWindowController(window.get());
        // Borrowed from the window, so it is valid until the next start() or TearDown and has to
        // be fetched again for each window.
        controller = window->browserController();
        ASSERT_NE(controller, nullptr);
        controller->setShowFilenamesMenuItem(menuItem.get());
        // Records the photos and the transform number instead of turning anything, so the tests
        // can check what was asked for.
        controller->setTransformSink([this](const QList<ImageObjectPtr>& photos, qint32 t) {
            turned.append({ photos, t });
        });
        window->window()->resize(1000, 700);
        window->showWindow();
        // Waits until the window is really on screen, so that set-up and layout work on a window
        // with its final size.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window->window()));
        window->setUp();
        window->setLayout(0);
        area = qobject_cast<QScrollArea*>(controller->browserWidget());
        ASSERT_NE(area, nullptr);
        settle();
    }
    ImageBrowserView* view() { return controller->view(); }
    ImagesArrayController* photos() { return app->imagesArrayController(); }
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }
    // count small JPEG files imported as the user would.
    void importPhotos(int count)
    {
        QStringList paths;
        for (int i = 0; i < count; ++i) {
            // The counter runs on across calls, so a second import brings new paths and not the
            // ones already in the list.
            const QString path = m_dir.filePath(QStringLiteral("IMG_%1.jpg").arg(m_next++));
            QImage image(8, 6, QImage::Format_RGB32);
            image.fill(qRgb(20 * i, 100, 200));
            // A failed assertion here leaves only this helper; the calling test goes on and
            // notices by the number of photos.
            ASSERT_TRUE(fixtures::writeFile(path, fixtures::encode(image, "JPEG")));
            paths << path;
        }
        app->scanImagesAtPaths(paths);
        settle();
    }
    // Copies the view's index set into a list so it can be compared directly with the array
    // controller's selection.
    QList<qint64> viewSelection()
    {
        return QList<qint64>(view()->selectionIndexes().begin(), view()->selectionIndexes().end());
    }

    QTemporaryDir m_dir;
    int m_next = 0;
    std::unique_ptr<RecordingAppController> app;
    // Declared before the window, so it also outlives it if the members are destroyed without
    // TearDown.
    std::unique_ptr<QAction> menuItem;
    std::unique_ptr<MainWindowController> window;
    ImageBrowserViewController* controller = nullptr;
    QScrollArea* area = nullptr;
    QList<std::pair<QList<ImageObjectPtr>, qint32>> turned;
};

// Checks the model and the view separately, since each keeps its own selection and focus and the
// controller has to bring them together.
TEST_F(ControllerTest, FirstImportFocusesAndSelectsTheFirstPhoto)
{
    importPhotos(3);
    ASSERT_EQ(view()->images().size(), 3);
    EXPECT_EQ(app->focusImage(), photos()->arrangedObjects().first());
    EXPECT_EQ(photos()->selectionIndexes(), QList<qint64> { 0 });
    EXPECT_EQ(viewSelection(), QList<qint64> { 0 });
    EXPECT_EQ(view()->focusImageIndex(), 0);
    EXPECT_TRUE(app->isSingleFocusImageSelected());
    // A second import keeps the focus photo and the selection where they are.
    view()->selectIndex(2);
    // Lets the new focus reach the application controller before the import, otherwise the test
    // could not tell a kept focus from a late one.
    settle();
    importPhotos(2);
    EXPECT_EQ(view()->images().size(), 5);
    EXPECT_EQ(app->focusImage(), photos()->arrangedObjects().at(2));
    EXPECT_EQ(view()->focusImageIndex(), 2);
}

TEST_F(ControllerTest, RemovingTheFocusPhotoOrEveryPhoto)
{
    importPhotos(4);
    view()->selectIndex(2);
    settle();
    // Holding the pointer keeps the photo alive after its removal.
    const ImageObjectPtr focus = app->focusImage();
    ASSERT_EQ(focus, photos()->arrangedObjects().at(2));
    photos()->removeObject(focus);
    settle();
    EXPECT_EQ(view()->images().size(), 3);
    // The focus falls back to the first photo and not to a neighbour: with index 2 of four
    // removed, it is index 0 of the remaining three.
    EXPECT_EQ(app->focusImage(), photos()->arrangedObjects().first());
    EXPECT_EQ(view()->focusImageIndex(), 0);
    EXPECT_EQ(photos()->selectionIndexes(), QList<qint64> { 0 });
    EXPECT_EQ(viewSelection(), QList<qint64> { 0 });

    photos()->removeAllObjects();
    settle();
    EXPECT_TRUE(view()->images().isEmpty());
    // An empty browser has a null focus photo in the model, index -1 in the view and an empty
    // selection.
    EXPECT_EQ(app->focusImage(), nullptr);
    EXPECT_EQ(view()->focusImageIndex(), -1);
    EXPECT_TRUE(view()->selectionIndexes().empty());
}

TEST_F(ControllerTest, SingleFocusFlagFollowsSelectionAndFocus)
{
    importPhotos(4);
    struct Step {
        const char* what;
        std::function<void()> act;
        bool single;
    };
    // The steps build on each other, so their order matters. Selecting 3 alone leaves the focus
    // elsewhere and clears the flag; moving the focus to 3 sets it again; giving the model photo 0
    // as focus while 3 stays selected clears it once more.
    const Step steps[] = {
        { "the focus photo alone", [&] { view()->selectIndex(1); }, true },
        { "two photos", [&] { view()->selectIndexExtendAllFromIndex(2, true, -1); }, false },
        { "one photo, not the focus", [&] { view()->selectIndexesExtend({ 3 }, false); }, false },
        { "the focus moves onto it", [&] { view()->setFocusImageIndex(3); }, true },
        { "the model picks another focus", [&] { app->setFocusImage(photos()->arrangedObjects().at(0)); },
            false },
    };
    for (const Step& s : steps) {
        s.act();
        settle();
        EXPECT_EQ(app->isSingleFocusImageSelected(), s.single) << s.what;
    }
}

TEST_F(ControllerTest, ZoomFollowsTheDefaultBothWaysWithinItsLimits)
{
    importPhotos(2);
    QObject in, out;
    in.setProperty("tag", 1);
    out.setProperty("tag", 0);
    UserDefaults::standard().setValue(kZoom, 0.85);
    // No events are processed in between, so the default must reach the view within the setValue
    // call itself.
    EXPECT_FLOAT_EQ(view()->zoomFactor(), 0.85f);
    EXPECT_TRUE(controller->zoomInControlsEnabled());
    controller->zoomDidChange(&in);
    controller->zoomDidChange(&in); // past the end: stops at 1
    // Exact comparison is right here, since the value was cut off at the limit and not summed up
    // to it.
    EXPECT_EQ(view()->zoomFactor(), 1.0f);
    EXPECT_EQ(UserDefaults::standard().doubleValue(kZoom), 1.0);
    EXPECT_FALSE(controller->zoomInControlsEnabled());
    EXPECT_TRUE(controller->zoomOutControlsEnabled());
    UserDefaults::standard().setValue(kZoom, 0.05);
    // One step down from 0.05 would go below zero, so the lower limit has to hold it at 0.
    controller->zoomDidChange(&out);
    EXPECT_EQ(view()->zoomFactor(), 0.0f);
    EXPECT_FALSE(controller->zoomOutControlsEnabled());
    EXPECT_TRUE(controller->zoomInControlsEnabled());
    // A gesture writes its value unclamped; the browser clamps it and stores that.
    controller->imageBrowserChangedZoomFactorTo(view(), 1.4f);
    // The view and the default must agree afterwards: a stored 1.4 would come back at the next
    // start.
    EXPECT_EQ(view()->zoomFactor(), 1.0f);
    EXPECT_EQ(UserDefaults::standard().doubleValue(kZoom), 1.0);
    // The browser's own change reaches the controls through the default.
    view()->setZoomFactor(0.5f);
    // The limit above had disabled zooming in, so this proves that the controls were updated by
    // the view's own change.
    EXPECT_TRUE(controller->zoomInControlsEnabled());
    EXPECT_FLOAT_EQ(float(UserDefaults::standard().doubleValue(kZoom)), 0.5f);
}

TEST_F(ControllerTest, RotateGestureTurnsTheSelectionWithAnUndoStep)
{
    importPhotos(3);
    UndoManager& undo = *window->undoManager(); // the main window's, as in the application
    // Leaves out photo 1, so turning a whole range instead of the selected photos would be
    // noticed.
    view()->selectIndexesExtend({ 0, 2 }, false);
    settle();
    controller->imageBrowserRotatedSelectedImages90ClockWise(view(), true);
    controller->imageBrowserRotatedSelectedImages90ClockWise(view(), false);
    ASSERT_EQ(turned.size(), 2);
    const QList<ImageObjectPtr> selected
        = { photos()->arrangedObjects().at(0), photos()->arrangedObjects().at(2) };
    EXPECT_EQ(turned[0].first, selected);
    // Clockwise arrives at the sink as 1 and counterclockwise as 2.
    EXPECT_EQ(turned[0].second, 1);
    EXPECT_EQ(turned[1].second, 2);
    // Asks for at least one step, which leaves open whether two turns in a row are joined. The
    // text comes from the latest turn, the counterclockwise one.
    ASSERT_GE(undo.count(), 1);
    EXPECT_EQ(undo.undoText(), QStringLiteral("Rotate Left"));
}

TEST_F(ControllerTest, FilenameItemTitleSurvivesARestart)
{
    EXPECT_EQ(menuItem->text(), QStringLiteral("Show filenames in Browser"));
    EXPECT_FALSE(view()->showFilenames());
    EXPECT_TRUE(view()->indicateUnprocessedImages());
    EXPECT_EQ(area->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    controller->showFilenamesClicked(menuItem.get());
    EXPECT_EQ(menuItem->text(), QStringLiteral("Hide filenames in Browser"));
    EXPECT_TRUE(view()->showFilenames());
    // The new menu item starts without a text and the new view with its own initial state, so both
    // can only get the setting from what was stored.
    start();
    EXPECT_EQ(menuItem->text(), QStringLiteral("Hide filenames in Browser"));
    EXPECT_TRUE(view()->showFilenames());
}

TEST_F(ControllerTest, ReturnAndDoubleClickShowTheFinalPreviewDeleteRemoves)
{
    importPhotos(2);
    QTest::keyClick(view(), Qt::Key_Return);
    EXPECT_EQ(window->currentLayout(), 2);
    // Back to the browser first, so the 2 expected after the double click cannot be left over from
    // the Return key.
    window->setLayout(0);
    settle();
    const QPoint cell = view()->cellRectForImageIndex(1).center().toPoint();
    // Plays the events of a real double click in order: a full click, the second press, then its
    // release.
    QTest::mouseClick(view(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(view(), Qt::LeftButton, {}, cell);
    QTest::mouseRelease(view(), Qt::LeftButton, {}, cell);
    EXPECT_EQ(window->currentLayout(), 2);
    EXPECT_EQ(app->focusImage(), photos()->arrangedObjects().at(1));
    QTest::keyClick(view(), Qt::Key_Delete);
    // The request is counted once; the photos remain because the recording controller does not
    // remove them.
    EXPECT_EQ(app->removals, 1);
}

} // namespace

TEST_F(ControllerTest, EditCopyReachesTheFocusedBrowserOnlyWithASelection)
{
    importPhotos(2);
    QAction* copy = nullptr;
    // Finds the item by its selector and not by its title, since the selector is what the router
    // works with.
    for (QAction* action : window->window()->findChildren<QAction*>())
        if (ActionRouter::selectorOf(action) == "copy")
            copy = action;
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->shortcut(), QKeySequence(QKeySequence::Copy));
    // A widget gets the keyboard focus only in an active window, and the router finds its target
    // through that focus, so activation comes before assignFirstResponder.
    window->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window->window()));
    window->assignFirstResponder();
    settle();
    view()->selectNone();
    // Validated directly after the selection changes, without processing events: the router must
    // ask the view at that moment and not use an earlier answer.
    EXPECT_FALSE(window->actionRouter()->validate(copy));
    view()->selectIndex(1);
    EXPECT_TRUE(window->actionRouter()->validate(copy));
    EXPECT_EQ(window->actionRouter()->targetForSelector("copy"), view());
}
