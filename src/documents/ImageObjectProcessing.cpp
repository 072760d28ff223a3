// Full processing of a photo, its preview thumbnail with the coalescing timer, and
// the compositing of its creative effects.
#include "documents/ImageMetadata.h"
#include "documents/ImageObject.h"
#include "engine/BandRunner.h"
#include "engine/Effect.h"
#include "engine/Image.h"
#include "engine/ImageProcessor.h"
#include "graphics/BitmapFunctions.h"
#include "platform/autoadjust/AutoAdjustment.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/dispatch/MemoryBudget.h"
#include "platform/dispatch/SerialQueue.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/BlendMode.h"
#include "presets/EffectPreset.h"
#include "presets/ImageSettings.h"
#include "presets/ProcessingPreset.h"

#include <QTimer>
#include <cmath>

namespace {

int isoSpeedOf(const std::shared_ptr<ImageMetadata>& meta)
{
    return meta ? int(meta->exifISOSpeedIfReasonable()) : 0;
}

} // namespace

void ImageObject::processImageCompletionBlock(std::function<void(bool)> block)
{
    ImageObjectPtr self = weak_from_this().lock();
    if (!self || !m_processingSerialQueue) {
        processImageWorkerCompletionBlock(block);
        return;
    }
    m_processingSerialQueue->async(
        [self, block = std::move(block)] { self->processImageWorkerCompletionBlock(block); });
}

void ImageObject::processImageWorkerCompletionBlock(const std::function<void(bool)>& block)
{
    processImageKeepingFinal(nullptr);
    if (block)
        block(true);
}

void ImageObject::processImageKeepingFinal(ImageMemoryCache::Hold* keep)
{
    // The original (read again when it was evicted) and the final image to come are held
    // in the budget of pictures for the whole run.
    ImageMemoryCache::Hold held = holdImages();
    releaseFinalImageData();
    // The version is noted before the run is announced, so that a change made by an
    // observer of the announcement already counts as made during the run.
    quint64 startVersion = version();
    setIsProcessingFullImage(true);
    QImage image;
    std::optional<SettingsValues> settings;
    // Whether the engine made the picture: a failed run leaves no final image.
    bool processed = true;
    if (UserDefaults::standard().boolValue(QStringLiteral("useCoreImageAutoEnhancement"))) {
        // The automatic filters work on the whole original; neither the analysis nor
        // the settings' adjustments, crop and straighten take part.
        image = createImageAutoEnhancedWithCoreImage();
        settings = settingsValues();
    } else {
        if (needToAnalyzeOriginalImage()) {
            analyzeOriginalImage();
            startVersion = version();
        }
        // The run works from its own value of the settings, so the GUI thread may go on
        // editing; a result of settings that changed meanwhile fails the version check.
        settings = settingsValues();
        const QImage original = originalImage();
        if (settings && !original.isNull()) {
            MemoryBudget::Reservation reservation
                = MemoryBudget::photoWork().reserve(uint64_t(original.width()) * uint64_t(original.height())
                    * ImageObject::kProcessBytesPerPixel);
            // Idle cores help with the bands of this photo's conversions and operations.
            GLMCPP::BandRunner::Scope bands;
            std::unique_ptr<Image> record = CreateImageRecordFromCGImage(croppedImage(original, *settings));
            if (record) {
                GLMCPP::ProcessingPreset engineValues
                    = ProcessingPreset::engineRecord(settings->processing.value_or(ProcessingPresetValues()));
                std::unique_ptr<GLMCPP::ImageProcessor> processor(createImageProcessor(
                    GLMCPP::ImageProcessorTypeSIMD, record.get(), &engineValues, isoSpeedOf(metadata())));
                processed = processor && processor->process();
                processor.reset();
                if (processed)
                    image = CreateCGImageFromImageRecord(record.get());
            }
        }
    }
    if (!image.isNull() && settings && settings->definesEffects)
        image = imageWithAppliedEffects(image, 1.0, *settings);
    if (image.isNull() || !processed) {
        // Half-processed pixels are never taken for the photo's; an export lists it among its failures.
        image = QImage();
        Log::line(QStringLiteral("ERROR: the full image of \"%1\" could not be processed").arg(path()));
    }

    bool stored = false;
    if (!image.isNull()) {
        // Idle cores help with the bands of the thumbnail's scaling.
        GLMCPP::BandRunner::Scope bands;
        // Compared and stored in one step under the mutex: a settings update, which
        // drops the final image and raises the version under the same mutex, comes
        // either wholly before (the result is discarded) or wholly after.
        std::lock_guard lock(m_mutex);
        stored = version() == startVersion;
        if (stored) {
            setFinalImage(image);
            setFlippedFinalThumbnail(
                CreateImageScaledToMaxSide(image, unsigned(imageBrowserThumbnailSize()), true));
        }
    }
    // Of a processed photo the final image is what an export needs next; its original is the
    // first to leave memory when room is needed.
    if (stored)
        m_originalSlot->demote();
    // Handed on held (this adds nothing to the budget while the run holds it).
    if (keep && stored)
        *keep = ImageMemoryCache::shared().hold({ { m_finalSlot, 0 } });
    image = QImage();
    settings.reset();
    held.release();
    setIsProcessingFullImage(false);
}

