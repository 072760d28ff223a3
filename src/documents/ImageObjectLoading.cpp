// Loading a photo from its file and the automatic analysis of the loaded original.
#include "documents/ImageMetadata.h"
#include "documents/ImageObject.h"
#include "engine/BandRunner.h"
#include "engine/Image.h"
#include "engine/ImageProcessor.h"
#include "graphics/BitmapFunctions.h"
#include "graphics/BitmapTransforms.h"
#include "platform/dispatch/MemoryBudget.h"
#include "platform/dispatch/SerialQueue.h"
#include "platform/foundation/Log.h"
#include "platform/imageio/ImageSource.h"
#include "presets/ImageSettings.h"
#include "presets/ProcessingPreset.h"

#include <QTransform>
#include <QVariantMap>
#include <cmath>
#include <utility>

namespace {

// What a load holds at its peak per pixel: the decoded picture, its oriented copy, and
// the analysis record with its RGBA bytes and Lab planes.
constexpr uint64_t kLoadBytesPerPixel = 4 + 4 + 4 + 12 + 8;

// The stretch of unequal resolutions: pixels wider than tall are stretched horizontally,
// taller than wide vertically. With only one resolution known, the pixels are square.
std::pair<float, float> resolutionStretch(float dpiW, float dpiH)
{
    float sx = 1.0f, sy = 1.0f;
    if (dpiW > 0 && dpiH > 0) {
        if (dpiW < dpiH)
            sx = dpiH / dpiW;
        if (dpiH < dpiW)
            sy = dpiW / dpiH;
    }
    return { sx, sy };
}

// The size a picture of the file's size gets once stretched for unequal resolutions.
QSizeF stretchedSize(const QSize& size, const std::shared_ptr<ImageMetadata>& meta)
{
    const auto [sx, sy] = meta
        ? resolutionStretch(float(meta->dpiWidth().value_or(0.0)), float(meta->dpiHeight().value_or(0.0)))
        : std::pair { 1.0f, 1.0f };
    return QSizeF(double(size.width()) * double(sx), double(size.height()) * double(sy));
}

// Whether a picture of the size, once stretched, has an edge over the limit.
bool exceedsEdgeLimit(const QSize& size, const std::shared_ptr<ImageMetadata>& meta, int maxEdge)
{
    const QSizeF stretched = stretchedSize(size, meta);
    return stretched.width() > double(maxEdge) || stretched.height() > double(maxEdge);
}

uint64_t pixelsOf(const QSizeF& size)
{
    return uint64_t(std::ceil(size.width())) * uint64_t(std::ceil(size.height()));
}

QString gigabytes(uint64_t bytes)
{
    return QString::number(double(bytes) / double(uint64_t(1) << 30), 'f', 1) + QStringLiteral(" GB");
}

// Why a photo of the stretched size cannot be held: its original and final image do not
// fit into the budget of pictures, or its load or processing not into the budget of the
// work. Empty when it fits.
QString memoryRefusal(const QSizeF& size)
{
    const uint64_t pixels = pixelsOf(size);
    const uint64_t pictures = pixels * 8;
    const uint64_t work = pixels * std::max(kLoadBytesPerPixel, ImageObject::kProcessBytesPerPixel);
    const uint64_t cacheBudget = ImageMemoryCache::shared().capacity();
    const uint64_t workBudget = MemoryBudget::photoWork().capacity();
    const bool overPictures = pictures > cacheBudget;
    if (!overPictures && work <= workBudget)
        return {};
    return QStringLiteral("its decoded size of %1 x %2 pixels needs %3, more than the memory budget of %4")
        .arg(QString::number(qint64(std::ceil(size.width()))),
            QString::number(qint64(std::ceil(size.height()))), gigabytes(overPictures ? pictures : work),
            gigabytes(overPictures ? cacheBudget : workBudget));
}

} // namespace

void ImageObject::loadImageFromDiskCompletionBlock(std::function<void(bool)> block)
{
    ImageObjectPtr self = weak_from_this().lock();
    if (!self || !m_processingSerialQueue) {
        // A photo without a path (or not shared) has nothing to load.
        if (block)
            block(false);
        return;
    }
    m_processingSerialQueue->async(
        [self, block = std::move(block)] { self->loadImageFromDiskWorkerWithCompletionBlock(block); });
}

