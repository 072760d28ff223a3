#pragma once

#include "documents/BatchImage.h"
#include "documents/ImageMemoryCache.h"
#include "platform/foundation/Decimal.h"
#include "presets/SettingsValues.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class ExportPreset;
class Image;
class ImageMetadata;
class ImageSettings;
class ProcessingPreset;
class QTimer;
class UserPreset;
class SerialQueue;
namespace GLMCPP {
class ImageProcessor;
}

class ImageObject;
// Photos are compared by identity and shared, never copied implicitly.
using ImageObjectPtr = std::shared_ptr<ImageObject>;

// The document of one imported photo: the path of its original, the original and the
// processed image with their 400-pixel thumbnails (guarded by the photo's recursive
// mutex), the version counter that rises on every change of the result, the processing
// flags, and the photo's own serial queue on which its loading, analysis and processing
// run. Always held by an ImageObjectPtr: the work on the queue keeps the photo alive.
class ImageObject : public QObject, public BatchImage, public std::enable_shared_from_this<ImageObject> {
    Q_OBJECT
    Q_PROPERTY(QString path READ path NOTIFY pathChanged)
    Q_PROPERTY(QString filename READ filename WRITE setFilename NOTIFY pathChanged)
    Q_PROPERTY(quint64 version READ version WRITE setVersion NOTIFY versionChanged)
    Q_PROPERTY(bool isProcessingFullImage READ isProcessingFullImage WRITE setIsProcessingFullImage NOTIFY
            isProcessingFullImageChanged)
    Q_PROPERTY(bool isProcessingThumbnail READ isProcessingThumbnail WRITE setIsProcessingThumbnail NOTIFY
            isProcessingThumbnailChanged)
    Q_PROPERTY(bool isAnalyzingOriginalImage READ isAnalyzingOriginalImage WRITE setIsAnalyzingOriginalImage
            NOTIFY isAnalyzingOriginalImageChanged)

public:
    // A photo without a path: it has no queue (nor settings) and holds zero values only.
    ImageObject();
    // A photo of the file at path; nothing is read from disk.
    explicit ImageObject(const QString& path);
    ~ImageObject() override;

    // A shared photo. Whichever thread drops the last reference (often the photo's own
    // queue, at the end of its work), the object is destroyed on the GUI thread, where
    // it lives as a QObject.
    static ImageObjectPtr create(const QString& path);
    // A second document of the same photo: same path, settings content, images (as
    // their own copies), version and view state; its own queue and no work in progress.
    ImageObjectPtr copy() const;

    // What full processing holds at its peak per pixel: the cropped original, the record's
    // RGBA bytes, its Lab planes and the working planes of the detail filters, and the result.
    static constexpr uint64_t kProcessBytesPerPixel = 4 + 4 + 12 + 12 + 4;

    // A photo whose width or height exceeds this is not loaded.
    static quint64 maxSupportedImageEdgeSize() { return 20000; }
    // The long edge of the browser thumbnails and of the preview thumbnail.
    static quint64 imageBrowserThumbnailSize() { return 400; }
    // The file types that can be imported (MIME names, camera raw included).
    static QStringList supportedImportFileTypes();

    QString path() const;
    // The file name of the path without its extension.
    QString filename() const;
    // Renames the photo in memory: the path gets the new base name and keeps its
    // directory and extension; the file on disk keeps its name.
    void setFilename(const QString& name);

    // The properties of the original file; null until a load has read them. The load
    // replaces the object, so holders keep the one they read.
    std::shared_ptr<ImageMetadata> metadata() const;
    ImageMetadata* metadataObject() const { return metadata().get(); }
    // Stores a copy of the given metadata (none for null).
    void setMetadata(const ImageMetadata* metadata);

    // The photo's editable settings (null for a photo without a path). The object is
    // never replaced, only changed in place; changes from any thread are made under
    // mutex(), so that the GUI thread and the photo's queue never write it at once.
    std::shared_ptr<ImageSettings> settings() const { return m_settings; }
    ImageSettings* settingsObject() const { return m_settings.get(); }

