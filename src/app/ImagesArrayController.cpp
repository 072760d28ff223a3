/*
 * Keeps two lists of the same shared photos, the content and the filtered and sorted selection of
 * it that is shown, and a set of selected photos by pointer. Additions and removals edit both
 * lists in place, while a new filter, new descriptors or a photo's own change signal lead to
 * rearrangeObjects(), which builds the shown list anew from the content. Changes of the shown list
 * are followed by updateSelectionIndexes(), which derives the positions from the set. Signals go
 * out in the order content, shown photos, selection.
 */
#include "app/ImagesArrayController.h"

#include "documents/ImageMetadata.h"

#include <QCollator>
#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QTimer>
#include <algorithm>

namespace {

const QString kFilenameKey = QStringLiteral("filename");
const QString kCaptureDateKey = QStringLiteral("metadata.exifDateTimeOriginal");

// Built once, on first use, and shared by every comparison. In numeric mode "img9" sorts before
// "img10", which a plain character comparison would reverse.
const QCollator& fileNameCollator()
{
    static const QCollator collator = [] {
        // The "C" locale compares code points and ignores the numeric mode.
        const QLocale system = QLocale::system();
        QCollator c(
            system.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : system);
        c.setNumericMode(true);
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator;
}

// A photo without metadata gives an invalid date, which compareByKey() treats like a missing one.
QDateTime captureDate(const ImageObject& photo)
{
    const std::shared_ptr<ImageMetadata> metadata = photo.metadata();
    return metadata ? metadata->exifDateTimeOriginal() : QDateTime();
}

// -1, 0 or 1 for one key, ascending.
int compareByKey(const QString& key, const ImageObject& a, const ImageObject& b)
{
    if (key == kFilenameKey)
        return fileNameCollator().compare(a.filename(), b.filename());
    if (key == kCaptureDateKey) {
        const QDateTime da = captureDate(a);
        const QDateTime db = captureDate(b);
        // With a date missing, validity alone decides: a undated and b dated gives 0 - 1 = -1, so
        // a comes first; two undated photos give 0 and tie.
        if (!da.isValid() || !db.isValid())
            return (da.isValid() ? 1 : 0) - (db.isValid() ? 1 : 0);
        return da < db ? -1 : (db < da ? 1 : 0);
    }
    // An unknown key ties every pair, so the next descriptor decides, or else the existing order.
    return 0;
}

} // namespace

ImagesArrayController::ImagesArrayController(QObject* parent)
    : QObject(parent)
    , m_rearrangeTimer(new QTimer(this))
{
    m_rearrangeTimer->setSingleShot(true);
    // With a zero interval the timer fires once control is back in the event loop, and starting it
    // again before then only restarts it. Many photos changing together therefore cost one sort.
    m_rearrangeTimer->setInterval(0);
    connect(m_rearrangeTimer, &QTimer::timeout, this, &ImagesArrayController::rearrangeObjects);
}

ImagesArrayController::~ImagesArrayController() = default;

qint64 ImagesArrayController::indexOfArrangedObject(const ImageObject* photo) const
{
    if (!photo)
        return -1;
    for (qint64 i = 0; i < m_arranged.size(); ++i) {
        if (m_arranged[i].get() == photo)
            return i;
    }
    return -1;
}

bool ImagesArrayController::containsObject(const ImageObject* photo) const
{
    return std::any_of(
        m_content.cbegin(), m_content.cend(), [photo](const ImageObjectPtr& p) { return p.get() == photo; });
}

// The filter is matched against the last path component with its extension: for "raw/b.jpg" the
// text "JPG" matches and "raw" does not.
bool ImagesArrayController::isShown(const ImageObject& photo) const
{
    if (m_filterString.isEmpty())
        return true;
    return QFileInfo(photo.path()).fileName().contains(m_filterString, Qt::CaseInsensitive);
}

// The first descriptor that tells the two photos apart decides, and later ones only break ties. A
// full tie must answer false both ways, since std::stable_sort and std::upper_bound need a strict
// ordering.
bool ImagesArrayController::lessThan(const ImageObject& a, const ImageObject& b) const
{
    for (const SortDescriptor& d : m_sortDescriptors) {
        const int c = compareByKey(d.key, a, b);
        if (c != 0)
            return d.ascending ? c < 0 : c > 0;
    }
    return false;
}

QList<ImageObjectPtr> ImagesArrayController::sortedCopy(QList<ImageObjectPtr> photos) const
{
    if (!m_sortDescriptors.isEmpty()) {
        std::stable_sort(photos.begin(), photos.end(),
            [this](const ImageObjectPtr& a, const ImageObjectPtr& b) { return lessThan(*a, *b); });
    }
    return photos;
}

bool ImagesArrayController::sortsByCaptureDate() const
{
    return std::any_of(m_sortDescriptors.cbegin(), m_sortDescriptors.cend(),
        [](const SortDescriptor& d) { return d.key == kCaptureDateKey; });
}

void ImagesArrayController::watch(const ImageObjectPtr& photo)
{
    // A capture date or a new name may move the photo; the signals come from
    // the photo's queue and arrive here queued.
    connect(photo.get(), &ImageObject::metadataChanged, this, [this] {
        // Metadata affects the order only through the capture date, so other sorts skip the work.
        if (sortsByCaptureDate())
            m_rearrangeTimer->start();
    });
    // A path feeds both the file name key and the filter; with neither descriptors nor a filter,
    // document order stands whatever the name.
    connect(photo.get(), &ImageObject::pathChanged, this, [this] {
        if (!m_sortDescriptors.isEmpty() || !m_filterString.isEmpty())
            m_rearrangeTimer->start();
    });
}

// Cuts every connection from this photo to the controller, so a photo removed from the content no
// longer triggers rearrangements.
void ImagesArrayController::unwatch(const ImageObjectPtr& photo)
{
    disconnect(photo.get(), nullptr, this, nullptr);
}

void ImagesArrayController::addObject(const ImageObjectPtr& photo)
{
    addObjects({ photo });
}

void ImagesArrayController::addObjects(const QList<ImageObjectPtr>& photos)
{
    bool shownChanged = false;
    for (const ImageObjectPtr& photo : photos) {
        if (!photo)
            continue;
        m_content.append(photo);
        watch(photo);
        if (!isShown(*photo))
            continue;
        // The new photo goes after every photo that does not sort after it, so
        // that equal photos keep document order without sorting everything.
        const auto at = std::upper_bound(m_arranged.begin(), m_arranged.end(), photo,
            [this](const ImageObjectPtr& a, const ImageObjectPtr& b) { return lessThan(*a, *b); });
        // Without descriptors lessThan() is false for every pair, so the position found is the end
        // and the photo is simply appended.
        m_arranged.insert(at, photo);
        if (m_selectsInsertedObjects)
            m_selected.insert(photo.get());
        shownChanged = true;
    }
    emit contentChanged();
    if (shownChanged) {
        emit arrangedObjectsChanged();
        updateSelectionIndexes();
    }
}

// The photo is shown at the given index whatever the descriptors say, and the next rearrangement
// sorts it like the others.
void ImagesArrayController::insertObjectAtArrangedObjectIndex(const ImageObjectPtr& photo, qint64 index)
{
    if (!photo)
        return;
    index = std::clamp<qint64>(index, 0, m_arranged.size());
    // Translates the shown position into a content position, as the filter may hide photos
    // between. With content A, B, C, D and only A and D shown, index 1 inserts before D at content
    // index 3, and index 2 inserts after D at 4. With nothing shown the photo goes to the end.
    qint64 contentIndex = m_content.size();
    if (index < m_arranged.size()) {
        contentIndex = m_content.indexOf(m_arranged[index]);
    } else if (!m_arranged.isEmpty()) {
        contentIndex = m_content.indexOf(m_arranged.last()) + 1;
    }
    m_content.insert(contentIndex, photo);
    watch(photo);
    emit contentChanged();
    if (!isShown(*photo))
        return;
    m_arranged.insert(index, photo);
    if (m_selectsInsertedObjects)
        m_selected.insert(photo.get());
    emit arrangedObjectsChanged();
    updateSelectionIndexes();
}

void ImagesArrayController::removeObject(const ImageObjectPtr& photo)
{
    removeObjects({ photo });
}

void ImagesArrayController::removeObjects(const QList<ImageObjectPtr>& photos)
{
    // The set drops nulls, duplicates and photos not in the content. After the lists let go of the
    // photos its pointers may dangle, so from then on they serve only as keys and must not be
    // dereferenced.
    QSet<const ImageObject*> gone;
    for (const ImageObjectPtr& photo : photos) {
        if (photo && containsObject(photo.get()))
            gone.insert(photo.get());
    }
    if (gone.isEmpty())
        return;
    const qint64 shownBefore = m_arranged.size();
    for (const ImageObjectPtr& photo : std::as_const(m_content)) {
        if (gone.contains(photo.get()))
            unwatch(photo);
    }
    const auto isGone = [&gone](const ImageObjectPtr& p) { return gone.contains(p.get()); };
    m_content.removeIf(isGone);
    m_arranged.removeIf(isGone);
    for (const ImageObject* photo : std::as_const(gone))
        m_selected.remove(photo);
    emit contentChanged();
    if (m_arranged.size() != shownBefore)
        emit arrangedObjectsChanged();
    updateSelectionIndexes();
}

// Collects the photos before removing any, because each removal would shift the indexes after it.
void ImagesArrayController::removeObjectsAtArrangedObjectIndexes(const QList<qint64>& indexes)
{
    QList<ImageObjectPtr> photos;
    for (qint64 i : indexes) {
        if (i >= 0 && i < m_arranged.size())
            photos.append(m_arranged[i]);
    }
    removeObjects(photos);
}

void ImagesArrayController::removeAllObjects()
{
    // Emitted while content, shown photos and selection are still intact, so receivers can read
    // them a last time.
    emit contentAboutToBeCleared();
    for (const ImageObjectPtr& photo : std::as_const(m_content))
        unwatch(photo);
    const bool hadShown = !m_arranged.isEmpty();
    m_content.clear();
    m_arranged.clear();
    m_selected.clear();
    emit contentChanged();
    if (hadShown)
        emit arrangedObjectsChanged();
    updateSelectionIndexes();
}

QList<ImageObjectPtr> ImagesArrayController::selectedObjects() const
{
    QList<ImageObjectPtr> photos;
    photos.reserve(m_selectionIndexes.size());
    for (qint64 i : m_selectionIndexes)
        photos.append(m_arranged[i]);
    return photos;
}

bool ImagesArrayController::setSelectionIndexes(const QList<qint64>& indexes)
{
    // The argument may be our own list: copy what it names before clearing.
    QSet<const ImageObject*> selected;
    for (qint64 i : indexes) {
        if (i >= 0 && i < m_arranged.size())
            selected.insert(m_arranged[i].get());
    }
    if (selected == m_selected)
        return false;
    m_selected = selected;
    updateSelectionIndexes(true);
    return true;
}

// Overlaps between the old and the new indexes do no harm, as setSelectionIndexes() gathers the
// photos in a set.
bool ImagesArrayController::addSelectionIndexes(const QList<qint64>& indexes)
{
    QList<qint64> all = m_selectionIndexes;
    all.append(indexes);
    return setSelectionIndexes(all);
}

bool ImagesArrayController::removeSelectionIndexes(const QList<qint64>& indexes)
{
    QList<qint64> remaining = m_selectionIndexes;
    remaining.removeIf([&indexes](qint64 i) { return indexes.contains(i); });
    return setSelectionIndexes(remaining);
}

// A photo that is not shown yields index -1, which setSelectionIndexes() drops as out of range.
bool ImagesArrayController::setSelectedObjects(const QList<ImageObjectPtr>& photos)
{
    QList<qint64> indexes;
    for (const ImageObjectPtr& photo : photos)
        indexes.append(indexOfArrangedObject(photo.get()));
    return setSelectionIndexes(indexes);
}

bool ImagesArrayController::addSelectedObjects(const QList<ImageObjectPtr>& photos)
{
    QList<qint64> indexes = m_selectionIndexes;
    for (const ImageObjectPtr& photo : photos)
        indexes.append(indexOfArrangedObject(photo.get()));
    return setSelectionIndexes(indexes);
}

// One pass over the shown photos gives the indexes in ascending order. With B and D selected and
// D, A shown, the result is index 0, and B is dropped from the set for good.
void ImagesArrayController::updateSelectionIndexes(bool forceSignal)
{
    QList<qint64> indexes;
    QSet<const ImageObject*> stillShown;
    for (qint64 i = 0; i < m_arranged.size(); ++i) {
        const ImageObject* photo = m_arranged[i].get();
        if (m_selected.contains(photo)) {
            indexes.append(i);
            stillShown.insert(photo);
        }
    }
    // A photo that is no longer shown is no longer selected.
    m_selected = stillShown;
    if (!forceSignal && indexes == m_selectionIndexes)
        return;
    const bool changed = indexes != m_selectionIndexes;
    m_selectionIndexes = indexes;
    if (changed || forceSignal)
        emit selectionIndexesChanged();
}

// Rearranges even when the descriptors are equal, which also moves a photo inserted by index to
// its sorted place.
void ImagesArrayController::setSortDescriptors(const QList<SortDescriptor>& descriptors)
{
    const bool changed = descriptors != m_sortDescriptors;
    m_sortDescriptors = descriptors;
    if (changed)
        emit sortDescriptorsChanged();
    rearrangeObjects();
}

void ImagesArrayController::adoptArrangedOrderAsContentOrder()
{
    if (m_sortDescriptors.isEmpty())
        return;
    // Hidden photos are sorted along with the shown ones, so they appear in their sorted places
    // once the filter is lifted.
    m_content = sortedCopy(m_content);
    m_sortDescriptors.clear();
    emit sortDescriptorsChanged();
    emit contentChanged();
    // The shown order is the same; nothing else changes.
}

// Narrowing the filter deselects the photos it hides, and widening it again does not select them
// back.
void ImagesArrayController::setFilterString(const QString& text)
{
    if (text == m_filterString)
        return;
    m_filterString = text;
    emit filterStringChanged();
    rearrangeObjects();
}

void ImagesArrayController::rearrangeObjects()
{
    // This run covers whatever a pending timer was started for, so the timer is stopped to spare a
    // second pass.
    m_rearrangeTimer->stop();
    QList<ImageObjectPtr> shown;
    shown.reserve(m_content.size());
    for (const ImageObjectPtr& photo : std::as_const(m_content)) {
        if (isShown(*photo))
            shown.append(photo);
    }
    shown = sortedCopy(shown);
    // The lists compare by pointer, so an unchanged order ends here without signals to the views.
    if (shown == m_arranged)
        return;
    m_arranged = shown;
    emit arrangedObjectsChanged();
    updateSelectionIndexes();
}
