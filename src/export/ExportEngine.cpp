#include "export/ExportEngine.h"

#include "export/BatchProcessor.h"
#include "export/ExportEncodeAhead.h"
#include "export/ExportProgressView.h"
#include "export/ExportSheet.h"
#include "graphics/BitmapFunctions.h"
#include "platform/appkit/AlertPresenter.h"
#include "platform/appkit/FileOverwriteRule.h"
#include "platform/appkit/FilePanelPresenter.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/dispatch/GlobalQueue.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/AppIdentity.h"
#include "platform/foundation/FilePath.h"
#include "platform/foundation/Log.h"
#include "presets/ExportPreset.h"
#include "presets/PresetsManager.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace {

const QString kReplaceOriginalFiles = QStringLiteral("Replace original files");

// Path components as the folder comparison needs them: "/" first for an absolute path.
QStringList components(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    QStringList parts = clean.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (clean.startsWith(QLatin1Char('/')))
        parts.prepend(QStringLiteral("/"));
    return parts;
}

} // namespace

ExportEngine& ExportEngine::sharedExportEngine()
{
    static ExportEngine* engine = new ExportEngine;
    return *engine;
}

ExportEngine::ExportEngine()
    : m_processImages([](const QList<ImageObjectPtr>& images) {
        BatchProcessor::sharedBatchProcessor()->processImages(
            QList<BatchImagePtr>(images.begin(), images.end()));
    })
    , m_isProcessing([] { return BatchProcessor::sharedBatchProcessor()->isProcessing(); })
    , m_currentExportPreset([] { return PresetsManager::sharedPresetsManager()->currentExportPreset(); })
    , m_settingsWriter([](const ImageObjectPtr& image, const std::optional<QString>& directory,
                           bool copyOriginalFile, quint64* fileOverwriteCode) {
        return image && image->exportImageSettingsToDirectory(directory, copyOriginalFile, fileOverwriteCode);
    })
{
    // The export worker waits for unfinished final images while the batch processor works;
    // each drain of its queue wakes it to look again.
    connect(BatchProcessor::sharedBatchProcessor(), &BatchProcessor::queueDrained, this,
        &ExportEngine::wakeWaitingWorker);
    // Each finished job wakes it too: the photos processed by then are made meanwhile.
    connect(BatchProcessor::sharedBatchProcessor(), &BatchProcessor::operationFinished, this,
        &ExportEngine::wakeWaitingWorker);
}

ExportEngine::~ExportEngine() = default;

ExportPresetPtr ExportEngine::defaultExportConfiguration()
{
    auto preset = std::make_shared<ExportPreset>();
    preset->setImageFormat(QStringLiteral("JPEG"));
    preset->setJpegQuality(Decimal(80));
    preset->setConstrainImageSize(false);
    preset->setFilenameTokens({ QStringLiteral("filename") });
    return preset;
}

QString ExportEngine::targetDirectoryForOriginalPath(const QString& originalPath,
    const std::optional<QString>& directory, const std::optional<QString>& replicationRoot) const
{
    const QString folder = FilePath::deletingLastPathComponent(originalPath);
    if (!directory)
        return folder;
    if (!replicationRoot)
        return *directory;
    const QStringList folderParts = components(folder);
    const QStringList rootParts = components(*replicationRoot);
    if (folderParts.size() < rootParts.size())
        return *directory;
    for (qsizetype i = 0; i < rootParts.size(); ++i)
        if (folderParts[i] != rootParts[i])
            return *directory;
    QString target = *directory;
    for (qsizetype i = rootParts.size(); i < folderParts.size(); ++i) {
        // Cleaned paths hold no "." or "..", but a component may never climb out of the export directory.
        const QString& part = folderParts[i];
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            continue;
        target = FilePath::appendingPathComponent(target, part);
    }
    if (target != *directory && !QFileInfo(target).isDir())
        QDir().mkpath(target); // a failure shows later as a failed write
    return target;
}

