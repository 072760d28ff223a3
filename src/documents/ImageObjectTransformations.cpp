// Quarter and half turns and mirrors of a photo, and its crop and straighten.
#include "documents/ImageObject.h"
#include "documents/SettingsSignalHold.h"
#include "graphics/BitmapFunctions.h"
#include "graphics/BitmapTransforms.h"
#include "graphics/CropGeometry.h"
#include "platform/dispatch/SerialQueue.h"
#include "presets/ImageSettings.h"
#include "presets/ProcessingPreset.h"

#include <cmath>

namespace {

double degreesOf(const Number& angle)
{
    return angle && !angle->isNaN() ? angle->toDouble() : 0.0;
}

} // namespace

QImage ImageObject::transformedImage(const QImage& image, int32_t t)
{
    if (image.isNull())
        return image;
    switch (t) {
    case ImageObject::ImageTransformationRotateClockwise:
        return CreateImageRotatedBy90(image, true);
    case ImageObject::ImageTransformationRotateCounterClockwise:
        return CreateImageRotatedBy90(image, false);
    case ImageObject::ImageTransformationRotate180:
        return CreateImageRotatedBy180(image);
    case ImageObject::ImageTransformationMirrorLeftRight:
        return CreateFlippedImage(image, false);
    case ImageObject::ImageTransformationMirrorTopBottom:
        return CreateFlippedImage(image, true);
    default:
        return image;
    }
}

namespace {

// What the crop geometry reads of settings, without copying their effects and metadata.
SettingsValues cropSettingsOf(const ImageSettings& settings)
{
    SettingsValues v;
    if (const ProcessingPreset* processing = settings.processingPreset().get()) {
        v.processing = ProcessingPresetValues();
        v.processing->cropAspectRatio = processing->cropAspectRatio();
    }
    v.cropRect = settings.cropRect();
    v.straightenAngle = settings.straightenAngle();
    return v;
}

} // namespace

double ImageObject::cropAspectRatioFor(const ImageSettings& settings, QSizeF originalSize)
{
    return cropAspectRatioFor(cropSettingsOf(settings), originalSize);
}

double ImageObject::cropAspectRatioFor(const SettingsValues& settings, QSizeF originalSize)
{
    const std::optional<QString> ratio
        = settings.processing ? settings.processing->cropAspectRatio : std::nullopt;
    if (!ratio || *ratio == QLatin1String("Free"))
        return 0.0;
    if (*ratio == QLatin1String("Original"))
        return originalSize.height() > 0 ? originalSize.width() / originalSize.height() : 0.0;
    const QStringList parts = ratio->split(QStringLiteral(" x "));
    if (parts.size() != 2)
        return 0.0;
    const float w = float(Decimal::leadingValue(parts[0].toUtf8().constData()));
    const float h = float(Decimal::leadingValue(parts[1].toUtf8().constData()));
    const float q = w / h;
    // A ratio with a zero side (as "3 x 0" in a settings file) has no shape: free.
    return std::isfinite(q) && q > 0.0f ? double(q) : 0.0;
}

double ImageObject::cropAspectRatioAsFloat() const
{
    std::lock_guard lock(m_mutex);
    return m_settings ? cropAspectRatioFor(*m_settings, originalImageSize()) : 0.0;
}

QRectF ImageObject::cropRectFor(const ImageSettings& settings, QSizeF size)
{
    return cropRectFor(cropSettingsOf(settings), size);
}

QRectF ImageObject::cropRectFor(const SettingsValues& settings, QSizeF size)
{
    const double W = size.width();
    const double H = size.height();
    if (settings.cropRectIsDefined()) {
        const QRectF r = settings.cropRect;
        return QRectF(r.x() * W, r.y() * H, r.width() * W, r.height() * H);
    }
    return MaxCropRectForAngle(
        QRectF(0, 0, W, H), cropAspectRatioFor(settings, size), degreesOf(settings.straightenAngle));
}

QRectF ImageObject::cropRect() const
{
    // Read under the mutex: the photo's queue moves the crop during a turn.
    std::lock_guard lock(m_mutex);
    return m_settings ? cropRectFor(*m_settings, originalImageSize()) : QRectF();
}

QImage ImageObject::croppedImage(const QImage& original, const ImageSettings& settings)
{
    return croppedImage(original, cropSettingsOf(settings));
}

QImage ImageObject::croppedImage(const QImage& original, const SettingsValues& settings)
{
    if (original.isNull() || !settings.requiresCropStraighten())
        return original;
    const double radians = double(float(degreesOf(settings.straightenAngle))) * 3.141592653589793 / 180.0;
    return CreateStraightenedCroppedImage(
        radians, original, cropRectFor(settings, QSizeF(original.width(), original.height())));
}

