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

// Whether a picture of the size, once stretched, has an edge over the limit.
bool exceedsEdgeLimit(const QSize& size, const std::shared_ptr<ImageMetadata>& meta, int maxEdge)
{
    const auto [sx, sy] = meta
        ? resolutionStretch(float(meta->dpiWidth().value_or(0.0)), float(meta->dpiHeight().value_or(0.0)))
        : std::pair { 1.0f, 1.0f };
    return double(size.width()) * double(sx) > double(maxEdge)
        || double(size.height()) * double(sy) > double(maxEdge);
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
    // Parallel loads wait for each other when together they would need too much memory.
    MemoryBudget::Reservation reservation;
    if (headerSize.isValid())
        reservation = MemoryBudget::photoWork().reserve(
            uint64_t(headerSize.width()) * uint64_t(headerSize.height()) * kLoadBytesPerPixel);
    QImage image = source.createImage(maxEdge);
    if (image.isNull() || exceedsEdgeLimit(image.size(), metadata(), maxEdge)) {
        finish();
        return;
    }
    if (!headerSize.isValid())
        reservation = MemoryBudget::photoWork().reserve(
            uint64_t(image.width()) * uint64_t(image.height()) * kLoadBytesPerPixel);

    if (const std::shared_ptr<ImageMetadata> meta = metadata()) {
        QImage oriented = createOrientedImage(image, int(meta->orientationCorrected()),
            float(meta->dpiWidth().value_or(0.0)), float(meta->dpiHeight().value_or(0.0)));
        if (!oriented.isNull())
            image = oriented;
    }
    setOriginalImage(image);
    image = QImage();
    setFlippedOriginalThumbnail(
        CreateImageScaledToMaxSide(originalImage(), unsigned(imageBrowserThumbnailSize()), true));
    setNeedToAnalyzeOriginalImage(true);
    analyzeOriginalImage();
    finish();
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
    std::shared_ptr<ProcessingPreset> stored = autoProcessingPreset();
    // Idle cores help with the bands of the record's making and conversion.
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