QString ExportEngine::filenameForImage(
    const ImageObject& image, const ExportPreset& preset, quint64 sequenceNumber) const
{
    if (m_heldSheetExportType == kReplaceOriginalFiles)
        return FilePath::lastPathComponent(image.path());
    QString name;
    for (const QString& token : preset.filenameTokens()) {
        if (token == QLatin1String("sequence #"))
            name += QString::asprintf("%llu", static_cast<unsigned long long>(sequenceNumber));
        else if (token == QLatin1String("sequence ##"))
            name += QString::asprintf("%02llu", static_cast<unsigned long long>(sequenceNumber));
        else if (token == QLatin1String("sequence ###"))
            name += QString::asprintf("%03llu", static_cast<unsigned long long>(sequenceNumber));
        else if (token == QLatin1String("sequence ####"))
            name += QString::asprintf("%04llu", static_cast<unsigned long long>(sequenceNumber));
        else {
            bool exists = false;
            const std::optional<QString> value = image.stringForInfoToken(token, &exists);
            name += exists ? value.value_or(QString()) : token;
        }
    }
    if (name.isEmpty())
        name = image.filename();
    name.replace(QLatin1Char(':'), QLatin1Char('_'));
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return filenameWithExtensionForFilename(name, image.path(), preset);
}

QString ExportEngine::filenameWithExtensionForFilename(
    const QString& filename, const QString& originalPath, const ExportPreset& preset) const
{
    const QString extension = FilePath::pathExtension(filename).toLower();
    const QStringList candidates = preset.filenameExtensions(originalPath).value_or(QStringList());
    QString base = filename;
    QString ext = candidates.value(0);
    if (!extension.isEmpty() && candidates.contains(extension)) {
        base = FilePath::deletingPathExtension(filename);
        ext = extension;
    }
    if (preset.fileBaseNameCase() == QStringLiteral("upper case"))
        base = base.toUpper();
    else if (preset.fileBaseNameCase() == QStringLiteral("lower case"))
        base = base.toLower();
    if (preset.fileExtensionCase() == QStringLiteral("upper case"))
        ext = ext.toUpper();
    return QStringLiteral("%1.%2").arg(base, ext);
}

std::optional<QString> ExportEngine::finalExportPathWithUserOverwriteHandlingForPath(
    const QString& path, quint64* overwriteCode)
{
    return FileOverwriteRule::finalPathForPath(path, overwriteCode);
}

QStringList ExportEngine::uniqueOutputFilenamesForImages(
    const QList<ImageObjectPtr>& images, const QString& directory) const
{
    const ExportPresetPtr preset = defaultExportConfiguration();
    QStringList names;
    QSet<QString> predicted;
    // Names are kept apart from each other as well as from what the folder holds,
    // so two photos of the same name never promise the same file.
    const auto taken
        = [&predicted](const QString& p) { return FileOverwriteRule::existsAt(p) || predicted.contains(p); };
    for (const ImageObjectPtr& image : images) {
        if (!image)
            continue;
        const QString path
            = FilePath::appendingPathComponent(directory, filenameForImage(*image, *preset, 1));
        std::optional<QString> target
            = taken(path) ? FileOverwriteRule::numberedPath(path, taken) : std::optional<QString>(path);
        // All 9999 numbered names taken: the plain name stands in, so the list keeps one name per photo.
        const QString chosen = target.value_or(path);
        predicted.insert(chosen);
        names << FilePath::lastPathComponent(chosen);
    }
    return names;
}

// ---- Entry points ----

namespace {

// The writes of a run's decided files, a few at a time beside the loop, which meanwhile
// names the next photos. Each file is still written atomically; what the run records of
// the writes (the files written, the failures) is taken in the loop's order.
class OrderedWrites {
public:
    explicit OrderedWrites(int limit)
        : m_limit(std::max(1, limit))
        , m_shared(std::make_shared<Shared>())
    {
    }
    ~OrderedWrites()
    {
        waitWhile([](const Shared& s) { return s.running > 0; });
    }
    OrderedWrites(const OrderedWrites&) = delete;
    OrderedWrites& operator=(const OrderedWrites&) = delete;

    // Waits until no write runs whose file the naming of path could find taken: path itself
    // or a numbered name made from it. Compared without case, so that more is waited for, never less.
    void waitForNamesOf(const QString& path)
    {
        const QString stem = FilePath::deletingPathExtension(path);
        waitWhile([&stem](const Shared& s) {
            for (const Entry& e : s.entries)
                if (!e.done && FilePath::deletingPathExtension(e.path).startsWith(stem, Qt::CaseInsensitive))
                    return true;
            return false;
        });
    }

