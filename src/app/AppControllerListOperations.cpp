/*
 * Works on the list held by m_imagesArrayController and addresses photos by their place in the
 * arranged order, the one the user sees. moveIndexes, copyIndexes and duplicateSelectedImages
 * share a pattern: collect the photos while their indexes still hold, change the list, then set
 * selection and focus again, because an insertion or removal shifts the indexes behind it. The
 * turns and the resets take their photos from activeImagesForBatchAdjustment() and register one
 * undo step for the whole set. The resets all go through runReset, which uses turnedNormalizedRect
 * to work out the crop that undo needs.
 */
#include "app/AppController.h"
#include "app/ImagesArrayController.h"
#include "app/MainWindowController.h"
#include "app/UndoManager.h"
#include "app/UndoNames.h"
#include "export/BatchProcessor.h"
#include "platform/appkit/AlertPresenter.h"
#include "platform/appkit/FileRevealer.h"
#include "views/ImageBrowserView.h"
#include "views/ImageBrowserViewController.h"

#include <QFile>
#include <QMenu>
#include <QWidget>
#include <algorithm>

// The photo actions that change the list of photos or act on whole photos:
// removing, reordering, copying, duplicating, moving the focus, revealing and
// trashing originals, turns and mirrors, and the resets.

namespace {

// Sorts its own copy, so the caller's list stays as it was. moveIndexes and copyIndexes rely on
// the ascending order to keep the photos in their shown order, and on the uniqueness so that a
// photo named twice is taken once: { 4, 1, 4 } gives { 1, 4 }.
QList<qint64> sortedUnique(QList<qint64> indexes)
{
    // std::unique drops just neighbouring repeats, so the sort has to come first.
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    return indexes;
}

// Shifts the indexes from j on up by one (the insertion of one photo at j).
void shiftIndexes(QList<qint64>& sel, qint64 j)
{
    // Callers run this before they append j for the new photo, or that index would be shifted too.
    // With j = 2, { 1, 3 } becomes { 1, 4 }.
    for (qint64& i : sel)
        if (i >= j)
            ++i;
}

// A normalised crop rectangle under one turn or mirror of its picture (the
// same moves the photo makes to its crop when it turns).
QRectF turnedNormalizedRect(const QRectF& r, int32_t t)
{
    // Both axes run from 0 to 1 with the origin at the top left, so 1 - x - w is the gap to the
    // right edge and 1 - y - h the gap to the bottom.
    const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    switch (t) {
    // The gap to the bottom becomes the new left edge, and width and height swap: { 0.1, 0.2, 0.3,
    // 0.4 } turns into { 0.4, 0.1, 0.4, 0.3 }.
    case ImageObject::ImageTransformationRotateClockwise:
        return { 1 - y - h, x, h, w };
    // The exact inverse of the clockwise case: { 0.4, 0.1, 0.4, 0.3 } goes back to { 0.1, 0.2,
    // 0.3, 0.4 }.
    case ImageObject::ImageTransformationRotateCounterClockwise:
        return { y, 1 - x - w, h, w };
    case ImageObject::ImageTransformationRotate180:
        return { 1 - x - w, 1 - y - h, w, h };
    case ImageObject::ImageTransformationMirrorLeftRight:
        return { 1 - x - w, y, w, h };
    case ImageObject::ImageTransformationMirrorTopBottom:
        return { x, 1 - y - h, w, h };
    // A value that is none of the moves above leaves the rectangle unchanged.
    default:
        return r;
    }
}

} // namespace