QImage ImageObject::finalImageForExport(ImageMemoryCache::Hold& hold)
{
    hold = ImageMemoryCache::shared().hold({ { m_finalSlot, 0 } });
    QImage image = finalImage();
    if (!image.isNull())
        return image;
    // Not in memory: after the work queued on the photo's queue (a processing asked for
    // ahead of the export may be running), made again by full processing when it is
    // evicted. The export's hold goes first, so that the processing never waits for it;
    // the processing hands its final image on held.
    hold.release();
    auto remake = [this, &hold] {
        if (isFinalImageEvicted())
            processImageKeepingFinal(&hold);
        else
            hold = ImageMemoryCache::shared().hold({ { m_finalSlot, 0 } });
    };
    if (m_processingSerialQueue)
        m_processingSerialQueue->sync(remake);
    else
        remake();
    return finalImage();
}

void ImageObject::restoreEvictedImages(bool original)
{
    ImageObjectPtr self = weak_from_this().lock();
    if (!self || !m_processingSerialQueue
        || (!(original && isOriginalImageEvicted()) && !isFinalImageEvicted()))
        return;
    m_processingSerialQueue->async([self, original] {
        if (self->isFinalImageEvicted()) {
            self->processImageKeepingFinal(nullptr);
        } else if (original && self->isOriginalImageEvicted()) {
            // Announced as full-image work, which the preview follows.
            self->setIsProcessingFullImage(true);
            {
                const ImageMemoryCache::Hold held = self->holdImages();
                self->originalImage();
            }
            self->setIsProcessingFullImage(false);
        }
    });
}

QImage ImageObject::createImageAutoEnhancedWithCoreImage() const
{
    const QImage original = originalImage();
    if (original.isNull())
        return {};
    const auto filters = AutoAdjustment::filtersForImage(original);
    const QImage enhanced = AutoAdjustment::applyFilters(filters, original);
    if (enhanced.isNull())
        return {};
    // Rendered onto an opaque 8-bit sRGB canvas of the picture's extent.
    std::unique_ptr<BitmapContext> context
        = CreateRGBA8BitmapContext(unsigned(enhanced.width()), unsigned(enhanced.height()), false);
    if (!context)
        return {};
    context->drawImage(enhanced, QRectF(0, 0, enhanced.width(), enhanced.height()));
    return context->detachImage();
}

QImage ImageObject::imageWithAppliedEffects(const QImage& image, double scaleFactor) const
{
    const std::optional<SettingsValues> settings = settingsValues();
    return settings ? imageWithAppliedEffects(image, scaleFactor, *settings) : image;
}