    // Starts a write of the file at path, of the photo whose original is at original; at most
    // the limit run at once. The write gives whether it wrote the file and else may say why.
    void start(const QString& path, const QString& original, std::function<bool(QString*)> write)
    {
        waitWhile([this](const Shared& s) { return s.running >= m_limit; });
        size_t index = 0;
        {
            std::lock_guard lock(m_shared->mutex);
            index = m_shared->entries.size();
            m_shared->entries.push_back({ path, original, {}, false, false });
            ++m_shared->running;
        }
        GlobalQueue::async([shared = m_shared, index, write = std::move(write)] {
            QString reason;
            const bool written = write(&reason);
            std::lock_guard lock(shared->mutex);
            shared->entries[index].written = written;
            shared->entries[index].reason = reason;
            shared->entries[index].done = true;
            --shared->running;
            shared->changed.notify_all();
        });
    }

    // Notes a file written (or not, for the reason) by the loop itself.
    void note(const QString& path, const QString& original, bool written, const QString& reason)
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->entries.push_back({ path, original, reason, written, true });
    }

    // Once every write is done: for each file in the loop's order, its path, its original's
    // path, whether it was written and why not.
    template <typename Record> void finish(const Record& record)
    {
        waitWhile([](const Shared& s) { return s.running > 0; });
        for (const Entry& e : m_shared->entries)
            record(e.path, e.original, e.written, e.reason);
    }

private:
    struct Entry {
        QString path, original, reason;
        bool written = false;
        bool done = false;
    };
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<Entry> entries; // under mutex; never shrinks, so indexes stay valid
        int running = 0;
    };
    template <typename Predicate> void waitWhile(const Predicate& busy)
    {
        std::unique_lock lock(m_shared->mutex);
        m_shared->changed.wait(lock, [&] { return !busy(*m_shared); });
    }

    const int m_limit;
    std::shared_ptr<Shared> m_shared;
};

void showAlertLater(Alert::Style style, const QString& message, const QString& informative)
{
    MainQueue::async([style, message, informative] {
        Alert alert;
        alert.style = style;
        alert.messageText = message;
        alert.informativeText = informative;
        AlertPresenter::run(alert);
    });
}

// What the "Export failure!" alert says when the run's directory cannot be made:
// a missing parent and other reasons by name, a refusal as a lack of permissions.
QString outputDirectoryFailureText(const QString& directory, const FileResult& result)
{
    switch (result.error) {
    case EACCES:
    case EPERM:
    case EROFS:
        return QStringLiteral("Cannot create the output directory %1. Possibly you do not have write "
                              "permissions at this location.")
            .arg(directory);
    case ENOENT:
        return QStringLiteral("Cannot create the output directory %1, because the folder %2 does not exist.")
            .arg(directory, FilePath::deletingLastPathComponent(directory));
    default:
        return QStringLiteral("Cannot create the output directory %1: %2.").arg(directory, result.reason);
    }
}

} // namespace

bool ExportEngine::refuseWhileExporting()
{
    // The engine holds the state of one run only: a second one (a drag out of the
    // browser during an export) would take over its photos, map and handler.
    if (!isExportInProgress())
        return false;
    showAlertLater(Alert::Style::Warning, QStringLiteral("An export is already in progress"),
        QStringLiteral("Please wait until the current export has finished, or stop it, and export again."));
    return true;
}

void ExportEngine::exportImages(const QList<ImageObjectPtr>& images, CompletionHandler completionHandler)
{
    if (refuseWhileExporting())
        return;
    const std::optional<QString> directory
        = directoryOfType(0, QStringLiteral("Please choose the export directory"));
    if (!directory)
        return;
    processUnfinishedImages(images);
    m_exportCompletionHandler = std::move(completionHandler);
    m_exportForSocialMedia = false;
    if (!m_exportFilePanel) {
        if (!m_sheetFactory) {
            Log::line(QStringLiteral("ERROR: the export sheet is not available"));
            return;
        }
        m_exportFilePanel = m_sheetFactory();
        if (!m_exportFilePanel)
            return;
    }
    m_exportFilePanel->setExportDirectory(*directory);
    m_exportFilePanel->begin([this, images](int returnCode) {
        // A held sheet's type decides the names even of exports started elsewhere.
        if (m_exportFilePanel && !isExportInProgress())
            m_heldSheetExportType = m_exportFilePanel->exportType();
        if (returnCode == 1)
            continueAfterExportFilePanelWithImages(images);
    });
}

