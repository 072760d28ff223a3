/*
 * Keeps the shared state of one photo and makes it usable from several threads. The full pictures
 * sit in two slots of the process-wide memory cache, while path, metadata, automatic preset and
 * thumbnails are members read and replaced under the recursive mutex. Thumbnails arrive bottom row
 * first, are kept upright, and a new final one leads to a browser refresh posted to the GUI
 * thread. The methods here that replace the path, metadata or automatic preset let go of their own
 * lock before they emit, so receivers do not run inside it.
 */
#include "documents/ImageObject.h"

#include "documents/ImageMetadata.h"
#include "documents/ImageRefreshNotifier.h"
#include "engine/ImageProcessor.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/dispatch/SerialQueue.h"
#include "platform/imageio/ImageSource.h"
#include "presets/ImageSettings.h"
#include "presets/ProcessingPreset.h"

#include <QCoreApplication>
#include <QFileInfo>

// The slots are created even without a path, since the image getters and the destructor use them
// without a null check.
ImageObject::ImageObject()
    : m_originalSlot(ImageMemoryCache::shared().createSlot())
    , m_finalSlot(ImageMemoryCache::shared().createSlot())
    , m_centeredImagePoint(0, 0)
{
}

ImageObject::ImageObject(const QString& path)
    : m_processingSerialQueue(
        std::make_unique<SerialQueue>(QStringLiteral("com.orvane.processingSerialQueue")))
    , m_settings(std::make_shared<ImageSettings>())
    , m_autoProcessingPreset(std::make_shared<ProcessingPreset>())
    , m_originalSlot(ImageMemoryCache::shared().createSlot())
    , m_finalSlot(ImageMemoryCache::shared().createSlot())
    , m_path(path)
    , m_centeredImagePoint(0.5, 0.5)
{
    m_autoProcessingPreset->configureFullAuto();
    // Nothing has been analysed yet, so a new photo starts out marked as due for analysis.
    m_needToAnalyzeOriginalImage = true;
}

ImageObject::~ImageObject()
{
    releaseImageData();
}

ImageObjectPtr ImageObject::create(const QString& path)
{
    // Allocated with plain new because the shared pointer below needs its own deleter. That
    // pointer also sets up weak_from_this(), without which refreshImageInBrowser would find no
    // photo to announce.
    auto* photo = new ImageObject(path);
    // A photo made on a worker thread (a copy, for example) lives on the GUI thread all
    // the same, with its settings and presets, so that queued notifications reach it.
    if (QCoreApplication* app = QCoreApplication::instance(); app && photo->thread() != app->thread()) {
        // Qt lets an object be moved only from the thread it lives on, so this happens here,
        // before the photo is handed out. Settings and presets are held by shared pointers and are
        // not QObject children, so each needs a move of its own.
        photo->moveToThread(app->thread());
        photo->m_settings->moveToThread(app->thread());
        if (const auto own = photo->m_settings->processingPreset())
            own->moveToThread(app->thread());
        photo->m_autoProcessingPreset->moveToThread(app->thread());
    }
    return ImageObjectPtr(photo, [](ImageObject* p) {
        // Without an application object the photo is deleted right here, whatever the thread,
        // instead of being posted.
        if (MainQueue::isCurrent() || !QCoreApplication::instance())
            delete p;
        else
            MainQueue::async([p] { delete p; });
    });
}

