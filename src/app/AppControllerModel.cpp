// The document model of the application controller: the photos, the focus
// photo, the selection as the actions see it, and the browser's sort order.
#include "app/AppController.h"
#include "app/ImagesArrayController.h"
#include "app/MainWindowController.h"
#include "export/StatusManager.h"
#include "views/ImageBrowserView.h"
#include "views/ImageBrowserViewController.h"

namespace {
// These are the values setBrowserSortOrder expects. The list operations pass "custom" as a literal
// of their own, so a change here must be made there too.
const QString kSortCustom = QStringLiteral("custom");
const QString kSortFilename = QStringLiteral("filename");
const QString kSortCaptureTime = QStringLiteral("capture time");
} // namespace

AppController::AppController(QObject* parent)
    : QObject(parent)
    , m_imagesArrayController(new ImagesArrayController(this))
{
    // Sorting goes through m_imagesArrayController, which the initialiser list has already
    // created.
    setBrowserSortOrder(kSortCustom);
    registerDefaults();
    // New photos join the document unselected and without taking the focus.
    m_imagesArrayController->setSelectsInsertedObjects(false);
}

AppController::~AppController() = default;

StatusManager* AppController::statusManager() const
{
    return m_statusManager;
}

// Passing null detaches the current manager; passing the same one again changes nothing, so no
// connection is made twice.
void AppController::setStatusManager(StatusManager* statusManager)
{
    if (m_statusManager == statusManager)
        return;
    if (m_statusManager)
        disconnect(m_statusManager, nullptr, this, nullptr);
    m_statusManager = statusManager;
    if (!statusManager)
        return;
    connect(statusManager, &StatusManager::terminateImageImportRequested, this,
        &AppController::terminateImageImport);
    // The provider may be called after the controller is gone; the QPointer is null then and
    // default counts are returned.
    QPointer<ImagesArrayController> photos = m_imagesArrayController;
    statusManager->setImageCountsProvider([photos] {
        if (!photos)
            return StatusManager::ImageCounts {};
        // The order is all photos, then the shown ones, then the selected ones.
        return StatusManager::ImageCounts { quint64(photos->content().size()),
            quint64(photos->arrangedObjects().size()), quint64(photos->selectionIndexes().size()) };
    });
    // Each of these signals can change one of the three counts, so all of them refresh the status
    // line.
    for (auto signal :
        { &ImagesArrayController::contentChanged, &ImagesArrayController::arrangedObjectsChanged,
            &ImagesArrayController::selectionIndexesChanged })
        connect(m_imagesArrayController, signal, statusManager, &StatusManager::updateStatusLine);
}

const QList<ImageObjectPtr>& AppController::images() const
{
    return m_imagesArrayController->content();
}

const QList<ImageObjectPtr>& AppController::shownImages() const
{
    return m_imagesArrayController->arrangedObjects();
}

QList<ImageObjectPtr> AppController::selectedImages() const
{
    return m_imagesArrayController->selectedObjects();
}

// A tag carries two facts: at or above AllShownImagesTagOffset the action covers all shown photos,
// below it the selected ones. payloadTagForSender takes the offset off again, so offset + 3 and 3
// both give payload 3.
QList<ImageObjectPtr> AppController::photosForSender(const QObject* sender) const
{
    const qint64 tag = sender ? sender->property("tag").toLongLong() : 0;
    return tag >= AllShownImagesTagOffset ? shownImages() : selectedImages();
}

qint64 AppController::payloadTagForSender(const QObject* sender)
{
    const qint64 tag = sender ? sender->property("tag").toLongLong() : 0;
    return tag >= AllShownImagesTagOffset ? tag - AllShownImagesTagOffset : tag;
}

// Both signals go out even if the photo is already the focus; the memory hold, the browser view
// and the buttons are updated just when it changes. Null clears the focus.
void AppController::setFocusImage(const ImageObjectPtr& photo)
{
    emit focusImageWillChange();
    if (photo != m_focusImage) {
        m_focusImage = photo;
        // The preview's photo keeps its pictures in memory; evicted ones are made again.
        m_focusImageKeep = photo ? photo->keepImagesInMemory() : ImageMemoryCache::Hold();
        if (photo)
            photo->restoreEvictedImages();
        // A negative index, for a photo that is not shown, switches both buttons off.
        const qint64 index = m_imagesArrayController->indexOfArrangedObject(photo.get());
        ImageBrowserViewController* browser
            = m_mainWindowController ? m_mainWindowController->browserController() : nullptr;
        if (ImageBrowserView* view = browser ? browser->view() : nullptr)
            view->setFocusImageIndex(index);
        const qint64 shown = m_imagesArrayController->arrangedObjects().size();
        // With 5 photos shown, index 0 enables just the next button, index 4 just the previous
        // one, and those between enable both.
        setEnableNextImageButton(index >= 0 && index < shown - 1);
        setEnablePrevImageButton(index > 0);
    }
    emit focusImageChanged();
}

void AppController::setIsSingleFocusImageSelected(bool on)
{
    if (m_isSingleFocusImageSelected == on)
        return;
    m_isSingleFocusImageSelected = on;
    emit isSingleFocusImageSelectedChanged();
}

void AppController::setEnableNextImageButton(bool on)
{
    if (m_enableNextImageButton == on)
        return;
    m_enableNextImageButton = on;
    emit enableNextImageButtonChanged();
}

void AppController::setEnablePrevImageButton(bool on)
{
    if (m_enablePrevImageButton == on)
        return;
    m_enablePrevImageButton = on;
    emit enablePrevImageButtonChanged();
}

// The order is stored before sorting and announced after it, so listeners find the list already
// arranged.
void AppController::setBrowserSortOrder(const QString& order)
{
    // Qt compares a null string equal to an empty one; the null test lets the very first call
    // through in that case too.
    if (order == m_browserSortOrder && !m_browserSortOrder.isNull())
        return;
    m_browserSortOrder = order;
    sortImagesBy(order);
    emit browserSortOrderChanged();
}

void AppController::setBrowserSortReverseOrder(bool reverse)
{
    if (reverse == m_browserSortReverseOrder)
        return;
    m_browserSortReverseOrder = reverse;
    // The stored order is applied again with the new direction; for the custom order the direction
    // plays no part.
    sortImagesBy(m_browserSortOrder);
    emit browserSortReverseOrderChanged();
}

// An order that is none of the three known ones leaves the arrangement as it is.
void AppController::sortImagesBy(const QString& order)
{
    QString key;
    if (order == kSortFilename)
        key = QStringLiteral("filename");
    else if (order == kSortCaptureTime)
        key = QStringLiteral("metadata.exifDateTimeOriginal");
    if (key.isEmpty()) {
        // The shown order becomes the user's own, so that a later filter edit
        // or drag starts from what the user sees.
        if (order == kSortCustom)
            m_imagesArrayController->adoptArrangedOrderAsContentOrder();
        return;
    }
    // The flag is the opposite of reverse, so true is passed for the normal direction.
    m_imagesArrayController->setSortDescriptors({ { key, !m_browserSortReverseOrder } });
}
