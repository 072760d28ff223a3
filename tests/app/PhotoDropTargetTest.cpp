// Drops on the main window: which drags it accepts, what each imports, and that
// dropped data lands whole under a safe name before its import.
#include "app/PhotoDropTarget.h"

#include "app/AppController.h"
#include "export/StatusManager.h"
#include "export/StatusOperation.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

namespace {

QByteArray pngBytes()
{
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(QColor(30, 90, 200));
    QByteArray bytes;
    // QBuffer writes straight into bytes, which must outlive it and holds the whole PNG once save
    // returns.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The controller gets a sink that merely collects what an import hands on, so a test sees the
// queued photos without a main window.
class PhotoDropTargetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_controller.setStatusManager(&m_status);
        m_controller.setPhotoSinks([this](const QList<ImageObjectPtr>& photos) { m_queued += photos; },
            [](const QList<ImageObjectPtr>&) {});
        m_photo = m_dir.filePath("photo.jpg");
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::gray);
        ASSERT_TRUE(image.save(m_photo, "JPEG"));
        // The process's temporary directory exists while the application runs
        // (another test of this program removes it).
        QDir().mkpath(AppController::temporaryDirectory());
        // This folder is not inside m_dir and so is shared by the tests. A leftover sunset.png
        // would make the first drop of that name come out as "sunset 2.png".
        QDir(PhotoDropTarget::draggedFilesDirectory()).removeRecursively();
    }
    void TearDown() override { QDir(PhotoDropTarget::draggedFilesDirectory()).removeRecursively(); }
    QStringList queuedPaths() const
    {
        QStringList paths;
        for (const ImageObjectPtr& p : m_queued)
            paths << p->path();
        return paths;
    }

    QTemporaryDir m_dir;
    AppController m_controller;
    StatusManager m_status;
    // Grows with each import, so a test with several drops clears it in between.
    QList<ImageObjectPtr> m_queued;
    QString m_photo;
};

TEST_F(PhotoDropTargetTest, AcceptsLocalFilesAndImportableDataOnlyForCopying)
{
    const QByteArray png = pngBytes();
    struct Case {
        const char* name;
        // Fills the caller's object, because QMimeData is a QObject and cannot be copied into a
        // table.
        std::function<void(QMimeData&)> fill;
        // What the drag's source offers. Copy must be among it: copy with move gives copy, link
        // alone gives ignore.
        Qt::DropActions actions;
        Qt::DropAction expected;
    };
    const QString photo = m_photo;
    // The DNG case carries just the bytes "raw" and is still accepted, so the answer rests on the
    // declared type and not on decoding the contents.
    const QList<Case> cases = {
        { "local files, copy allowed", [&](QMimeData& m) { m.setUrls({ QUrl::fromLocalFile(photo) }); },
            Qt::CopyAction | Qt::MoveAction, Qt::CopyAction },
        { "local files, link only", [&](QMimeData& m) { m.setUrls({ QUrl::fromLocalFile(photo) }); },
            Qt::LinkAction, Qt::IgnoreAction },
        { "PNG data", [&](QMimeData& m) { m.setData("image/png", png); }, Qt::CopyAction, Qt::CopyAction },
        { "data of a type inheriting an importable one",
            [&](QMimeData& m) { m.setData("image/x-adobe-dng", "raw"); }, Qt::CopyAction, Qt::CopyAction },
        { "text", [](QMimeData& m) { m.setText("not a photo"); }, Qt::CopyAction, Qt::IgnoreAction },
        { "a web address", [](QMimeData& m) { m.setUrls({ QUrl("http://example.org/photo.jpg") }); },
            Qt::CopyAction, Qt::IgnoreAction },
        { "a local file and a web address",
            [&](QMimeData& m) {
                // One remote address refuses the whole drag here, while performDragOperation,
                // given such a mix in the next test, imports the local part.
                m.setUrls({ QUrl::fromLocalFile(photo), QUrl("http://example.org/a.jpg") });
            },
            Qt::CopyAction, Qt::IgnoreAction },
        { "the browser's own photos",
            [&](QMimeData& m) {
                // This type outweighs the file address beside it; the same address alone is
                // accepted in the first case.
                m.setData("application/x-glimmora-GLMImageBrowserSelections", "token");
                m.setUrls({ QUrl::fromLocalFile(photo) });
            },
            Qt::CopyAction | Qt::MoveAction, Qt::IgnoreAction },
        { "nothing", [](QMimeData&) {}, Qt::CopyAction, Qt::IgnoreAction },
    };
    for (const Case& c : cases) {
        QMimeData mime;
        c.fill(mime);
        EXPECT_EQ(PhotoDropTarget::dropOperationFor(&mime, c.actions), c.expected) << c.name;
    }
}