    // The automatic values found by the analysis (a preset configured full Auto at
    // creation; null for a photo without a path). Changed in place by the analysis.
    std::shared_ptr<ProcessingPreset> autoProcessingPreset() const;
    ProcessingPreset* autoProcessingPresetObject() const { return autoProcessingPreset().get(); }
    // Takes the values of the given preset into the photo's own one (none for null).
    void setAutoProcessingPreset(const ProcessingPreset* preset);

    SerialQueue* processingSerialQueue() const { return m_processingSerialQueue.get(); }

    // The four images, each read and written under the photo's mutex. A getter hands
    // out its own reference, valid after a concurrent replacement; null when absent.
    // The original and the final image live in the process's ImageMemoryCache: an
    // original evicted from it is read again from the file here (with the turns and
    // mirrors made since the load), so this may take a while; the final image is the
    // one in memory only (see hasFinalImage and finalImageForExport).
    QImage originalImage() const;
    QImage finalImage() const;
    // Whether the photo has a final image of its current settings, in memory or evicted
    // (then made again by full processing when needed).
    bool hasFinalImage() const;
    // The two thumbnails bottom row first, as they are made and stored: each call mirrors
    // the kept upright thumbnail anew (every photo keeps one copy of each thumbnail).
    QImage flippedOriginalThumbnail() const;
    QImage flippedFinalThumbnail() const;
    // The two thumbnails upright (top row first), for views that draw y-down. Each is
    // made once when its flipped twin is stored, so every call hands out the same
    // picture (same cacheKey()) until the thumbnail changes.
    QImage originalThumbnail() const;
    QImage finalThumbnail() const;
    // Each setter stores the image only when it is another image than the stored one.
    void setOriginalImage(const QImage& image);
    void setFinalImage(const QImage& image);
    void setFlippedOriginalThumbnail(const QImage& image);
    // Also asks the browser to redraw the cell when a new image is stored and the
    // browser shows the final thumbnail.
    void setFlippedFinalThumbnail(const QImage& image);

    // The original was loaded: in memory, or evicted and read again when needed.
    bool isOriginalImageLoaded() const;
    // Whether the original or the final image is evicted from memory right now.
    bool isOriginalImageEvicted() const;
    bool isFinalImageEvicted() const;

    // Holds the original and the final image in memory for the work that uses them:
    // waits until they fit into the memory budget beside the other work (see
    // ImageMemoryCache); the held pictures are never evicted until the hold ends.
    ImageMemoryCache::Hold holdImages() const;
    // Keeps the pictures in memory from eviction without waiting: the photo the preview shows.
    ImageMemoryCache::Hold keepImagesInMemory() const;
    // Makes evicted pictures again on the photo's queue, for the preview (and for an
    // export, only the final image): the original read from its file, the final image by
    // full processing. Nothing when none is evicted.
    void restoreEvictedImages(bool original = true);
    // The final image held for an export: made again by full processing (on the photo's
    // queue, waiting for it) when it was evicted. Null when the photo has no final image
    // or the processing's result was discarded.
    QImage finalImageForExport(ImageMemoryCache::Hold& hold);
    QSizeF originalImageSize() const;
    QSizeF finalImageSize() const;
    QRectF originalImageRect() const;
    // "640 x 480"; "0 x 0" when the original is not loaded.
    QString originalImageSizeAsString() const;
    QString imageSizeAsString(bool finalImage) const;
    // The processed preview thumbnail as the processor's latest run wrote it (with the
    // RGB histograms, without Lab planes); every run writes a record of its own, so later
    // runs on the photo's queue neither change nor free one handed out. Null when there is
    // no processor.
    std::shared_ptr<const Image> finalThumbnailImage() const;

    // Drops the original, its thumbnail and the final image.
    void releaseImageData();
    // Drops the final image; the final thumbnail stays.
    void releaseFinalImageData();

    // Asks the browser to redraw this photo's cell: posts to the GUI thread, which
    // announces it through ImageRefreshNotifier::refreshImageRequested unless the photo
    // is gone by then. Callable from any thread.
    void refreshImageInBrowser();