// Selection and focus go to the photo just in front of the first removed one. With 3 and 5
// selected, photo 2 takes over; its index is still right after the removal, since nothing before
// it went away.
void AppController::removeSelectedImages(QObject* sender)
{
    Q_UNUSED(sender);
    // A copy, not a reference: the first index is still needed after the removal has changed the
    // selection.
    const QList<qint64> sel = m_imagesArrayController->selectionIndexes();
    m_imagesArrayController->removeObjectsAtArrangedObjectIndexes(sel);
    const qint64 i = sel.isEmpty() ? -1 : sel.first() - 1;
    const auto& shown = m_imagesArrayController->arrangedObjects();
    if (!sel.isEmpty() && i >= 0 && i < shown.size()) {
        m_imagesArrayController->setSelectionIndexes({ i });
        setFocusImage(shown[i]);
    } else {
        // Reached when nothing was selected or when the first removed photo stood at index 0 and
        // so has no predecessor.
        m_imagesArrayController->clearSelection();
        setFocusImage(nullptr);
    }
}

// toIndex is a gap in the list as it was before the move. Moving { 1, 3 } to gap 4 in A B C D E
// takes out B and D, both in front of the gap, so they go back in at 4 - 2 = 2 and the result is A
// C B D E.
void AppController::moveIndexes(const QList<qint64>& indexes, qint64 toIndex)
{
    const QList<qint64> sorted = sortedUnique(indexes);
    const auto& shown = m_imagesArrayController->arrangedObjects();
    QList<ImageObjectPtr> photos;
    qint64 below = 0;
    for (qint64 i : sorted) {
        // Indexes outside the shown list are skipped, so a stale index costs nothing but its own
        // photo.
        if (i < 0 || i >= shown.size())
            continue;
        photos.append(shown[i]);
        // Counts the moved photos in front of the gap; their removal pulls the gap forward by that
        // many places.
        if (i < toIndex)
            ++below;
    }
    if (photos.isEmpty())
        return;
    // Holds the focus photo across the removal, so that the same photo can be given back the focus
    // at the end.
    const ImageObjectPtr focus = m_focusImage;
    m_imagesArrayController->removeObjects(photos);
    // shown is a reference to the controller's list, so its size here is the one after the
    // removal.
    const qint64 pos = std::clamp<qint64>(toIndex - below, 0, shown.size());
    QList<qint64> sel;
    for (qsizetype k = 0; k < photos.size(); ++k) {
        m_imagesArrayController->insertObjectAtArrangedObjectIndex(photos[k], pos + k);
        sel.append(pos + k);
    }
    m_imagesArrayController->setSelectionIndexes(sel);
    setFocusImage(focus);
    // On a change to this order, sortImagesBy adopts the arranged order as the content order,
    // which makes the new places last. If the order is custom already, the setter returns at once.
    setBrowserSortOrder(QStringLiteral("custom"));
}

// The earlier selection stays selected and the copies join it. Copying photo 1 to gap 0 while 1 is
// selected shifts the selection to { 2 } and then adds 0, giving { 2, 0 }.
void AppController::copyIndexes(const QList<qint64>& indexes, qint64 toIndex)
{
    const QList<qint64> sorted = sortedUnique(indexes);
    const auto& shown = m_imagesArrayController->arrangedObjects();
    QList<ImageObjectPtr> photos;
    // The photos are collected before the first insertion, because each insertion may shift the
    // indexes that follow.
    for (qint64 i : sorted)
        if (i >= 0 && i < shown.size())
            photos.append(shown[i]);
    if (photos.isEmpty())
        return;
    const ImageObjectPtr focus = m_focusImage;
    QList<qint64> sel = m_imagesArrayController->selectionIndexes();
    const bool selects = m_imagesArrayController->selectsInsertedObjects();
    // The selection is tracked by hand in sel, so the controller must not select inserted photos
    // itself; the previous setting is put back after the loop.
    m_imagesArrayController->setSelectsInsertedObjects(false);
    const qint64 drop = std::clamp<qint64>(toIndex, 0, shown.size());
    for (qsizetype k = 0; k < photos.size(); ++k) {
        ImageObjectPtr copy = photos[k]->copy();
        if (!copy)
            continue;
        const qint64 j = drop + k;
        // Must happen before j is appended. Earlier copies sit below j, so their entries keep
        // their values.
        shiftIndexes(sel, j);
        m_imagesArrayController->insertObjectAtArrangedObjectIndex(copy, j);
        sel.append(j);
    }
    m_imagesArrayController->setSelectsInsertedObjects(selects);
    m_imagesArrayController->setSelectionIndexes(sel);
    setFocusImage(focus);
    setBrowserSortOrder(QStringLiteral("custom"));
}

