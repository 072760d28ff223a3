// An export to files through the real main window and export sheet, driven by
// keys and clicks as a user would.
#include "app/AppController.h"
#include "app/MainInterface.h"
#include "app/MainWindowController.h"
#include "dialogs/DialogFixture.h"
#include "dialogs/ExportFilePanel.h"
#include "dialogs/ExportPresetView.h"
#include "dialogs/PathControl.h"
#include "dialogs/TokenField.h"
#include "export/ExportEngine.h"
#include "support/PhotoFixtures.h"
#include "support/QtPrinters.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QImageReader>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <exiv2/exiv2.hpp>

namespace {

bool waitFor(const std::function<bool()>& done, int ms = 60000)
{
    QDeadlineTimer deadline(ms);
    // The condition is tested before the deadline, so work finished at the last moment still
    // counts. qWait runs the event loop meanwhile; a plain sleep would hold up the very events
    // being waited for.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(10);
    }
    return true;
}

// Red above blue as the photo is seen, stored turned when orientation is 6.
QByteArray photo(int w, int h, int orientation)
{
    QImage upright(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            upright.setPixelColor(x, y, y < h / 2 ? QColor(200, 40, 40) : QColor(40, 40, 200));
    // Orientation 6 tells a viewer to turn the picture 90 degrees clockwise, so the pixels are
    // stored turned the other way: 360x480 as seen becomes 480x360 in the file.
    const QImage stored = orientation == 6 ? upright.transformed(QTransform().rotate(-90)) : upright;
    return fixtures::encode(stored, "JPEG", 95);
}

bool setOrientation(const QString& path, int orientation)
{
    try {
        auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
        // Read first, because writeMetadata writes what is held in memory, and metadata not read
        // would be lost from the file.
        image->readMetadata();
        image->exifData()["Exif.Image.Orientation"] = static_cast<uint16_t>(orientation);
        image->writeMetadata();
        return true;
    } catch (const Exiv2::Error&) {
        return false;
    }
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened gives no bytes, so a vanished original differs from its
    // recorded contents.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST_F(DialogTest, AnAdvancedExportWritesResizedUprightFilesNamedByTheTypedTokens)
{
    struct Photo {
        QString name;
        // Width and height as seen, not as stored.
        int w, h, orientation;
        QSize expected; // as seen, long edge 300
    };
    // The long edge becomes 300 and the other follows: 480x360 scales by 0.625 to 300x225, 320x400
    // by 0.75 to 240x300, and 360x480 by 0.625 to 225x300.
    const QList<Photo> photos = {
        { "wide", 480, 360, 1, { 300, 225 } },
        { "tall", 320, 400, 1, { 240, 300 } },
        { "turned", 360, 480, 6, { 225, 300 } },
    };
    QStringList paths;
    QMap<QString, QByteArray> originals;
    ASSERT_TRUE(QDir().mkpath(m_dir.filePath("photos")));
    for (const Photo& p : photos) {
        const QString path = m_dir.filePath("photos/" + p.name + ".jpg");
        ASSERT_TRUE(fixtures::writeFile(path, photo(p.w, p.h, p.orientation)));
        if (p.orientation != 1)
            ASSERT_TRUE(setOrientation(path, p.orientation));
        paths << path;
        // Taken after the tag is written, so that the comparison at the end shows changes made by
        // the export alone.
        originals[path] = bytesOf(path);
    }
    const QString out = m_dir.filePath("export");
    // Deliberately not the folder chosen later, so the check of exportDirectory passes only if the
    // panel's choice is taken up.
    UserDefaults::standard().setValue("fileExportDirectory", m_dir.path());

    MainInterface ui;
    QMainWindow* window = ui.mainWindowController()->window();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ui.appController()->scanImagesAtPaths(paths);
    ASSERT_TRUE(waitFor([&] { return ui.appController()->images().size() == 3; }));
    // Photos can be listed before their pictures are ready, so a second wait asks each one for its
    // final image.
    ASSERT_TRUE(waitFor([&] {
        for (const ImageObjectPtr& image : ui.appController()->images())
            if (image->finalImage().isNull())
                return false;
        return true;
    }));

    bool finished = false;
    QStringList failed;
    ExportEngine& engine = ExportEngine::sharedExportEngine();
    // The call returns while the sheet is open, and the callback comes later. It writes to failed
    // and finished by reference, so the test waits for it before going on.
    engine.exportImages(
        ui.appController()->images(), [&](const QMap<QString, QString>&, const QStringList& f) {
            failed = f;
            finished = true;
        });
    auto* sheet = dynamic_cast<ExportFilePanel*>(engine.exportFilePanel());
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    EXPECT_EQ(sheet->parentWidget(), window);

    QTest::mouseClick(sheet->buttonShowAdvancedOptions(), Qt::LeftButton);
    ASSERT_TRUE(ExportFilePanel::isAdvancedMode());
    // Must be ready before the click, which runs the open panel and takes the first prepared
    // choice.
    m_panels.choices = { out };
    QTest::mouseClick(sheet->exportDirAdvancedPathControl()->chooseButton(), Qt::LeftButton);
    ASSERT_EQ(sheet->exportDirectory(), out);

    ExportPresetView* editor = sheet->exportPresetView();
    // Aims at the tick box at the left edge; the middle of a wide check box can lie beyond its
    // label, where a click does nothing.
    QTest::mouseClick(editor->constrainImageSizeCheckBox(), Qt::LeftButton, {},
        QPoint(6, editor->constrainImageSizeCheckBox()->height() / 2));
    ASSERT_TRUE(editor->constrainImageSizeCheckBox()->isChecked());
    // The combo box needs the focus to pick its entry from the typed text.
    editor->constrainTypePopUp()->setFocus();
    QTest::keyClicks(editor->constrainTypePopUp(), "long edge");
    EXPECT_EQ(editor->constrainTypePopUp()->currentText(), "long edge");
    QLineEdit* edge = editor->dimension2TextField();
    ASSERT_TRUE(edge->isVisible());
    QTest::mouseDClick(edge, Qt::LeftButton);
    // Selects the old value whatever it is, so that the typed digits replace it instead of joining
    // it.
    edge->selectAll();
    QTest::keyClicks(edge, "300");
    TokenField* tokens = editor->filenameTokenField();
    QTest::mouseClick(tokens, Qt::LeftButton);
    QTest::keyClick(tokens, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(tokens, Qt::Key_Backspace);
    // The comma ends the first token and Return the second. "filename" stands for the photo's own
    // name and "-web" is literal, so wide.jpg becomes wide-web.jpg.
    QTest::keyClicks(tokens, "filename,-web");
    QTest::keyClick(tokens, Qt::Key_Return);
    EXPECT_EQ(tokens->tokens(), (QStringList { "filename", "-web" }));
    QTest::mouseClick(sheet->okButton(), Qt::LeftButton);

    ASSERT_TRUE(waitFor([&] { return finished; }));
    EXPECT_TRUE(failed.isEmpty());
    QStringList written = QDir(out).entryList(QDir::Files, QDir::Name);
    // Sorted by name, so the order does not depend on which photo was finished first.
    EXPECT_EQ(written, (QStringList { "tall-web.jpg", "turned-web.jpg", "wide-web.jpg" }));
    for (const Photo& p : photos) {
        SCOPED_TRACE(p.name.toStdString());
        const QString path = out + "/" + p.name + "-web.jpg";
        QImageReader raw(path);
        // Reads the size of the stored pixels; a turned photo exported sideways with its tag kept
        // would give 300x225 here.
        raw.setAutoTransform(false);
        EXPECT_EQ(raw.size(), p.expected); // upright pixels, nothing left to turn
        const QImage image = QImageReader(path).read();
        ASSERT_FALSE(image.isNull());
        // Samples well inside each half, at rows 28 and 196 of a picture 225 high. Scaling and
        // JPEG shift the colours, so the channels are compared with each other and not with exact
        // values.
        const QColor top = image.pixelColor(image.width() / 2, image.height() / 8);
        const QColor bottom = image.pixelColor(image.width() / 2, image.height() * 7 / 8);
        EXPECT_GT(top.red(), top.blue());
        EXPECT_GT(bottom.blue(), bottom.red());
    }
    // The export must leave its source files untouched, down to the byte.
    for (auto it = originals.cbegin(); it != originals.cend(); ++it)
        EXPECT_EQ(bytesOf(it.key()), it.value()) << it.key().toStdString();
}
