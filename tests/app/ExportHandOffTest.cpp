/*
 * Checks how the application controller hands exported photos to companion programs, sharing
 * services and folders, and what it reports when that fails. Recorders replace the alert and URL
 * handlers while they exist, and a temporary XDG directory supplies the installed applications, so
 * no dialog or browser opens. The tests act through QAction objects whose tag, title and
 * represented object choose the photos, quality and target. Most of them use direct calls or a
 * substitute exporter or writer; the last one runs the shared export engine with small images.
 * That engine outlives each test, so hooks set on it stay in force until they are replaced.
 */
#include "app/ActionRouter.h"
#include "app/AppController.h"
#include "app/ImagesArrayController.h"
#include "documents/ImageObject.h"
#include "export/ExportEngine.h"
#include "export/ExportSheet.h"
#include "platform/appkit/AlertPresenter.h"
#include "platform/appkit/SharingServiceRegistry.h"
#include "platform/appkit/UrlOpener.h"
#include "platform/defaults/UserDefaults.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace {

// Create it before the application controller, as the tests do, so that it is still installed
// while the controller is being destroyed.
class RecordingAlerts : public AlertPresenter {
public:
    // Installing returns the presenter in force until now. The destructor puts it back, so nested
    // recorders have to end in reverse order.
    RecordingAlerts() { m_previous = AlertPresenter::install(this); }
    ~RecordingAlerts() override { AlertPresenter::install(m_previous); }
    // Answers at once instead of blocking, so code that waits for a button goes straight on with
    // the chosen answer.
    AlertResponse runModal(const Alert& alert) override
    {
        alerts.append(alert);
        // Noted during the call, because afterwards the calling thread can no longer be told.
        onGuiThread.append(QThread::currentThread() == qApp->thread());
        return { answer, false };
    }
    QList<Alert> alerts;
    // Gets one entry per alert, but a test that clears the alerts leaves this list alone, so the
    // last entry is the one to read.
    QList<bool> onGuiThread;
    // The index of the button to press. In the alert for a missing companion, 0 is "Get Sigilon"
    // and 1 is "Close".
    int answer = 1;

private:
    AlertPresenter* m_previous = nullptr;
};

class RecordingUrls : public UrlOpener {
public:
    RecordingUrls() { m_previous = UrlOpener::install(this); }
    ~RecordingUrls() override { UrlOpener::install(m_previous); }
    // Reports success without opening anything.
    bool openUrl(const QUrl& url) override
    {
        urls.append(url);
        return true;
    }
    QList<QUrl> urls;

private:
    UrlOpener* m_previous = nullptr;
};

