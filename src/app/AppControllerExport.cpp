// The application controller's exports: to files, of settings files, and
// the hand-offs of temporary exports to sharing services, the companion
// applications and Lightroom.
#include "app/ActionRouter.h"
#include "app/AppController.h"
#include "app/ImagesArrayController.h"
#include "app/MainWindowController.h"
#include "export/ExportEngine.h"
#include "platform/appkit/AlertPresenter.h"
#include "platform/appkit/DesktopEntryLauncher.h"
#include "platform/appkit/FilePanelPresenter.h"
#include "platform/appkit/SharingServiceRegistry.h"
#include "platform/appkit/UrlOpener.h"
#include "platform/foundation/Log.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <QSaveFile>
#include <QUrl>
#include <QWidget>
#include <QXmlStreamWriter>

namespace {

// This string opens the array in the exchange info file, ahead of the path pairs, so a reader
// meets the format version before any path.
const QString kInfoVersion = QStringLiteral("Orvane exchange info file version 1.0");

// One row of what the alert about a missing application needs: the id to match, the name to show
// and the page to open when the user asks for it.
struct KnownApplication {
    const char* bundleId;
    const char* displayName;
    const char* page;
};

// Searched by reportMissingCompanionApplication, which stays silent for an id that has no row
// here. An id newly returned by the menu title look-up therefore needs a row as well.
const KnownApplication kKnownApplications[] = {
    { "com.orvane.Scalora", "Scalora", "https://orvane.example/scalora" },
    { "com.orvane.Sigilon", "Sigilon", "https://orvane.example/sigilon" },
    { "com.orvane.Glimmora", "Glimmora", "https://orvane.example/glimmora" },
};

// Whether XML 1.0 can carry the text: no control characters but tab and
// line ends, no non-characters, no unpaired surrogates; and no character that
// stands for bytes the file name's encoding could not decode.
bool isXmlText(const QString& text)
{
    // The walk goes over UTF-16 units, not characters, so a character beyond U+FFFF takes two
    // steps: U+1F600 arrives as D83D followed by DE00.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c)) {
            // The bound is tested first, so a high surrogate at the very end of the text is
            // refused without reading past it.
            if (i + 1 >= text.size() || !QChar::isLowSurrogate(text[i + 1].unicode()))
                return false;
            // Steps over the low half of the pair; otherwise the next round would take it for an
            // unpaired one and refuse valid text.
            ++i;
            continue;
        }
        // Low halves of proper pairs were skipped above, so one that is met here has no partner.
        if (QChar::isLowSurrogate(c))
            return false;
        // Tab, line feed and carriage return pass, while an escape (0x1B) fails. 0xFFFD is the
        // replacement character that decoding puts in place of bytes it could not read, so a path
        // with it no longer names the real file.
        if ((c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D) || c == 0xFFFE || c == 0xFFFF || c == 0xFFFD)
            return false;
    }
    return true;
}

// The keys of an export map are the paths of the written files, in ascending order because QMap
// sorts them. The values are left out here and go only into the exchange info file.
QStringList exportedFiles(const QMap<QString, QString>& map)
{
    return map.keys();
}

} // namespace

// ---- Look-ups ----

std::optional<QString> AppController::companionSoftwareBundleIDForMenuItemTitle(const QString& title)
{
    // The name may stand anywhere in the title, so the menu wording around it can change, but not
    // the spelling or case of the name itself.
    if (title.contains(QLatin1String("Scalora"), Qt::CaseSensitive))
        return QStringLiteral("com.orvane.Scalora");
    if (title.contains(QLatin1String("Sigilon"), Qt::CaseSensitive))
        return QStringLiteral("com.orvane.Sigilon");
    // Without an id, validateExportItem disables the menu item and startCompanionApplicationExport
    // ends without exporting.
    return std::nullopt;
}

