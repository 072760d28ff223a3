#pragma once

#include "documents/ImageObject.h"
#include "platform/appkit/FileOverwriteRule.h"
#include "presets/ExportPresetValues.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class ExportEncodeAhead;
class ExportPreset;
using ExportPresetPtr = std::shared_ptr<ExportPreset>;
class ExportProgressView;
class ExportSheet;

// The export types of the export sheet.
inline const QString FileExportTypeDirectory = QStringLiteral("Export to directory:");
inline const QString FileExportTypeOriginalLocation = QStringLiteral("Export to the original location");
inline const QString FileExportTypeReplaceOriginals = QStringLiteral("Replace original files");

// How exports into the temporary directory are written.
enum TemporaryExportQuality : qint64 {
    TemporaryExportQualityTIFF = 0,
    TemporaryExportQualityDefault = 1,
    TemporaryExportQualitySocialMedia = 2,
};

// Turns photos into files, one export run at a time: the entry points (through
// the export sheet, into a given directory, into the temporary directory, the
// settings files), the run on a worker thread with its progress view, abort and
// failure alert, and where each file goes, what it is called, and what happens
// when a file of that name exists.
class ExportEngine : public QObject {
    Q_OBJECT

public:
    // Exported path to original path, and the file names of the originals that failed.
    using CompletionHandler
        = std::function<void(const QMap<QString, QString>& outputFileMap, const QStringList& failedImages)>;
    using SettingsCompletionHandler = std::function<void(bool success)>;
    // The settings-file write of one photo (the photo's own), with the shared overwrite word.
    using SettingsWriter = std::function<bool(const ImageObjectPtr& image,
        const std::optional<QString>& directory, bool copyOriginalFile, quint64* fileOverwriteCode)>;

    static ExportEngine& sharedExportEngine();
    ~ExportEngine() override;
    static quint64 maxSocialMediaExportEdgeSize() { return 2000; }

    // Entry points; GUI thread. A call while a run is in progress is refused with
    // an alert and never calls its handler.
    // Through the export sheet, into the chosen directory (asked for when none is remembered).
    void exportImages(const QList<ImageObjectPtr>& images, CompletionHandler completionHandler);
    // Default configuration, numbered names on collisions.
    void exportImages(
        const QList<ImageObjectPtr>& images, const QString& directory, CompletionHandler completionHandler);
    // Into the "Export" folder of the process's temporary directory.
    void exportImagesToTemporaryLocation(
        const QList<ImageObjectPtr>& images, qint64 quality, CompletionHandler completionHandler);
    // The settings files only, beside each original (no directory) or into the
    // directory, optionally beside copies of the originals; returns at once and
    // calls the handler on the worker thread.
    void exportSettingsForImages(const QList<ImageObjectPtr>& images, bool copyOriginalFiles,
        const std::optional<QString>& directory, SettingsCompletionHandler completionHandler);
    // Reads the confirmed sheet and starts the run.
    void continueAfterExportFilePanelWithImages(const QList<ImageObjectPtr>& images);
    // Asks the running export to stop before its next photo.
    void abortExport();
    bool isExportInProgress() const { return m_isExportInProgress.load(); }

    // The run: checks the directory, shows the progress view and starts the
    // worker. GUI thread.
    void exportImages(const QList<ImageObjectPtr>& images, const std::optional<QString>& directory,
        const std::optional<QString>& replicationRoot, const ExportPresetPtr& exportPreset,
        quint64 fileOverwriteCode);
    // Queues the photos without a final image for processing.
    void processUnfinishedImages(const QList<ImageObjectPtr>& images);
    // The photos without a final image, in order; empty when there are none.
    static QList<ImageObjectPtr> unfinishedImagesWithinImages(const QList<ImageObjectPtr>& images);

    // The directory of the type (0: the export directory): the remembered one, or
    // the user's choice in a directory panel, then remembered; none when cancelled.
    static std::optional<QString> directoryOfType(qint32 type, const QString& panelMessage);

    // What the engine uses of the rest of the application, set up by it (and by tests).
    void setExportSheetFactory(std::function<std::unique_ptr<ExportSheet>()> factory);
    void setProgressView(ExportProgressView* view) { m_progressView = view; }
    // Queues photos for processing and tells whether processing is going on
    // (the batch processor's).
    void setImageProcessing(
        std::function<void(const QList<ImageObjectPtr>&)> processImages, std::function<bool()> isProcessing);
    // The export preset the sheet's advanced view edits.
    void setCurrentExportPresetProvider(std::function<ExportPresetPtr()> provider);
    void setSettingsWriter(SettingsWriter writer);

