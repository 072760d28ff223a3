// Export runs end to end on the shared engine: entry points, the worker with its
// wait, progress, abort and failure alert, replacing originals, the temporary
// location and the settings-file export. The sheet, the progress view, the
// alerts and the batch processor are answered by the test.
#include "export/ExportEngine.h"

#include "app/AppController.h"
#include "documents/ImageObject.h"
#include "export/BatchProcessor.h"
#include "export/ExportProgressView.h"
#include "export/ExportSheet.h"
#include "platform/appkit/AlertPresenter.h"
#include "platform/appkit/FilePanelPresenter.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/foundation/FilePath.h"
#include "presets/ExportPreset.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Stands in for the alert windows: it notes each alert and answers at once with the button a test
// has set, so a question such as the one about an existing file cannot block.
class RecordingAlerts : public AlertPresenter {
public:
    int button = 0;
    QList<Alert> shown;
    AlertResponse runModal(const Alert& alert) override
    {
        shown << alert;
        return { button, false };
    }
    QStringList messages() const
    {
        QStringList texts;
        for (const Alert& a : shown)
            texts << a.messageText;
        return texts;
    }
};

// Writes down what a run tells its progress view, in order, so that a test can compare the whole
// sequence instead of the last state.
class RecordingProgress : public ExportProgressView {
public:
    int shows = 0, hides = 0;
    double maximum = -1;
    QList<double> values;
    QStringList messages;
    bool indeterminateSeen = false;
    void showExportProgressView() override { ++shows; }
    void hideExportProgressView() override { ++hides; }
    void setExportProgressMaximum(double m) override { maximum = m; }
    void setExportProgressValue(double v) override { values << v; }
    // Stays true once it has been set, so a test can still see afterwards that a run had shown the
    // waiting state.
    void setExportProgressIndeterminate(bool on) override { indeterminateSeen = indeterminateSeen || on; }
    void setExportMessage(const QString& m) override { messages << m; }
    void setExportImage(const QImage&) override { }
};

// An export sheet without a window. Its begin() calls done before it returns, so the user's choice
// is already carried out when the export call comes back to the test.
class TestSheet : public ExportSheet {
public:
    QString type = FileExportTypeDirectory;
    QString directory;
    int returnCode = 1;
    QString exportType() const override { return type; }
    QString exportDirectory() const override { return directory; }
    void setExportDirectory(const QString& d) override { directory = d; }
    void begin(std::function<void(int)> done) override { done(returnCode); }
};

bool waitFor(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(60000);
    // Posted calls of the export's worker run only while this loop processes events; sleeping here
    // instead would hold them up. The condition is tested once more after the loop, so a result
    // that comes in at the deadline still counts.
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// A file that cannot be opened gives the same empty array as an empty file, so a comparison of two
// files says something only when they are known to exist.
QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QImage picture(int w, int h, bool noisy = false)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(80, 140, 200));
    // Random pixels hardly compress, which makes for a large file from a small picture; the mask
    // keeps the alpha byte at its full value.
    if (noisy)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.setPixel(x, y, QRandomGenerator::global()->generate() | 0xff000000u);
    return image;
}

class ExportEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        UserDefaults::standard().setStorageFile(m_dir.filePath("defaults.conf"));
        m_previousAlerts = AlertPresenter::install(&m_alerts);
        engine().setProgressView(&m_progress);
        engine().setExportSheetFactory([this] {
            auto sheet = std::make_unique<TestSheet>();
            // The fixture's settings are copied when a sheet is made. Changing them later does not
            // reach a sheet the engine still holds.
            sheet->type = m_sheetType;
            sheet->returnCode = m_sheetReturnCode;
            return sheet;
        });
        engine().setImageProcessing(
            [this](const QList<ImageObjectPtr>& images) {
                // Requests are noted even when no final images are made, so a test can tell that
                // the engine asked for processing and for which photos.
                m_processingRequests << images;
                if (m_processingMakesFinalImages)
                    for (const ImageObjectPtr& image : images)
                        image->setFinalImage(picture(32, 24));
            },
            [this] { return m_processing.load(); });
    }
    void TearDown() override
    {
        // The processor has to look idle and the run has to be stopped before the wait, or an
        // export waiting for its photos could sit there until the timeout.
        m_processing = false;
        engine().abortExport();
        waitFor([] { return !ExportEngine::sharedExportEngine().isExportInProgress(); });
        if (engine().exportFilePanel()) {
            // A held sheet would outlive the test: an empty run releases it.
            engine().exportImages(
                {}, std::nullopt, std::nullopt, ExportEngine::defaultExportConfiguration(), 0);
            waitFor([] { return !ExportEngine::sharedExportEngine().isExportInProgress(); });
        }
        // These callbacks capture the fixture and the recorders are its members, so none of them
        // may stay in the engine after the test.
        engine().setProgressView(nullptr);
        engine().setImageProcessing({}, {});
        AlertPresenter::install(m_previousAlerts);
    }

    static ExportEngine& engine() { return ExportEngine::sharedExportEngine(); }

    // A photo whose original is a JPEG in the test's folder.
    ImageObjectPtr photo(
        const QString& name, bool processed = true, const QString& folder = QStringLiteral("src"))
    {
        QDir().mkpath(m_dir.filePath(folder));
        const QString path = m_dir.filePath(folder + "/" + name);
        // The file holds JPEG data whatever its name says. It is 40x30 while the final image is
        // 64x48, so the size of an exported file tells which of the two it was made from.
        EXPECT_TRUE(picture(40, 30).save(path, "JPEG"));
        auto image = ImageObject::create(path);
        image->setOriginalImage(picture(40, 30));
        // Without a final image the photo counts as unprocessed, and an export has to wait for it
        // or ask for its processing.
        if (processed)
            image->setFinalImage(picture(64, 48));
        return image;
    }

    // Each call replaces the map and the list of the run before, and the counter tells runs apart.
    // A test waits on the counter and may read the other two after that.
    ExportEngine::CompletionHandler recordResult()
    {
        return [this](const QMap<QString, QString>& map, const QStringList& failed) {
            ++m_handlerCalls;
            m_map = map;
            m_failed = failed;
        };
    }

    QTemporaryDir m_dir;
    RecordingAlerts m_alerts;
    AlertPresenter* m_previousAlerts = nullptr;
    RecordingProgress m_progress;
    QString m_sheetType = FileExportTypeDirectory;
    int m_sheetReturnCode = 1;
    std::atomic<bool> m_processing { false };
    bool m_processingMakesFinalImages = false;
    QList<QList<ImageObjectPtr>> m_processingRequests;
    int m_handlerCalls = 0;
    QMap<QString, QString> m_map;
    QStringList m_failed;
};

} // namespace

