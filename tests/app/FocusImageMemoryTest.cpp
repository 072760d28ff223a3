// The photo in focus (the one the preview shows) keeps its pictures in memory, and gets
// them back when they had been evicted.
#include "app/AppController.h"
#include "documents/ImageMemoryCache.h"
#include "documents/ImageObject.h"
#include "platform/defaults/UserDefaults.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

// Cache capacity serves as the lever here: lowering it to zero evicts what may go, and raising it
// again gives reloads room. A photo passes through three states: evicted before a controller
// exists, restored and held while in focus, and evictable again once the focus has moved on.
TEST(FocusImageMemory, FocusPhotoKeepsItsPicturesAndGetsEvictedOnesBack)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    UserDefaults::standard().setStorageFile(dir.filePath("defaults.conf"));
    ImageMemoryCache& cache = ImageMemoryCache::shared();
    cache.setCapacity(uint64_t(1) << 30);
    QList<ImageObjectPtr> photos;
    for (int i = 0; i < 2; ++i) {
        QImage picture(60, 40, QImage::Format_RGB32);
        picture.fill(QColor(40 + 100 * i, 90, 160));
        const QString path = dir.filePath(QStringLiteral("%1.jpg").arg(i));
        ASSERT_TRUE(picture.save(path, "JPEG"));
        photos << ImageObject::create(path);
        photos.last()->loadImageFromDiskWorkerWithCompletionBlock(nullptr);
        photos.last()->processImageWorkerCompletionBlock(nullptr);
    }
    const ImageObjectPtr& a = photos[0];
    const ImageObjectPtr& b = photos[1];
    // No photo is in focus yet, so a zero capacity must clear both pictures of a; the wait further
    // down then proves a real reload.
    cache.setCapacity(0);
    ASSERT_TRUE(a->isOriginalImageEvicted() && a->isFinalImageEvicted());

    AppController app;
    cache.setCapacity(uint64_t(1) << 30);
    app.setFocusImage(a);
    // The reload finishes through the event loop, so the result is polled for up to 20 seconds.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !a->finalImage().isNull() && !a->isOriginalImageEvicted(); }, 20000));
    cache.setCapacity(0);
    EXPECT_FALSE(a->isOriginalImageEvicted());
    EXPECT_FALSE(a->isFinalImageEvicted());
    EXPECT_TRUE(b->isFinalImageEvicted());

    // Out of focus, its pictures may go again.
    cache.setCapacity(uint64_t(1) << 30);
    app.setFocusImage(b);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !b->finalImage().isNull() && !b->isProcessingFullImage(); }, 20000));
    cache.setCapacity(0);
    EXPECT_FALSE(b->isFinalImageEvicted());
    EXPECT_TRUE(a->isOriginalImageEvicted());
    EXPECT_TRUE(a->isFinalImageEvicted());
    // The cache is shared by the whole process, so later tests need the default back.
    cache.setCapacity(ImageMemoryCache::defaultCapacity());
}