    quint64 version() const { return m_version.load(); }
    void setVersion(quint64 version);
    bool isProcessingFullImage() const { return m_isProcessingFullImage.load(); }
    void setIsProcessingFullImage(bool on);
    bool isProcessingThumbnail() const { return m_isProcessingThumbnail.load(); }
    void setIsProcessingThumbnail(bool on);
    bool isAnalyzingOriginalImage() const { return m_isAnalyzingOriginalImage.load(); }
    void setIsAnalyzingOriginalImage(bool on);
    bool needToAnalyzeOriginalImage() const { return m_needToAnalyzeOriginalImage.load(); }
    void setNeedToAnalyzeOriginalImage(bool on) { m_needToAnalyzeOriginalImage = on; }
    bool showsOriginalInBrowser() const { return m_showsOriginalInBrowser.load(); }
    void setShowsOriginalInBrowser(bool on) { m_showsOriginalInBrowser = on; }
    // The point of the photo (fractions of its width and height) that the zoomed
    // preview shows at its centre; GUI thread only.
    QPointF centeredImagePoint() const { return m_centeredImagePoint; }
    void setCenteredImagePoint(QPointF point) { m_centeredImagePoint = point; }

    // Loads the photo on its queue and then calls the block there with whether the
    // photo has an original image. Returns at once.
    void loadImageFromDiskCompletionBlock(std::function<void(bool)> block);
    // The load itself, on the calling thread: reads the file and its properties once,
    // refuses photos with an edge over maxSupportedImageEdgeSize (read from the header,
    // before decoding), applies the EXIF orientation and unequal resolutions, makes the
    // flipped thumbnail and analyses the photo. Calls the block (if any) exactly once.
    void loadImageFromDiskWorkerWithCompletionBlock(const std::function<void(bool)>& block);
    // The automatic analysis of the cropped original; on the calling thread.
    void analyzeOriginalImage();
    // The original straightened and cropped as the settings require: the original
    // itself when they require neither; null without an original or when the crop
    // does not meet the straightened picture.
    QImage croppedOriginalImage() const;

    // ---- Settings and their history (ImageObjectSettingsHistory.cpp) ----

    // The settings as one plain value taken under the photo's mutex: what a run on the
    // photo's queue, an export or an undo step works from while the GUI thread goes on
    // editing. No object is made and nothing is announced. Absent without settings.
    std::optional<SettingsValues> settingsValues() const;
    // Settings objects of their own made from that value on the calling thread; null
    // without settings.
    std::shared_ptr<ImageSettings> copyOfSettings() const;
    // The histories, oldest first, as values and as settings objects made from them on
    // the calling thread.
    QList<SettingsValues> imageSettingsUndoHistoryValues() const;
    QList<SettingsValues> imageSettingsRedoHistoryValues() const;
    QList<std::shared_ptr<ImageSettings>> imageSettingsUndoHistory() const;
    QList<std::shared_ptr<ImageSettings>> imageSettingsRedoHistory() const;

    // Raises the version by one, records a copy of the settings as the latest undo
    // entry and empties the redo history.
    void incrementImageVersion();
    // The one entry after any change of the settings: drops the final image,
    // re-applies the automatic values when asked, raises the version and re-arms
    // the thumbnail timer.
    void updateImageFromSettingsRefreshingAuto(bool refreshAuto);
    // Makes the settings equal to the given ones, then the update (refreshing no
    // automatic values): how Undo and Redo put a photo back into an earlier state.
    void restoreSettings(const ImageSettings& settings);
    void restoreSettings(const SettingsValues& settings);
    // A gesture (a slider drag from press to release) keeps one history entry:
    // while it lasts, its first update appends the entry and later ones replace it.
    // Versions still rise and the thumbnail still follows on every update.
    void beginSettingsGesture();
    void endSettingsGesture();
    // One entry back or forward in the settings history; nothing at either end.
    void undoLastImageSettingsChange();
    void redoLastImageSettingsChange();
    // Applies the processing, effects and metadata that the preset defines.
    void applyUserPreset(const UserPreset& preset);
    // Makes the pixel at point (cropped original, y from the top) neutral gray
    // through the colour-correction group; then the update of any settings change
    // (final image dropped, version raised, one history entry, thumbnail re-armed).
    void setGrayImagePoint(QPointF point);
    void resetAdjustments();
    // Adjustments and effects reset, the original read again, crop and straighten reset.
    void restoreOriginal();
    void removeEffectsAtIndexes(const std::vector<quint64>& indexes);
    void removeEffectsWithTypeIndexes(const std::vector<int32_t>& effectTypes);
    void clearEffects();