TEST_F(ExportEngineTest, RunShowsItsProgressAndHandsOverTheWrittenFiles)
{
    const QList<ImageObjectPtr> photos = { photo("A.jpg"), photo("B.jpg"), photo("C.jpg") };
    const QString out = m_dir.filePath("out");
    engine().exportImages(photos, out, recordResult());
    // The run is under way as soon as the call returns, though its files are written while the
    // test waits.
    EXPECT_TRUE(engine().isExportInProgress());
    ASSERT_TRUE(waitFor([this] { return m_handlerCalls > 0; }));

    EXPECT_EQ(m_progress.shows, 1);
    EXPECT_EQ(m_progress.hides, 1);
    EXPECT_EQ(m_progress.maximum, 3.0);
    // One general message and then one for each photo, with its place, the total and its name
    // without the extension.
    EXPECT_EQ(m_progress.messages,
        (QStringList { "Exporting images...", "Exporting image 1 out of 3:\nA",
            "Exporting image 2 out of 3:\nB", "Exporting image 3 out of 3:\nC" }));
    // The value is the number of photos done before the one announced: 0 with the general message,
    // then 0, 1 and 2 for the three photos. The maximum of 3 is not sent as a value.
    EXPECT_EQ(m_progress.values, (QList<double> { 0, 0, 1, 2 }));
    EXPECT_FALSE(m_progress.indeterminateSeen);
    ASSERT_EQ(m_map.size(), 3);
    for (const ImageObjectPtr& p : photos) {
        const QString written = out + "/" + p->filename() + ".jpg";
        // The map leads from the written file to its original, not the other way round.
        EXPECT_EQ(m_map.value(written), p->path());
        EXPECT_EQ(QImageReader(written).size(), QSize(64, 48));
    }
    EXPECT_TRUE(m_failed.isEmpty());
    EXPECT_TRUE(m_alerts.shown.isEmpty());
    EXPECT_FALSE(engine().isExportInProgress());
    EXPECT_EQ(m_handlerCalls, 1);

    // A second run into the same folder takes numbered names.
    engine().exportImages({ photos[0] }, out, recordResult());
    ASSERT_TRUE(waitFor([this] { return m_handlerCalls > 1; }));
    // A.jpg is there from the first run, so the name gets -1 and the older file is kept. The map
    // holds the second run's file alone.
    EXPECT_EQ(m_map.keys(), QStringList { out + "/A-1.jpg" });
}

// Files are written while the run names the next photos: photos of one name from several
// folders still get one file each, numbered in the run's order, and the run records each
// file with its own original.
TEST_F(ExportEngineTest, PhotosOfOneNameWrittenSideBySideGetNumberedFilesInOrder)
{
    QList<ImageObjectPtr> photos;
    // Nine folders, src0 to src8, each with its own A.jpg, so the originals differ in path and not
    // in name.
    for (int i = 0; i < 9; ++i)
        photos << photo("A.jpg", true, QStringLiteral("src%1").arg(i));
    const QString out = m_dir.filePath("out");
    engine().exportImages(photos, out, recordResult());
    ASSERT_TRUE(waitFor([this] { return m_handlerCalls > 0; }));
    ASSERT_EQ(m_map.size(), photos.size());
    // The first photo keeps the plain name and photo i gets -i, up to A-8.jpg. Looking up the
    // original by the written name would show two files that had changed places.
    for (int i = 0; i < photos.size(); ++i) {
        const QString written
            = out + (i == 0 ? QStringLiteral("/A.jpg") : QStringLiteral("/A-%1.jpg").arg(i));
        EXPECT_EQ(m_map.value(written), photos[i]->path()) << written.toStdString();
    }
    EXPECT_TRUE(m_failed.isEmpty());
    // Counts what is really in the folder, so a file written twice over or left behind would show
    // even if the map were right.
    EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), photos.size());
}