QImage ImageObject::imageWithAppliedEffects(
    const QImage& image, double scaleFactor, const ImageSettings& settings)
{
    SettingsValues effects;
    effects.definesEffects = settings.definesEffects();
    effects.effects = settings.effectValues();
    return imageWithAppliedEffects(image, scaleFactor, effects);
}

QImage ImageObject::imageWithAppliedEffects(
    const QImage& image, double scaleFactor, const SettingsValues& settings)
{
    if (image.isNull())
        return image;
    const int width = image.width();
    const int height = image.height();
    const QRectF whole(0, 0, width, height);
    QImage current = image;
    for (const EffectPresetValues& effect : settings.effects) {
        // Each effect renders the result of the ones before it. A render that fails makes
        // the whole result null: a picture without one of its effects is not the photo's.
        std::unique_ptr<Image> record = CreateImageRecordFromCGImage(current);
        if (!record)
            return {};
        GLMCPP::EffectPreset engineValues = EffectPreset::engineRecord(effect);
        std::unique_ptr<GLMCPP::Effect> engine(createEffect(&engineValues, record.get(), record.get()));
        if (engine) {
            engine->scaleFactor = float(scaleFactor);
            if (!engine->run())
                return {};
        }
        engine.reset();
        QImage rendered = CreateCGImageFromImageRecord(record.get());
        record.reset();
        if (rendered.isNull())
            return {};
        const Number opacity = effect.opacity;
        const int mode = EffectPreset::blendingModeByName(effect.blendingMode);
        if (opacity && opacity->toDouble() == 100.0 && effect.blendingMode == QStringLiteral("Normal")) {
            current = rendered;
            continue;
        }
        std::unique_ptr<BitmapContext> context
            = CreateBitmapContextForImage(current, unsigned(width), unsigned(height), false);
        if (!context)
            return {};
        context->drawImage(current, whole);
        // An effect without an opacity does not show.
        context->setAlpha(opacity ? opacity->toDouble() / 100.0 : 0.0);
        context->setBlendMode(BlendModeFromIndex(mode));
        context->drawImage(rendered, whole);
        current = context->detachImage();
    }
    return current;
}

void ImageObject::preparePreviewThumbnailImageProcessor()
{
    cleanThumbnailProcessor();
    const std::optional<SettingsValues> settings = settingsValues();
    if (!settings)
        return;
    const QImage thumbnail = CreateImageScaledToMaxSide(
        croppedImage(originalImage(), *settings), unsigned(imageBrowserThumbnailSize()), true);
    std::unique_ptr<Image> source = CreateImageRecordFromCGImage(thumbnail);
    if (!source)
        return;
    GLMCPP::ProcessingPreset engineValues
        = ProcessingPreset::engineRecord(settings->processing.value_or(ProcessingPresetValues()));
    std::unique_ptr<GLMCPP::ImageProcessor> processor(createImageProcessor(
        GLMCPP::ImageProcessorTypeSIMD, source.get(), &engineValues, isoSpeedOf(metadata())));
    if (!processor)
        return;
    // Each run lends the processor the engine record of that run's settings and a
    // destination record of its own.
    processor->preset = nullptr;
    processor->destination = nullptr;
    {
        std::lock_guard lock(m_mutex);
        m_thumbnailSourceRecord = std::move(source);
        m_previewThumbnailImageProcessor = std::move(processor);
    }
    reprocessPreviewThumbnail();
}

