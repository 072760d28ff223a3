// The import of photos: the chooser, the walk over paths and directories, the
// file test, the limits on the number of photos and the hand-over of new
// photos to the batch processor.
#include "app/AppController.h"
#include "app/ImagesArrayController.h"
#include "app/MainWindowController.h"
#include "documents/ImageObject.h"
#include "export/BatchProcessor.h"
#include "export/StatusManager.h"
#include "platform/appkit/AlertPresenter.h"
#include "platform/appkit/FilePanelPresenter.h"
#include "presets/PresetsManager.h"
#include "presets/UserPreset.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QTimer>
#include <sys/stat.h>

namespace {

// Settings files carry the full name of their photo plus this extension, as in "a.jpg.glmconfig".
const QString kSettingsExtension = QStringLiteral("glmconfig");

// Process-wide answers to the limit alerts: never taken back.
bool s_allowedOver100 = false;
// Kept apart from the first allowance, so agreeing to pass 100 photos does not also agree to pass
// 200.
bool s_allowedOver200 = false;

// Directories named like these are packages of other programs, never walked.
bool isBundleNamed(const QString& path)
{
    static const QStringList suffixes
        = { QStringLiteral("app"), QStringLiteral("bundle"), QStringLiteral("framework"),
              QStringLiteral("plugin"), QStringLiteral("photoslibrary"), QStringLiteral("aplibrary") };
    const QString suffix = QFileInfo(path).suffix();
    // Only the part after the last dot counts, in any case: "Tool.APP" is a package,
    // "Tool.app.old" is not.
    return !suffix.isEmpty() && suffixes.contains(suffix, Qt::CaseInsensitive);
}

// The list is fetched once and kept, since isImageFile goes through it for the files of a whole
// directory walk.
const QStringList& importTypes()
{
    static const QStringList types = ImageObject::supportedImportFileTypes();
    return types;
}

// DontAddMore ends the import but keeps the photos added so far, AddMore lifts the limit, and
// Cancel also takes out the photos of the running import.
enum class LimitAnswer { DontAddMore, AddMore, Cancel };

LimitAnswer askLimit(const QString& message, const QString& informative, bool offerMore)
{
    Alert alert;
    alert.style = Alert::Style::Warning;
    alert.messageText = message;
    alert.informativeText = informative;
    alert.buttons = offerMore
        ? QStringList { QStringLiteral("Don't add more images"), QStringLiteral("Add more images"),
              QStringLiteral("Cancel") }
        : QStringList { QStringLiteral("Don't add more images"), QStringLiteral("Cancel") };
    const int button = AlertPresenter::run(alert).button;
    // Cancel is the last button in both sets, index 2 of three or index 1 of two. It must be
    // tested first, because index 1 means "Add more images" when there are three.
    if (button == alert.buttons.size() - 1)
        return LimitAnswer::Cancel;
    if (offerMore && button == 1)
        return LimitAnswer::AddMore;
    return LimitAnswer::DontAddMore;
}

} // namespace

void AppController::resetImportAllowancesForTesting()
{
    s_allowedOver100 = false;
    s_allowedOver200 = false;
}

void AppController::runImportImagesPanel(QObject* sender)
{
    Q_UNUSED(sender);
    OpenPanelRequest request;
    request.title = QStringLiteral("Import Images");
    request.message = QStringLiteral(
        "Please select images to import. Select directories to import all contained images.");
    request.prompt = QStringLiteral("Import");
    QMimeDatabase db;
    for (const QString& type : importTypes()) {
        // The panel filters by file suffix while the supported types are MIME names, so each type
        // is expanded to its suffixes. Types can share a suffix, hence the test for duplicates.
        for (const QString& suffix : db.mimeTypeForName(type).suffixes()) {
            if (!request.allowedFileTypes.contains(suffix))
                request.allowedFileTypes.append(suffix);
        }
    }
    // Settings files can be chosen too; scanImagesAtPaths turns each into the photo it belongs to.
    request.allowedFileTypes.append(kSettingsExtension);
    request.canChooseFiles = true;
    request.canChooseDirectories = true;
    request.allowsMultipleSelection = true;
    const QStringList paths = FilePanelPresenter::openPanel(request);
    if (!paths.isEmpty())
        scanImagesAtPaths(paths);
}

