// The photo list operations of the application controller: removing,
// moving, copying and duplicating shown photos, cycling the focus through the
// selection, revealing and trashing originals, turns, the reset menu and the
// resets with their undo steps.
#include "app/AppController.h"
#include "app/ImagesArrayController.h"
#include "app/MainWindowController.h"
#include "app/UndoManager.h"
#include "platform/appkit/AlertPresenter.h"
#include "platform/appkit/FileRevealer.h"
#include "platform/defaults/UserDefaults.h"
#include "presets/ImageSettings.h"
#include "presets/ProcessingPreset.h"
#include "support/UndoFixtures.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Answers alerts without a user for as long as it lives. The constructor installs it and keeps the
// presenter that was there before; the destructor puts that one back. Two of them must therefore
// end in the reverse order of their creation.
class ScriptedAlerts : public AlertPresenter {
public:
    explicit ScriptedAlerts(int button)
        : m_button(button)
    {
        m_previous = AlertPresenter::install(this);
    }
    ~ScriptedAlerts() override { AlertPresenter::install(m_previous); }
    AlertResponse runModal(const Alert& alert) override
    {
        alerts.append(alert);
        return AlertResponse { m_button, false };
    }
    // Grows by one for each alert shown, so its size also tells how often the code asked.
    QList<Alert> alerts;

private:
    // The same index answers each alert, a question and a later error report alike.
    int m_button;
    AlertPresenter* m_previous = nullptr;
};

// Takes the place of the file revealer while it lives and restores the earlier one at its end. It
// keeps one list per call, so one call with two paths can be told from two calls with one path
// each.
class RecordingRevealer : public FileRevealer {
public:
    RecordingRevealer() { m_previous = FileRevealer::install(this); }
    ~RecordingRevealer() override { FileRevealer::install(m_previous); }
    void revealFiles(const QStringList& paths) override { revealed.append(paths); }
    QList<QStringList> revealed;

private:
    FileRevealer* m_previous = nullptr;
};

// An application controller over shown photos named by letters.
struct Model {
    AppController app;
    QList<ImageObjectPtr> originals;

    // Creates one photo per letter, in the order given, with paths such as dir/A.jpg. No file is
    // written here; a test that needs one on disk makes it itself.
    explicit Model(const QString& dir, const QString& names = "ABCDE")
    {
        // Both sinks drop what they get, so photos without files behind them are neither loaded
        // nor processed.
        app.setPhotoSinks([](const QList<ImageObjectPtr>&) {}, [](const QList<ImageObjectPtr>&) {});
        for (QChar c : names)
            originals.append(ImageObject::create(QDir(dir).filePath(QString(c) + ".jpg")));
        app.imagesArrayController()->addObjects(originals);
        // Each test begins with nothing selected, whatever adding the photos may have selected.
        app.imagesArrayController()->clearSelection();
    }
    ImagesArrayController& images() { return *app.imagesArrayController(); }
    // The shown photos by name, a copy marked with a quote: "A A' B".
    QString shown() const
    {
        // A copy has the filename of its original, so the name cannot tell them apart. What is not
        // among the originals counts as a copy.
        QStringList names;
        for (const ImageObjectPtr& p : app.shownImages())
            names.append(p->filename() + (originals.contains(p) ? "" : "'"));
        return names.join(' ');
    }
    // The indexes are positions in the list as it is now: after C and D are removed from A B C D
    // E, "1" still means B, but E has gone from 4 to 2.
    QString selection() const
    {
        QStringList names;
        for (qint64 i : app.imagesArrayController()->selectionIndexes())
            names.append(QString::number(i));
        return names.join(',');
    }
    QString focus() const
    {
        const ImageObjectPtr f = app.focusImage();
        // The dash keeps a missing focus apart from a photo in the expected strings.
        return f ? f->filename() + (originals.contains(f) ? "" : "'") : "-";
    }
};

// One row: the selection and focus to start from over A B C D E, the operation, and the four
// results expected after it.
struct ListCase {
    const char* what;
    QList<qint64> selection;
    qint64 focus; // index, -1 for none
    std::function<void(AppController&)> run;
    const char* shown;
    const char* selected;
    const char* focused;
    // Each row starts from "filename". Moving and copying by index turn it to "custom", even when
    // E moves to the end and the order stays the same; removing, duplicating and cycling leave it.
    const char* sortOrder;
};