// With A and C selected in A B C, the copies land at 1 and 4, giving A A' B C C', and originals
// and copies end up selected: { 0, 3, 1, 4 }.
void AppController::duplicateSelectedImages(QObject* sender)
{
    Q_UNUSED(sender);
    const ImageObjectPtr focus = m_focusImage;
    QList<qint64> sel = m_imagesArrayController->selectionIndexes();
    const bool selects = m_imagesArrayController->selectsInsertedObjects();
    m_imagesArrayController->setSelectsInsertedObjects(false);
    // The originals in order; each copy lands right behind its original.
    QList<ImageObjectPtr> originals = m_imagesArrayController->selectedObjects();
    for (const ImageObjectPtr& original : originals) {
        ImageObjectPtr copy = original->copy();
        if (!copy)
            continue;
        // Looked up afresh in every round, because the copies already inserted have moved the
        // later originals back.
        const qint64 i = m_imagesArrayController->indexOfArrangedObject(original);
        const qint64 j = i + 1;
        shiftIndexes(sel, j);
        m_imagesArrayController->insertObjectAtArrangedObjectIndex(copy, j);
        sel.append(j);
    }
    m_imagesArrayController->setSelectsInsertedObjects(selects);
    m_imagesArrayController->setSelectionIndexes(sel);
    setFocusImage(focus);
}

// Which photo counts as the neighbour is left to the browser view; without a window controller,
// browser controller or view the action does nothing.
void AppController::showNextImage(QObject* sender)
{
    Q_UNUSED(sender);
    ImageBrowserViewController* browser
        = m_mainWindowController ? m_mainWindowController->browserController() : nullptr;
    if (ImageBrowserView* view = browser ? browser->view() : nullptr)
        view->selectNeighbourImage(true, nullptr);
}

void AppController::showPreviousImage(QObject* sender)
{
    Q_UNUSED(sender);
    ImageBrowserViewController* browser
        = m_mainWindowController ? m_mainWindowController->browserController() : nullptr;
    if (ImageBrowserView* view = browser ? browser->view() : nullptr)
        view->selectNeighbourImage(false, nullptr);
}

// Goes to the first selected index above the focus and wraps to the start at the end. With { 2, 5,
// 9 } selected, focus 5 leads to 9, focus 9 to 2, and an unselected focus 3 to 5.
void AppController::focusOnNextSelectedImage(QObject* sender)
{
    Q_UNUSED(sender);
    const QList<qint64>& sel = m_imagesArrayController->selectionIndexes();
    if (sel.isEmpty())
        return;
    // -1 stands for no focus photo; a negative index leads to the first selected photo.
    const qint64 f = m_focusImage ? m_imagesArrayController->indexOfArrangedObject(m_focusImage) : -1;
    qint64 i = sel.first();
    if (f >= 0) {
        // The binary search needs the selection indexes in ascending order.
        auto next = std::upper_bound(sel.begin(), sel.end(), f);
        if (next != sel.end())
            i = *next;
    }
    setFocusImage(m_imagesArrayController->arrangedObjects()[i]);
}

// The mirror image of focusOnNextSelectedImage: with { 2, 5, 9 } selected, focus 5 leads to 2,
// focus 2 wraps to 9, and an unselected focus 3 leads to 2.
void AppController::focusOnPreviousSelectedImage(QObject* sender)
{
    Q_UNUSED(sender);
    const QList<qint64>& sel = m_imagesArrayController->selectionIndexes();
    if (sel.isEmpty())
        return;
    const qint64 f = m_focusImage ? m_imagesArrayController->indexOfArrangedObject(m_focusImage) : -1;
    qint64 i = sel.last();
    if (f >= 0) {
        // Finds the first index not below the focus, so the entry in front of it is the nearest
        // one strictly below; begin() means there is none and the last index stays chosen.
        auto below = std::lower_bound(sel.begin(), sel.end(), f);
        if (below != sel.begin())
            i = *std::prev(below);
    }
    setFocusImage(m_imagesArrayController->arrangedObjects()[i]);
}