QImage ImageObject::croppedOriginalImage() const
{
    const std::optional<SettingsValues> settings = settingsValues();
    const QImage original = originalImage();
    return settings ? croppedImage(original, *settings) : original;
}

void ImageObject::setCropRect(const QRectF& rect)
{
    const QSizeF size = originalImageSize();
    if (!m_settings || size.width() <= 0 || size.height() <= 0)
        return;
    changeSettings(SettingsSignalHold::Crop, [&](ImageSettings& settings) {
        settings.setCropRect(QRectF(rect.x() / size.width(), rect.y() / size.height(),
            rect.width() / size.width(), rect.height() / size.height()));
    });
    emit cropRectChanged();
    setNeedToAnalyzeOriginalImage(true);
    updateImageFromSettingsRefreshingAuto(false);
}

void ImageObject::setCropRectIfFits(const QRectF& rect)
{
    if (cropRectFitsInImage(rect))
        setCropRect(rect);
}

Number ImageObject::straightenAngle() const
{
    std::lock_guard lock(m_mutex);
    return m_settings ? m_settings->straightenAngle() : Number(Decimal(0));
}

void ImageObject::setStraightenAngle(const Number& degrees)
{
    if (!m_settings || degreesOf(degrees) == degreesOf(straightenAngle()))
        return;
    changeSettings(
        SettingsSignalHold::Crop, [&](ImageSettings& settings) { settings.setStraightenAngle(degrees); });
    emit straightenAngleChanged();
    setNeedToAnalyzeOriginalImage(true);
    updateImageFromSettingsRefreshingAuto(false);
}

void ImageObject::resetCropStraighten()
{
    if (!m_settings)
        return;
    changeSettings(SettingsSignalHold::Crop, [](ImageSettings& settings) { settings.resetCropStraighten(); });
    emit cropRectChanged();
    emit straightenAngleChanged();
    setNeedToAnalyzeOriginalImage(true);
    updateImageFromSettingsRefreshingAuto(false);
}

bool ImageObject::cropRectFitsInImage(const QRectF& rect) const
{
    const QSizeF size = originalImageSize();
    return CropRectFitsInImage(rect, size.width(), size.height(), degreesOf(straightenAngle()));
}

void ImageObject::adjustCropRectIfNecessary()
{
    if (!m_settings)
        return;
    {
        std::lock_guard lock(m_mutex);
        if (!m_settings->cropRectIsDefined())
            return;
    }
    const QRectF r = cropRect();
    const double q = cropAspectRatioAsFloat();
    if (q != 0.0 && r.height() > 0 && r.width() > 0) {
        const double c = r.width() / r.height();
        if (CompareWithPrecision(2, q, c) != 0 && CompareWithPrecision(2, q, 1.0 / c) != 0) {
            const QRectF fitted = RectWithAspectRatio(r, true, q);
            if (fitted != r)
                setCropRect(fitted);
        }
    }
    if (!cropRectFitsInImage(r))
        changeSettings(SettingsSignalHold::Crop, [](ImageSettings& settings) { settings.resetCropRect(); });
}

bool ImageObject::transformCropRect(int32_t t)
{
    if (!m_settings)
        return false;
    // The crop is read and moved in one step under the mutex, since this runs on the
    // photo's queue while the GUI thread may be editing the settings; the notifications
    // follow the unlock of the outermost scope holding the mutex.
    SignalsAfterUnlock lock(*this);
    if (!m_settings->cropRectIsDefined())
        return false;
    const QRectF r = cropRect();
    const QSizeF size = originalImageSize();
    const double W = size.width(), H = size.height();
    const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    QRectF moved = r;
    QSizeF turned = size;
    switch (t) {
    case ImageTransformationRotateClockwise:
        moved = QRectF(H - y - h, x, h, w);
        turned = QSizeF(H, W);
        break;
    case ImageTransformationRotateCounterClockwise:
        moved = QRectF(y, W - x - w, h, w);
        turned = QSizeF(H, W);
        break;
    case ImageTransformationRotate180:
        moved = QRectF(W - x - w, H - y - h, w, h);
        break;
    case ImageTransformationMirrorLeftRight:
        moved = QRectF(W - x - w, y, w, h);
        break;
    case ImageTransformationMirrorTopBottom:
        moved = QRectF(x, H - y - h, w, h);
        break;
    default:
        break;
    }
    if (turned.width() <= 0 || turned.height() <= 0)
        return false;
    changeSettings(SettingsSignalHold::Crop, [&](ImageSettings& settings) {
        settings.setCropRect(QRectF(moved.x() / turned.width(), moved.y() / turned.height(),
            moved.width() / turned.width(), moved.height() / turned.height()));
    });
    emitAfterUnlock([this] { emit cropRectChanged(); });
    setNeedToAnalyzeOriginalImage(true);
    updateImageFromSettingsRefreshingAuto(false);
    return true;
}