TEST(ListOperationsTest, OrderSelectionFocusAndSortOrder)
{
    QTemporaryDir dir;
    // Removal selects the photo before the first removed one: with C and D gone, index 2 - 1 gives
    // B, while nothing stands before A, so selection and focus end empty. Duplicates go right
    // behind their originals and join the selection: A and C at 0 and 2 become 0,1,3,4. Cycling
    // works by position: with 1, 3 and 4 selected, going forwards from 4 wraps to 1 and from the
    // unselected 2 reaches 3. Without a focus it starts at the first or last selected photo.
    const ListCase cases[] = {
        { "removing C and D selects and focuses B", { 2, 3 }, 2,
            [](AppController& a) { a.removeSelectedImages(nullptr); }, "A B E", "1", "B", "filename" },
        { "removing A and B leaves nothing selected", { 0, 1 }, 0,
            [](AppController& a) { a.removeSelectedImages(nullptr); }, "C D E", "", "-", "filename" },
        { "removing all", { 0, 1, 2, 3, 4 }, 4, [](AppController& a) { a.removeSelectedImages(nullptr); }, "",
            "", "-", "filename" },
        { "removing with nothing selected", {}, 1, [](AppController& a) { a.removeSelectedImages(nullptr); },
            "A B C D E", "", "-", "filename" },
        { "moving A and B to 3", { 0, 1 }, 4,
            [](AppController& a) {
                // The target counts in the list before the move. Index 3 lies before D; once A and
                // B are taken out that gap is at 1, so they land at 1 and 2, still selected, and
                // the focus stays on E.
                a.moveIndexes({ 0, 1 }, 3);
            },
            "C A B D E", "1,2", "E", "custom" },
        { "moving D to the front", { 3 }, 3, [](AppController& a) { a.moveIndexes({ 3 }, 0); }, "D A B C E",
            "0", "D", "custom" },
        { "moving E to the end", { 4 }, 4, [](AppController& a) { a.moveIndexes({ 4 }, 5); }, "A B C D E",
            "4", "E", "custom" },
        { "copying A to 2", { 0 }, 0, [](AppController& a) { a.copyIndexes({ 0 }, 2); }, "A B A' C D E",
            "0,2", "A", "custom" },
        { "copying B and D to the end, A selected", { 0 }, 0,
            [](AppController& a) {
                // Index 5 is the length of the list, so the copies are appended. They join the
                // selection at 5 and 6, although their originals B and D were not selected, and A
                // keeps its own selection and the focus.
                a.copyIndexes({ 1, 3 }, 5);
            },
            "A B C D E B' D'", "0,5,6", "A", "custom" },
        { "duplicating A and C", { 0, 2 }, 2, [](AppController& a) { a.duplicateSelectedImages(nullptr); },
            "A A' B C C' D E", "0,1,3,4", "C", "filename" },
        { "duplicating the last", { 4 }, -1, [](AppController& a) { a.duplicateSelectedImages(nullptr); },
            "A B C D E E'", "4,5", "-", "filename" },
        { "forwards from the last selected goes round", { 1, 3, 4 }, 4,
            [](AppController& a) { a.focusOnNextSelectedImage(nullptr); }, "A B C D E", "1,3,4", "B",
            "filename" },
        { "backwards from the first selected goes round", { 1, 3, 4 }, 1,
            [](AppController& a) { a.focusOnPreviousSelectedImage(nullptr); }, "A B C D E", "1,3,4", "E",
            "filename" },
        { "forwards from an unselected photo", { 1, 3, 4 }, 2,
            [](AppController& a) { a.focusOnNextSelectedImage(nullptr); }, "A B C D E", "1,3,4", "D",
            "filename" },
        { "backwards from an unselected photo", { 1, 3, 4 }, 2,
            [](AppController& a) { a.focusOnPreviousSelectedImage(nullptr); }, "A B C D E", "1,3,4", "B",
            "filename" },
        { "forwards without a focus", { 1, 3 }, -1,
            [](AppController& a) { a.focusOnNextSelectedImage(nullptr); }, "A B C D E", "1,3", "B",
            "filename" },
        { "backwards without a focus", { 1, 3 }, -1,
            [](AppController& a) { a.focusOnPreviousSelectedImage(nullptr); }, "A B C D E", "1,3", "D",
            "filename" },
        { "cycling without a selection", {}, 2, [](AppController& a) { a.focusOnNextSelectedImage(nullptr); },
            "A B C D E", "", "C", "filename" },
    };
    for (const ListCase& c : cases) {
        // A new model for each row, since the operations change the list, the selection and the
        // sort order.
        Model m(dir.path());
        // Set explicitly, so that a later "custom" can only come from the operation.
        m.app.setBrowserSortOrder("filename");
        m.images().setSelectionIndexes(c.selection);
        // The focus need not be part of the selection, which the rows starting from an unselected
        // photo rely on. An index of -1 gives a null photo, which means no focus.
        m.app.setFocusImage(c.focus >= 0 ? m.app.shownImages()[c.focus] : nullptr);
        c.run(m.app);
        // The row's text is added to each check, as a failure here would otherwise not say which
        // row it belongs to.
        EXPECT_EQ(m.shown(), c.shown) << c.what;
        EXPECT_EQ(m.selection(), c.selected) << c.what;
        EXPECT_EQ(m.focus(), c.focused) << c.what;
        EXPECT_EQ(m.app.browserSortOrder(), c.sortOrder) << c.what;
    }
}