void AppController::showOriginalFilesInFinder(QObject* sender)
{
    Q_UNUSED(sender);
    QStringList paths;
    for (const ImageObjectPtr& photo : selectedImages())
        paths.append(photo->path());
    if (!paths.isEmpty())
        FileRevealer::reveal(paths);
}

// Photos leave the list one by one, as their files reach the Trash. Those whose file could not be
// moved stay in the list, become selected again and are named in a second alert.
void AppController::moveOriginalFilesToTrash(QObject* sender)
{
    Q_UNUSED(sender);
    Alert confirm;
    confirm.style = Alert::Style::Warning;
    confirm.messageText = QStringLiteral("Deleting original files");
    confirm.informativeText = QStringLiteral(
        "The selected images will be removed from Glimmora, and their original files will be moved to the "
        "system Trash. After you clean the Trash, these files cannot be restored any more!");
    confirm.buttons = { QStringLiteral("Cancel"), QStringLiteral("Delete original files") };
    // Buttons count from 0 in the order listed above, so 1 is the deletion; any other answer
    // leaves files and list untouched.
    if (AlertPresenter::run(confirm).button != 1)
        return;

    // selectedImages() returns its own list, which therefore survives the clearing of the
    // selection on the next line.
    const QList<ImageObjectPtr> photos = selectedImages();
    m_imagesArrayController->clearSelection();
    setFocusImage(nullptr);
    QStringList failures;
    for (const ImageObjectPtr& photo : photos) {
        if (QFile::moveToTrash(photo->path())) {
            m_imagesArrayController->removeObject(photo);
        } else {
            failures.append(photo->filename());
            m_imagesArrayController->addSelectedObjects({ photo });
        }
    }
    if (failures.isEmpty())
        return;
    Alert failed;
    failed.style = Alert::Style::Critical;
    failed.messageText = QStringLiteral("Failed to delete original files!");
    failed.informativeText = QStringLiteral("Could not delete original files for the following image(s): %1")
                                 .arg(failures.join(", "));
    failed.buttons = { QStringLiteral("OK") };
    AlertPresenter::run(failed);
}

// The sender's "tag" property carries the transformation; without a sender it counts as 0.
void AppController::transformImages(QObject* sender)
{
    const qint64 tag = sender ? sender->property("tag").toLongLong() : 0;
    // The range test also protects the lookup in UndoNames::kTransformation below, which is
    // indexed by the same tag.
    if (tag < ImageObject::ImageTransformationRotateClockwise
        || tag > ImageObject::ImageTransformationMirrorTopBottom)
        return;
    const QList<ImageObjectPtr> photos = activeImagesForBatchAdjustment();
    if (photos.isEmpty())
        return;
    BatchProcessor::sharedBatchProcessor()->transformImages(
        QList<BatchImagePtr>(photos.begin(), photos.end()), qint32(tag));
    if (UndoManager* undo = m_mainWindowController ? m_mainWindowController->undoManager() : nullptr)
        undo->registerTransformation(
            QString::fromUtf8(UndoNames::kTransformation[tag]), photos, int32_t(tag));
}

void AppController::resetImageSettings(QObject* sender)
{
    auto* widget = qobject_cast<QWidget*>(sender);
    if (!widget || !m_resetImageSettingsMenu)
        return;
    // The widget's bottom right corner in its own coordinates: m_menuPopper gets the point like
    // this, together with the widget, while QMenu::popup needs it in screen coordinates.
    const QPoint at(widget->width(), widget->height());
    if (m_menuPopper)
        m_menuPopper(m_resetImageSettingsMenu, widget, at);
    else
        m_resetImageSettingsMenu->popup(widget->mapToGlobal(at));
}