// Needs a photo made with a path, because the settings are dereferenced. The undo and redo
// histories are not carried over, and the copy keeps the constructor's mark that an analysis is
// due.
ImageObjectPtr ImageObject::copy() const
{
    auto other = create(path());
    // The images are handed on as their own copies of the same pixels.
    auto copied = [](const QImage& image) { return image.isNull() ? QImage() : image.copy(); };
    {
        // Only this photo's mutex is taken: the copy is not yet known to any other thread. The
        // load values go along so that the copy can read an evicted original again in the same
        // way.
        std::lock_guard lock(m_mutex);
        other->m_settings->copyDataFrom(*m_settings);
        other->m_appliedTransformations = m_appliedTransformations;
        other->m_loadedFile = m_loadedFile;
        other->m_loadOrientation = m_loadOrientation;
        other->m_loadDpiWidth = m_loadDpiWidth;
        other->m_loadDpiHeight = m_loadDpiHeight;
    }
    other->setAutoProcessingPreset(autoProcessingPreset().get());
    other->setMetadata(metadata().get());
    // An evicted picture is evicted in the copy too: it is made again there when needed.
    auto copySlot = [&](const ImageMemoryCache::SlotPtr& from, const ImageMemoryCache::SlotPtr& to) {
        // Asks the slot itself and not originalImage(), which would read an evicted original back
        // from disk just to copy it.
        const QImage image = from->image();
        if (image.isNull() && from->isEvicted())
            to->markEvicted(from->size(), from->bytes());
        else
            to->store(copied(image));
    };
    copySlot(m_originalSlot, other->m_originalSlot);
    copySlot(m_finalSlot, other->m_finalSlot);
    other->setVersion(version());
    // The getter flips the upright thumbnail and the setter flips it back, so the copy again ends
    // up with an upright one.
    other->setFlippedOriginalThumbnail(copied(flippedOriginalThumbnail()));
    other->setFlippedFinalThumbnail(copied(flippedFinalThumbnail()));
    other->setShowsOriginalInBrowser(showsOriginalInBrowser());
    other->setCenteredImagePoint(centeredImagePoint());
    return other;
}

QStringList ImageObject::supportedImportFileTypes()
{
    return ImageSource::readableTypeIdentifiers();
}

QString ImageObject::path() const
{
    std::lock_guard lock(m_mutex);
    return m_path;
}

QString ImageObject::filename() const
{
    // Cuts at the last dot only: "IMG.1234.jpg" gives "IMG.1234", which matches the suffix
    // setFilename puts back.
    return QFileInfo(path()).completeBaseName();
}

// The name is expected without an extension: "c" turns "/photos/a.b.jpg" into "/photos/c.jpg",
// while "c.jpg" would give "/photos/c.jpg.jpg".
void ImageObject::setFilename(const QString& name)
{
    {
        std::lock_guard lock(m_mutex);
        const QFileInfo info(m_path);
        const QString extension = info.suffix();
        // A path without a slash stays a bare name; QFileInfo::path() would return "." for it and
        // add a directory that was not there.
        QString renamed = m_path.contains(QLatin1Char('/')) ? info.path() + QLatin1Char('/') + name : name;
        if (!extension.isEmpty())
            renamed += QLatin1Char('.') + extension;
        m_path = renamed;
    }
    emit pathChanged();
}

// The caller holds the mutex. The key remembered is that of the flipped picture handed in, since
// the upright twin is a new image with a key of its own. A picture from one of the flipped getters
// is also newly made, so storing it back counts as a change.
void ImageObject::storeThumbnail(QImage& upright, qint64& flippedKey, const QImage& flipped, bool* changed)
{
    // The same image is one whose pixels are shared with the one stored last.
    const bool same
        = upright.isNull() ? flipped.isNull() : (!flipped.isNull() && flippedKey == flipped.cacheKey());
    if (!same) {
        // Mirrors top to bottom only. Doing it once here lets the upright getters return the same
        // shared picture on each call.
        upright = flipped.isNull() ? QImage() : flipped.mirrored(false, true);
        flippedKey = flipped.isNull() ? 0 : flipped.cacheKey();
    }
    if (changed)
        *changed = !same;
}

std::shared_ptr<ImageMetadata> ImageObject::metadata() const
{
    std::lock_guard lock(m_mutex);
    return m_metadata;
}

void ImageObject::setMetadata(const ImageMetadata* metadata)
{
    replaceMetadata(metadata ? std::shared_ptr<ImageMetadata>(metadata->copy()) : nullptr);
}

std::shared_ptr<ProcessingPreset> ImageObject::autoProcessingPreset() const
{
    std::lock_guard lock(m_mutex);
    return m_autoProcessingPreset;
}