// Runs the same action twice, first cancelled and then confirmed, over three photos of which B has
// no file. A and C must reach the trash while B stays in the list and is named in a second alert.
TEST(ListOperationsTest, TrashMovesOriginalsKeepsSettingsFilesAndNamesFailures)
{
    QTemporaryDir dir;
    QTemporaryDir data;
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    // On Linux desktops the trash lies in the Trash folder below this directory, so the test's
    // files go to a temporary place and not to the user's own trash. The old value is put back at
    // the end.
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    Model m(dir.path(), "ABC");
    for (const char* name : { "A.jpg", "C.jpg", "A.jpg.xml" }) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    const QString settingsFile = ImageObject::settingsFilePathForPath(dir.filePath("A.jpg"));
    // The settings path comes from ImageObject and need not be A.jpg.xml. If it differs, the file
    // is copied there, so that the last check looks at the file the application would use.
    if (!QFile::exists(settingsFile))
        QFile::copy(dir.filePath("A.jpg.xml"), settingsFile);
    m.images().setSelectionIndexes({ 0, 1, 2 });

    {
        // Button 0 is "Cancel", the first in the list. The block ends this presenter before the
        // confirming one is installed.
        ScriptedAlerts cancel(0);
        m.app.moveOriginalFilesToTrash(nullptr);
        // An assertion and not an expectation, because the next lines read the first alert.
        ASSERT_EQ(cancel.alerts.size(), 1);
        EXPECT_EQ(cancel.alerts[0].messageText, "Deleting original files");
        EXPECT_EQ(cancel.alerts[0].buttons, QStringList({ "Cancel", "Delete original files" }));
        EXPECT_EQ(m.shown(), "A B C") << "Cancel changes nothing";
        EXPECT_TRUE(QFile::exists(dir.filePath("A.jpg")));
    }

    // Button 1 is "Delete original files". The same presenter also answers the error alert that
    // follows.
    ScriptedAlerts confirm(1);
    m.app.moveOriginalFilesToTrash(nullptr);
    EXPECT_EQ(m.shown(), "B") << "B has no file to move";
    // B has moved from index 2 - 1 to 0 and is still selected, now that A and C are gone.
    EXPECT_EQ(m.selection(), "0");
    EXPECT_EQ(m.focus(), "-");
    // First the question, then one report for the failed photos together.
    ASSERT_EQ(confirm.alerts.size(), 2);
    EXPECT_EQ(confirm.alerts[1].style, Alert::Style::Critical);
    EXPECT_EQ(confirm.alerts[1].messageText, "Failed to delete original files!");
    EXPECT_EQ(
        confirm.alerts[1].informativeText, "Could not delete original files for the following image(s): B");
    // A desktop trash keeps the file itself under files and a record of where it came from, with
    // the ending .trashinfo, under info. Both are needed to restore it.
    const QDir trash(data.filePath("Trash"));
    EXPECT_TRUE(QFile::exists(trash.filePath("files/A.jpg")));
    EXPECT_TRUE(QFile::exists(trash.filePath("info/A.jpg.trashinfo")));
    EXPECT_TRUE(QFile::exists(trash.filePath("files/C.jpg")));
    EXPECT_FALSE(QFile::exists(dir.filePath("A.jpg")));
    EXPECT_TRUE(QFile::exists(settingsFile)) << "the settings file stays";

    // An unset variable reads as empty, so it is removed again and not set to an empty value.
    if (previous.isEmpty())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", previous);
}