// Installed means that a desktop entry named after the id is found: "com.orvane.Scalora" is looked
// up as "com.orvane.Scalora.desktop". An empty id is refused first, since it would ask for a bare
// ".desktop".
bool AppController::isApplicationInstalled(const QString& bundleId)
{
    return !bundleId.isEmpty() && DesktopEntryLauncher::isInstalled(bundleId + QStringLiteral(".desktop"));
}

// Returns the first installed id of a list ordered by preference, or nothing when none is
// installed.
std::optional<QString> AppController::lightroomBundleID()
{
    QStringList ids;
    // Counting down puts newer versions first: with both 4 and 6 installed, the id ending in 6 is
    // returned.
    for (int version = 9; version >= 1; --version)
        ids.append(QStringLiteral("com.adobe.Lightroom%1").arg(version));
    // The id without a number comes last, so it is used only when no numbered version is found.
    ids.append(QStringLiteral("com.adobe.Lightroom"));
    for (const QString& id : ids) {
        if (isApplicationInstalled(id))
            return id;
    }
    return std::nullopt;
}

// ---- Validation ----

bool AppController::validateExportItem(QObject* item) const
{
    // A set m_exportInProgress replaces the question to the engine, so the answer can be supplied
    // from outside.
    const bool exporting
        = m_exportInProgress ? m_exportInProgress() : ExportEngine::sharedExportEngine().isExportInProgress();
    if (exporting)
        return false;
    const QByteArray selector = ActionRouter::selectorOf(item);
    // For whole-number tags this means a tag of at least AllShownImagesTagOffset: such items act
    // on all shown images, those below it on the selection.
    const bool allShown = ActionRouter::tagOf(item) > AllShownImagesTagOffset - 1;
    // Kept as a lambda so that the photos are looked at only for selectors that need them. The
    // main window decides when there is one; otherwise a list that is not empty is enough.
    const auto hasPhotos = [&] {
        if (m_mainWindowController)
            return m_mainWindowController->enableExport(allShown);
        return allShown ? !shownImages().isEmpty() : !selectedImages().isEmpty();
    };
    if (selector == "exportImagesToFiles" || selector == "exportImageSettings"
        || selector == "exportOriginalImagesWithSettings" || selector == "exportToDropbox"
        || selector == "startSharingWithService")
        return hasPhotos();
    // The installation is checked before the photos, so without Lightroom the item is off whatever
    // is selected.
    if (selector == "startLightroomExport")
        return lightroomBundleID().has_value() && hasPhotos();
    if (selector == "startCompanionApplicationExport") {
        const std::optional<QString> id
            = companionSoftwareBundleIDForMenuItemTitle(item ? item->property("text").toString() : QString());
        // The id is tested before it is dereferenced; a title that names no companion application
        // disables the item here.
        return id && isApplicationInstalled(*id) && hasPhotos();
    }
    // Selectors not handled above have no condition of their own and stay enabled.
    return true;
}

// ---- Export to files and settings ----

void AppController::exportImagesToolbarButtonClicked(QObject* sender)
{
    MainWindowController* window = m_mainWindowController;
    if (!window || !sender)
        return;
    // The sender may be the button itself or an action shown by it. For an action this cast gives
    // null and the loop below looks for a widget.
    QWidget* button = qobject_cast<QWidget*>(sender);
    if (auto* action = qobject_cast<QAction*>(sender)) {
        // An action has no position on the screen, so the first associated widget that is not a
        // menu lends its own. Without one, button stays null and no menu opens.
        for (QObject* object : action->associatedObjects()) {
            if (auto* widget = qobject_cast<QWidget*>(object); widget && !qobject_cast<QMenu*>(widget)) {
                button = widget;
                break;
            }
        }
    }
    // The same tag rule as in validateExportItem picks the menu for all shown images or for the
    // selected ones.
    QMenu* menu = ActionRouter::tagOf(sender) > AllShownImagesTagOffset - 1
        ? window->menuExportAllShownImages()
        : window->menuExportSelectedImages();
    if (!menu || !button)
        return;
    // The menu opens at the lower right corner of the widget. popup expects global coordinates,
    // hence the mapping, and returns at once instead of waiting for a choice.
    menu->popup(button->mapToGlobal(QPoint(button->width(), button->height())));
}