void ImageObject::setAutoProcessingPreset(const ProcessingPreset* preset)
{
    std::shared_ptr<ProcessingPreset> own = autoProcessingPreset();
    // Writing in place keeps the object's identity, so those who already hold the preset see the
    // new values.
    if (preset && own) {
        // The photo's own preset takes the values in place: no object is made on the
        // calling thread, and the changed keys are announced after the lock.
        const ProcessingPresetValues& values = preset->values();
        ProcessingPresetValues before;
        {
            std::lock_guard lock(m_mutex);
            before = own->setValuesWithoutNotifying(values);
        }
        own->notifyChangesSince(before);
    } else {
        // Reached when null is given or the photo has no preset yet; here the pointer itself is
        // replaced, and earlier holders keep the old object.
        std::shared_ptr<ProcessingPreset> copied = preset ? preset->copy() : nullptr;
        if (copied && QCoreApplication::instance() && copied->thread() != qApp->thread())
            copied->moveToThread(qApp->thread());
        std::lock_guard lock(m_mutex);
        m_autoProcessingPreset = std::move(copied);
    }
    emit autoProcessingPresetChanged();
}

// Call it on the thread the new metadata lives on, unless that is already the GUI thread, because
// Qt cannot move an object from another thread.
void ImageObject::replaceMetadata(std::shared_ptr<ImageMetadata> metadata)
{
    // Metadata made on a queue thread is handed to the GUI thread, where its observers live.
    if (metadata && QCoreApplication::instance() && metadata->thread() != qApp->thread())
        metadata->moveToThread(qApp->thread());
    {
        std::lock_guard lock(m_mutex);
        m_metadata = std::move(metadata);
    }
    emit metadataChanged();
}

QImage ImageObject::originalImage() const
{
    // A null picture has two meanings: absent, which is returned as it is, or evicted, which leads
    // to the slow reload. The mutex is not taken here.
    const QImage image = m_originalSlot->image();
    if (!image.isNull() || !m_originalSlot->isEvicted())
        return image;
    return reloadEvictedOriginal();
}

QImage ImageObject::finalImage() const
{
    // Null also for an evicted picture, unlike originalImage(); hasFinalImage() tells that case
    // from having none.
    return m_finalSlot->image();
}

bool ImageObject::hasFinalImage() const
{
    return m_finalSlot->hasPicture();
}

bool ImageObject::isOriginalImageEvicted() const
{
    return m_originalSlot->isEvicted();
}

bool ImageObject::isFinalImageEvicted() const
{
    return m_finalSlot->isEvicted();
}

ImageMemoryCache::Hold ImageObject::holdImages() const
{
    // A final image yet to be made is counted at the original's size, which the crop
    // only makes smaller.
    const uint64_t original = m_originalSlot->bytes();
    return ImageMemoryCache::shared().hold({ { m_originalSlot, 0 }, { m_finalSlot, original } });
}

ImageMemoryCache::Hold ImageObject::keepImagesInMemory() const
{
    return ImageMemoryCache::shared().keep({ m_originalSlot, m_finalSlot });
}

QImage ImageObject::flippedOriginalThumbnail() const
{
    std::lock_guard lock(m_mutex);
    return m_originalThumbnail.isNull() ? QImage() : m_originalThumbnail.mirrored(false, true);
}

QImage ImageObject::flippedFinalThumbnail() const
{
    std::lock_guard lock(m_mutex);
    return m_finalThumbnail.isNull() ? QImage() : m_finalThumbnail.mirrored(false, true);
}

QImage ImageObject::originalThumbnail() const
{
    std::lock_guard lock(m_mutex);
    return m_originalThumbnail;
}

QImage ImageObject::finalThumbnail() const
{
    std::lock_guard lock(m_mutex);
    return m_finalThumbnail;
}

void ImageObject::setOriginalImage(const QImage& image)
{
    std::lock_guard lock(m_mutex);
    m_originalSlot->store(image);
}