// The cases share one folder and run in order, so expected names depend on earlier rows: "Dropped
// image 2.png" needs the first row to have taken "Dropped image.png". Moving, adding or removing a
// row can change the numbers after it.
TEST_F(PhotoDropTargetTest, ImportsDroppedFilesAndDataUnderSafeNames)
{
    PhotoDropTarget target(&m_controller);
    {
        QMimeData files;
        // A dropped file is queued at its own path, with no copy in the dragged files' folder.
        files.setUrls({ QUrl::fromLocalFile(m_photo), QUrl("https://example.org/elsewhere.jpg") });
        EXPECT_TRUE(target.performDragOperation(&files));
        EXPECT_EQ(queuedPaths(), QStringList({ m_photo })) << "local files only; nothing fetched";
        // A drop of files leaves no importing status behind, unlike the dropped data below.
        EXPECT_FALSE(m_status.isPerformingOperation(StatusOperationImporting));
    }
    const QByteArray png = pngBytes();
    const QString dragged = PhotoDropTarget::draggedFilesDirectory();
    struct Case {
        const char* name;
        QList<QUrl> urls;
        QString expectedName;
    };
    // Names are judged after percent-decoding: "..%2F..%2Fx.png" becomes "../../x.png", of which
    // x.png remains, and %00 becomes a NUL, which gives the default name. "p%251x%252.png" becomes
    // "p%1x%2.png", whose %1 and %2 look like QString::arg placeholders and would be replaced if
    // the name were used as a template.
    const QList<Case> cases = {
        { "no name given", {}, "Dropped image.png" },
        { "a name from the address", { QUrl("https://example.org/pics/sunset.png") }, "sunset.png" },
        { "the same name again is made unique", { QUrl("https://example.org/pics/sunset.png") },
            "sunset 2.png" },
        { "a name without extension gets the type's", { QUrl("https://example.org/pics/holiday") },
            "holiday.png" },
        { "a name climbing out of the folder keeps its last component",
            { QUrl("https://example.org/..%2F..%2Fx.png") }, "x.png" },
        { "a name with a NUL", { QUrl("https://example.org/a%00b.png") }, "Dropped image 2.png" },
        { "a name of dots", { QUrl("https://example.org/pics/..") }, "Dropped image 3.png" },
        { "a name holding a slash keeps its last component", { QUrl("https://example.org/a%2Fb.png") },
            "b.png" },
        { "a name with percent signs", { QUrl("https://example.org/p%251x%252.png") }, "p%1x%2.png" },
        { "a name with percent signs made unique", { QUrl("https://example.org/p%251x%252.png") },
            "p%1x%2 2.png" },
    };
    for (const Case& c : cases) {
        m_queued.clear();
        QMimeData mime;
        mime.setData("image/png", png);
        // Without addresses the data has no URL format at all, rather than an empty list.
        if (!c.urls.isEmpty())
            mime.setUrls(c.urls);
        EXPECT_TRUE(target.performDragOperation(&mime)) << c.name;
        const QString expected = QDir(dragged).filePath(c.expectedName);
        // Stops the test on a mismatch, since the file is read next. Joining the paths also shows
        // a photo queued twice.
        ASSERT_EQ(queuedPaths().join("|").toStdString(), expected.toStdString()) << c.name;
        QFile written(expected);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << c.name;
        EXPECT_EQ(written.readAll(), png) << c.name << ": kept byte for byte";
        EXPECT_TRUE(m_status.isPerformingOperation(StatusOperationImporting))
            << c.name << ": the loading ends it";
        // The sink loads nothing, so the test ends the operation itself. Otherwise the next row
        // would find the status already on and its check would prove nothing.
        m_status.endOperation(StatusOperationImporting);
    }
    // The ten rows expect ten different names, so an equal count shows that no drop overwrote an
    // earlier file and no extra file was left.
    EXPECT_EQ(QDir(dragged).entryList(QDir::Files).size(), cases.size()) << "nothing outside the folder";
    EXPECT_FALSE(QFileInfo::exists(QDir(dragged).filePath("../x.png")));
}

TEST_F(PhotoDropTargetTest, ADropThatQueuesNothingEndsItsImportingStatus)
{
    PhotoDropTarget target(&m_controller);
    QMimeData mime;
    // The type promises a PNG but the bytes cannot be decoded, so no photo is queued and no
    // loading follows that could end the status. The drop has to end it itself.
    mime.setData("image/png", "these bytes are no picture");
    mime.setUrls({ QUrl("https://example.org/notes.txt") });
    EXPECT_TRUE(target.performDragOperation(&mime));
    EXPECT_TRUE(m_queued.isEmpty());
    EXPECT_FALSE(m_status.isPerformingOperation(StatusOperationImporting));

    QMimeData nothing;
    nothing.setText("hello");
    // The result is true even for plain text, so it does not tell whether anything was imported.
    EXPECT_TRUE(target.performDragOperation(&nothing));
    EXPECT_TRUE(m_queued.isEmpty());
}

} // namespace