void ImageObject::loadImageFromDiskWorkerWithCompletionBlock(const std::function<void(bool)>& block)
{
    auto finish = [&] {
        if (block)
            block(isOriginalImageLoaded());
    };
    if (isOriginalImageLoaded()) {
        finish();
        return;
    }
    const QString file = path();
    if (file.isEmpty()) {
        finish();
        return;
    }
    ImageSource source(file);
    if (!source.isValid()) {
        finish();
        return;
    }
    QVariantMap properties;
    if (source.copyProperties(properties))
        replaceMetadata(std::make_shared<ImageMetadata>(properties));

    // The size is the header's with the stretch of unequal resolutions applied, so an
    // oversized photo is refused before anything of it is allocated; an edge of exactly
    // the limit is accepted.
    const int maxEdge = int(maxSupportedImageEdgeSize());
    const QSize headerSize = source.pixelSize();
    if (headerSize.isValid() && exceedsEdgeLimit(headerSize, metadata(), maxEdge)) {
        finish();
        return;
    }
    // A photo too large for the memory budgets is refused before it is decoded.
    if (headerSize.isValid()) {
        const QString refusal = memoryRefusal(stretchedSize(headerSize, metadata()));
        if (!refusal.isEmpty()) {
            Log::line(QStringLiteral("ERROR: cannot load \"%1\": %2").arg(file, refusal));
            finish();
            return;
        }
    }
    // The original is held in the budget of pictures through the analysis; parallel loads
    // wait for each other when together they would need too much memory for their work.
    const uint64_t pixels = headerSize.isValid() ? pixelsOf(stretchedSize(headerSize, metadata())) : 0;
    ImageMemoryCache::Hold held = ImageMemoryCache::shared().hold({ { m_originalSlot, pixels * 4 } });
    MemoryBudget::Reservation reservation;
    if (headerSize.isValid())
        reservation = MemoryBudget::photoWork().reserve(pixels * kLoadBytesPerPixel);
    // From the decode on, the load counts among the running photo work, so that the
    // engine's helpers leave its core to it; idle cores help with the bands of its
    // thumbnail and analysis.
    GLMCPP::BandRunner::Scope bands;
    QImage image = source.createImage(maxEdge);
    if (image.isNull() || exceedsEdgeLimit(image.size(), metadata(), maxEdge)) {
        finish();
        return;
    }
    if (!headerSize.isValid())
        reservation = MemoryBudget::photoWork().reserve(
            pixelsOf(stretchedSize(image.size(), metadata())) * kLoadBytesPerPixel);

    int orientation = 0;
    float dpiWidth = 0, dpiHeight = 0;
    if (const std::shared_ptr<ImageMetadata> meta = metadata()) {
        orientation = int(meta->orientationCorrected());
        dpiWidth = float(meta->dpiWidth().value_or(0.0));
        dpiHeight = float(meta->dpiHeight().value_or(0.0));
        QImage oriented = createOrientedImage(image, orientation, dpiWidth, dpiHeight);
        if (!oriented.isNull())
            image = oriented;
    }
    {
        // How the original was made, for reading it again after an eviction.
        std::lock_guard lock(m_mutex);
        m_loadedFile = file;
        m_loadOrientation = orientation;
        m_loadDpiWidth = dpiWidth;
        m_loadDpiHeight = dpiHeight;
        setOriginalImage(image);
    }
    image = QImage();
    setFlippedOriginalThumbnail(
        CreateImageScaledToMaxSide(originalImage(), unsigned(imageBrowserThumbnailSize()), true));
    setNeedToAnalyzeOriginalImage(true);
    analyzeOriginalImage();
    finish();
}

QImage ImageObject::reloadEvictedOriginal() const
{
    std::lock_guard reloading(m_reloadMutex);
    QImage image = m_originalSlot->image();
    if (!image.isNull() || !m_originalSlot->isEvicted())
        return image; // read again meanwhile by another caller, or replaced
    // Counted in the budget like a load, unless the caller's work holds it already.
    ImageMemoryCache::Hold held;
    if (!m_originalSlot->isHeld())
        held = ImageMemoryCache::shared().hold({ { m_originalSlot, 0 } });
    QString file;
    QList<int32_t> transformations;
    int orientation = 0;
    float dpiWidth = 0, dpiHeight = 0;
    uint64_t generation = 0;
    QSize expected;
    {
        // Read together with the generation: a turn stores its picture and notes itself
        // under the same mutex, so a reload made from an older list is never stored.
        std::lock_guard lock(m_mutex);
        file = m_loadedFile;
        transformations = m_appliedTransformations;
        orientation = m_loadOrientation;
        dpiWidth = m_loadDpiWidth;
        dpiHeight = m_loadDpiHeight;
        generation = m_originalSlot->generation();
        expected = m_originalSlot->size();
    }
    ImageSource source(file);
    if (source.isValid()) {
        MemoryBudget::Reservation reservation = MemoryBudget::photoWork().reserve(
            uint64_t(expected.width()) * uint64_t(expected.height()) * kLoadBytesPerPixel);
        image = source.createImage(int(maxSupportedImageEdgeSize()));
        if (!image.isNull() && orientation > 0) {
            QImage oriented = createOrientedImage(image, orientation, dpiWidth, dpiHeight);
            if (!oriented.isNull())
                image = oriented;
        }
        for (int32_t t : std::as_const(transformations))
            image = transformedImage(image, t);
    }
    // A file changed since the load would give another picture than the photo's crop and
    // settings were made for.
    if (image.isNull() || image.size() != expected) {
        Log::line(
            QStringLiteral("ERROR: the original of \"%1\" could not be read again from its file").arg(file));
        return {};
    }
    if (!m_originalSlot->restore(image, generation))
        return m_originalSlot->image();
    return image;
}