    // The state of the current (or last) run.
    QList<ImageObjectPtr> imagesToExport() const { return m_imagesToExport; }
    QMap<QString, QString> outputFileMap() const { return m_outputFileMap; }
    QStringList failedImages() const { return m_failedImages; }
    bool exportForSocialMedia() const { return m_exportForSocialMedia; }
    ExportSheet* exportFilePanel() const { return m_exportFilePanel.get(); }

    // Message texts of the run.
    static QString failedExportMessageText(qint64 count);
    static QString failedExportInformativeText(QStringList& failedImages);

    // A new preset each time: JPEG at quality 80, no size constraint, files
    // named after their originals.
    static ExportPresetPtr defaultExportConfiguration();

    // The folder an exported file of the original goes to: the original's own
    // folder without a directory; with a replication root, the original's
    // folders below the root repeated inside the directory (created).
    QString targetDirectoryForOriginalPath(const QString& originalPath,
        const std::optional<QString>& directory, const std::optional<QString>& replicationRoot) const;
    // The file name built from the preset's tokens, with extension and case settled.
    QString filenameForImage(
        const ImageObject& image, const ExportPreset& preset, quint64 sequenceNumber) const;
    QString filenameWithExtensionForFilename(
        const QString& filename, const QString& originalPath, const ExportPreset& preset) const;
    // The path to write, or nothing when the photo is to be left out: the shared
    // FileOverwriteRule, which may ask the user and change the word.
    static std::optional<QString> finalExportPathWithUserOverwriteHandlingForPath(
        const QString& path, quint64* overwriteCode);
    // The names a drag out of the browser promises for the photos, one each, in order.
    QStringList uniqueOutputFilenamesForImages(
        const QList<ImageObjectPtr>& images, const QString& directory) const;

    // The export type of the export sheet the engine holds, while it holds one
    // (taken when a run starts, so the worker never reads the sheet).
    std::optional<QString> heldSheetExportType() const { return m_heldSheetExportType; }
    void setHeldSheetExportType(const std::optional<QString>& type) { m_heldSheetExportType = type; }

private:
    ExportEngine();
    bool refuseWhileExporting();
    // The worker's part; it works from the preset's values taken when the run started,
    // so edits of the preset meanwhile neither race with it nor change it.
    void performExportImages(ExportEncodeAhead& ahead, const std::optional<QString>& directory,
        const std::optional<QString>& replicationRoot, const ExportPresetValues& exportPreset,
        quint64 fileOverwriteCode);
    void waitUntilFinalImagesAreReady(ExportEncodeAhead& ahead);
    // Sleeps until the batch processor has drained its queue (or every photo of the run has
    // its final image) or the run is stopped; false when stopped. At each wake the photos
    // whose final images are ready by then start to be made ahead.
    bool waitWhileProcessing(ExportEncodeAhead& ahead);
    // Wakes a worker in waitWhileProcessing to look again: a job of the batch processor
    // finished, it drained, or a stop.
    void wakeWaitingWorker();
    void showExportProgressViewWithImageCount(quint64 count);
    void updateExportProgress(quint64 index);
    void hideExportProgressView();
    void finishedExport();
    void askForProcessing(const QList<ImageObjectPtr>& images);

    std::optional<QString> m_heldSheetExportType;
    QList<ImageObjectPtr> m_imagesToExport;
    QMap<QString, QString> m_outputFileMap;
    QStringList m_failedImages;
    QStringList m_failureReasons; // beside m_failedImages: the system's reason, or empty
    std::unique_ptr<ExportSheet> m_exportFilePanel;
    std::atomic<bool> m_abortOperation { false };
    bool m_exportForSocialMedia = false;
    CompletionHandler m_exportCompletionHandler;
    std::atomic<bool> m_isExportInProgress { false };

    std::function<std::unique_ptr<ExportSheet>()> m_sheetFactory;
    ExportProgressView* m_progressView = nullptr;
    std::function<void(const QList<ImageObjectPtr>&)> m_processImages;
    std::function<bool()> m_isProcessing;
    std::mutex m_waitMutex;
    std::condition_variable m_waitCondition;
    quint64 m_wakes = 0; // under m_waitMutex
    std::function<ExportPresetPtr()> m_currentExportPreset;
    SettingsWriter m_settingsWriter;
};