    // The settings file of an original: its path with ".glmconfig" appended.
    static QString settingsFilePathForPath(const QString& path);
    // Reads the photo's settings file into its settings; false when there is none
    // or it cannot be read. Neither the version nor the histories change.
    bool readSettingsFromFile();
    // Writes the settings file beside the original (no directory) or into the
    // directory, there optionally beside a copy of the original. A copy that
    // collides with an existing file is settled through the overwrite word.
    bool exportImageSettingsToDirectory(
        const std::optional<QString>& directory, bool copyOriginalFile, quint64* fileOverwriteCode);

    // ---- Processing (ImageObjectProcessing.cpp) ----

    // Full processing on the photo's queue; returns at once. The block gets true.
    void processImageCompletionBlock(std::function<void(bool)> block);
    // Makes the final image and its thumbnail on the calling thread; stores them only
    // when no change raised the version meanwhile. Calls the block (if any) with true.
    void processImageWorkerCompletionBlock(const std::function<void(bool)>& block);
    // The original enhanced by the automatic filter chain, opaque sRGB; null
    // without an original.
    QImage createImageAutoEnhancedWithCoreImage() const;
    // The settings' effects rendered one after the other over image, each laid over
    // the result so far with its opacity and blending mode; image itself without effects.
    QImage imageWithAppliedEffects(const QImage& image, double scaleFactor) const;
    static QImage imageWithAppliedEffects(
        const QImage& image, double scaleFactor, const ImageSettings& settings);
    static QImage imageWithAppliedEffects(
        const QImage& image, double scaleFactor, const SettingsValues& settings);

    // A new thumbnail processor over the current cropped original, then one run.
    void preparePreviewThumbnailImageProcessor();
    // One run of the thumbnail processor; stores the flipped final thumbnail.
    void reprocessPreviewThumbnail();
    // (Re-)arms the GUI thread's one-shot timer that coalesces edits into one
    // thumbnail run; nothing while there is no thumbnail processor. Any thread.
    void runPreviewThumbnailReprocessTimer(double seconds);
    void reprocessPreviewThumbnailFromTimer();
    void stopPreviewThumbnailReprocessTimer();
    void cleanThumbnailProcessor();
    bool hasPreviewThumbnailImageProcessor() const;
    bool isPreviewThumbnailReprocessTimerActive() const;

    // ---- Transformations, crop and straighten (ImageObjectTransformations.cpp) ----

    // Quarter and half turns and mirrors of the original and the final image.
    enum ImageTransformation : int32_t {
        ImageTransformationNone = 0,
        ImageTransformationRotateClockwise = 1,
        ImageTransformationRotateCounterClockwise = 2,
        ImageTransformationRotate180 = 3,
        ImageTransformationMirrorLeftRight = 4,
        ImageTransformationMirrorTopBottom = 5,
    };
    // The transformation on the photo's queue; returns at once.
    void applyTransformation(int32_t transformation, std::function<void(bool)> block);
    // The transformation on the calling thread; the block gets whether both an
    // original and a final image are present afterwards, and false when the turned
    // picture could not be made (the photo then stays as it was).
    void applyTransformationWorker(int32_t transformation, const std::function<void(bool)>& block);
    // Carries a defined crop through the transformation of the current original; true
    // when it moved one (which raises the version).
    bool transformCropRect(int32_t transformation);
    // Reads the original again from disk (on the photo's queue, waiting for it) and
    // resets crop and straighten.
    void resetTransformations();
    // The turns and mirrors made to the original since it was read from disk, in
    // order (undoing a reset that reads it again applies them once more).
    QList<int32_t> appliedTransformations() const;

    // The crop in pixels of the original (top-left origin, y down): the settings'
    // rectangle, or the default one for the aspect ratio and straighten angle.
    QRectF cropRect() const;
    void setCropRect(const QRectF& rect);
    void setCropRectIfFits(const QRectF& rect);
    Number straightenAngle() const;
    void setStraightenAngle(const Number& degrees);
    void resetCropStraighten();
    bool cropRectFitsInImage(const QRectF& rect) const;
    // Re-fits a defined crop to the aspect ratio; drops it when it no longer fits.
    void adjustCropRectIfNecessary();
    // The crop aspect ratio as width / height; 0 for free or not defined.
    double cropAspectRatioAsFloat() const;
    // The same, for given settings and an original of the given picture or size.
    static QImage croppedImage(const QImage& original, const ImageSettings& settings);
    static QRectF cropRectFor(const ImageSettings& settings, QSizeF originalSize);
    static double cropAspectRatioFor(const ImageSettings& settings, QSizeF originalSize);
    static QImage croppedImage(const QImage& original, const SettingsValues& settings);
    static QRectF cropRectFor(const SettingsValues& settings, QSizeF originalSize);
    static double cropAspectRatioFor(const SettingsValues& settings, QSizeF originalSize);

