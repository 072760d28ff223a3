/*
 * Exercises the photo list behind the browser, which keeps two orders: the content, in document
 * order, and the arranged objects, which are the content after filter and sort. Selection is
 * expressed as indexes into the arranged list but has to follow the photos themselves, so most
 * checks compare indexes and photos after a change. Signal spies confirm how often listeners are
 * told. Photos are made from paths alone, and capture dates are set by hand, so sorting is tested
 * without reading image files.
 */
#include "app/ImagesArrayController.h"

#include "documents/ImageMetadata.h"

#include <QDateTime>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

using Descriptor = ImagesArrayController::SortDescriptor;

// No file needs to exist at the path, since these tests use just the name and the metadata set on
// the object.
ImageObjectPtr photo(const char* name)
{
    return ImageObject::create(QStringLiteral("/photos/") + QString::fromUtf8(name));
}

// The names come back without their extension, which is why beach.png is expected as "beach".
QStringList names(const QList<ImageObjectPtr>& photos)
{
    QStringList out;
    for (const ImageObjectPtr& p : photos)
        out << p->filename();
    return out;
}

TEST(ImagesArrayController, SelectionFollowsItsPhotosThroughSortFilterAndRemoval)
{
    ImagesArrayController controller;
    // Switched off so that adding photos leaves the selection empty and the spy below counts just
    // the explicit change.
    controller.setSelectsInsertedObjects(false);
    const ImageObjectPtr a = photo("IMG_10.jpg"), b = photo("IMG_2.jpg"), c = photo("beach.png");
    controller.addObjects({ a, b, c });
    EXPECT_TRUE(controller.selectionIndexes().isEmpty());

    QSignalSpy selection(&controller, &ImagesArrayController::selectionIndexesChanged);
    ASSERT_TRUE(controller.setSelectedObjects({ a, c }));
    EXPECT_EQ(controller.selectionIndexes(), (QList<qint64> { 0, 2 }));
    EXPECT_EQ(selection.count(), 1);

    // Sorting moves the indexes with their photos; the set of photos stays.
    controller.setSortDescriptors({ Descriptor { QStringLiteral("filename"), true } });
    // Runs of digits compare as numbers and case is ignored: 2 comes before 10, and "beach" before
    // "IMG".
    EXPECT_EQ(names(controller.arrangedObjects()), (QStringList { "beach", "IMG_2", "IMG_10" }));
    // The indexes look unchanged because a and c swapped places: a went from 0 to 2 and c from 2
    // to 0. The next check tells the two apart.
    EXPECT_EQ(controller.selectionIndexes(), (QList<qint64> { 0, 2 }));
    EXPECT_EQ(controller.selectedObjects(), (QList<ImageObjectPtr> { c, a }));

    // A photo the filter hides leaves the selection; the filter ignores case.
    selection.clear();
    controller.setFilterString(QStringLiteral("img"));
    EXPECT_EQ(names(controller.arrangedObjects()), (QStringList { "IMG_2", "IMG_10" }));
    EXPECT_EQ(controller.selectedObjects(), (QList<ImageObjectPtr> { a }));
    EXPECT_EQ(controller.selectionIndexes(), (QList<qint64> { 1 }));
    EXPECT_EQ(selection.count(), 1);
    // Filtering narrows the arranged list and leaves the content whole.
    EXPECT_EQ(controller.content().size(), 3);

    // Setting the selection from its own list changes nothing.
    EXPECT_FALSE(controller.setSelectionIndexes(controller.selectionIndexes()));
    controller.setFilterString(QString());
    // Indexes refer to the arranged order beach, IMG_2, IMG_10, so 0 removes beach although it was
    // added last. Index 7 is ignored, and a moves back to index 1.
    controller.removeObjectsAtArrangedObjectIndexes({ 0, 7 }); // beach, and an index out of range
    EXPECT_EQ(names(controller.content()), (QStringList { "IMG_10", "IMG_2" }));
    EXPECT_EQ(controller.selectionIndexes(), (QList<qint64> { 1 }));
    controller.removeAllObjects();
    EXPECT_TRUE(controller.arrangedObjects().isEmpty());
    EXPECT_TRUE(controller.selectedObjects().isEmpty());
}