void ExportEngine::continueAfterExportFilePanelWithImages(const QList<ImageObjectPtr>& images)
{
    if (!m_exportFilePanel || refuseWhileExporting())
        return;
    UserDefaults& defaults = UserDefaults::standard();
    const QString type = m_exportFilePanel->exportType();
    std::optional<QString> directory;
    if (type == FileExportTypeDirectory)
        directory = m_exportFilePanel->exportDirectory();
    std::optional<QString> root;
    if (defaults.boolValue(QStringLiteral("fileExportReplicateOriginalDirStructure")))
        root = defaults.stringValue(QStringLiteral("fileExportReplicationStartDirectory"));
    // No directory removes the user's value: the next export offers the registered one.
    defaults.setValue(QStringLiteral("fileExportDirectory"), directory ? QVariant(*directory) : QVariant());

    ExportPresetPtr preset;
    if (defaults.boolValue(QStringLiteral("fileExportAdvancedMode")) && m_currentExportPreset)
        preset = m_currentExportPreset();
    if (!preset) {
        root.reset(); // replication and the preset choice exist only in the advanced view
        preset = defaultExportConfiguration();
    }

    if (type != FileExportTypeReplaceOriginals) {
        exportImages(images, directory, root, preset, FileOverwriteAsk);
        return;
    }
    for (const ImageObjectPtr& image : images) {
        const auto uti = ExportPreset::utiForFileExtension(FilePath::pathExtension(image->path()));
        if (!ExportPreset::isUtiSupported(uti)) {
            showAlertLater(Alert::Style::Warning, QStringLiteral("Export failed"),
                QStringLiteral("Cannot replace some of the original files because their format is not "
                               "supported. Please export again without replacing originals."));
            return;
        }
    }
    preset->setFilenameTokens({ QStringLiteral("filename") });
    if (preset->imageFormat() != QStringLiteral("Original"))
        preset->setImageFormat(QStringLiteral("Original"));
    exportImages(images, std::nullopt, std::nullopt, preset, FileOverwriteReplace | FileOverwriteDontAsk);
}

void ExportEngine::exportImages(
    const QList<ImageObjectPtr>& images, const QString& directory, CompletionHandler completionHandler)
{
    if (refuseWhileExporting())
        return;
    processUnfinishedImages(images);
    m_exportCompletionHandler = std::move(completionHandler);
    m_exportForSocialMedia = false;
    exportImages(images, directory, std::nullopt, defaultExportConfiguration(),
        FileOverwriteGenerateUnique | FileOverwriteDontAsk);
}

void ExportEngine::exportImagesToTemporaryLocation(
    const QList<ImageObjectPtr>& images, qint64 quality, CompletionHandler completionHandler)
{
    if (refuseWhileExporting())
        return;
    processUnfinishedImages(images);
    m_exportCompletionHandler = std::move(completionHandler);
    m_exportForSocialMedia = quality == TemporaryExportQualitySocialMedia;
    const QString directory = FilePath::appendingPathComponent(AppIdentity::temporaryDirectory(), "Export");
    ExportPresetPtr preset = defaultExportConfiguration();
    if (quality == TemporaryExportQualityTIFF) {
        preset->setImageFormat(QStringLiteral("TIFF"));
        preset->setTiffCompressionLZW(false);
    } else if (quality == TemporaryExportQualitySocialMedia) {
        preset->setConstrainImageSize(true);
        preset->setConstrainType(QStringLiteral("long edge"));
        preset->setDimension2(Decimal(qint64(maxSocialMediaExportEdgeSize())));
    }
    exportImages(images, directory, std::nullopt, preset, FileOverwriteGenerateUnique | FileOverwriteDontAsk);
}

void ExportEngine::exportSettingsForImages(const QList<ImageObjectPtr>& images, bool copyOriginalFiles,
    const std::optional<QString>& directory, SettingsCompletionHandler completionHandler)
{
    const SettingsWriter writer = m_settingsWriter;
    GlobalQueue::async([images, copyOriginalFiles, directory, writer, completionHandler] {
        // One decision at a collision (with the prompt's checkbox on) holds for the whole call.
        quint64 word = FileOverwriteAsk;
        bool success = true;
        for (const ImageObjectPtr& image : images) {
            if (!writer || !writer(image, directory, copyOriginalFiles, &word)) {
                success = false;
                break;
            }
        }
        if (completionHandler)
            completionHandler(success);
    });
}

