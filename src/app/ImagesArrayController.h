#pragma once

#include "documents/ImageObject.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

class QTimer;

// The controller between the document's photos and the browser: it holds
// every imported photo in document order (the content), arranges them into
// the shown photos (filtered by file name, then sorted by its sort
// descriptors, ties kept in document order) and keeps the selection. The
// selection is kept by photo, not by position: re-sorting or filtering moves
// the indexes with their photos, and a photo that leaves the shown photos
// leaves the selection. GUI thread only.
class ImagesArrayController : public QObject {
    Q_OBJECT

public:
    // One sort key with its direction. Known keys: "filename" (the file name
    // without extension, numbers by value, case ignored) and
    // "metadata.exifDateTimeOriginal" (the capture date; photos without one
    // come first when ascending). Other keys order nothing.
    struct SortDescriptor {
        QString key;
        bool ascending = true;
        bool operator==(const SortDescriptor&) const = default;
    };

    explicit ImagesArrayController(QObject* parent = nullptr);
    ~ImagesArrayController() override;

    // Every photo, in document order.
    const QList<ImageObjectPtr>& content() const { return m_content; }
    // The shown photos: the content filtered and sorted.
    const QList<ImageObjectPtr>& arrangedObjects() const { return m_arranged; }
    // Index among the shown photos, found by identity; -1 when not shown.
    qint64 indexOfArrangedObject(const ImageObject* photo) const;
    qint64 indexOfArrangedObject(const ImageObjectPtr& photo) const
    {
        return indexOfArrangedObject(photo.get());
    }
    bool containsObject(const ImageObject* photo) const;

    // Appends to the content; the photo is shown where the sort puts it and is
    // selected only when selectsInsertedObjects() is set.
    void addObject(const ImageObjectPtr& photo);
    void addObjects(const QList<ImageObjectPtr>& photos);
    // Inserts so that the photo is shown at index (clamped to the shown
    // photos); in the content it goes before the photo shown there now, or
    // after the last shown photo.
    void insertObjectAtArrangedObjectIndex(const ImageObjectPtr& photo, qint64 index);
    void removeObject(const ImageObjectPtr& photo);
    void removeObjects(const QList<ImageObjectPtr>& photos);
    // Indexes into the shown photos; those out of range are ignored.
    void removeObjectsAtArrangedObjectIndexes(const QList<qint64>& indexes);
    // Empties the content as a whole.
    void removeAllObjects();

    // Whether photos added or inserted become selected (true at start).
    bool selectsInsertedObjects() const { return m_selectsInsertedObjects; }
    void setSelectsInsertedObjects(bool on) { m_selectsInsertedObjects = on; }

    // The selection as ascending indexes into the shown photos.
    const QList<qint64>& selectionIndexes() const { return m_selectionIndexes; }
    // The selected photos, in shown order.
    QList<ImageObjectPtr> selectedObjects() const;
    // Each setter returns whether the selection changed. Indexes out of range
    // and photos that are not shown are ignored; duplicates count once.
    bool setSelectionIndexes(const QList<qint64>& indexes);
    bool addSelectionIndexes(const QList<qint64>& indexes);
    bool removeSelectionIndexes(const QList<qint64>& indexes);
    bool setSelectedObjects(const QList<ImageObjectPtr>& photos);
    bool addSelectedObjects(const QList<ImageObjectPtr>& photos);
    bool clearSelection() { return setSelectionIndexes({}); }

    const QList<SortDescriptor>& sortDescriptors() const { return m_sortDescriptors; }
    // Rearranges the shown photos with the new descriptors.
    void setSortDescriptors(const QList<SortDescriptor>& descriptors);
    // Makes the shown order the document order (the content is sorted by the
    // current descriptors) and drops the descriptors, so that this order is
    // kept from now on, also when the filter changes.
    void adoptArrangedOrderAsContentOrder();

    // Shows only photos whose file name contains the text, case ignored;
    // empty shows every photo.
    QString filterString() const { return m_filterString; }
    void setFilterString(const QString& text);
    bool isShown(const ImageObject& photo) const;

    // Arranges the content again with the current filter and descriptors.
    void rearrangeObjects();

signals:
    // After every change of the content (additions, removals, reordering).
    void contentChanged();
    // Before the content is emptied as a whole, and contentChanged after it.
    void contentAboutToBeCleared();
    // After every change of the shown photos or of their order.
    void arrangedObjectsChanged();
    // After every change of the selection indexes (also when selected photos
    // only moved to other positions).
    void selectionIndexesChanged();
    void sortDescriptorsChanged();
    void filterStringChanged();

private:
    // True when a comes before b by the sort descriptors.
    bool lessThan(const ImageObject& a, const ImageObject& b) const;
    QList<ImageObjectPtr> sortedCopy(QList<ImageObjectPtr> photos) const;
    // Recomputes the selection indexes from the selected photos; emits on change.
    void updateSelectionIndexes(bool forceSignal = false);
    void watch(const ImageObjectPtr& photo);
    void unwatch(const ImageObjectPtr& photo);
    bool sortsByCaptureDate() const;

    QList<ImageObjectPtr> m_content;
    QList<ImageObjectPtr> m_arranged;
    QSet<const ImageObject*> m_selected;
    QList<qint64> m_selectionIndexes;
    QList<SortDescriptor> m_sortDescriptors;
    QString m_filterString;
    bool m_selectsInsertedObjects = true;
    // Capture dates arrive with the loads: one rearrangement for a burst.
    QTimer* m_rearrangeTimer = nullptr;
};