void AppController::scanImagesAtPaths(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    if (m_importRunning) {
        // Asked from inside the running import (a drop or a hand-over while a
        // limit alert waits): it follows that import instead of mixing with it.
        m_pendingImports.append(paths);
        return;
    }
    if (m_statusManager)
        m_statusManager->startOperation(StatusOperationCounting);
    // Cleared here, because a stop or a limit answer from an earlier import would otherwise end
    // this one before its first path.
    m_terminateImageImport = false;
    m_importRunning = true;
    // Only photos added from here on are recorded, so a Cancel cannot reach those of earlier
    // imports.
    m_runningImport.clear();
    m_visitedDirectories.clear();

    QList<ImageObjectPtr> collected;
    for (qsizetype i = 0; i < paths.size() && !m_terminateImageImport; ++i) {
        QString path = paths[i];
        if (QFileInfo(path).suffix() == kSettingsExtension) {
            // A settings file stands for its photo, unless that is chosen too.
            const QString photoPath = path.chopped(kSettingsExtension.size() + 1);
            // A photo in the list gets its own turn, and importing it here too would add it twice.
            // A settings file whose photo does not exist is passed over.
            if (paths.contains(photoPath) || !QFileInfo::exists(photoPath))
                continue;
            path = photoPath;
        }
        collected += scanImagesAtPathVisiting(path, true);
    }

    if (m_statusManager)
        m_statusManager->endOperation(StatusOperationCounting);
    // The import counts as running until the walk is over. From here on a new request starts an
    // import of its own instead of waiting in m_pendingImports.
    m_importRunning = false;
    // A "Cancel" at a limit alert took photos out again: those are not loaded.
    collected.removeIf(
        [this](const ImageObjectPtr& p) { return !m_imagesArrayController->containsObject(p.get()); });
    m_runningImport.clear();
    m_visitedDirectories.clear();

    if (!collected.isEmpty()) {
        if (m_loadSink) {
            m_loadSink(collected);
        } else {
            BatchProcessor::sharedBatchProcessor()->loadOriginalImages(
                QList<BatchImagePtr>(collected.cbegin(), collected.cend()));
        }
    }
    // Runs even when nothing was collected, as it looks at all photos of the application and not
    // just the new ones.
    processUnfinishedImagesIfRequired();
    // The waiting paths are imported together from the event loop, after this call has returned.
    // The exchange empties the list first, so no path is imported twice, and the timer dies with
    // the controller.
    if (!m_pendingImports.isEmpty())
        QTimer::singleShot(0, this, [this] { scanImagesAtPaths(std::exchange(m_pendingImports, {})); });
}

QList<ImageObjectPtr> AppController::scanImagesAtPath(const QString& path, bool recursive)
{
    // Inside a running import the walk shares that import's visited directories, so they must not
    // be cleared.
    if (m_importRunning)
        return scanImagesAtPathVisiting(path, recursive);
    // A walk of its own: it remembers its own directories.
    m_visitedDirectories.clear();
    QList<ImageObjectPtr> photos = scanImagesAtPathVisiting(path, recursive);
    m_visitedDirectories.clear();
    return photos;
}

QList<ImageObjectPtr> AppController::scanImagesAtPathVisiting(const QString& path, bool recursive)
{
    QList<ImageObjectPtr> result;
    const QFileInfo info(path);
    // A package, or a directory when the walk is not recursive, falls through to
    // importImageAtPath, where isImageFile refuses it.
    if (recursive && info.isDir() && !isBundleNamed(path)) {
        // Every directory is entered once per import (by device and inode), so
        // a link to an ancestor or a second path to the same place ends.
        struct stat st;
        // stat follows links, so a link to a directory gets the same id as the directory itself. A
        // path that cannot be examined yields no photos.
        if (::stat(QFile::encodeName(path).constData(), &st) != 0)
            return result;
        const std::pair<quint64, quint64> id { quint64(st.st_dev), quint64(st.st_ino) };
        if (m_visitedDirectories.contains(id))
            return result;
        m_visitedDirectories.insert(id);
        QDirIterator entries(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        // The flag is read before each entry, so a stop set deep in the tree ends the loops of all
        // outer directories too.
        while (!m_terminateImageImport && entries.hasNext())
            result += scanImagesAtPathVisiting(entries.next(), recursive);
        return result;
    }
    if (ImageObjectPtr photo = importImageAtPath(path))
        result.append(photo);
    return result;
}

ImageObjectPtr AppController::importImageAtPath(const QString& path)
{
    if (!isImageFile(path))
        return nullptr;
    const QString suffix = QFileInfo(path).suffix();
    if (suffix == kSettingsExtension || suffix.compare(QLatin1String("psd"), Qt::CaseInsensitive) == 0
        || suffix.compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0)
        return nullptr;
    // Asked only after the file has passed as an importable image, so other files in a directory
    // do not raise a limit alert.
    if (tooManyImagesToImport())
        return nullptr;
    ImageObjectPtr photo = ImageObject::create(path);
    if (!photo)
        return nullptr;
    const bool read = photo->readSettingsFromFile();
    const UserPresetPtr preset = PresetsManager::sharedPresetsManager()->presetAppliedToNewImages();
    // Settings saved with the photo win; the preset for new images is applied only when none were
    // read.
    if (!read && preset)
        photo->applyUserPreset(*preset);
    m_imagesArrayController->addObject(photo);
    if (m_importRunning) {
        // Recorded so that a Cancel at a later limit alert can take the photo out again; the count
        // also serves as the progress shown.
        m_runningImport.append(photo);
        if (m_statusManager)
            m_statusManager->setProgress(float(m_runningImport.size()), StatusOperationCounting);
    }
    return photo;
}

bool AppController::isImageFile(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || info.isDir())
        return false;
    QMimeDatabase db;
    QMimeType type;
    // The name is tried first because it needs no reading of the file. The content is examined
    // only when there is no suffix or the suffix is unknown.
    if (!info.suffix().isEmpty())
        type = db.mimeTypeForFile(info, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault())
        type = db.mimeTypeForFile(info, QMimeDatabase::MatchContent);
    if (!type.isValid() || type.isDefault())
        return false;
    for (const QString& readable : importTypes()) {
        // Types derived from a supported type are accepted as well, not just exact matches.
        if (type.inherits(readable))
            return true;
    }
    return false;
}