    // The value of one information token of the file-name pattern ("camera model",
    // "date (YYYY-MM-DD)"...); tokenExists tells whether the text names a token at all.
    std::optional<QString> stringForInfoToken(const QString& token, bool* tokenExists) const;

    // ---- Export (ImageObjectExport.cpp) ----

    // Writes one exported file: the bytes of encodedExportFile, written by
    // writeEncodedExportFile. The social-media limit reaches it through the preset.
    // A write that fails gives the system's reason in reason when it has one.
    bool exportImageToPath(
        const QString& path, const ExportPreset& preset, bool forSocialMedia, QString* reason = nullptr);
    // The final image (taken under the lock) sized for the preset's constraint:
    // itself when it need not shrink; null without a final image or when the
    // constraint gives no size (the export of the photo then fails).
    QImage resizedExportImage(const ExportPreset& preset);
    QImage resizedExportImage(const QImage& image, const ExportPreset& preset);
    // Writes the image in the preset's format with the photo's metadata, upright
    // (orientation 1), with the preset's quality and TIFF compression; the
    // file replaces an existing one only once it is complete. Optionally gives
    // the file the original's date. False when nothing could be written.
    bool exportImage(const QImage& image, const QString& path, const ExportPreset& preset);
    // The bytes exportImage would write for the image, made in memory; empty
    // when it would write nothing. The trials of the file-size search use it.
    QByteArray encodedExportImage(const QImage& image, const ExportPreset& preset);
    // The bytes exportImageToPath would write for the preset, made in memory (the
    // final image made again first when evicted); empty when it would write nothing.
    QByteArray encodedExportFile(const ExportPreset& preset);
    // Writes such bytes as exportImage writes its file: replacing an existing one
    // only once complete, optionally with the original's date. False for none.
    bool writeEncodedExportFile(const QByteArray& bytes, const QString& path, QString* reason = nullptr);
    // The picture the browser puts on the clipboard and drags out: the final
    // image, or the original while there is none.
    QImage generatePasteboardImage() const;

    // The picture corrected for an EXIF orientation (1 to 8) and unequal horizontal
    // and vertical resolutions; null when the drawing fails.
    static QImage createOrientedImage(const QImage& image, int orientation, float dpiWidth, float dpiHeight);
    // The picture under one of the transformations (any other code: the picture itself).
    static QImage transformedImage(const QImage& image, int32_t transformation);

    // The photo's lock: guards the images and makes settings updates one step
    // with respect to them. Recursive, since setters run inside such updates.
    std::recursive_mutex& mutex() const { return m_mutex; }

signals:
    void pathChanged();
    void metadataChanged();
    void autoProcessingPresetChanged();
    void versionChanged();
    void isProcessingFullImageChanged();
    void isProcessingThumbnailChanged();
    void isAnalyzingOriginalImageChanged();
    void settingsAboutToChange();
    void settingsChanged();
    void cropRectChanged();
    void straightenAngleChanged();

private:
    // Holds m_mutex as a lock_guard does; the notifications queued with emitAfterUnlock while
    // it is held are sent once the outermost such lock on this thread has let the mutex go, so
    // that no receiver runs under it (collect, unlock, emit). A plain lock_guard scope never
    // calls into one of these.
    class SignalsAfterUnlock {
    public:
        explicit SignalsAfterUnlock(const ImageObject& photo);
        ~SignalsAfterUnlock();
        SignalsAfterUnlock(const SignalsAfterUnlock&) = delete;
        SignalsAfterUnlock& operator=(const SignalsAfterUnlock&) = delete;