void AppController::exportImagesToFiles(QObject* sender)
{
    // The empty completion handler means that nothing in this controller runs after the export.
    ExportEngine::sharedExportEngine().exportImages(
        photosForSender(sender), ExportEngine::CompletionHandler());
}

namespace {

void showSettingsExportResult(bool success, bool originals)
{
    Alert alert;
    if (success) {
        alert.style = Alert::Style::Informational;
        alert.messageText = originals ? QStringLiteral("Exported original images with settings")
                                      : QStringLiteral("Exported image settings");
        alert.informativeText = QStringLiteral(
            "Image settings have been saved in configuration files next to the original image files. If you "
            "import these images to Glimmora again, their settings will be restored.");
    } else {
        alert.style = Alert::Style::Warning;
        alert.messageText = QStringLiteral("Export failed");
        alert.informativeText
            = QStringLiteral("Could not export some files. Perhaps missing write permissions.");
    }
    alert.buttons = { QStringLiteral("OK") };
    AlertPresenter::run(alert);
}

// The engine reports from its worker: the alert is shown on the GUI thread.
ExportEngine::SettingsCompletionHandler settingsAlertOnGuiThread(QObject* context, bool originals)
{
    // The handler can outlive the controller, so it holds a guarded pointer and does nothing once
    // the controller is gone.
    QPointer<QObject> guard(context);
    return [guard, originals](bool success) {
        if (!guard)
            return;
        // The queued call is tied to the guarded object: Qt drops it if the object is destroyed
        // before the event is delivered. The two flags are copied, since the handler may be gone
        // by then.
        QMetaObject::invokeMethod(
            guard.data(), [success, originals] { showSettingsExportResult(success, originals); },
            Qt::QueuedConnection);
    };
}

} // namespace

void AppController::exportImageSettings(QObject* sender)
{
    // Neither originals nor a target directory are asked for here, in contrast to
    // exportOriginalImagesWithSettings, which passes true and the chosen directory.
    ExportEngine::sharedExportEngine().exportSettingsForImages(
        photosForSender(sender), false, std::nullopt, settingsAlertOnGuiThread(this, false));
}

void AppController::exportOriginalImagesWithSettings(QObject* sender)
{
    OpenPanelRequest request;
    request.title = QStringLiteral("Export Directory");
    request.message = QStringLiteral("Please choose the export directory");
    request.prompt = QStringLiteral("Export");
    request.canChooseDirectories = true;
    request.canChooseFiles = false;
    request.canCreateDirectories = true;
    const QStringList chosen = FilePanelPresenter::openPanel(request);
    // An empty list means that no directory was chosen: nothing is exported and no alert appears.
    if (chosen.isEmpty())
        return;
    ExportEngine::sharedExportEngine().exportSettingsForImages(
        photosForSender(sender), true, chosen.first(), settingsAlertOnGuiThread(this, true));
}

void AppController::abortExport(QObject* sender)
{
    Q_UNUSED(sender);
    ExportEngine::sharedExportEngine().abortExport();
}

void AppController::exportToDropbox(QObject* sender)
{
    Q_UNUSED(sender);
}

void AppController::importFromDropbox(QObject* sender)
{
    Q_UNUSED(sender);
}

// ---- Temporary exports and hand-offs ----

namespace {

// Writes the photos through the injected exporter if there is one, else through the shared engine,
// and hands the resulting file map to done. Sharing and the companion applications both go through
// here.
void exportToTemporaryLocation(const AppController::TemporaryExporter& exporter, QObject* context,
    const QList<ImageObjectPtr>& photos, qint64 quality,
    std::function<void(const QMap<QString, QString>&)> done)
{
    if (exporter) {
        exporter(photos, quality, std::move(done));
        return;
    }
    // The callers' done functions capture a bare this. With the engine, done is called only while
    // the context object still exists, which keeps that pointer valid.
    QPointer<QObject> guard(context);
    ExportEngine::sharedExportEngine().exportImagesToTemporaryLocation(photos, quality,
        [guard, done = std::move(done)](const QMap<QString, QString>& map, const QStringList&) {
            if (guard)
                done(map);
        });
}

} // namespace