TEST_F(ExportEngineTest, AHandlerAnswersItsOwnRunOnly)
{
    engine().exportImages({ photo("A.jpg") }, m_dir.filePath("out"), recordResult());
    // The handler of the first run has been used up by here; the next run must not call it again.
    ASSERT_TRUE(waitFor([this] { return m_handlerCalls > 0; }));
    // A run started without a handler (its directory given) leaves the earlier one uncalled.
    engine().exportImages({ photo("B.jpg") }, m_dir.filePath("out"), std::nullopt,
        ExportEngine::defaultExportConfiguration(), FileOverwriteGenerateUnique | FileOverwriteDontAsk);
    ASSERT_TRUE(waitFor([] { return !ExportEngine::sharedExportEngine().isExportInProgress(); }));
    // The count and the map both still come from the first run, though the second has ended as
    // well.
    EXPECT_EQ(m_handlerCalls, 1);
    EXPECT_EQ(m_map.size(), 1);
}

TEST_F(ExportEngineTest, FileSizeLimitedRunWritesWhatEachPhotoWritesAlone)
{
    // Real photos, whose sizes take several trials each; the run makes them side by side.
    QList<ImageObjectPtr> photos;
    QDir().mkpath(m_dir.filePath("src"));
    // These pictures have to be installed on the machine, as the copy below is asserted.
    for (const char* name : { "Garden", "Storm", "Dune", "Wood", "LadyBird" }) {
        const QString path = m_dir.filePath(QStringLiteral("src/%1.jpg").arg(name));
        ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/share/backgrounds/mate/nature/%1.jpg").arg(name), path));
        auto image = ImageObject::create(path);
        image->setOriginalImage(QImage(path));
        image->setFinalImage(QImage(path));
        photos << image;
    }
    // The same photo twice in one run: two files with the same content are expected, the second
    // under a numbered name.
    photos << photos[0]; // listed twice
    ExportPresetPtr limited = ExportEngine::defaultExportConfiguration();
    limited->setImageFormat(QStringLiteral("JPEG"));
    limited->setConstrainImageSize(true);
    limited->setConstrainType(QStringLiteral("file size"));
    limited->setDimensionUnit(QStringLiteral("kilobyte"));
    // With the unit set above, the limit is 80 kilobytes of 1000 bytes each; the size check below
    // compares with 80000.
    limited->setDimension2(Decimal(80));
    const QString out = m_dir.filePath("out");
    engine().exportImages(
        photos, out, std::nullopt, limited, FileOverwriteGenerateUnique | FileOverwriteDontAsk);
    ASSERT_TRUE(waitFor([] { return !ExportEngine::sharedExportEngine().isExportInProgress(); }));
    EXPECT_TRUE(m_alerts.shown.isEmpty());
    EXPECT_EQ(engine().outputFileMap().size(), photos.size());

    const QString alone = m_dir.filePath("alone.jpg");
    for (qsizetype i = 0; i < photos.size(); ++i) {
        // Only the last entry repeats a name, so only that one carries the -1.
        const QString written
            = out + "/" + photos[i]->filename() + (i == photos.size() - 1 ? "-1.jpg" : ".jpg");
        ASSERT_TRUE(photos[i]->exportImageToPath(alone, *limited, false));
        // The bytes have to be the same as those of a single export, so neither the work side by
        // side nor the repeated photo may influence a result.
        EXPECT_EQ(contents(written), contents(alone)) << written.toStdString();
        EXPECT_LE(QFileInfo(written).size(), 80000);
        // The limit was reached by making the picture smaller, not by the compression alone.
        EXPECT_LT(QImageReader(written).size().width(), QImage(photos[i]->path()).width());
    }
    // The trial files of the size search must be gone when the run is over.
    EXPECT_TRUE(QDir(AppController::temporaryDirectory() + "/FileSize")
                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
                    .isEmpty());
}

