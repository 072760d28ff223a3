// The main window's Edit menu steps and its drops, on the real window offscreen.
#include "app/AppController.h"
#include "app/MainWindowController.h"
#include "app/UndoNames.h"
#include "platform/defaults/UserDefaults.h"
#include "presets/ProcessingPreset.h"
#include "support/UndoFixtures.h"
#include "views/ImageBrowserView.h"

#include <QAction>
#include <QDropEvent>
#include <QMainWindow>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// The controller is declared after the application and so is destroyed first. TearDown() detaches
// it while both still exist.
class MainWindowUndoDropTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        UserDefaults::standard().setStorageFile(m_dir.filePath("defaults.ini"));
        // The first sink collects the photos handed to it in m_loaded, which the drop test reads;
        // the second discards its photos.
        m_app.setPhotoSinks(
            [this](const QList<ImageObjectPtr>& p) { m_loaded += p; }, [](const QList<ImageObjectPtr>&) {});
        m_controller.setAppController(&m_app);
        m_app.setMainWindowController(&m_controller);
        m_controller.setTipRequester([](qint32, bool, double) {});
        m_controller.window()->resize(1000, 700);
        m_controller.showWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_controller.window()));
        m_controller.setUp();
    }
    void TearDown() override { m_app.setMainWindowController(nullptr); }

    QTemporaryDir m_dir;
    AppController m_app;
    MainWindowController m_controller;
    QList<ImageObjectPtr> m_loaded;
};

TEST_F(MainWindowUndoDropTest, EditMenuUndoesAndRedoesTheNamedStep)
{
    ImageObjectPtr photo = fixtures::loadedQuadrantPhoto(m_dir.filePath("u.jpg"));
    ASSERT_TRUE(photo);
    UndoManager* undo = m_controller.undoManager();
    ASSERT_TRUE(undo);
    EXPECT_EQ(undo->undoLimit(), 0) << "no limit";
    EXPECT_FALSE(m_controller.undoMenuItem()->isEnabled());

    // Taken before the exposure changes, since this is the state that undo has to bring back.
    const SettingsSnapshot before = UndoManager::snapshot(*photo);
    {
        // The lock covers only the change of the setting. The block ends it before the image is
        // updated from the settings.
        std::lock_guard lock(photo->mutex());
        photo->settingsObject()->processingPreset()->setExposure(Decimal(25));
    }
    photo->updateImageFromSettingsRefreshingAuto(false);
    // Only the earlier state is passed in. The 25 that redo restores below must therefore be
    // picked up from the photo itself. The name given here becomes the end of both menu texts,
    // after Undo or Redo.
    m_controller.registerUndoOperationNamed(UndoNames::kAdjustment[1], { photo }, { before });
    EXPECT_TRUE(m_controller.undoMenuItem()->isEnabled());
    EXPECT_EQ(m_controller.undoMenuItem()->text(), "Undo exposure adjustment");

    m_controller.undoMenuItem()->trigger();
    EXPECT_EQ(photo->settingsObject()->processingPreset()->exposure(), 0);
    EXPECT_EQ(m_controller.redoMenuItem()->text(), "Redo exposure adjustment");
    m_controller.redoMenuItem()->trigger();
    EXPECT_EQ(photo->settingsObject()->processingPreset()->exposure(), 25);
}

TEST_F(MainWindowUndoDropTest, FilesDroppedOverTheBrowserAreImported)
{
    const QString path = m_dir.filePath("dropped.jpg");
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(path, "JPEG"));
    ImageBrowserView* browser = m_controller.browserController()->view();
    ASSERT_TRUE(browser && browser->isVisible());
    const QPoint at = browser->rect().center();

    // Carries the same file as the accepted drag below. Only the offered action differs, so the
    // refusal is due to the link action and not to the content.
    QMimeData linkOnly;
    linkOnly.setUrls({ QUrl::fromLocalFile(path) });
    QDragEnterEvent refused(at, Qt::LinkAction, &linkOnly, Qt::LeftButton, {});
    QApplication::sendEvent(browser, &refused);
    EXPECT_FALSE(refused.isAccepted());

    QMimeData files;
    files.setUrls({ QUrl::fromLocalFile(path) });
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &files, Qt::LeftButton, {});
    QApplication::sendEvent(browser, &enter);
    EXPECT_TRUE(enter.isAccepted()) << "the browser passes the drag on to the window";
    // The source offers both copy and move, and the window must settle on copy, so that importing
    // does not ask the source to give up its file.
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &files, Qt::LeftButton, {});
    QApplication::sendEvent(browser, &drop);
    EXPECT_TRUE(drop.isAccepted());
    // sendEvent() delivers the drop before it returns, and no events are processed in between, so
    // the import must have reached the sink within the drop itself.
    ASSERT_EQ(m_loaded.size(), 1);
    EXPECT_EQ(m_loaded.first()->path(), path);
    EXPECT_EQ(m_app.images().size(), 1);
}

} // namespace