void AppController::startSharingWithService(QObject* sender)
{
    // Cleared before the sender is examined, so a sender without a service cannot leave an earlier
    // one waiting.
    m_currentSharingService.reset();
    const QVariant represented = sender ? sender->property("representedObject") : QVariant();
    // The type must match exactly, because QVariant::value would otherwise hand back a
    // default-made service without complaint.
    if (represented.metaType() != QMetaType::fromType<SharingService>())
        return;
    // Stored before the export starts, because finishSharing picks it up from the member and an
    // exporter may call back before it returns.
    m_currentSharingService = represented.value<SharingService>();
    exportToTemporaryLocation(m_temporaryExporter, this, photosForSender(sender), payloadTagForSender(sender),
        [this](const QMap<QString, QString>& map) { finishSharing(map); });
}

void AppController::finishSharing(const std::optional<QMap<QString, QString>>& outputFileMap)
{
    // Takes the service out before any test, so each way out of this method leaves the member
    // empty and a second call finds nothing to share.
    const std::optional<SharingService> service = std::exchange(m_currentSharingService, std::nullopt);
    const SharingServiceRegistry& registry = SharingServiceRegistry::shared();
    if (!outputFileMap || outputFileMap->isEmpty() || !service || !registry.canPerform(*service))
        return;
    registry.perform(*service, exportedFiles(*outputFileMap));
}

void AppController::startCompanionApplicationExport(QObject* sender)
{
    const QList<ImageObjectPtr> photos = photosForSender(sender);
    const std::optional<QString> bundleId
        = companionSoftwareBundleIDForMenuItemTitle(sender ? sender->property("text").toString() : QString());
    // Checked before the export, so no temporary files are written for an application that cannot
    // be started.
    if (!bundleId || !isApplicationInstalled(*bundleId)) {
        reportMissingCompanionApplication(bundleId);
        return;
    }
    const QString& id = *bundleId;
    // The lambda keeps its own copy of the id, since the local optional is gone by the time the
    // export ends.
    exportToTemporaryLocation(m_temporaryExporter, this, photos, TemporaryExportQualityTIFF,
        [this, id](const QMap<QString, QString>& map) { finishCompanionApplicationExport(id, map); });
}

void AppController::finishCompanionApplicationExport(
    const QString& bundleId, const QMap<QString, QString>& outputFileMap)
{
    if (outputFileMap.isEmpty())
        return;
    // Written before the launch, so that the info file is already in place when the application
    // starts. It goes beside the first exported file; firstKey needs a map that is not empty,
    // which the test above ensures.
    writeExchangeInfoFile(outputFileMap, QFileInfo(outputFileMap.firstKey()).absolutePath());
    const QStringList files = exportedFiles(outputFileMap);
    if (DesktopEntryLauncher::launch(bundleId + QStringLiteral(".desktop"), files))
        return;
    reportMissingCompanionApplication(bundleId);
    // After a failed launch no application takes over the temporary files, so they are deleted
    // here.
    for (const QString& file : files)
        QFile::remove(file);
}

void AppController::reportMissingCompanionApplication(const std::optional<QString>& bundleId)
{
    if (!bundleId)
        return;
    const KnownApplication* known = nullptr;
    for (const KnownApplication& app : kKnownApplications) {
        if (*bundleId == QLatin1String(app.bundleId))
            known = &app;
    }
    if (!known)
        return;
    const QString name = QString::fromLatin1(known->displayName);
    Alert alert;
    alert.style = Alert::Style::Informational;
    alert.messageText = QStringLiteral("Could not open images in %1!").arg(name);
    alert.informativeText = QStringLiteral("Please make sure that %1 is installed.").arg(name);
    // The order matters: index 0 opens the application's page below, and index 1, which is also
    // the escape button, only closes the alert.
    alert.buttons = { QStringLiteral("Get ") + name, QStringLiteral("Close") };
    alert.escapeButton = 1;
    if (AlertPresenter::run(alert).button == 0)
        UrlOpener::open(QUrl(QString::fromLatin1(known->page)));
}

