// Photos leaving the browser: the drag image, drags inside the browser moving or
// copying photos of the real application controller, drops it refuses, files
// written when a destination asks for them, and Edit > Copy.
#include "BrowserTestSupport.h"
#include "app/AppController.h"
#include "app/ImagesArrayController.h"
#include "app/PhotoDropTarget.h"
#include "export/ExportEngine.h"
#include "platform/appkit/AlertPresenter.h"
#include "views/BrowserDragMimeData.h"
#include "views/ImageBrowserViewController.h"

#include <QAction>
#include <QClipboard>
#include <QDataStream>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>
#include <QPointer>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

using namespace browsertest;

namespace {

// Stands in for the alert presenter during one test: the constructor installs it and keeps the
// presenter it replaces, and the destructor puts that one back. Tests declare it as a local so
// that the swap also ends when an assertion leaves early.
class RecordingAlerts : public AlertPresenter {
public:
    RecordingAlerts() { m_previous = AlertPresenter::install(this); }
    ~RecordingAlerts() override { AlertPresenter::install(m_previous); }
    AlertResponse runModal(const Alert& alert) override
    {
        // Keeps the title and answers at once, so no test waits for someone to close a dialog.
        shown << alert.messageText;
        return { 0, false };
    }
    QStringList shown;

private:
    AlertPresenter* m_previous = nullptr;
};

// One flat colour without transparency, so a check may sample any pixel and still know what to
// expect.
QImage filled(int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// A photo with an original of its own colour and, when processed, a final image
// (and thumbnail) of another size and colour.
ImageObjectPtr photo(const QString& path, const QImage& final = QImage())
{
    // QImage::save does not create folders, and the tests pass paths such as a/IMG.jpg whose
    // folder does not exist yet.
    QDir().mkpath(QFileInfo(path).path());
    const QImage original = filled(40, 30, Qt::red);
    EXPECT_TRUE(original.save(path, "JPEG"));
    auto p = ImageObject::create(path);
    p->setOriginalImage(original);
    // The thumbnail setters take pictures stored upside down, hence the vertical mirror. A flat
    // colour would not show a missing flip, but the convention is kept.
    p->setFlippedOriginalThumbnail(original.mirrored(false, true));
    // Without a final image the photo counts as unprocessed: copying it gives its 40 x 30
    // original, and exporting it has to wait for processing.
    if (!final.isNull()) {
        p->setFinalImage(final);
        p->setFlippedFinalThumbnail(final.mirrored(false, true));
    }
    return p;
}

// Compares channel by channel because JPEG is lossy. The tolerance is inclusive: against 40 a
// value of 52 passes and 53 fails. Alpha is not looked at.
bool near(QRgb a, QColor b, int tolerance = 12)
{
    return std::abs(qRed(a) - b.red()) <= tolerance && std::abs(qGreen(a) - b.green()) <= tolerance
        && std::abs(qBlue(a) - b.blue()) <= tolerance;
}

// Loose enough for the shades of the badge, yet clear of the green, blue and white cards. The
// alpha limit leaves out faint edge pixels blended into the transparent background.
bool isRed(QRgb c)
{
    return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60 && qAlpha(c) > 200;
}

// Not a plain getter for drag data: urls() is the request that makes the browser write the files,
// so where a test calls this decides when the export happens.
QStringList localFiles(const QMimeData* data)
{
    QStringList paths;
    for (const QUrl& url : data->urls())
        paths << url.toLocalFile();
    return paths;
}

// The temporary directory can hold folders of earlier exports, so tests compare this list with one
// taken beforehand and do not expect it to be empty.
QStringList photoFolders()
{
    return QDir(AppController::temporaryDirectory()).entryList({ "photos-*" }, QDir::Dirs);
}

TEST(BrowserDragImage, CardsBadgeAndPicture)
{
    BrowserFixture b(QSize(220, 300));
    const QImage green = filled(200, 100, Qt::green), blue = filled(200, 100, Qt::blue);
    // Expected sizes follow from the 200 x 100 thumbnails: the longer side becomes 92 and the
    // shorter one 46, keeping the 2:1 shape. With no thumbnail the card is a 92 x 92 square.
    struct Case {
        const char* what;
        QList<ImageObjectPtr> photos;
        QSize size;
        QColor middle; // the picture's colour in the middle of the front card
        bool stacked;
    };
    // No file is written for P.JPG; the drag image is drawn from the thumbnails alone. Green as
    // final and blue as original show which of the two was chosen.
    auto withThumbnails = [&](const QImage& final, const QImage& original) {
        auto p = ImageObject::create(b.path("P.JPG"));
        if (!original.isNull())
            p->setFlippedOriginalThumbnail(original.mirrored(false, true));
        if (!final.isNull())
            p->setFlippedFinalThumbnail(final.mirrored(false, true));
        return p;
    };
    const ImageObjectPtr processed = withThumbnails(green, blue);
    const Case cases[] = {
        { "one processed photo", { processed }, QSize(92, 46), Qt::green, false },
        { "three photos", { processed, processed, processed }, QSize(92, 46), Qt::green, true },
        { "unprocessed", { withThumbnails(QImage(), blue) }, QSize(92, 46), Qt::blue, false },
        { "no picture at all", { withThumbnails(QImage(), QImage()) }, QSize(92, 92), Qt::white, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        b.view->setImages(c.photos);
        b.view->selectAll();
        // A fixed format with plain alpha lets the pixel checks below read colour and transparency
        // the same way for each case.
        const QImage image = b.view->draggingImage().convertToFormat(QImage::Format_ARGB32);
        // Stops here on a null image, since the pixel reads below need valid coordinates.
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), c.size);
        // For a 92 x 46 card this samples (46, 15), which lies just outside the area the badge may
        // cover (x below 46, y above 15), so a badge cannot spoil the colour.
        EXPECT_TRUE(near(image.pixel(c.size.width() / 2, c.size.height() / 3), c.middle));
        // The stack leaves the top right corner empty and carries the red badge at
        // the bottom left; a single card covers the corner and has no badge.
        EXPECT_EQ(qAlpha(image.pixel(c.size.width() - 1, 0)) == 0, c.stacked);
        // Scans the whole image, so a badge drawn in the wrong place is reported with its
        // coordinates, and a badge on a single card is found wherever it is.
        int red = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (isRed(image.pixel(x, y))) {
                    ++red;
                    EXPECT_TRUE(x < c.size.width() / 2 && y > c.size.height() / 3) << x << "," << y;
                }
        EXPECT_EQ(red > 0, c.stacked);
    }
    // With nothing selected there is nothing to drag, and the image is null instead of an empty
    // card.
    b.view->selectNone();
    EXPECT_TRUE(b.view->draggingImage().isNull());
}

// The browser of an application controller showing photos A to E, in a grid of
// four cells of 53 x 50 per row.
class BrowserDragTest : public ::testing::Test {
protected:
    BrowserDragTest()
        : b(QSize(220, 300))
    {
        AppController::registerDefaults();
        // Both sinks do nothing: photos the controller hands on are dropped, so the made-up paths
        // are never loaded from here.
        app.setPhotoSinks([](const QList<ImageObjectPtr>&) {}, [](const QList<ImageObjectPtr>&) {});
        controller.setAppController(&app);
        controller.setView(b.view);
        controller.awakeFromNib();
        // Zoom 0 gives the smallest cells. Four of 53 pixels take 212 of the 220 available, so
        // cells 0 to 3 share the first row and E starts the second.
        b.view->setZoomFactor(0);
    }
    ~BrowserDragTest() override
    {
        // Runs while the view and the application controller still exist: observation ends first,
        // then the view is detached, and after that the members are destroyed in reverse order.
        controller.disableKVO();
        controller.setView(nullptr);
    }