TEST_F(ExportEngineTest, RunWritesInEachFormatWhatEachPhotoWritesAlone)
{
    // Real photos with their metadata, scaled down; the run encodes them side by side.
    UserDefaults::standard().setValue("exportPreserveOriginalFileCreationDate", true);
    QList<ImageObjectPtr> photos;
    QDir().mkpath(m_dir.filePath("src"));
    for (const char* name : { "Garden", "Storm", "Dune", "Wood", "LadyBird", "Aqua" }) {
        const QString path = m_dir.filePath(QStringLiteral("src/%1.jpg").arg(name));
        ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/share/backgrounds/mate/nature/%1.jpg").arg(name), path));
        QFile(path).setFileTime(
            QDateTime(QDate(2020, 5, 6), QTime(7, 8, 9)), QFileDevice::FileModificationTime);
        auto image = ImageObject::create(path);
        // A width of 320 keeps the encoding in three formats short, while the metadata can still
        // be taken from the full file on disk.
        const QImage scaled = QImage(path).scaledToWidth(320, Qt::SmoothTransformation);
        image->setOriginalImage(scaled);
        image->setFinalImage(scaled);
        photos << image;
    }
    photos << photos[1]; // listed twice
    // Each format gets its own folder, so names and numbers start afresh and the extra -1 belongs
    // to the repeated photo alone.
    for (const char* format : { "JPEG", "PNG", "TIFF" }) {
        SCOPED_TRACE(format);
        ExportPresetPtr preset = ExportEngine::defaultExportConfiguration();
        preset->setImageFormat(QString::fromLatin1(format));
        const QString out = m_dir.filePath(QStringLiteral("out-%1").arg(format));
        engine().exportImages(
            photos, out, std::nullopt, preset, FileOverwriteGenerateUnique | FileOverwriteDontAsk);
        ASSERT_TRUE(waitFor([] { return !ExportEngine::sharedExportEngine().isExportInProgress(); }));
        EXPECT_TRUE(m_alerts.shown.isEmpty());
        const QMap<QString, QString> written = engine().outputFileMap();
        ASSERT_EQ(written.size(), photos.size());
        for (auto it = written.begin(); it != written.end(); ++it) {
            // The map is sorted by the written name and not by the run's order, so the photo is
            // found again through its original's path. The repeated photo appears under two names
            // and leads to the same entry both times.
            const auto photo = std::find_if(photos.begin(), photos.end(),
                [&](const ImageObjectPtr& p) { return p->path() == it.value(); });
            ASSERT_NE(photo, photos.end());
            // The suffix is taken from the written file, so the single export gets the same ending
            // as the run's own file.
            const QString alone = m_dir.filePath("alone." + QFileInfo(it.key()).suffix());
            ASSERT_TRUE((*photo)->exportImageToPath(alone, *preset, false));
            EXPECT_EQ(contents(it.key()), contents(alone)) << it.key().toStdString();
            EXPECT_EQ(QFileInfo(it.key()).lastModified(), QFileInfo(it.value()).lastModified());
        }
    }
}

TEST_F(ExportEngineTest, PhotosStillUnprocessedAreQueuedAgainThenListedAsFailures)
{
    QList<ImageObjectPtr> photos;
    for (int i = 0; i < 12; ++i)
        photos << photo(QStringLiteral("P%1.jpg").arg(i, 2, 10, QLatin1Char('0')), false);
    // Without an original its processing could never start: it is not queued again.
    photos.last()->releaseImageData();
    engine().exportImages(photos, m_dir.filePath("out"), std::nullopt,
        ExportEngine::defaultExportConfiguration(), FileOverwriteGenerateUnique | FileOverwriteDontAsk);
    ASSERT_TRUE(waitFor([] { return !ExportEngine::sharedExportEngine().isExportInProgress(); }));

    // The processor was idle: the photos were queued once more instead of failing at once.
    ASSERT_EQ(m_processingRequests.size(), 1);
    // The first eleven in their order, P00 to P10; P11 has no original and is left out.
    EXPECT_EQ(m_processingRequests[0], photos.mid(0, 11));
    ASSERT_EQ(m_alerts.shown.size(), 1);
    const Alert& alert = m_alerts.shown[0];
    EXPECT_EQ(alert.style, Alert::Style::Critical);
    // All twelve count as failed, the one that was not queued again as well.
    EXPECT_EQ(alert.messageText, "Failed to export 12 image(s)!");
    EXPECT_TRUE(alert.informativeText.startsWith(
        "Sorry, could not export the following image(s). Possibly the original image format is not "
        "supported, or "
        "missing write permissions on the destination:\nP00.jpg\nP01.jpg\n"));
    // Ten names are listed, P00 to P09, and the other 12 - 10 = 2 are only counted.
    EXPECT_TRUE(alert.informativeText.endsWith("\nP09.jpg\n  ...and 2 more..."));
    // The list of failures is emptied once the alert has shown it, so it cannot turn up in the
    // next run's report.
    EXPECT_TRUE(engine().failedImages().isEmpty());

    QStringList ten;
    for (int i = 0; i < 10; ++i)
        ten << QStringLiteral("F%1.jpg").arg(i);
    // Exactly ten names are listed in full, without the line that counts the rest.
    EXPECT_TRUE(ExportEngine::failedExportInformativeText(ten).endsWith(":\n" + ten.join('\n')));
}