void AppController::startLightroomExport(QObject* sender)
{
    const QList<ImageObjectPtr> photos = photosForSender(sender);
    const QString directory = QDir(temporaryDirectory()).filePath(QStringLiteral("LightroomExport"));
    // A link at this path is removed itself. Clearing it recursively would delete the contents of
    // the directory it points to.
    if (QFileInfo(directory).isSymLink())
        QFile::remove(directory);
    else
        QDir(directory).removeRecursively();
    const std::optional<QString> bundleId = lightroomBundleID();
    if (!bundleId)
        return;
    // This export calls the engine directly and not through exportToTemporaryLocation, so it needs
    // a guard of its own.
    QPointer<AppController> guard(this);
    const QString& id = *bundleId;
    ExportEngine::sharedExportEngine().exportImages(
        photos, directory, [guard, id](const QMap<QString, QString>& map, const QStringList&) {
            if (guard)
                guard->finishLightroomExport(map, id);
        });
}

void AppController::finishLightroomExport(
    const QMap<QString, QString>& outputFileMap, const std::optional<QString>& bundleId)
{
    if (outputFileMap.isEmpty() || !bundleId)
        return;
    // When the launch fails the exported files stay on disk; the next startLightroomExport clears
    // their directory.
    if (DesktopEntryLauncher::launch(*bundleId + QStringLiteral(".desktop"), exportedFiles(outputFileMap)))
        return;
    Alert alert;
    alert.style = Alert::Style::Warning;
    alert.messageText = QStringLiteral("Lightroom export failed!");
    alert.informativeText
        = QStringLiteral("Sorry, could not export to Lightroom. Please make sure it is installed.");
    AlertPresenter::run(alert);
}

// ---- The exchange info file ----

bool AppController::writeExchangeInfoFile(
    const QMap<QString, QString>& outputFileMap, const QString& directory)
{
    // QSaveFile writes to a temporary file and puts it in place only on commit, so an existing
    // info file stays whole until the new one is complete.
    QSaveFile file(QDir(directory).filePath(exchangeInfoFileName()));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    xml.writeStartDocument(QStringLiteral("1.0"));
    xml.writeDTD(QStringLiteral("<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">"));
    xml.writeStartElement(QStringLiteral("plist"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    xml.writeStartElement(QStringLiteral("array"));
    xml.writeTextElement(QStringLiteral("string"), kInfoVersion);
    // After the version string each file adds two strings, its key and then its value, in key
    // order: two files make an array of 1 + 2 * 2 = 5 strings.
    for (auto it = outputFileMap.cbegin(); it != outputFileMap.cend(); ++it) {
        // Both strings of a pair are left out together. Dropping just one would shift all later
        // pairs by one place.
        if (!isXmlText(it.key()) || !isXmlText(it.value())) {
            // The path goes to the log percent-encoded, so its unprintable characters stay visible
            // there; slashes are kept for reading.
            Log::line(QStringLiteral("WARNING: Exchange info file: left out an exported file whose path "
                                     "cannot be written as XML: %1")
                          .arg(QString::fromLatin1(QUrl::toPercentEncoding(it.key(), "/"))));
            continue;
        }
        xml.writeTextElement(QStringLiteral("string"), it.key());
        xml.writeTextElement(QStringLiteral("string"), it.value());
    }
    // Closes the array; the next call closes the plist element.
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    // After a write error commit is not called, and the destructor of QSaveFile discards the
    // temporary file.
    return !xml.hasError() && file.commit();
}