TEST(ListOperationsTest, RevealTurnWithoutCodeAndTheResetMenuPoint)
{
    QTemporaryDir dir;
    Model m(dir.path());
    // Given back to front on purpose: the paths below must come in list order, B before D.
    m.images().setSelectionIndexes({ 3, 1 });
    RecordingRevealer revealer;
    m.app.showOriginalFilesInFinder(nullptr);
    ASSERT_EQ(revealer.revealed.size(), 1);
    EXPECT_EQ(revealer.revealed[0], QStringList({ dir.filePath("B.jpg"), dir.filePath("D.jpg") }));

    QObject none;
    // The action reads the turn from the sender's "tag" property, so a plain object with that
    // property can play the menu item.
    none.setProperty("tag", 0);
    m.app.transformImages(&none);
    EXPECT_FALSE(BatchProcessor::sharedBatchProcessor()->isProcessing()) << "tag 0 queues nothing";

    QMenu menu;
    QPushButton button;
    // A fixed size, as the point expected below is worked out from it.
    button.resize(80, 24);
    QWidget* openedOver = nullptr;
    QPoint openedAt;
    m.app.setResetImageSettingsMenu(&menu);
    // Replaces the opening of the menu with a record of the widget and the point, so no popup
    // waits for a user.
    m.app.setMenuPopper([&](QMenu* opened, QWidget* widget, const QPoint& at) {
        EXPECT_EQ(opened, &menu);
        openedOver = widget;
        openedAt = at;
    });
    m.app.resetImageSettings(&button);
    EXPECT_EQ(openedOver, &button);
    // The button's width and height, 80 and 24, which is its lower right corner in its own
    // coordinates.
    EXPECT_EQ(openedAt, QPoint(80, 24));
}

// The resets through a main window with its undo stack, on tiny real photos.
class ResetUndoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Comes before the window controller's set-up, so that set-up reads from and writes to the
        // temporary file.
        UserDefaults::standard().setStorageFile(m_dir.filePath("defaults.ini"));
        m_app.setPhotoSinks([](const QList<ImageObjectPtr>&) {}, [](const QList<ImageObjectPtr>&) {});
        // The two controllers are linked both ways before setUp runs on the window side.
        m_controller.setAppController(&m_app);
        m_app.setMainWindowController(&m_controller);
        m_controller.setTipRequester([](qint32, bool, double) {});
        m_controller.setUp();
        for (const char* name : { "a.jpg", "b.jpg" }) {
            ImageObjectPtr p = fixtures::loadedQuadrantPhoto(m_dir.filePath(name));
            ASSERT_TRUE(p);
            m_photos.append(p);
        }
        m_app.imagesArrayController()->addObjects(m_photos);
        // The resets work on the selection, so both photos are selected.
        m_app.imagesArrayController()->setSelectedObjects(m_photos);
    }
    // The window controller is declared after the application controller and so destroyed before
    // it. Clearing the link keeps the latter from holding a dead pointer in between.
    void TearDown() override { m_app.setMainWindowController(nullptr); }
    UndoManager& undo() { return *m_controller.undoManager(); }

    // Declared first and so removed last, after the objects whose photos and defaults lie in it.
    QTemporaryDir m_dir;
    AppController m_app;
    MainWindowController m_controller;
    QList<ImageObjectPtr> m_photos;
};