TEST_F(ExportEngineTest, FailedWriteIsListedWithTheSystemsReason)
{
    // A name token longer than a file name may be: the encoding succeeds, the write cannot.
    ExportPresetPtr preset = ExportEngine::defaultExportConfiguration();
    // The 300 letters go beyond the 255 bytes that common Linux file systems allow for one name.
    preset->setFilenameTokens({ QStringLiteral("filename"), QString(300, QLatin1Char('n')) });
    engine().exportImages({ photo("A.jpg"), photo("B.jpg") }, m_dir.filePath("out"), std::nullopt, preset,
        FileOverwriteGenerateUnique | FileOverwriteDontAsk);
    ASSERT_TRUE(waitFor([] { return !ExportEngine::sharedExportEngine().isExportInProgress(); }));
    ASSERT_EQ(m_alerts.shown.size(), 1);
    EXPECT_EQ(m_alerts.shown[0].messageText, "Failed to export 2 image(s)!");
    // Each line gives the photo's own file name and the system's message, not the long name that
    // could not be written.
    EXPECT_TRUE(
        m_alerts.shown[0].informativeText.endsWith(":\nA.jpg: File name too long\nB.jpg: File name too long"))
        << m_alerts.shown[0].informativeText.toStdString();
}

TEST_F(ExportEngineTest, QueuedAgainPhotosAreExported)
{
    m_processingMakesFinalImages = true;
    const QList<ImageObjectPtr> photos = { photo("A.jpg", false), photo("B.jpg", true) };
    engine().exportImages(photos, m_dir.filePath("out"), recordResult());
    ASSERT_TRUE(waitFor([this] { return m_handlerCalls > 0; }));
    // Both files come out of one run: the photo that had to be processed again and the one that
    // was ready.
    EXPECT_EQ(m_map.size(), 2);
    EXPECT_TRUE(m_alerts.shown.isEmpty());
}