QImage ImageObject::createOrientedImage(const QImage& image, int o, float dpiW, float dpiH)
{
    if (o < 1 || o > 8)
        o = 1;
    const auto [sx, sy] = resolutionStretch(dpiW, dpiH);
    if (o == 1 && sx == 1.0f && sy == 1.0f)
        return image; // drawing under the identity would only copy the pixels
    const float w = float(image.width()) * sx;
    const float h = float(image.height()) * sy;
    const double W = w, H = h, a = sx, d = sy;
    // (a, b, c, d, tx, ty) in y-up drawing coordinates: x' = a x + c y + tx, y' = b x + d y + ty.
    QTransform t;
    switch (o) {
    case 1:
        t = QTransform(a, 0, 0, d, 0, 0);
        break;
    case 2:
        t = QTransform(-a, 0, 0, d, W, 0);
        break;
    case 3:
        t = QTransform(-a, 0, 0, -d, W, H);
        break;
    case 4:
        t = QTransform(a, 0, 0, -d, 0, H);
        break;
    case 5:
        t = QTransform(0, -a, -d, 0, H, W);
        break;
    case 6:
        t = QTransform(0, -a, d, 0, 0, W);
        break;
    case 7:
        t = QTransform(0, a, d, 0, 0, 0);
        break;
    case 8:
        t = QTransform(0, a, -d, 0, H, 0);
        break;
    }
    return CreateImageWithTransform(image, t);
}

void ImageObject::analyzeOriginalImage()
{
    // Cleared before the crop is read, so that a crop or straighten change made while
    // the analysis runs leaves it set and is analysed in its turn.
    setNeedToAnalyzeOriginalImage(false);
    setIsAnalyzingOriginalImage(true);
    // Within a load or a processing this adds nothing; from the thumbnail timer it counts.
    const ImageMemoryCache::Hold held = ImageMemoryCache::shared().hold({ { m_originalSlot, 0 } });
    std::shared_ptr<ProcessingPreset> stored = autoProcessingPreset();
    // Idle cores help with the bands of the record's making and conversion, and of the
    // preview thumbnail's scaling.
    GLMCPP::BandRunner::Scope bands;
    std::unique_ptr<Image> record = CreateImageRecordFromCGImage(croppedOriginalImage());
    if (record && stored) {
        // The engine works on plain values of the automatic preset, so the photo's mutex
        // is not held through the long analysis.
        ProcessingPresetValues base;
        {
            std::lock_guard lock(m_mutex);
            base = stored->values();
        }
        GLMCPP::ProcessingPreset engineValues = ProcessingPreset::engineRecord(base);
        const std::shared_ptr<ImageMetadata> meta = metadata();
        std::unique_ptr<GLMCPP::ImageProcessor> processor(createImageProcessor(GLMCPP::ImageProcessorTypeSIMD,
            record.get(), &engineValues, meta ? meta->exifISOSpeedIfReasonable() : 0));
        if (processor)
            processor->computeAutoSettings();
        processor.reset();
        record.reset();
        const ProcessingPresetValues analysed = ProcessingPreset::valuesFromEngineRecord(base, engineValues);
        // One step under the mutex: the analysed values, and every group the settings
        // leave on Auto taking the analysed value plus ten times its compensation. The
        // changed keys are announced once, after it.
        std::shared_ptr<ProcessingPreset> own;
        ProcessingPresetValues storedBefore;
        ProcessingPresetValues ownBefore;
        {
            std::lock_guard lock(m_mutex);
            own = m_settings ? m_settings->processingPreset() : nullptr;
            storedBefore = stored->setValuesWithoutNotifying(analysed);
            if (own)
                ownBefore = own->setValuesWithoutNotifying(
                    ProcessingPreset::compensatedAutoValues(own->values(), analysed));
        }
        stored->notifyChangesSince(storedBefore);
        emit autoProcessingPresetChanged();
        if (own)
            own->notifyChangesSince(ownBefore);
    }
    releaseFinalImageData();
    incrementImageVersion();
    preparePreviewThumbnailImageProcessor();
    setIsAnalyzingOriginalImage(false);
}