void ExportEngine::abortExport()
{
    if (isExportInProgress()) {
        m_abortOperation = true;
        wakeWaitingWorker();
    }
}

std::optional<QString> ExportEngine::directoryOfType(qint32 type, const QString& panelMessage)
{
    if (type != 0)
        return std::nullopt;
    const QString key = QStringLiteral("fileExportDirectory");
    const QString remembered = UserDefaults::standard().stringValue(key);
    if (!remembered.isEmpty())
        return remembered;
    OpenPanelRequest request;
    request.title = QStringLiteral("Select Directory");
    request.message = panelMessage;
    request.prompt = QStringLiteral("Select");
    request.canChooseDirectories = true;
    request.canChooseFiles = false;
    const QStringList chosen = FilePanelPresenter::openPanel(request);
    if (chosen.isEmpty())
        return std::nullopt;
    UserDefaults::standard().setValue(key, chosen.first());
    return chosen.first();
}

void ExportEngine::setExportSheetFactory(std::function<std::unique_ptr<ExportSheet>()> factory)
{
    m_sheetFactory = std::move(factory);
}

void ExportEngine::setImageProcessing(
    std::function<void(const QList<ImageObjectPtr>&)> processImages, std::function<bool()> isProcessing)
{
    m_processImages = std::move(processImages);
    m_isProcessing = std::move(isProcessing);
}

void ExportEngine::setCurrentExportPresetProvider(std::function<ExportPresetPtr()> provider)
{
    m_currentExportPreset = std::move(provider);
}

void ExportEngine::setSettingsWriter(SettingsWriter writer)
{
    m_settingsWriter = std::move(writer);
}

// ---- The run ----

QList<ImageObjectPtr> ExportEngine::unfinishedImagesWithinImages(const QList<ImageObjectPtr>& images)
{
    QList<ImageObjectPtr> unfinished;
    for (const ImageObjectPtr& image : images)
        if (image && !image->hasFinalImage())
            unfinished << image;
    return unfinished;
}

void ExportEngine::askForProcessing(const QList<ImageObjectPtr>& images)
{
    if (!images.isEmpty() && m_processImages)
        m_processImages(images);
}

void ExportEngine::processUnfinishedImages(const QList<ImageObjectPtr>& images)
{
    askForProcessing(unfinishedImagesWithinImages(images));
}

void ExportEngine::exportImages(const QList<ImageObjectPtr>& images, const std::optional<QString>& directory,
    const std::optional<QString>& replicationRoot, const ExportPresetPtr& exportPreset,
    quint64 fileOverwriteCode)
{
    if (!exportPreset || refuseWhileExporting())
        return;
    if (directory) {
        const FileResult made = AppIdentity::ensureDirectoryExistsAtPath(*directory);
        if (!made) {
            showAlertLater(Alert::Style::Critical, QStringLiteral("Export failure!"),
                outputDirectoryFailureText(*directory, made));
            m_exportCompletionHandler = nullptr; // the run that did not start is not answered
            return;
        }
    }
    m_imagesToExport = images;
    m_heldSheetExportType = m_exportFilePanel ? std::optional<QString>(m_exportFilePanel->exportType())
                                              : std::optional<QString>();
    showExportProgressViewWithImageCount(quint64(images.size()));
    m_isExportInProgress = true;
    m_abortOperation = false;
    m_failedImages.clear();
    m_failureReasons.clear();
    m_outputFileMap.clear();
    GlobalQueue::async(
        [this, directory, replicationRoot, values = exportPreset->values(), fileOverwriteCode] {
            ExportPreset preset;
            preset.setValues(values);
            // The files of the photos next in line are made side by side, one photo per core
            // with the one the loop waits for; those whose final images are ready already
            // while the run waits for the others.
            ExportEncodeAhead ahead(m_imagesToExport, preset, std::max(1, QThread::idealThreadCount() - 1));
            waitUntilFinalImagesAreReady(ahead);
            performExportImages(ahead, directory, replicationRoot, values, fileOverwriteCode);
        });
}