TEST(ImagesArrayController, AddedAndInsertedPhotosTakeTheirPlaces)
{
    ImagesArrayController controller;
    controller.setSortDescriptors({ Descriptor { QStringLiteral("filename"), false } });
    QSignalSpy arranged(&controller, &ImagesArrayController::arrangedObjectsChanged);
    for (const char* name : { "b.jpg", "d.jpg", "a.jpg", "c.jpg" })
        controller.addObject(photo(name));
    // The descending sort shapes the arranged list as photos arrive, while the content keeps the
    // order of adding.
    EXPECT_EQ(names(controller.arrangedObjects()), (QStringList { "d", "c", "b", "a" }));
    EXPECT_EQ(names(controller.content()), (QStringList { "b", "d", "a", "c" }));
    EXPECT_EQ(arranged.count(), 4);
    // selectsInsertedObjects is on by default.
    EXPECT_EQ(controller.selectionIndexes().size(), 4);

    // The shown order becomes the document order, and stays after a filter edit.
    controller.adoptArrangedOrderAsContentOrder();
    // The sort is dropped once its result has become the content order, so clearing a filter later
    // brings back d, c, b, a.
    EXPECT_TRUE(controller.sortDescriptors().isEmpty());
    EXPECT_EQ(names(controller.content()), (QStringList { "d", "c", "b", "a" }));
    controller.setFilterString(QStringLiteral("x"));
    controller.setFilterString(QString());
    EXPECT_EQ(names(controller.arrangedObjects()), (QStringList { "d", "c", "b", "a" }));

    controller.clearSelection();
    // Selects c and b. Inserting e at index 1 pushes them to 2 and 3, and the selection must move
    // along.
    controller.setSelectionIndexes({ 1, 2 });
    const ImageObjectPtr e = photo("e.jpg");
    controller.setSelectsInsertedObjects(false);
    controller.insertObjectAtArrangedObjectIndex(e, 1);
    EXPECT_EQ(names(controller.arrangedObjects()), (QStringList { "d", "e", "c", "b", "a" }));
    EXPECT_EQ(controller.selectionIndexes(), (QList<qint64> { 2, 3 }));
    // An index past the end appends instead of failing.
    controller.insertObjectAtArrangedObjectIndex(photo("f.jpg"), 99);
    EXPECT_EQ(names(controller.content()).last(), "f");
}

TEST(ImagesArrayController, CaptureDatesSortWithUndatedPhotosFirst)
{
    ImagesArrayController controller;
    // A null date leaves the photo without metadata, which is the undated case.
    const auto dated = [](const char* name, const char* date) {
        ImageObjectPtr p = photo(name);
        if (date) {
            ImageMetadata metadata;
            metadata.setExifDateTimeOriginal(QDateTime::fromString(QString::fromUtf8(date), Qt::ISODate));
            p->setMetadata(&metadata);
        }
        return p;
    };
    controller.addObjects({ dated("late", "2020-05-01T10:00:00"), dated("none1", nullptr),
        dated("early", "2019-01-01T08:00:00"), dated("none2", nullptr) });
    const QString key = QStringLiteral("metadata.exifDateTimeOriginal");
    controller.setSortDescriptors({ Descriptor { key, true } });
    // Undated photos rank below dated ones: first when ascending, last when descending. Equal keys
    // keep their order, so none1 precedes none2 both ways.
    EXPECT_EQ(names(controller.arrangedObjects()), (QStringList { "none1", "none2", "early", "late" }));
    controller.setSortDescriptors({ Descriptor { key, false } });
    EXPECT_EQ(names(controller.arrangedObjects()), (QStringList { "late", "early", "none1", "none2" }));

    // A capture date read later (as a load does) moves its photo once the
    // event loop turns.
    ImageMetadata metadata;
    metadata.setExifDateTimeOriginal(
        QDateTime::fromString(QStringLiteral("2022-01-01T00:00:00"), Qt::ISODate));
    // The content still has the order of adding, so index 3 is none2 whatever the sort shows.
    controller.content()[3]->setMetadata(&metadata); // none2
    // The spy may start after the change because the rearrangement waits for the event loop. The
    // sort is still descending, so 2022 comes first.
    QSignalSpy arranged(&controller, &ImagesArrayController::arrangedObjectsChanged);
    ASSERT_TRUE(arranged.wait(1000));
    EXPECT_EQ(names(controller.arrangedObjects()), (QStringList { "none2", "late", "early", "none1" }));
}

} // namespace