namespace {

// Runs one reset on every photo and registers one step with the settings
// before and after; the resets that read the original again also put back,
// on undo, the turns and mirrors the photo had (its crop taken back through
// them first, since the turns move it again), and take them off on redo.
void runReset(AppController& app, const char* name, bool readsOriginal, void (ImageObject::*reset)())
{
    const QList<ImageObjectPtr> photos = app.activeImagesForBatchAdjustment();
    if (photos.isEmpty())
        return;
    QList<UndoPhotoChange> changes;
    for (const ImageObjectPtr& photo : photos) {
        // The snapshot has to be taken before the reset runs, as it is the state that undo returns
        // to.
        UndoPhotoChange change { photo, { UndoManager::snapshot(*photo), {} }, {} };
        if (readsOriginal) {
            change.before.transformations = photo->appliedTransformations();
            if (change.before.settings && change.before.settings->cropRectIsDefined()) {
                QRectF r = change.before.settings->cropRect;
                const auto& turns = change.before.transformations;
                // Walks back from the last move to the first, undoing each one. After one
                // clockwise turn, a crop of { 0.4, 0.1, 0.4, 0.3 } is stored as { 0.1, 0.2, 0.3,
                // 0.4 }, and the turn made again on undo brings it back.
                for (auto t = turns.rbegin(); t != turns.rend(); ++t)
                    r = turnedNormalizedRect(r, UndoStep::inverseTransformation(*t));
                change.before.settings->cropRect = r;
            }
        }
        ((*photo).*reset)();
        change.after.settings = UndoManager::snapshot(*photo);
        if (readsOriginal) {
            const auto& turns = change.before.transformations;
            // Redo needs the inverses in reverse order: a clockwise turn followed by a mirror is
            // taken off by the mirror's inverse first, then the turn's.
            for (auto t = turns.rbegin(); t != turns.rend(); ++t)
                change.after.transformations.append(UndoStep::inverseTransformation(*t));
        }
        // Settings are recorded as a pair or not at all, so a step never has a state to go to
        // without one to come back from.
        if (!change.before.settings || !change.after.settings)
            change.before.settings = change.after.settings = std::nullopt;
        changes.append(std::move(change));
    }
    // Runs once, after the whole set has been reset, rather than once per photo.
    app.processUnfinishedImagesIfRequired();
    MainWindowController* window = app.mainWindowController();
    if (UndoManager* undo = window ? window->undoManager() : nullptr)
        undo->registerChanges(QString::fromUtf8(name), std::move(changes));
}

} // namespace

// Passes false, so the undo step holds settings alone and no turns or mirrors.
void AppController::resetAdjustments(QObject* sender)
{
    Q_UNUSED(sender);
    runReset(*this, UndoNames::kResetAdjustments, false, &ImageObject::resetAdjustments);
}

void AppController::clearEffects(QObject* sender)
{
    Q_UNUSED(sender);
    runReset(*this, UndoNames::kClearEffects, false, &ImageObject::clearEffects);
}

// Passes true, because undo has to make the turns and mirrors again as well as restore the
// settings.
void AppController::resetTransformations(QObject* sender)
{
    Q_UNUSED(sender);
    runReset(*this, UndoNames::kResetTransformations, true, &ImageObject::resetTransformations);
}

void AppController::resetCropStraighten(QObject* sender)
{
    Q_UNUSED(sender);
    runReset(*this, UndoNames::kResetCrop, false, &ImageObject::resetCropStraighten);
}

// Passes true like resetTransformations, so the undo step records the photo's turns and mirrors
// next to its settings.
void AppController::restoreOriginal(QObject* sender)
{
    Q_UNUSED(sender);
    runReset(*this, UndoNames::kRestoreOriginal, true, &ImageObject::restoreOriginal);
}