bool AppController::tooManyImagesToImport()
{
    // The count is taken before the new photo is added, so the first question comes at 100 photos,
    // ahead of the 101st.
    const qsizetype n = images().size();
    // Turns an answer into the return value: AddMore stores the allowance and lets the photo in,
    // while the other two stop the whole walk, not just this file.
    const auto answer = [this](LimitAnswer a, bool* allowance) {
        if (a == LimitAnswer::AddMore) {
            *allowance = true;
            return false;
        }
        m_terminateImageImport = true;
        if (a == LimitAnswer::Cancel)
            removeImagesOfRunningImport();
        return true;
    };
    if (n >= 100 && !s_allowedOver100) {
        const LimitAnswer a = askLimit(QStringLiteral("Adding over 100 images!"),
            QStringLiteral("This might slow down your computer. Are you sure you want to add more images?"),
            true);
        if (answer(a, &s_allowedOver100))
            return true;
    }
    if (n >= 200 && !s_allowedOver200) {
        const LimitAnswer a = askLimit(QStringLiteral("Adding over 200 images!"),
            QStringLiteral(
                "This is highly discouraged, because it is expected to significantly slow down your "
                "computer. Are you sure you want to add more images?"),
            true);
        if (answer(a, &s_allowedOver200))
            return true;
    }
    // No allowance is consulted here, so 500 photos is a fixed ceiling. The alert offers no way to
    // add more, and the result is true for either answer.
    if (n >= 500) {
        bool unused = false;
        answer(
            askLimit(QStringLiteral("Adding over 500 images!"),
                QStringLiteral("Sorry, adding so many images is not supported, because it is likely to hang "
                               "your computer."),
                false),
            &unused);
        return true;
    }
    return false;
}

void AppController::removeImagesOfRunningImport()
{
    // Photos imported earlier, with their unsaved settings, stay.
    const QList<ImageObjectPtr> photos = std::exchange(m_runningImport, {});
    // Worked out before the removal, while the focused photo can still be compared with those
    // about to go; the focus is cleared only if it was one of them.
    const bool focusGoes = m_focusImage
        && std::any_of(
            photos.cbegin(), photos.cend(), [this](const ImageObjectPtr& p) { return p == m_focusImage; });
    m_imagesArrayController->removeObjects(photos);
    if (focusGoes)
        setFocusImage(nullptr);
}

void AppController::terminateImageImport()
{
    // Ends the walk at its next check. Photos added so far stay and are still loaded, unlike after
    // a Cancel.
    m_terminateImageImport = true;
}

void AppController::processUnfinishedImagesIfRequired()
{
    // In a layout that requires the fast preview, photos without a final image are left
    // unprocessed here.
    if (m_mainWindowController && m_mainWindowController->layoutRequiresFastPreview())
        return;
    QList<ImageObjectPtr> unfinished;
    for (const ImageObjectPtr& photo : images()) {
        if (!photo->hasFinalImage())
            unfinished.append(photo);
    }
    if (unfinished.isEmpty())
        return;
    // A set sink takes the photos in place of the batch processor, just as m_loadSink does for
    // loading.
    if (m_processSink) {
        m_processSink(unfinished);
    } else {
        BatchProcessor::sharedBatchProcessor()->processImages(
            QList<BatchImagePtr>(unfinished.cbegin(), unfinished.cend()));
    }
}