TEST_F(ExportEngineTest, TheBatchProcessorsDrainWakesTheWaitingExport)
{
    // A busy processor makes the export wait for the photo instead of asking for its processing
    // again.
    m_processing = true;
    const ImageObjectPtr unfinished = photo("A.jpg", false);
    engine().exportImages({ unfinished }, m_dir.filePath("out"), recordResult());
    ASSERT_TRUE(
        waitFor([this] { return m_progress.messages.contains("Processing images, please wait..."); }));
    // The message is posted just before the worker goes to sleep: let it get there first, or
    // it would find the final image below at its first look and rightly not sleep at all.
    QDeadlineTimer asleep(200);
    while (!asleep.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // The processing ends; the export sleeps on until the processor says its queue drained.
    unfinished->setFinalImage(picture(64, 48));
    m_processing = false;
    QDeadlineTimer settle(100);
    while (!settle.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // The photo is ready and the processor idle, yet nothing has been exported: these changes
    // alone do not wake the worker in that time.
    EXPECT_EQ(m_handlerCalls, 0);
    // The test sends the signal itself, since the real processor has had no jobs here that it
    // could drain.
    emit BatchProcessor::sharedBatchProcessor()->queueDrained();
    ASSERT_TRUE(waitFor([this] { return m_handlerCalls > 0; }));
    EXPECT_EQ(m_map.size(), 1);
    EXPECT_TRUE(m_failed.isEmpty());
}

TEST_F(ExportEngineTest, StopDuringTheWaitWritesNothingAndASecondExportIsRefused)
{
    // Keeps the first export in its wait, so that it can be neither finished nor failed when the
    // second one and the stop arrive.
    m_processing = true;
    const QList<ImageObjectPtr> photos = { photo("A.jpg", false), photo("B.jpg", false) };
    const QString out = m_dir.filePath("out");
    engine().exportImages(photos, out, recordResult());
    ASSERT_TRUE(
        waitFor([this] { return m_progress.messages.contains("Processing images, please wait..."); }));
    EXPECT_TRUE(m_progress.indeterminateSeen);

    int secondCalls = 0;
    // The refused run gets an alert and its handler stays uncalled, which the count further down
    // checks after the first run has ended.
    engine().exportImagesToTemporaryLocation(photos, TemporaryExportQualityDefault,
        [&](const QMap<QString, QString>&, const QStringList&) { ++secondCalls; });
    ASSERT_TRUE(waitFor([this] { return !m_alerts.shown.isEmpty(); }));
    EXPECT_EQ(m_alerts.shown[0].messageText, "An export is already in progress");

    engine().abortExport();
    // A stopped run still answers its handler, with an empty map, so a caller waiting for the
    // answer is not left hanging.
    ASSERT_TRUE(waitFor([this] { return m_handlerCalls > 0; }));
    EXPECT_TRUE(m_map.isEmpty());
    EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(secondCalls, 0);
    // Still the one alert of the refused export: photos that a stop leaves out are not reported as
    // failures.
    EXPECT_EQ(m_alerts.shown.size(), 1);
}

TEST_F(ExportEngineTest, DirectoryThatCannotBeMadeStartsNoRun)
{
    // An ordinary file in the place of a parent folder: a directory cannot be made below it.
    QFile blocker(m_dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QDir().mkpath(m_dir.filePath("locked"));
    // The folder can be read and entered but not written to, so making a directory inside it fails
    // for an ordinary user.
    QFile::setPermissions(m_dir.filePath("locked"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const struct {
        const char* directory;
        QString text;
        bool needsPermissions;
    } cases[] = {
        { "missing/out", ", because the folder " + m_dir.filePath("missing") + " does not exist.", false },
        { "file/out", ": Not a directory.", false },
        // The superuser may write anywhere: there the directory is made.
        { "locked/out", ". Possibly you do not have write permissions at this location.", true },
    };
    for (const auto& c : cases) {
        if (c.needsPermissions && ::geteuid() == 0)
            continue;
        m_alerts.shown.clear();
        const QString out = m_dir.filePath(c.directory);
        engine().exportImages({ photo("A.jpg") }, out, recordResult());
        ASSERT_TRUE(waitFor([this] { return !m_alerts.shown.isEmpty(); })) << c.directory;
        EXPECT_EQ(m_alerts.shown[0].messageText, "Export failure!");
        EXPECT_EQ(m_alerts.shown[0].informativeText, "Cannot create the output directory " + out + c.text);
        // The directory is made before the run begins, so a failure here shows no progress view
        // and calls no handler.
        EXPECT_EQ(m_progress.shows, 0);
        EXPECT_FALSE(engine().isExportInProgress());
        EXPECT_EQ(m_handlerCalls, 0);
    }
    // The missing parent was not created on the way; the engine makes the last folder of the path
    // only.
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath("missing")));
    // Gives the write permission back after the checks, so the folder is an ordinary one again
    // when the test's directory is removed.
    QFile::setPermissions(
        m_dir.filePath("locked"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(ExportEngineTest, TemporaryLocationByQuality)
{
    const QString folder = FilePath::appendingPathComponent(AppController::temporaryDirectory(), "Export");
    // This folder lies outside the test's own directory and may hold files of an earlier run,
    // which would shift the numbers expected below.
    QDir(folder).removeRecursively();
    auto large = photo("Large.jpg");
    large->setFinalImage(picture(2400, 1200));
    struct Case {
        qint64 quality;
        const char* name;
        QSize size;
        bool social;
    };
    // The order of the cases matters, as they write into one folder: the second JPEG becomes
    // Large-1 and the third Large-2, while the TIFF has its own extension and needs no number. For
    // social media the longer edge goes from 2400 to 2000, so 1200 becomes 1000.
    const Case cases[] = {
        { TemporaryExportQualityDefault, "Large.jpg", { 2400, 1200 }, false },
        { 7, "Large-1.jpg", { 2400, 1200 }, false }, // unknown qualities act as the default
        { TemporaryExportQualityTIFF, "Large.tif", { 2400, 1200 }, false },
        { TemporaryExportQualitySocialMedia, "Large-2.jpg", { 2000, 1000 }, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quality);
        // Remembers the count, because the handler's counter goes on through the cases and each
        // must wait for its own answer.
        const int before = m_handlerCalls;
        engine().exportImagesToTemporaryLocation({ large }, c.quality, recordResult());
        // Read right after the call, and false for three cases before it is true, so it follows
        // the quality of the present run.
        EXPECT_EQ(engine().exportForSocialMedia(), c.social);
        ASSERT_TRUE(waitFor([&] { return m_handlerCalls > before; }));
        const QString written = folder + "/" + c.name;
        EXPECT_EQ(m_map.keys(), QStringList { written });
        EXPECT_EQ(QImageReader(written).size(), c.size);
    }
    QProcess exiftool;
    // Prints the bare number of the tag; in the TIFF standard a compression of 1 means that the
    // data is not compressed. The exiftool program has to be installed for this step.
    exiftool.start("exiftool", { "-s3", "-n", "-Compression", folder + "/Large.tif" });
    ASSERT_TRUE(exiftool.waitForFinished(60000));
    EXPECT_EQ(exiftool.readAllStandardOutput().trimmed(), "1");
}

TEST_F(ExportEngineTest, SheetChoicesDecideTheRun)
{
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setValue("fileExportDirectory", m_dir.filePath("chosen"));
    auto a = photo("A.jpg");

    // Cancelled: nothing happens, and the sheet stays for the next export.
    m_sheetReturnCode = 0;
    engine().exportImages({ a }, recordResult());
    ASSERT_NE(engine().exportFilePanel(), nullptr);
    EXPECT_FALSE(engine().isExportInProgress());
    // The held sheet was made with the cancelling code, so it is changed directly; the fixture's
    // value only reaches sheets made after this one is released.
    static_cast<TestSheet*>(engine().exportFilePanel())->returnCode = 1;
    m_sheetReturnCode = 1;

    // Confirmed for the chosen directory.
    engine().exportImages({ a }, recordResult());
    ASSERT_TRUE(waitFor([this] { return m_handlerCalls == 1; }));
    EXPECT_EQ(m_map.keys(), QStringList { m_dir.filePath("chosen/A.jpg") });
    EXPECT_EQ(engine().exportFilePanel(), nullptr); // released by the finished run

    // The advanced view: the current export preset, and the replicated folders.
    auto png = std::make_shared<ExportPreset>();
    png->setImageFormat(QStringLiteral("PNG"));
    png->setFilenameTokens({ QStringLiteral("filename") });
    // The lambda holds a share of the preset, so the preset stays alive for as long as the engine
    // keeps the provider.
    engine().setCurrentExportPresetProvider([png] { return png; });
    defaults.setValue("fileExportAdvancedMode", true);
    defaults.setValue("fileExportReplicateOriginalDirStructure", true);
    defaults.setValue("fileExportReplicationStartDirectory", m_dir.path());
    engine().exportImages({ a }, recordResult());
    ASSERT_TRUE(waitFor([this] { return m_handlerCalls == 2; }));
    // The original lies in src below the start directory, so src is repeated below the chosen one.
    // The .png ending shows that the current preset was used instead of the default one.
    EXPECT_EQ(m_map.keys(), QStringList { m_dir.filePath("chosen/src/A.png") });
    defaults.setValue("fileExportAdvancedMode", false);
    // Sets the counter back by one so that the wait below, which looks for 2 again, waits for the
    // coming run.
    m_handlerCalls = 1;

    // To the original location: the original's own name collides and the user asks
    // for a unique name; the remembered directory is dropped.
    m_sheetType = FileExportTypeOriginalLocation;
    m_alerts.button = 0;
    engine().exportImages({ a }, recordResult());
    ASSERT_TRUE(waitFor([this] { return m_handlerCalls == 2; }));
    // The default JPEG settings are back with the advanced view off, so the export would have the
    // original's own name; the unique name keeps the original untouched.
    EXPECT_EQ(m_map.keys(), QStringList { m_dir.filePath("src/A-1.jpg") });
    ASSERT_EQ(m_alerts.shown.size(), 1);
    EXPECT_EQ(m_alerts.shown[0].messageText, "The file exists:\n  A.jpg");
    // A run that does not go to a chosen directory removes the remembered one from the defaults.
    EXPECT_FALSE(defaults.hasUserValue("fileExportDirectory"));
}

TEST_F(ExportEngineTest, ReplacingOriginals)
{
    UserDefaults::standard().setValue("fileExportDirectory", m_dir.filePath("unused"));
    m_sheetType = FileExportTypeReplaceOriginals;
    auto a = photo("A.jpg");
    // The data inside is JPEG like the others', so it is the name that gets this photo refused.
    auto raw = photo("B.cr2");

    // An original of a format that cannot be written back: nothing is exported.
    const QByteArray before = contents(a->path());
    engine().exportImages({ a, raw }, recordResult());
    ASSERT_TRUE(waitFor([this] { return !m_alerts.shown.isEmpty(); }));
    EXPECT_EQ(m_alerts.messages(), QStringList { "Export failed" });
    // One unsuitable original stops the whole run: the JPEG beside it would have been replaceable
    // and still keeps its bytes.
    EXPECT_EQ(contents(a->path()), before);
    EXPECT_EQ(m_handlerCalls, 0);

    // Supported originals are replaced in place, in their own format, without a prompt.
    // (Replacing removed the remembered directory, as the other types do.)
    EXPECT_FALSE(UserDefaults::standard().hasUserValue("fileExportDirectory"));
    UserDefaults::standard().setValue("fileExportDirectory", m_dir.filePath("unused"));
    // Holds JPEG data under a .png name at first, so finding real PNG data there afterwards proves
    // that the file was written anew.
    auto png = photo("C.png");
    engine().exportImages({ a, png }, recordResult());
    ASSERT_TRUE(waitFor([this] { return m_handlerCalls > 0; }));
    // When originals are replaced, the written path and the original's path are the same, so each
    // entry leads to itself.
    EXPECT_EQ(m_map.value(a->path()), a->path());
    EXPECT_EQ(m_map.value(png->path()), png->path());
    // The original had 40x30 pixels; 64x48 is the size of the final image.
    EXPECT_EQ(QImageReader(a->path()).size(), QSize(64, 48));
    EXPECT_EQ(QImageReader(png->path()).format(), "png");
    // Only the alert of the refused run is there, so overwriting the originals asked no question.
    EXPECT_EQ(m_alerts.shown.size(), 1);
}

TEST_F(ExportEngineTest, FailedReplacementLeavesTheOriginalIntact)
{
    UserDefaults::standard().setValue("fileExportDirectory", m_dir.filePath("unused"));
    m_sheetType = FileExportTypeReplaceOriginals;
    auto a = photo("A.jpg");
    a->setFinalImage(picture(256, 256, true)); // its file is far larger than the limit below
    const QByteArray before = contents(a->path());
    // The original has to fit under the limit itself, or the test could not tell a failed
    // replacement from a file that was too large to begin with.
    ASSERT_LT(before.size(), 4096);

    // Writes beyond 4 KiB fail from here on, as on a full disk.
    struct rlimit saved { };
    getrlimit(RLIMIT_FSIZE, &saved);
    // Going over the file size limit raises SIGXFSZ, which ends the process by default. Once it is
    // ignored, the write returns an error instead, and the engine can handle that like any other
    // failure.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    // Only the soft limit is lowered; the hard limit stays as it was, so the process may raise the
    // soft one again afterwards.
    limited.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    engine().exportImages({ a }, recordResult());
    // The result is kept and asserted later: the limit applies to the whole process, and an
    // assertion here would leave the test before it is lifted.
    const bool finished = waitFor([this] { return m_handlerCalls > 0; });
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    ASSERT_TRUE(finished);

    EXPECT_TRUE(m_map.isEmpty());
    EXPECT_EQ(m_alerts.messages(), QStringList { "Failed to export 1 image(s)!" });
    // The failed write must not have touched the original, not even cut it short.
    EXPECT_EQ(contents(a->path()), before);
    // Nothing but the original is left in the folder, so a half-written file is not kept beside it
    // either.
    EXPECT_EQ(QDir(m_dir.filePath("src")).entryList(QDir::Files), QStringList { "A.jpg" });
}

TEST_F(ExportEngineTest, SettingsExportStopsAtTheFirstFailure)
{
    QList<ImageObjectPtr> written;
    std::atomic<int> results { 0 };
    std::atomic<bool> lastResult { false };
    engine().setSettingsWriter(
        [&](const ImageObjectPtr& image, const std::optional<QString>&, bool, quint64* word) {
            // Each photo's writer is handed the overwrite choice in a word it gets by pointer; at
            // both calls it has to stand at asking.
            EXPECT_EQ(*word, quint64(FileOverwriteAsk));
            written << image;
            // True for the first photo and false for the second, because the list already holds
            // the present photo when its size is compared.
            return written.size() != 2;
        });
    const auto handler = [&](bool ok) {
        lastResult = ok;
        ++results;
    };
    // An empty list counts as a success, and the handler is still called.
    engine().exportSettingsForImages({}, false, std::nullopt, handler);
    ASSERT_TRUE(waitFor([&] { return results == 1; }));
    EXPECT_TRUE(lastResult);

    const QList<ImageObjectPtr> photos = { photo("A.jpg"), photo("B.jpg"), photo("C.jpg") };
    engine().exportSettingsForImages(photos, true, m_dir.filePath("out"), handler);
    ASSERT_TRUE(waitFor([&] { return results == 2; }));
    EXPECT_FALSE(lastResult);
    // A and B were tried and C was not, so the run ended with the failure.
    EXPECT_EQ(written, photos.mid(0, 2));
    // The writer refers to this test's local list, so it must not stay in the shared engine.
    engine().setSettingsWriter({});
}

namespace {

// Answers the open panel with a prepared list and keeps each request; an empty list, as at the
// start, means that the user cancelled. The save panel is answered as cancelled.
class ScriptedPanels : public FilePanelPresenter {
public:
    QStringList answer;
    QList<OpenPanelRequest> requests;
    QStringList runOpenPanel(const OpenPanelRequest& request) override
    {
        requests << request;
        return answer;
    }
    std::optional<QString> runSavePanel(const SavePanelRequest&) override { return std::nullopt; }
};

} // namespace

TEST_F(ExportEngineTest, ExportDirectoryIsRememberedOrChosen)
{
    ScriptedPanels panels;
    FilePanelPresenter* previous = FilePanelPresenter::install(&panels);
    UserDefaults& defaults = UserDefaults::standard();

    // This path is made up, and yet it is returned without a panel: a remembered directory is not
    // looked up on disk at this point.
    defaults.setValue("fileExportDirectory", "/not/checked");
    EXPECT_EQ(ExportEngine::directoryOfType(0, "Please choose the export directory"), "/not/checked");
    EXPECT_TRUE(panels.requests.isEmpty());

    // Nothing remembered: the panel asks; cancelling ends the export silently.
    defaults.removeValue("fileExportDirectory");
    engine().exportImages({ photo("A.jpg") }, recordResult());
    ASSERT_EQ(panels.requests.size(), 1);
    // Refers into the recorder's list, so it may be used only until the next panel adds a request
    // and possibly moves the list's contents.
    const OpenPanelRequest& request = panels.requests[0];
    EXPECT_EQ(request.title, "Select Directory");
    EXPECT_EQ(request.message, "Please choose the export directory");
    EXPECT_EQ(request.prompt, "Select");
    EXPECT_TRUE(request.canChooseDirectories);
    EXPECT_FALSE(request.canChooseFiles);
    EXPECT_FALSE(engine().isExportInProgress());
    // Cancelling the panel also lets go of the sheet, unlike cancelling the sheet itself, which
    // keeps it for the next export.
    EXPECT_EQ(engine().exportFilePanel(), nullptr);

    // A choice is remembered.
    panels.answer = QStringList { m_dir.filePath("picked") };
    // The answer is both returned and stored under the default, so a later export would find it
    // there and open no panel.
    EXPECT_EQ(ExportEngine::directoryOfType(0, "m"), m_dir.filePath("picked"));
    EXPECT_EQ(defaults.stringValue("fileExportDirectory"), m_dir.filePath("picked"));
    // The scripted panels are a local object, so the earlier presenter is put back before they go
    // out of scope.
    FilePanelPresenter::install(previous);
    EXPECT_EQ(m_handlerCalls, 0);
}