// A temporary XDG data home with no other data directories, put back afterwards.
class Applications {
public:
    // The old values are read in the initializers, before the body overwrites them.
    Applications()
        : m_home(qgetenv("XDG_DATA_HOME"))
        , m_dirs(qgetenv("XDG_DATA_DIRS"))
    {
        QDir(m_root.path()).mkpath(QStringLiteral("data/applications"));
        // An empty directory is used rather than an empty variable, because XDG lookups replace an
        // empty list with the system's standard directories.
        QDir(m_root.path()).mkpath(QStringLiteral("empty"));
        qputenv("XDG_DATA_HOME", m_root.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_DATA_DIRS", m_root.filePath(QStringLiteral("empty")).toUtf8());
    }
    // A variable that was not set comes back as an empty one, which the XDG rules treat alike.
    ~Applications()
    {
        qputenv("XDG_DATA_HOME", m_home);
        qputenv("XDG_DATA_DIRS", m_dirs);
    }
    // Files named here lie beside the data directory, outside the folder searched for
    // applications.
    QString path(const QString& name) const { return m_root.filePath(name); }
    // An entry whose program records its arguments in out (or a missing program).
    void install(const QString& id, const QString& out = QString()) const
    {
        // Without an output file the entry can be found but not started, which gives an
        // application that looks installed and then fails to launch.
        QString exec = QStringLiteral("/nonexistent/program %F");
        if (!out.isEmpty()) {
            const QString script = m_root.filePath(id + QStringLiteral(".sh"));
            QFile file(script);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            // The script prints each argument on its own line into a temporary name and then
            // renames it. A test that waits for the output file to exist therefore sees it
            // complete. All three %1 marks become the output path; %s is not such a mark and stays
            // for printf.
            file.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1.tmp' && mv '%1.tmp' '%1'\n")
                           .arg(out)
                           .toUtf8());
            // Closing writes out the buffered text, so the script is complete before it can be
            // started.
            file.close();
            // The shell has to read the script as well as the system run it, so both permissions
            // are needed.
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            // In a desktop entry, %F stands for the whole list of files, so one launch receives
            // them all.
            exec = script + QStringLiteral(" %F");
        }
        // The file name carries the identifier: com.orvane.Scalora becomes
        // com.orvane.Scalora.desktop.
        QFile entry(m_root.filePath(QStringLiteral("data/applications/%1.desktop").arg(id)));
        EXPECT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write(
            QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\n").arg(id, exec).toUtf8());
    }

private:
    QTemporaryDir m_root;
    QByteArray m_home;
    QByteArray m_dirs;
};

// Returns the text of the string elements in file order, or an empty list if the file cannot be
// opened. An info file gives one heading followed by two strings per photo, so three photos give
// 7.
QStringList infoStrings(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QXmlStreamReader xml(&file);
    QStringList strings;
    // The reader also reports its end after an error, so a damaged file ends the loop and is
    // caught by the check below.
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("string"))
            strings.append(xml.readElementText());
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return strings;
}

// Creates a small file that stands for an exported image. Its content is no real TIFF, which is
// enough where just its existence and path matter.
QString touch(const QTemporaryDir& dir, const QString& name)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("tiff");
    return path;
}