    private:
        const ImageObject& m_photo;
    };
    // Queues a notification for the end of the outermost SignalsAfterUnlock of this thread;
    // sent at once when none is held.
    void emitAfterUnlock(std::function<void()> notify) const;
    // Writes the settings under the mutex with their own notifications held back; after the
    // unlock those of the parts written (SettingsSignalHold::Part) are sent.
    void changeSettings(int parts, const std::function<void(ImageSettings&)>& change);
    // Raises the version under the mutex held by the caller; versionChanged follows the unlock.
    void raiseVersionLocked();
    // Brings back settings of the history: the settings, the dropped final image and the
    // raised version in one step, the notifications after it.
    void restoreSettingsFromHistory(const SettingsValues& entry);

    // The export write's file type for the preset, and the photo's metadata made
    // ready for the file (upright, quality, software, compression) as its
    // property dictionary; none when the preset's format cannot be written.
    std::optional<QString> exportTypeAndProperties(const ExportPreset& preset, QVariantMap& dictionary);

    // Keeps the upright twin of a flipped thumbnail, unless the flipped one is the one
    // stored last (same pixels, told by its cache key): changed tells which.
    static void storeThumbnail(QImage& upright, qint64& flippedKey, const QImage& flipped, bool* changed);
    // Reads the evicted original again from its file as the load made it, with the
    // transformations since; null when the file no longer gives the same picture.
    QImage reloadEvictedOriginal() const;
    // Full processing that keeps its final image held in hold for the caller.
    void processImageKeepingFinal(ImageMemoryCache::Hold* hold);
    void replaceMetadata(std::shared_ptr<ImageMetadata> metadata);

    mutable std::recursive_mutex m_mutex;
    QList<int32_t> m_appliedTransformations; // under m_mutex
    mutable int m_signalsAfterUnlockDepth = 0; // under m_mutex
    mutable std::vector<std::function<void()>> m_signalsAfterUnlock; // under m_mutex
    std::unique_ptr<SerialQueue> m_processingSerialQueue;
    std::unique_ptr<GLMCPP::ImageProcessor> m_previewThumbnailImageProcessor; // under m_mutex
    std::unique_ptr<Image> m_thumbnailSourceRecord; // of the processor, under m_mutex
    // The record the latest run wrote, handed out as it is; under m_mutex.
    std::shared_ptr<const Image> m_finalThumbnailRecord;
    QTimer* m_previewThumbnailReprocessTimer = nullptr; // GUI thread; child of this
    QList<SettingsValues> m_imageSettingsUndoHistory; // under m_mutex
    QList<SettingsValues> m_imageSettingsRedoHistory; // under m_mutex
    bool m_inSettingsGesture = false; // under m_mutex
    bool m_gestureEntryRecorded = false; // under m_mutex
    std::atomic<bool> m_needToAnalyzeOriginalImage { false };
    std::atomic<bool> m_isProcessingFullImage { false };
    std::atomic<bool> m_isProcessingThumbnail { false };
    std::atomic<bool> m_isAnalyzingOriginalImage { false };
    std::atomic<bool> m_showsOriginalInBrowser { false };
    std::shared_ptr<ImageSettings> m_settings;
    std::shared_ptr<ImageMetadata> m_metadata; // under m_mutex
    std::shared_ptr<ProcessingPreset> m_autoProcessingPreset; // under m_mutex
    // The original and the final image, in the process's cache of pictures.
    ImageMemoryCache::SlotPtr m_originalSlot;
    ImageMemoryCache::SlotPtr m_finalSlot;
    // How the load made the original from the file, so that an evicted one is made the
    // same way: the EXIF orientation applied (0: none) and the resolutions. Under m_mutex.
    QString m_loadedFile; // the file read, which a rename in memory does not change
    int m_loadOrientation = 0;
    float m_loadDpiWidth = 0;
    float m_loadDpiHeight = 0;
    mutable std::mutex m_reloadMutex; // one reload of the original at a time
    QImage m_originalThumbnail; // upright, under m_mutex
    QImage m_finalThumbnail;
    qint64 m_flippedOriginalThumbnailKey = 0; // cache key of the flipped picture stored
    qint64 m_flippedFinalThumbnailKey = 0;
    QString m_path; // under m_mutex: renamed on the GUI thread, read by the queue
    std::atomic<quint64> m_version { 0 };
    QPointF m_centeredImagePoint;
};