    // Remembers the photo objects as well as adding them, because shown() tells a copy from its
    // source by identity, not by name.
    void show(const QList<ImageObjectPtr>& photos)
    {
        originals = photos;
        app.imagesArrayController()->addObjects(photos);
        settle();
    }
    void showLetters()
    {
        QList<ImageObjectPtr> photos;
        for (QChar c : QStringLiteral("ABCDE"))
            photos << ImageObject::create(b.path(QString(c) + ".jpg"));
        show(photos);
    }
    static void settle()
    {
        // Handling one event can queue another, so a few rounds let chained queued calls run
        // before the test looks at the result.
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }
    // Passing false replaces the earlier selection instead of adding to it.
    void select(const BrowserIndexSet& indexes)
    {
        b.view->selectIndexesExtend(indexes, false);
        settle();
    }
    // The shown photos by name, a copy marked with a quote: "A A' B".
    QString shown() const
    {
        QStringList names;
        for (const ImageObjectPtr& p : app.shownImages())
            names << QFileInfo(p->path()).baseName() + (originals.contains(p) ? "" : "'");
        return names.join(' ');
    }
    // Presses the cell and moves past the drag distance; the executor plays the drag.
    void startDrag(qint64 cell)
    {
        // The press must land on a selected cell if the whole selection is to be dragged; callers
        // pass the first selected index.
        const QPoint from = b.centre(cell);
        QTest::mousePress(b.view, Qt::LeftButton, {}, from);
        // Two pixels beyond the platform's drag distance, so the move counts as a drag and not as
        // a shaky click.
        const QPoint to = from + QPoint(QApplication::startDragDistance() + 2, 0);
        QMouseEvent move(QEvent::MouseMove, QPointF(to), b.view->mapToGlobal(QPointF(to)), Qt::NoButton,
            Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(b.view, &move);
        QTest::mouseRelease(b.view, Qt::LeftButton, {}, to);
        settle();
    }
    // Enter, move and drop at the point; whether the drop was taken. As in a real
    // drag, moves and the drop go only to a widget that took the enter.
    bool dropAt(QMimeData* data, QPoint at, Qt::KeyboardModifiers modifiers)
    {
        // Both actions are offered, so whether the drop moves or copies is the view's own choice
        // from the modifiers.
        const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(at, offered, data, Qt::LeftButton, modifiers);
        QApplication::sendEvent(b.view, &enter);
        // Reset before the answer is checked, so a refused enter reports no bar instead of the one
        // from the previous drag.
        barDuringDrag = -1;
        if (!enter.isAccepted())
            return false;
        QDragMoveEvent move(at, offered, data, Qt::LeftButton, modifiers);
        QApplication::sendEvent(b.view, &move);
        // Read before the move's answer is checked: a refused move can still show a bar, as the
        // case of Ctrl without copying expects with bar 2.
        barDuringDrag = b.view->drawnInsertionIndex();
        if (!move.isAccepted())
            return false;
        QDropEvent drop(QPointF(at), offered, data, Qt::LeftButton, modifiers);
        QApplication::sendEvent(b.view, &drop);
        return drop.isAccepted();
    }
    // Ten pixels off the centre stays well inside a 53-pixel cell while clearly choosing a side;
    // the side decides whether the photos go before or after the cell.
    QPoint leftHalf(qint64 cell) const { return b.centre(cell) - QPoint(10, 0); }
    QPoint rightHalf(qint64 cell) const { return b.centre(cell) + QPoint(10, 0); }

    // Declared first on purpose: its constructor points the user defaults at a temporary file
    // before the controllers below are built, and it is destroyed after them.
    BrowserFixture b;
    AppController app;
    ImageBrowserViewController controller;
    QList<ImageObjectPtr> originals;
    // The insertion index drawn at the last move of dropAt, or -1 when there was no bar.
    qint32 barDuringDrag = -1;
};

TEST_F(BrowserDragTest, DragsInsideTheBrowserMoveOrCopy)
{
    struct Case {
        const char* what;
        BrowserIndexSet selection;
        bool rightHalf; // else the left half of the cell
        qint64 cell;
        Qt::KeyboardModifiers modifiers;
        bool allowCopying;
        bool taken;
        qint32 bar;
        QString order;
    };
    // The bar counts places in the order before the move. In the first case the right half of cell
    // 3 gives place 4; A and B leave from in front of it, so they land between D and E: C D A B E.
    // With Ctrl the source stays, so A' enters at place 2, between B and C.
    const Case cases[] = {
        { "move behind the right half", { 0, 1 }, true, 3, {}, true, true, 4, "C D A B E" },
        { "move to the front", { 4 }, false, 0, {}, true, true, 0, "E A B C D" },
        { "Ctrl copies", { 0 }, false, 2, Qt::ControlModifier, true, true, 2, "A B A' C D E" },
        { "Ctrl without copying", { 0 }, false, 2, Qt::ControlModifier, false, false, 2, "A B C D E" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts again from A to E. showLetters also renews originals, so a copy made in
        // an earlier case cannot pass for an original.
        app.imagesArrayController()->removeObjects(app.imagesArrayController()->arrangedObjects());
        settle();
        showLetters();
        b.view->setAllowCopying(c.allowCopying);
        select(c.selection);
        bool taken = false;
        // Takes the place of the blocking system drag: it gets the drag the view really built and
        // plays the destination while startDrag is still running.
        b.view->setDragExecutor([&](QDrag& drag) {
            taken = dropAt(drag.mimeData(), c.rightHalf ? rightHalf(c.cell) : leftHalf(c.cell), c.modifiers);
            // A taken drop is reported as a move even for the copying case, so this also checks
            // that the source A is not removed on the strength of that answer.
            return taken ? Qt::MoveAction : Qt::IgnoreAction;
        });
        startDrag(*c.selection.begin());
        EXPECT_EQ(taken, c.taken);
        EXPECT_EQ(barDuringDrag, c.bar);
        EXPECT_EQ(b.view->drawnInsertionIndex(), -1) << "the bar goes when the drag ends";
        EXPECT_EQ(shown(), c.order);
    }
}

TEST_F(BrowserDragTest, DropsOfOtherDataAreRefused)
{
    showLetters();
    // Writes the token and then the indexes under the browser's own type, so only the content can
    // give the data away. The caller owns the returned object.
    auto archive = [](const QByteArray& token, const QList<qint64>& indexes) {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << token << indexes;
        auto* data = new QMimeData;
        data->setData(BrowserDragMimeData::selectionsMimeType(), bytes);
        return data;
    };
    BrowserDragMimeData pastTheEnd;
    // Five photos have indexes 0 to 4. Index 1 is valid and 5 is not, and the one bad index must
    // refuse the whole drop.
    pastTheEnd.setSelectionIndexes({ 1, 5 });
    std::unique_ptr<QMimeData> foreign(archive("another process", { 0 }));
    QMimeData damaged;
    // Two bytes are fewer than the four-byte length a QDataStream writes before a byte array, so
    // reading the token already fails.
    damaged.setData(BrowserDragMimeData::selectionsMimeType(), "\x01\x02");
    for (QMimeData* data : { static_cast<QMimeData*>(&pastTheEnd), foreign.get(), &damaged }) {
        EXPECT_FALSE(dropAt(data, rightHalf(2), {}));
        EXPECT_EQ(barDuringDrag, -1);
    }
    // Lets queued work run first, so a drop that was wrongly taken would show in the order.
    settle();
    EXPECT_EQ(shown(), "A B C D E");
}

TEST_F(BrowserDragTest, DraggedOutPhotosBecomeJpegFilesOnFirstRequest)
{
    RecordingAlerts alerts;
    const QImage first = filled(64, 48, QColor(40, 160, 90)), second = filled(30, 50, QColor(60, 80, 200));
    // Both files are called IMG.jpg, so the export into one common folder has to give them
    // different names.
    show({ photo(b.path("a/IMG.jpg"), first), photo(b.path("b/IMG.jpg"), second) });
    select({ 0, 1 });
    const QStringList foldersBefore = photoFolders();
    QStringList files, again, folderAfterFirst, folderAfterSecond;
    QImage image;
    // Becomes null by itself when the data is deleted, which is how the test notices that it did
    // not outlive the drag.
    QPointer<QMimeData> dragData;
    b.view->setDragExecutor([&](QDrag& drag) {
        dragData = drag.mimeData();
        // Has to come before the first localFiles call below, which is what triggers the writing.
        EXPECT_EQ(photoFolders(), foldersBefore) << "nothing is written before a destination asks";
        image = qvariant_cast<QImage>(drag.mimeData()->imageData());
        files = localFiles(drag.mimeData());
        if (!files.isEmpty())
            folderAfterFirst = QDir(QFileInfo(files.first()).path()).entryList(QDir::Files);
        // The second request must return the same paths and add no file; the two folder listings
        // are compared below to prove it.
        again = localFiles(drag.mimeData());
        if (!files.isEmpty())
            folderAfterSecond = QDir(QFileInfo(files.first()).path()).entryList(QDir::Files);
        return Qt::CopyAction;
    });
    startDrag(0);
    // A destination may ask only after the drop: the data outlives the drag.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Pending deferred deletions have just been carried out, so data that was due to go with the
    // finished drag would be null here.
    ASSERT_FALSE(dragData.isNull());
    EXPECT_EQ(localFiles(dragData), files);
    // The picture is the last selected photo's final image.
    EXPECT_EQ(image.size(), second.size());
    // Guards the indexing of files[0] and files[1] below.
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(again, files);
    EXPECT_EQ(folderAfterSecond, folderAfterFirst);
    EXPECT_NE(QFileInfo(files[0]).fileName(), QFileInfo(files[1]).fileName());
    // One new folder for the whole drag, not one per photo and not another for the repeated
    // requests.
    EXPECT_EQ(photoFolders().size(), foldersBefore.size() + 1);
    const QString folder = QFileInfo(files[0]).path();
    EXPECT_EQ(QFileInfo(folder).path(), QDir(AppController::temporaryDirectory()).absolutePath());
    const QImage finals[] = { first, second };
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(files[i].toStdString());
        EXPECT_EQ(QFileInfo(files[i]).path(), folder);
        QFile f(files[i]);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The opening bytes of a JPEG stream, so the content is checked and not just the file
        // extension. The explicit length compares exactly three bytes.
        EXPECT_TRUE(f.read(3) == QByteArray("\xFF\xD8\xFF", 3));
        const QImage decoded = QImageReader(files[i]).read();
        EXPECT_EQ(decoded.size(), finals[i].size());
        // The sources are one flat colour, so their corner stands for the whole picture; the
        // decoded middle may differ slightly through compression.
        EXPECT_TRUE(
            near(decoded.pixel(decoded.width() / 2, decoded.height() / 2), finals[i].pixelColor(0, 0)));
    }
    EXPECT_TRUE(alerts.shown.isEmpty());
}

TEST_F(BrowserDragTest, NoFilesDuringAnotherExportOrOverTheWindow)
{
    RecordingAlerts alerts;
    show({ photo(b.path("a/IMG.jpg"), filled(20, 20, Qt::gray)) });
    select({ 0 });
    const QStringList foldersBefore = photoFolders();
    // Created without a drag, so the test owns it and decides itself when the files are asked for.
    std::unique_ptr<BrowserDragMimeData> data(b.view->createDragMimeData());

    // Over the main window, outside the browser: refused without asking for the files.
    PhotoDropTarget window(&app);
    EXPECT_EQ(
        PhotoDropTarget::dropOperationFor(data.get(), Qt::CopyAction | Qt::MoveAction), Qt::IgnoreAction);
    // Called although the operation was refused, to show that even a forced drop on the window
    // does not start an export.
    window.performDragOperation(data.get());
    EXPECT_FALSE(data->filesExported());
    EXPECT_EQ(photoFolders(), foldersBefore);

    // An export that waits for processing holds the engine.
    ExportEngine& engine = ExportEngine::sharedExportEngine();
    // The processing callback does nothing, so the photo never gets its final image and the export
    // stays in progress for as long as the test needs it.
    engine.setImageProcessing([](const QList<ImageObjectPtr>&) {}, [] { return true; });
    auto unprocessed = photo(b.path("c/Other.jpg"));
    QTemporaryDir elsewhere;
    bool finished = false;
    engine.exportImages({ unprocessed }, elsewhere.path(), [&](auto&, auto&) { finished = true; });
    ASSERT_TRUE(engine.isExportInProgress());
    EXPECT_TRUE(data->urls().isEmpty());
    // The flag records that the request was made, not that it succeeded: it is set although the
    // list of files came back empty.
    EXPECT_TRUE(data->filesExported());
    engine.abortExport();
    // The completion callback writes to a local of this test, so the test must not end before it
    // has run.
    EXPECT_TRUE(QTest::qWaitFor([&] { return finished; }, 10000));
    // The engine is shared by the whole process; without this reset later tests would inherit the
    // callbacks.
    engine.setImageProcessing(nullptr, nullptr);
    settle();
    // Exactly one alert, from the request for the files. The refused drop on the window must not
    // have added its own.
    EXPECT_EQ(alerts.shown, QStringList { "An export is already in progress" });
}

TEST_F(BrowserDragTest, CopyPutsThePictureAndForSeveralTheirFiles)
{
    RecordingAlerts alerts;
    const QImage first = filled(64, 48, QColor(40, 160, 90));
    show({ photo(b.path("a/One.jpg"), first), photo(b.path("b/Two.jpg"), filled(30, 50, Qt::blue)),
        photo(b.path("c/Three.jpg")) });
    QAction copyItem;
    copyItem.setProperty("selector", QByteArray("copy"));
    QClipboard* clipboard = QGuiApplication::clipboard();

    // With an empty selection the item is disabled, and calling copy anyway must leave the
    // clipboard as it was; the text serves as the marker for that.
    select({});
    clipboard->setText(QStringLiteral("kept"));
    EXPECT_FALSE(b.view->validateUserInterfaceItem(&copyItem));
    b.view->copy(&copyItem);
    EXPECT_EQ(clipboard->text(), QStringLiteral("kept"));

    struct Case {
        BrowserIndexSet selection;
        QSize picture;
        int files;
    };
    // One photo gives its picture without files. Two give both files and the first one's picture,
    // where a drag carries the last one's. The third photo is unprocessed, so its 40 x 30 original
    // is copied.
    const Case cases[]
        = { { { 0 }, first.size(), 0 }, { { 0, 1 }, first.size(), 2 }, { { 2 }, QSize(40, 30), 0 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(indexes(c.selection).toStdString());
        select(c.selection);
        EXPECT_TRUE(b.view->validateUserInterfaceItem(&copyItem));
        b.view->copy(&copyItem);
        // Fetched again in each round, because the clipboard owns this object and replaces it with
        // every copy.
        const QMimeData* data = clipboard->mimeData();
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(qvariant_cast<QImage>(data->imageData()).size(), c.picture);
        EXPECT_EQ(data->hasUrls(), c.files > 0);
        const QStringList files = localFiles(data);
        EXPECT_EQ(files.size(), c.files);
        for (const QString& file : files)
            EXPECT_TRUE(QImageReader(file).canRead()) << file.toStdString();
    }
    EXPECT_TRUE(alerts.shown.isEmpty());
}

} // namespace