TEST(ExportHandOffTest, ApplicationLookUps)
{
    // The name may stand anywhere in the title, but case counts. With both names present, Scalora
    // wins. Lightroom is not found this way; it has its own lookup below.
    const std::pair<const char*, std::optional<QString>> titles[] = {
        { "Open in Scalora", QStringLiteral("com.orvane.Scalora") },
        { "Sigilon", QStringLiteral("com.orvane.Sigilon") },
        { "Scalora or Sigilon", QStringLiteral("com.orvane.Scalora") },
        { "scalora", std::nullopt },
        { "Lightroom", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto& [title, id] : titles)
        EXPECT_EQ(AppController::companionSoftwareBundleIDForMenuItemTitle(QString::fromUtf8(title)), id)
            << title;

    // With several versions installed, 5 is preferred to 3. The identifier without a number counts
    // too, and no entry gives no result.
    const std::pair<QStringList, std::optional<QString>> installs[] = {
        { { "com.adobe.Lightroom5" }, QStringLiteral("com.adobe.Lightroom5") },
        { { "com.adobe.Lightroom3", "com.adobe.Lightroom5" }, QStringLiteral("com.adobe.Lightroom5") },
        { { "com.adobe.Lightroom" }, QStringLiteral("com.adobe.Lightroom") },
        { {}, std::nullopt },
    };
    for (const auto& [ids, expected] : installs) {
        // Each row gets a fresh directory, so entries from the row before cannot answer the
        // lookup.
        Applications apps;
        for (const QString& id : ids)
            apps.install(id);
        EXPECT_EQ(AppController::lightroomBundleID(), expected) << ids.join(u',').toStdString();
    }
}

TEST(ExportHandOffTest, ExchangeInfoFile)
{
    QTemporaryDir dir;
    const QString info = dir.filePath(QStringLiteral("info.orxif"));
    // An existing file has to be replaced as a whole; remains of this text would make the XML
    // unreadable.
    QFile old(info);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an earlier file");
    old.close();

    QMap<QString, QString> map;
    // The ampersand here and the angle brackets in the next key have to be escaped in the file and
    // come back unchanged.
    map.insert(dir.filePath("a.tif"), QStringLiteral("/photos/a & b.jpg"));
    map.insert(dir.filePath("b <1>.tif"), QStringLiteral("/photos/b.jpg"));
    map.insert(dir.filePath("c.tif"), QStringLiteral("/photos/c.jpg"));
    ASSERT_TRUE(AppController::writeExchangeInfoFile(map, dir.path()));
    const QStringList strings = infoStrings(info);
    // One heading plus three pairs: 1 + 3 × 2 = 7.
    ASSERT_EQ(strings.size(), 7);
    EXPECT_EQ(strings[0], QStringLiteral("Orvane exchange info file version 1.0"));
    QStringList expected { strings[0] };
    // The map iterates in key order, so the file must list the pairs sorted by exported path, each
    // followed by its original.
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        expected << it.key() << it.value();
    EXPECT_EQ(strings, expected);
    QFile file(info);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The declaration and document type are checked in the raw bytes, because the helper returns
    // string elements alone.
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_TRUE(text.contains("<!DOCTYPE plist"));
    EXPECT_TRUE(text.contains("<plist version=\"1.0\">"));

    // A path XML cannot carry leaves out its pair, with one warning.
    map.insert(dir.filePath(QStringLiteral("bell\x07.tif")), QStringLiteral("/photos/bell.jpg"));
    testing::internal::CaptureStderr();
    // Leaving out a pair is no failure: the call still returns true. The map now has four pairs,
    // but the file must hold the same 7 strings as before.
    ASSERT_TRUE(AppController::writeExchangeInfoFile(map, dir.path()));
    const QString log = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_EQ(infoStrings(info), expected);
    EXPECT_EQ(log.count(QStringLiteral("WARNING: ")), 1) << log.toStdString();
}

TEST(ExportHandOffTest, CompanionHandOffLaunchesOrReportsAndCleansUp)
{
    RecordingAlerts alerts;
    RecordingUrls urls;
    Applications apps;
    QTemporaryDir dir;
    AppController app;
    const QString out = apps.path(QStringLiteral("args.txt"));
    // Scalora gets a working script and Sigilon a program that does not exist, so the first launch
    // succeeds and the second fails.
    apps.install(QStringLiteral("com.orvane.Scalora"), out);
    apps.install(QStringLiteral("com.orvane.Sigilon"));

    QMap<QString, QString> map;
    // The space here and the shell characters in the next name show that each path arrives as one
    // argument and is not interpreted by a shell.
    map.insert(touch(dir, "a b.tif"), QStringLiteral("/p/a b.jpg"));
    map.insert(touch(dir, "c;$(d).tif"), QStringLiteral("/p/c.jpg"));
    app.finishCompanionApplicationExport(QStringLiteral("com.orvane.Scalora"), map);
    // The program runs as its own process, so its output appears some time after the call returns.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(out); }, 5000));
    QFile args(out);
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    // One line per argument, in the key order of the map.
    EXPECT_EQ(QString::fromUtf8(args.readAll()).trimmed().split(u'\n'), map.keys());
    EXPECT_EQ(infoStrings(dir.filePath("info.orxif")).size(), 5);
    EXPECT_TRUE(alerts.alerts.isEmpty());

    // The program cannot be started: the alert, the exported files deleted, the info file kept.
    QFile::remove(dir.filePath("info.orxif"));
    // Presses the first button, "Get Sigilon", which has to open the page checked below.
    alerts.answer = 0;
    app.finishCompanionApplicationExport(QStringLiteral("com.orvane.Sigilon"), map);
    ASSERT_EQ(alerts.alerts.size(), 1);
    const Alert& alert = alerts.alerts.first();
    EXPECT_EQ(alert.messageText, QStringLiteral("Could not open images in Sigilon!"));
    EXPECT_EQ(alert.informativeText, QStringLiteral("Please make sure that Sigilon is installed."));
    EXPECT_EQ(alert.buttons, QStringList({ "Get Sigilon", "Close" }));
    // Escape chooses button 1, "Close", and so opens no page.
    EXPECT_EQ(alert.escapeButton, 1);
    EXPECT_EQ(urls.urls, QList<QUrl> { QUrl(QStringLiteral("https://orvane.example/sigilon")) });
    for (const QString& file : map.keys())
        EXPECT_FALSE(QFile::exists(file));
    // It was removed before this hand-off, so its presence shows that the failed attempt wrote it
    // anew.
    EXPECT_TRUE(QFile::exists(dir.filePath("info.orxif")));

    // Nothing written: no info file, no launch, no alert.
    QTemporaryDir empty;
    // The count stays at 1, the alert from before.
    app.finishCompanionApplicationExport(QStringLiteral("com.orvane.Sigilon"), {});
    EXPECT_EQ(alerts.alerts.size(), 1);
    // No known application: nothing shown.
    app.reportMissingCompanionApplication(std::nullopt);
    // An identifier that belongs to neither companion is passed over just like a missing one.
    app.reportMissingCompanionApplication(QStringLiteral("org.other.App"));
    EXPECT_EQ(alerts.alerts.size(), 1);
}

TEST(ExportHandOffTest, TagsPickPhotosQualityAndService)
{
    RecordingAlerts alerts;
    Applications apps;
    AppController app;
    for (const char* name : { "/p/a.jpg", "/p/b.jpg", "/p/c.jpg" })
        app.imagesArrayController()->addObject(ImageObject::create(QString::fromLatin1(name)));
    // One of the three photos is selected, so the recorded count tells the selection (1) from the
    // whole list (3).
    app.imagesArrayController()->setSelectionIndexes({ 1 });
    struct Export {
        qsizetype photos;
        qint64 quality;
    };
    QList<Export> exports;
    // Records the request and finishes at once with an empty map, so no files are written and no
    // program is launched.
    app.setTemporaryExporter([&](const QList<ImageObjectPtr>& photos, qint64 quality, auto done) {
        exports.append({ photos.size(), quality });
        done({});
    });
    SharingService service;
    service.title = QStringLiteral("Viewer");
    service.desktopId = QStringLiteral("viewer.desktop");
    // Adding 100 switches from the selection to all photos and keeps the quality: 2 and 102 both
    // use the social media quality, for 1 and 3 photos.
    const std::pair<qint64, Export> cases[] = { { 2, { 1, TemporaryExportQualitySocialMedia } },
        { 102, { 3, TemporaryExportQualitySocialMedia } }, { 1, { 1, TemporaryExportQualityDefault } },
        { 101, { 3, TemporaryExportQualityDefault } } };
    for (const auto& [tag, expected] : cases) {
        SCOPED_TRACE(tag);
        exports.clear();
        QAction item;
        item.setProperty("tag", tag);
        item.setProperty("representedObject", QVariant::fromValue(service));
        app.startSharingWithService(&item);
        ASSERT_EQ(exports.size(), 1);
        EXPECT_EQ(exports[0].photos, expected.photos);
        EXPECT_EQ(exports[0].quality, expected.quality);
    }
    // Anything but a service starts no export.
    exports.clear();
    QAction other;
    other.setProperty("tag", 2);
    // The tag is valid but the object is a string, so the type of the object has to decide.
    other.setProperty("representedObject", QStringLiteral("Viewer"));
    app.startSharingWithService(&other);
    app.startSharingWithService(nullptr);
    EXPECT_TRUE(exports.isEmpty());

    // Companions: TIFF for an installed one; the alert for a missing one; nothing for another title.
    apps.install(QStringLiteral("com.orvane.Scalora"), apps.path("never.txt"));
    for (const char* title : { "Scalora", "Sigilon", "Something else" }) {
        QAction item(QString::fromLatin1(title));
        app.startCompanionApplicationExport(&item);
    }
    // Three titles give one export and one alert. The missing application is reported without
    // exporting first, so the count stays at 1.
    ASSERT_EQ(exports.size(), 1);
    EXPECT_EQ(exports[0].quality, TemporaryExportQualityTIFF);
    ASSERT_EQ(alerts.alerts.size(), 1);
    EXPECT_EQ(alerts.alerts[0].messageText, QStringLiteral("Could not open images in Sigilon!"));

    // Validation: nothing while an export runs; hand-offs only to installed applications.
    bool exporting = false;
    app.setExportInProgressCheck([&] { return exporting; });
    QAction scalora(QStringLiteral("Scalora")), sigilon(QStringLiteral("Sigilon")), files, lightroom, other2;
    for (auto [item, selector] : { std::pair { &scalora, "startCompanionApplicationExport" },
             std::pair { &sigilon, "startCompanionApplicationExport" },
             std::pair { &files, "exportImagesToFiles" }, std::pair { &lightroom, "startLightroomExport" },
             std::pair { &other2, "runImportImagesPanel" } })
        item->setProperty("selector", QByteArray(selector));
    EXPECT_TRUE(app.validateUserInterfaceItem(&scalora));
    EXPECT_FALSE(app.validateUserInterfaceItem(&sigilon));
    EXPECT_TRUE(app.validateUserInterfaceItem(&files));
    // No Lightroom entry exists in the temporary applications, so the item is off although a photo
    // is selected.
    EXPECT_FALSE(app.validateUserInterfaceItem(&lightroom));
    EXPECT_TRUE(app.validateUserInterfaceItem(&other2));
    app.imagesArrayController()->setSelectionIndexes({});
    // With tag 0 the item needs a selection; with 100, set next, it takes all photos and is
    // enabled again.
    EXPECT_FALSE(app.validateUserInterfaceItem(&files));
    files.setProperty("tag", 100);
    EXPECT_TRUE(app.validateUserInterfaceItem(&files));
    // The check reads this variable by reference, so a running export now turns off even the
    // import item.
    exporting = true;
    EXPECT_FALSE(app.validateUserInterfaceItem(&files));
    EXPECT_FALSE(app.validateUserInterfaceItem(&other2));
}

TEST(ExportHandOffTest, SettingsExportAlertsOnTheGuiThread)
{
    RecordingAlerts alerts;
    AppController app;
    app.imagesArrayController()->addObject(ImageObject::create(QStringLiteral("/p/a.jpg")));
    app.imagesArrayController()->setSelectionIndexes({ 0 });
    ExportEngine& engine = ExportEngine::sharedExportEngine();
    bool writes = true;
    // The substitute writes nothing and returns the chosen result, so success and failure can be
    // tested without files.
    engine.setSettingsWriter(
        [&](const ImageObjectPtr&, const std::optional<QString>&, bool, quint64*) { return writes; });
    QAction item;
    for (bool ok : { true, false }) {
        writes = ok;
        alerts.alerts.clear();
        app.exportImageSettings(&item);
        // The alert does not have to be there when the call returns, so the event loop runs until
        // it arrives, for five seconds at most.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !alerts.alerts.isEmpty(); }, 5000));
        EXPECT_TRUE(alerts.onGuiThread.last());
        EXPECT_EQ(alerts.alerts[0].messageText,
            ok ? QStringLiteral("Exported image settings") : QStringLiteral("Export failed"));
        if (!ok)
            EXPECT_EQ(alerts.alerts[0].informativeText,
                QStringLiteral("Could not export some files. Perhaps missing write permissions."));
    }
    // The substitute refers to a local variable of this test, so it has to be replaced before the
    // test ends.
    engine.setSettingsWriter(
        [](const ImageObjectPtr& image, const std::optional<QString>& directory, bool copy, quint64* code) {
            return image && image->exportImageSettingsToDirectory(directory, copy, code);
        });
}

// Stands in for the export dialog: begin answers immediately with the stored code, where 0 cancels
// and 1 confirms. The code is copied at construction, so a sheet already made keeps its own until
// it is changed directly.
class AnsweringSheet : public ExportSheet {
public:
    explicit AnsweringSheet(int code, QString dir)
        : returnCode(code)
        , directory(std::move(dir))
    {
    }
    QString exportType() const override { return FileExportTypeDirectory; }
    QString exportDirectory() const override { return directory; }
    void setExportDirectory(const QString& d) override { directory = d; }
    void begin(std::function<void(int)> done) override { done(returnCode); }
    int returnCode;
    QString directory;
};

// Processes events in slices of about 5 ms and tests the condition between them, for up to a
// minute. The condition is evaluated once more at the end, so the result reflects the state on
// return.
bool waitUntil(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(60000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// Real exports of tiny processed photos through the shared export engine.
TEST(ExportHandOffTest, RealExportsReachTheCompanionAndTheChosenDirectory)
{
    RecordingAlerts alerts;
    Applications apps;
    QTemporaryDir dir;
    ExportEngine& engine = ExportEngine::sharedExportEngine();
    // The photos below already have their final images, so processing does nothing and reports
    // that it is not busy.
    engine.setImageProcessing([](const QList<ImageObjectPtr>&) {}, [] { return false; });
    int sheetCode = 0;
    // The code is read by reference when a sheet is made, so a later change affects new sheets and
    // not one that exists.
    engine.setExportSheetFactory(
        [&] { return std::make_unique<AnsweringSheet>(sheetCode, dir.filePath("out")); });
    AppController app;
    for (const char* name : { "one.jpg", "two.jpg", "three.jpg" }) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(QColor(80, 140, 200));
        ASSERT_TRUE(picture.save(path, "JPEG"));
        ImageObjectPtr photo = ImageObject::create(path);
        // Both images are set by hand, so the export has pixels to write without any processing.
        photo->setOriginalImage(picture);
        photo->setFinalImage(picture);
        app.imagesArrayController()->addObject(photo);
    }
    const QString out = apps.path(QStringLiteral("args.txt"));
    apps.install(QStringLiteral("com.orvane.Scalora"), out);

    QAction all(QStringLiteral("Scalora"));
    // Tag 100 exports all three photos; no selection has been made here.
    all.setProperty("tag", 100);
    app.startCompanionApplicationExport(&all);
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(out); }));
    QFile args(out);
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    const QStringList files = QString::fromUtf8(args.readAll()).trimmed().split(u'\n');
    ASSERT_EQ(files.size(), 3);
    for (const QString& file : files)
        EXPECT_TRUE(file.endsWith(QLatin1String(".tif")) && QFile::exists(file)) << file.toStdString();
    // The info file lies in the same directory as the exported images.
    const QStringList strings = infoStrings(QFileInfo(files.first()).dir().filePath("info.orxif"));
    ASSERT_EQ(strings.size(), 7);
    // The pairs hold the path of the original next to that of the exported copy.
    EXPECT_TRUE(strings.contains(dir.filePath("two.jpg")));
    EXPECT_TRUE(alerts.alerts.isEmpty());
    // The program can report its files before the engine has finished, and the next export needs
    // an idle engine.
    ASSERT_TRUE(waitUntil([&] { return !engine.isExportInProgress(); }));

    // "Export to files": a cancelled sheet writes nothing, a confirmed one the selection.
    UserDefaults::standard().setStorageFile(dir.filePath("defaults.conf"));
    UserDefaults::standard().setValue("fileExportDirectory", dir.filePath("out"));
    QDir().mkpath(dir.filePath("out"));
    app.imagesArrayController()->setSelectionIndexes({ 0 });
    QAction toFiles;
    app.exportImagesToFiles(&toFiles);
    EXPECT_FALSE(engine.isExportInProgress());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("out/one.jpg")));
    // The engine may have kept the first sheet, which still holds code 0. That sheet is changed
    // here and the code for a new one below, so the export is confirmed in either case.
    if (auto* held = static_cast<AnsweringSheet*>(engine.exportFilePanel()))
        held->returnCode = 1;
    sheetCode = 1;
    app.exportImagesToFiles(&toFiles);
    // Both conditions are needed: the file may exist while it is still being written, and the
    // engine may be idle before the export has begun.
    ASSERT_TRUE(waitUntil(
        [&] { return !engine.isExportInProgress() && QFileInfo::exists(dir.filePath("out/one.jpg")); }));
    // Exactly one file: the selected photo, and nothing from the cancelled attempt or the other
    // two.
    EXPECT_EQ(QDir(dir.filePath("out")).entryList(QDir::Files), QStringList { "one.jpg" });
    // The shared engine outlives this test, so the substitute processing hooks are removed.
    engine.setImageProcessing({}, {});
}

} // namespace