void ImageObject::setFinalImage(const QImage& image)
{
    std::lock_guard lock(m_mutex);
    m_finalSlot->store(image);
}

void ImageObject::setFlippedOriginalThumbnail(const QImage& image)
{
    std::lock_guard lock(m_mutex);
    storeThumbnail(m_originalThumbnail, m_flippedOriginalThumbnailKey, image, nullptr);
}

void ImageObject::setFlippedFinalThumbnail(const QImage& image)
{
    std::lock_guard lock(m_mutex);
    bool changed = false;
    storeThumbnail(m_finalThumbnail, m_flippedFinalThumbnailKey, image, &changed);
    // Clearing the thumbnail or storing the same picture again posts nothing. The request is made
    // under the lock, but it is only queued here and announced later.
    if (changed && !image.isNull() && !showsOriginalInBrowser())
        refreshImageInBrowser();
}

bool ImageObject::isOriginalImageLoaded() const
{
    return m_originalSlot->hasPicture();
}

QSizeF ImageObject::originalImageSize() const
{
    const QSize size = m_originalSlot->size();
    // Turns Qt's invalid size of -1 by -1 into 0 by 0, so that rectangles and size texts never
    // show negative numbers.
    return size.isEmpty() ? QSizeF(0, 0) : QSizeF(size);
}

QSizeF ImageObject::finalImageSize() const
{
    const QSize size = m_finalSlot->size();
    return size.isEmpty() ? QSizeF(0, 0) : QSizeF(size);
}

QRectF ImageObject::originalImageRect() const
{
    return QRectF(QPointF(0, 0), originalImageSize());
}

QString ImageObject::originalImageSizeAsString() const
{
    return imageSizeAsString(false);
}

QString ImageObject::imageSizeAsString(bool final) const
{
    const QSizeF size = final ? finalImageSize() : originalImageSize();
    // The sizes are converted to integers so that they print as whole numbers and not in
    // floating-point form.
    return QStringLiteral("%1 x %2").arg(qint64(size.width())).arg(qint64(size.height()));
}

std::shared_ptr<const Image> ImageObject::finalThumbnailImage() const
{
    std::lock_guard lock(m_mutex);
    // The processor decides, not the record: a record left from an earlier run is not handed out
    // once the processor is gone.
    return m_previewThumbnailImageProcessor ? m_finalThumbnailRecord : nullptr;
}

void ImageObject::releaseImageData()
{
    // The setters below lock again, which the recursive mutex allows. Holding it around them makes
    // the three drops one step for other threads that use the mutex.
    std::lock_guard lock(m_mutex);
    setOriginalImage(QImage());
    setFlippedOriginalThumbnail(QImage());
    releaseFinalImageData();
}

void ImageObject::releaseFinalImageData()
{
    setFinalImage(QImage());
}

void ImageObject::refreshImageInBrowser()
{
    // The announcement is made on the GUI thread, where the browser lives. The photo
    // is held weakly, so a posted refresh does not keep a removed photo alive.
    std::weak_ptr<ImageObject> weak = weak_from_this();
    // If the photo is already being destroyed, or is not held by a shared pointer, the weak
    // pointer is empty and the posted block does nothing.
    MainQueue::async([weak] {
        if (ImageObjectPtr self = weak.lock())
            emit ImageRefreshNotifier::shared()->refreshImageRequested(self);
    });
}

void ImageObject::setVersion(quint64 version)
{
    // The counter is atomic and needs no mutex. The signal is sent on the calling thread, even
    // when the value is the same as before.
    m_version = version;
    emit versionChanged();
}

void ImageObject::setIsProcessingFullImage(bool on)
{
    m_isProcessingFullImage = on;
    emit isProcessingFullImageChanged();
}

void ImageObject::setIsProcessingThumbnail(bool on)
{
    m_isProcessingThumbnail = on;
    emit isProcessingThumbnailChanged();
}

void ImageObject::setIsAnalyzingOriginalImage(bool on)
{
    m_isAnalyzingOriginalImage = on;
    emit isAnalyzingOriginalImageChanged();
}