void ExportEngine::wakeWaitingWorker()
{
    // Counted under the mutex so that a wake between the worker's look and its sleep is not lost.
    std::lock_guard lock(m_waitMutex);
    ++m_wakes;
    m_waitCondition.notify_all();
}

bool ExportEngine::waitWhileProcessing(ExportEncodeAhead& ahead)
{
    std::unique_lock lock(m_waitMutex);
    for (;;) {
        const quint64 seen = m_wakes;
        if (m_abortOperation || !m_isProcessing || !m_isProcessing()
            || unfinishedImagesWithinImages(m_imagesToExport).isEmpty())
            break;
        // The photos whose final images are ready meanwhile are made while the others process.
        lock.unlock();
        ahead.startReady();
        lock.lock();
        m_waitCondition.wait(lock, [&] { return m_wakes != seen; });
    }
    return !m_abortOperation;
}

void ExportEngine::waitUntilFinalImagesAreReady(ExportEncodeAhead& ahead)
{
    bool waiting = false;
    const auto showWaiting = [this, &waiting] {
        if (waiting)
            return;
        waiting = true;
        MainQueue::async([this] {
            if (!m_progressView)
                return;
            m_progressView->setExportProgressIndeterminate(true);
            m_progressView->setExportMessage(QStringLiteral("Processing images, please wait..."));
        });
    };
    const bool processing = m_isProcessing && m_isProcessing();
    if (!unfinishedImagesWithinImages(m_imagesToExport).isEmpty() && processing) {
        showWaiting();
        waitWhileProcessing(ahead);
    }
    // Photos still without a final image once the processor is idle (their
    // processing was dropped or never asked for) are queued once more and
    // waited for, instead of failing at once. Only those with an original:
    // the processing of the others could never start, and the run would wait
    // for it forever.
    QList<ImageObjectPtr> unfinished;
    for (const ImageObjectPtr& image : unfinishedImagesWithinImages(m_imagesToExport))
        if (image->isOriginalImageLoaded())
            unfinished << image;
    if (!unfinished.isEmpty() && !m_abortOperation && m_processImages) {
        MainQueue::sync([this, &unfinished] { askForProcessing(unfinished); });
        if (m_isProcessing && m_isProcessing()) {
            showWaiting();
            waitWhileProcessing(ahead);
        }
    }
    MainQueue::async([this] {
        if (m_progressView)
            m_progressView->setExportProgressIndeterminate(false);
    });
}

void ExportEngine::performExportImages(ExportEncodeAhead& ahead, const std::optional<QString>& directory,
    const std::optional<QString>& replicationRoot, const ExportPresetValues& values,
    quint64 fileOverwriteCode)
{
    // The worker's own preset, made from the values and used on this thread only.
    ExportPreset preset;
    preset.setValues(values);
    const ExportPreset* exportPreset = &preset;
    quint64 word = fileOverwriteCode; // a decision at a collision holds for the rest of this run
    const bool forSocialMedia = m_exportForSocialMedia;
    // The GUI thread reads the run's list while this worker walks it: both only read, through
    // const access, so neither makes the shared list detach under the other.
    const QList<ImageObjectPtr> images = m_imagesToExport;
    // The files made ahead are written several at a time while the loop names the next photos:
    // a write costs its copy into the file system and the wait for the disk, and since the
    // loop starts only when every photo is processed, the run's writes are its last work.
    // Eight keep the copies going while others wait (four left the tail of a 64-photo batch
    // about a third longer) without asking a disk for more at once than it can order.
    OrderedWrites writes(8);
    for (qsizetype i = 0; i < images.size(); ++i) {
        if (m_abortOperation)
            break;
        MainQueue::async([this, i] { updateExportProgress(quint64(i)); });
        std::optional<QByteArray> madeAhead = ahead.take(i);
        const ImageObjectPtr& image = images.at(i);
        const QString originalPath = image->path();
        const QString folder = targetDirectoryForOriginalPath(originalPath, directory, replicationRoot);
        const QString name = filenameForImage(*image, *exportPreset, quint64(i) + 1);
        const QString candidate = FilePath::appendingPathComponent(folder, name);
        // The naming sees every file of the photos before this one that it could collide with.
        writes.waitForNamesOf(candidate);
        const std::optional<QString> path = finalExportPathWithUserOverwriteHandlingForPath(candidate, &word);
        if (!path)
            continue;
        if (madeAhead) {
            writes.start(
                *path, originalPath, [image, bytes = std::move(*madeAhead), target = *path](QString* reason) {
                    return image->writeEncodedExportFile(bytes, target, reason);
                });
        } else {
            QString reason;
            const bool written = image->exportImageToPath(*path, *exportPreset, forSocialMedia, &reason);
            writes.note(*path, originalPath, written, reason);
        }
    }
    // A photo being written when the run is stopped is finished.
    writes.finish([this](const QString& path, const QString& original, bool written, const QString& reason) {
        if (written) {
            m_outputFileMap.insert(path, original);
        } else {
            m_failedImages << FilePath::lastPathComponent(original);
            m_failureReasons << reason;
        }
    });
    MainQueue::async([this] { finishedExport(); });
}