void ImageObject::reprocessPreviewThumbnail()
{
    // The processor and its records are replaced only on the photo's queue, where
    // this runs, so they are used here without holding the mutex.
    GLMCPP::ImageProcessor* processor = m_previewThumbnailImageProcessor.get();
    if (!processor || !processor->source)
        return;
    setIsProcessingThumbnail(true);
    const std::optional<SettingsValues> settings = settingsValues();
    if (settings && settings->processing) {
        // The detail groups only take effect at full size.
        GLMCPP::ProcessingPreset engineValues
            = ProcessingPreset::engineRecord(ProcessingPreset::valuesWithoutDetail(*settings->processing));
        processor->preset = &engineValues;
        const double originalWidth = originalImageSize().width();
        const float scale
            = originalWidth > 0 ? float(double(processor->source->width) / originalWidth) : 1.0f;
        processor->scaleFactor = scale;
        // The run starts from the source's pixels, as the first run of a processor did; the
        // Lab planes it makes are freed after it, since every photo would keep them.
        auto destination = std::make_shared<Image>(*processor->source, true);
        destination->freeLab();
        processor->destination = destination.get();
        processor->process();
        destination->freeLab();
        destination->computeRgbHistograms();
        processor->preset = nullptr;
        processor->destination = nullptr;
        QImage image = CreateCGImageFromImageRecord(destination.get());
        // Readers on other threads get the record itself: no later run writes it again.
        std::shared_ptr<const Image> published = std::move(destination);
        {
            std::lock_guard lock(m_mutex);
            m_finalThumbnailRecord = std::move(published);
        }
        if (!image.isNull() && settings->definesEffects)
            image = imageWithAppliedEffects(image, scale, *settings);
        setFlippedFinalThumbnail(image);
    }
    setIsProcessingThumbnail(false);
}

bool ImageObject::hasPreviewThumbnailImageProcessor() const
{
    std::lock_guard lock(m_mutex);
    return m_previewThumbnailImageProcessor != nullptr;
}

void ImageObject::runPreviewThumbnailReprocessTimer(double seconds)
{
    if (!hasPreviewThumbnailImageProcessor())
        return;
    if (!MainQueue::isCurrent()) {
        // The timer belongs to the GUI thread; a caller on the photo's queue arms it there.
        std::weak_ptr<ImageObject> weak = weak_from_this();
        MainQueue::async([weak, seconds] {
            if (ImageObjectPtr self = weak.lock())
                self->runPreviewThumbnailReprocessTimer(seconds);
        });
        return;
    }
    stopPreviewThumbnailReprocessTimer();
    if (!m_previewThumbnailReprocessTimer) {
        m_previewThumbnailReprocessTimer = new QTimer(this);
        m_previewThumbnailReprocessTimer->setSingleShot(true);
        m_previewThumbnailReprocessTimer->setTimerType(Qt::PreciseTimer);
        connect(m_previewThumbnailReprocessTimer, &QTimer::timeout, this,
            &ImageObject::reprocessPreviewThumbnailFromTimer);
    }
    m_previewThumbnailReprocessTimer->start(std::max(0, int(std::lround(seconds * 1000.0))));
}

bool ImageObject::isPreviewThumbnailReprocessTimerActive() const
{
    return m_previewThumbnailReprocessTimer && m_previewThumbnailReprocessTimer->isActive();
}

void ImageObject::stopPreviewThumbnailReprocessTimer()
{
    if (m_previewThumbnailReprocessTimer)
        m_previewThumbnailReprocessTimer->stop();
}

void ImageObject::reprocessPreviewThumbnailFromTimer()
{
    ImageObjectPtr self = weak_from_this().lock();
    if (!self || !m_processingSerialQueue)
        return;
    if (needToAnalyzeOriginalImage()) {
        // A changed crop needs a new analysis first, which also makes the thumbnail
        // processor for the new crop; the timer waits for it.
        m_processingSerialQueue->async([self] {
            if (self->needToAnalyzeOriginalImage() && !self->isAnalyzingOriginalImage())
                self->analyzeOriginalImage();
        });
        runPreviewThumbnailReprocessTimer(0.01);
        return;
    }
    stopPreviewThumbnailReprocessTimer();
    m_processingSerialQueue->async([self] {
        if (!self->isProcessingThumbnail())
            self->reprocessPreviewThumbnail();
    });
}

void ImageObject::cleanThumbnailProcessor()
{
    std::lock_guard lock(m_mutex);
    m_finalThumbnailRecord.reset();
    m_previewThumbnailImageProcessor.reset();
    m_thumbnailSourceRecord.reset();
}