TEST_F(ResetUndoTest, EachResetOnTwoPhotosIsOneStepThatUndoes)
{
    struct Reset {
        // A pointer to the member function lets one loop run all the resets.
        void (AppController::*action)(QObject*);
        const char* name;
    };
    const Reset resets[] = { { &AppController::resetAdjustments, "Reset Adjustments" },
        { &AppController::clearEffects, "Clear Effects" },
        { &AppController::resetCropStraighten, "Reset Crop" },
        { &AppController::resetTransformations, "Reset Transformations" },
        { &AppController::restoreOriginal, "Restore Original" } };
    for (const Reset& r : resets) {
        // Gives both photos something for the resets to clear. The lock covers the writing of the
        // settings and is released at the end of each pass, before the reset runs.
        for (const ImageObjectPtr& p : m_photos) {
            std::lock_guard lock(p->mutex());
            p->settingsObject()->processingPreset()->setExposure(Decimal(30));
            p->settingsObject()->setCropRect(QRectF(0.25, 0.25, 0.5, 0.5));
        }
        const QStringList before = fixtures::settingsFields(*m_photos[1]);
        // Lets waiting events run before the steps are counted, so that the changes made just
        // above are not taken for part of the reset.
        QCoreApplication::processEvents();
        const int steps = undo().index();
        (m_app.*r.action)(nullptr);
        QCoreApplication::processEvents();
        // Two photos are selected, so an index higher by 2 would mean one step per photo.
        ASSERT_EQ(undo().index(), steps + 1) << r.name;
        EXPECT_EQ(undo().undoText(), r.name);
        undo().undo();
        fixtures::settle(m_photos[1]);
        EXPECT_EQ(fixtures::settingsFields(*m_photos[1]), before) << r.name;
        // The field comparison covers the second photo; this shows that the same undo reached the
        // first one too.
        EXPECT_EQ(m_photos[0]->settingsObject()->processingPreset()->exposure(), 30) << r.name;
    }
}

TEST_F(ResetUndoTest, ATurnedCroppedPhotoResetAndUndoneGetsBackItsTurnedPixelsAndCrop)
{
    const ImageObjectPtr p = m_photos[0];
    m_app.imagesArrayController()->setSelectedObjects({ p });
    QObject right;
    // The tag carries the transformation code, as the sender of a turn does in the application.
    right.setProperty("tag", ImageObject::ImageTransformationRotateClockwise);
    m_app.transformImages(&right);
    fixtures::settle(p);
    QCoreApplication::processEvents();
    // A quarter turn swaps the sides of the 24 by 16 photo.
    ASSERT_EQ(p->originalImage().size(), QSize(16, 24));
    EXPECT_EQ(undo().undoText(), "Rotate Right");
    // Set after the turn and with unequal sides at one corner, so a crop that came back turned
    // once too often or too seldom would show in the fields.
    p->settingsObject()->setCropRect(QRectF(0, 0, 0.5, 0.25));
    // A deep copy, independent of the photo's own image, which the reset replaces.
    const QImage turned = p->originalImage().copy();
    const QStringList before = fixtures::settingsFields(*p);

    m_app.resetTransformations(nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(p->originalImage().size(), QSize(24, 16)) << "read again upright";
    EXPECT_FALSE(p->settingsObject()->cropRectIsDefined());

    undo().undo();
    fixtures::settle(p);
    QCoreApplication::processEvents();
    ASSERT_EQ(p->originalImage().size(), QSize(16, 24));
    // A turn the other way would also give 16 by 24, but with opposite corners exchanged. The
    // first and the last pixel rule that out.
    EXPECT_EQ(p->originalImage().pixelColor(0, 0), turned.pixelColor(0, 0));
    EXPECT_EQ(p->originalImage().pixelColor(15, 23), turned.pixelColor(15, 23));
    EXPECT_EQ(fixtures::settingsFields(*p), before) << "the crop is back where it was on the turned photo";

    // The redo must do the whole reset again, the pixels as well as the crop.
    undo().redo();
    fixtures::settle(p);
    EXPECT_EQ(p->originalImage().size(), QSize(24, 16));
    EXPECT_FALSE(p->settingsObject()->cropRectIsDefined());
}

} // namespace