void ExportEngine::showExportProgressViewWithImageCount(quint64 count)
{
    if (!m_progressView)
        return;
    m_progressView->showExportProgressView();
    m_progressView->setExportProgressMaximum(double(count));
    m_progressView->setExportProgressValue(0.0);
    m_progressView->setExportImage(QImage());
    m_progressView->setExportMessage(QStringLiteral("Exporting images..."));
}

void ExportEngine::updateExportProgress(quint64 index)
{
    if (!m_progressView || index >= quint64(m_imagesToExport.size()))
        return;
    const ImageObjectPtr image = std::as_const(m_imagesToExport).at(qsizetype(index));
    if (!image)
        return;
    // The final image in memory, or its thumbnail while it is evicted (the worker makes
    // it again before writing).
    QImage finalImage = image->finalImage();
    if (finalImage.isNull() && image->hasFinalImage())
        finalImage = image->finalThumbnail();
    if (!finalImage.isNull())
        m_progressView->setExportImage(CreateImageScaledToMaxSide(finalImage, 180, false));
    m_progressView->setExportMessage(
        QStringLiteral("Exporting image %1 out of %2:\n%3")
            .arg(QString::number(index + 1), QString::number(m_imagesToExport.size()), image->filename()));
    m_progressView->setExportProgressValue(double(index));
}

void ExportEngine::hideExportProgressView()
{
    if (m_progressView)
        m_progressView->hideExportProgressView();
}

QString ExportEngine::failedExportMessageText(qint64 count)
{
    return QStringLiteral("Failed to export %1 image(s)!").arg(count);
}

QString ExportEngine::failedExportInformativeText(QStringList& failedImages)
{
    const qsizetype n = failedImages.size();
    if (n > 10)
        failedImages.erase(failedImages.begin() + 10, failedImages.end());
    QString list = failedImages.join(QLatin1Char('\n'));
    if (n > 10)
        list += QStringLiteral("\n  ...and %1 more...").arg(n - 10);
    return QStringLiteral(
        "Sorry, could not export the following image(s). Possibly the original image format is not "
        "supported, or missing write permissions on the destination:\n%1")
        .arg(list);
}

void ExportEngine::finishedExport()
{
    const qsizetype failures = m_failedImages.size();
    if (failures != 0) {
        Alert alert;
        alert.style = Alert::Style::Critical;
        alert.messageText = failedExportMessageText(failures);
        // Each name says why its file could not be written where the system told, since the
        // alert's guess (format or permissions) is often not what happened.
        QStringList listed;
        for (qsizetype i = 0; i < failures; ++i) {
            const QString reason = m_failureReasons.value(i);
            listed << (reason.isEmpty() ? m_failedImages.at(i)
                                        : m_failedImages.at(i) + QStringLiteral(": ") + reason);
        }
        alert.informativeText = failedExportInformativeText(listed);
        AlertPresenter::run(alert);
        m_failedImages.clear();
        m_failureReasons.clear();
    }
    // A handler answers its own run only: a later run started without one must not call it
    // again (its captures may be gone by then).
    const CompletionHandler handler = std::exchange(m_exportCompletionHandler, nullptr);
    if (handler)
        handler(m_outputFileMap, m_failedImages);
    hideExportProgressView();
    m_exportFilePanel.reset();
    m_heldSheetExportType.reset();
    m_isExportInProgress = false;
}