void ImageObject::applyTransformation(int32_t transformation, std::function<void(bool)> block)
{
    ImageObjectPtr self = weak_from_this().lock();
    if (!self || !m_processingSerialQueue) {
        applyTransformationWorker(transformation, block);
        return;
    }
    m_processingSerialQueue->async([self, transformation, block = std::move(block)] {
        self->applyTransformationWorker(transformation, block);
    });
}

void ImageObject::applyTransformationWorker(int32_t t, const std::function<void(bool)>& block)
{
    setIsProcessingFullImage(true);
    const ImageMemoryCache::Hold held = holdImages();
    // An evicted original is read again first (the hold keeps it in memory afterwards).
    const bool hadOriginal = isOriginalImageLoaded();
    originalImage();
    QImage original, final;
    QSize evictedFinalSize;
    uint64_t evictedFinalBytes = 0;
    quint64 startVersion = 0;
    {
        std::lock_guard lock(m_mutex);
        original = m_originalSlot->image();
        final = m_finalSlot->image();
        if (final.isNull() && m_finalSlot->isEvicted()) {
            // An evicted final image is not turned: it is made again from the turned
            // original when needed, at the turned size.
            evictedFinalSize = m_finalSlot->size();
            evictedFinalBytes = m_finalSlot->bytes();
            if (t == ImageTransformationRotateClockwise || t == ImageTransformationRotateCounterClockwise)
                evictedFinalSize.transpose();
        }
        startVersion = version();
    }
    QImage turnedOriginal = transformedImage(original, t);
    QImage turnedFinal = transformedImage(final, t);
    if ((!original.isNull() && turnedOriginal.isNull()) || (hadOriginal && original.isNull())) {
        // The turned picture could not be made (no memory for it, or the evicted original
        // could not be read again): the photo keeps its original, final image and crop as
        // they were.
        setIsProcessingFullImage(false);
        if (block)
            block(false);
        return;
    }
    original = QImage();
    final = QImage();
    {
        // The crop moves and the turned images are stored in one step, so the GUI thread
        // never sees a crop of one picture over the other.
        SignalsAfterUnlock lock(*this);
        const bool cropMoved = transformCropRect(t);
        // A settings change while the turn ran (beyond the crop's own move) means the
        // final image no longer matches the settings: it is made again later.
        const bool current = version() == startVersion + (cropMoved ? 1 : 0);
        if (!current)
            turnedFinal = QImage();
        releaseImageData();
        setOriginalImage(turnedOriginal);
        setFinalImage(turnedFinal);
        if (current && evictedFinalBytes > 0)
            m_finalSlot->markEvicted(evictedFinalSize, evictedFinalBytes);
        if (!turnedOriginal.isNull())
            m_appliedTransformations.append(t);
    }
    turnedOriginal = QImage();
    turnedFinal = QImage();
    setFlippedOriginalThumbnail(
        CreateImageScaledToMaxSide(originalImage(), unsigned(imageBrowserThumbnailSize()), true));
    incrementImageVersion();
    setIsProcessingFullImage(false);
    preparePreviewThumbnailImageProcessor();
    if (block)
        block(isOriginalImageLoaded() && hasFinalImage());
}

QList<int32_t> ImageObject::appliedTransformations() const
{
    std::lock_guard lock(m_mutex);
    return m_appliedTransformations;
}

void ImageObject::resetTransformations()
{
    // The reload and its analysis run on the photo's queue, after whatever work is
    // queued there (such as a thumbnail run on the same processor); the caller waits.
    auto reload = [this] {
        // A file that cannot be read again (moved or deleted since the import) leaves the
        // photo with the picture it had, rather than with none.
        const QImage previous = m_originalSlot->image();
        const bool previousEvicted = previous.isNull() && isOriginalImageEvicted();
        const QSize previousSize = m_originalSlot->size();
        const uint64_t previousBytes = m_originalSlot->bytes();
        const QImage previousThumbnail = flippedOriginalThumbnail();
        setOriginalImage(QImage());
        loadImageFromDiskWorkerWithCompletionBlock([](bool) {});
        if (!isOriginalImageLoaded()) {
            if (previousEvicted)
                m_originalSlot->markEvicted(previousSize, previousBytes);
            else
                setOriginalImage(previous);
            setFlippedOriginalThumbnail(previousThumbnail);
        } else {
            std::lock_guard lock(m_mutex);
            m_appliedTransformations.clear();
        }
    };
    if (m_processingSerialQueue)
        m_processingSerialQueue->sync(reload);
    else
        reload();
    resetCropStraighten();
}
