// Photos whose pictures leave memory: an evicted original read again from its file with
// the turns since the load, an evicted final image made again for the export, holds
// while a processing runs, and photos too large for the memory budget refused unread.
#include "documents/ImageMemoryCache.h"
#include "documents/ImageObject.h"
#include "platform/defaults/UserDefaults.h"
#include "presets/ExportPreset.h"
#include "presets/ImageSettings.h"
#include "presets/ProcessingPreset.h"
#include "support/PhotoFixtures.h"

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>

namespace {

constexpr uint64_t kUnlimited = uint64_t(64) << 30;

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ImageObjectMemoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        UserDefaults::standard().setStorageFile(m_dir.filePath("defaults.conf"));
        UserDefaults::standard().setValue("exportPreserveOriginalFileCreationDate", false);
        cache().setCapacity(kUnlimited);
    }
    void TearDown() override { cache().setCapacity(ImageMemoryCache::defaultCapacity()); }

    static ImageMemoryCache& cache() { return ImageMemoryCache::shared(); }

    // A scaled-down copy of a real photo, stored with EXIF orientation 6 so that the load
    // turns it.
    QString realPhoto(const QString& name)
    {
        QDirIterator it(QStringLiteral("/usr/share/backgrounds/mate"), { QStringLiteral("*.jpg") },
            QDir::Files, QDirIterator::Subdirectories);
        EXPECT_TRUE(it.hasNext());
        const QImage scaled
            = QImage(it.next()).scaled(180, 120, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(fixtures::writeFile(path, fixtures::encode(scaled, "JPEG", 92)));
        auto image = Exiv2::ImageFactory::open(path.toStdString());
        image->readMetadata();
        image->exifData()["Exif.Image.Orientation"] = uint16_t(6);
        image->writeMetadata();
        return path;
    }

    static bool load(const ImageObjectPtr& photo)
    {
        bool loaded = false;
        photo->loadImageFromDiskWorkerWithCompletionBlock([&](bool ok) { loaded = ok; });
        return loaded;
    }

    QByteArray exportPng(const ImageObjectPtr& photo, const QString& name)
    {
        ExportPreset png;
        png.setImageFormat(QStringLiteral("PNG"));
        const QString out = m_dir.filePath(name);
        EXPECT_TRUE(photo->exportImageToPath(out, png, false));
        return readAll(out);
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(ImageObjectMemoryTest, TurnedAndCroppedPhotoEvictedAndReadAgainExportsTheSamePixels)
{
    auto photo = ImageObject::create(realPhoto("turned.jpg"));
    ASSERT_TRUE(load(photo));
    photo->applyTransformationWorker(ImageObject::ImageTransformationRotateClockwise, nullptr);
    photo->applyTransformationWorker(ImageObject::ImageTransformationMirrorLeftRight, nullptr);
    photo->setCropRect(QRectF(10, 20, 90, 120));
    photo->setStraightenAngle(Number(Decimal(3)));
    photo->processImageWorkerCompletionBlock(nullptr);
    const QImage kept = photo->originalImage().copy();
    const QByteArray expected = exportPng(photo, "kept.png");
    ASSERT_FALSE(expected.isEmpty());
    const quint64 version = photo->version();
    // Renamed in memory only: the file read again is still the one on disk.
    photo->setFilename(QStringLiteral("renamed"));

    cache().setCapacity(0);
    EXPECT_TRUE(photo->isOriginalImageEvicted());
    EXPECT_TRUE(photo->isFinalImageEvicted());
    EXPECT_TRUE(photo->isOriginalImageLoaded());
    EXPECT_TRUE(photo->hasFinalImage());
    EXPECT_EQ(photo->originalImageSize(), QSizeF(kept.size()));
    cache().setCapacity(kUnlimited);
    // A copy of the evicted photo reads the same file in the same way.
    EXPECT_EQ(photo->copy()->originalImage(), kept);

    // The final image is made again from the original read again.
    EXPECT_EQ(exportPng(photo, "reloaded.png"), expected);
    EXPECT_EQ(photo->originalImage(), kept);
    EXPECT_EQ(photo->version(), version);

    // A turn of a photo whose pictures are evicted turns the original read again.
    cache().setCapacity(0);
    photo->applyTransformationWorker(ImageObject::ImageTransformationRotate180, nullptr);
    cache().setCapacity(kUnlimited);
    EXPECT_EQ(photo->originalImage(),
        ImageObject::transformedImage(kept, ImageObject::ImageTransformationRotate180));
    EXPECT_TRUE(photo->hasFinalImage());
    cache().setCapacity(0);
    cache().setCapacity(kUnlimited);
    EXPECT_EQ(photo->originalImage(),
        ImageObject::transformedImage(kept, ImageObject::ImageTransformationRotate180));

    // An original whose file is gone cannot be made again: no picture, one error line.
    cache().setCapacity(0);
    cache().setCapacity(kUnlimited);
    ASSERT_TRUE(QFile::remove(m_dir.filePath("turned.jpg")));
    testing::internal::CaptureStderr();
    EXPECT_TRUE(photo->originalImage().isNull());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
        "ERROR: the original of \"" + m_dir.filePath("turned.jpg").toStdString()
            + "\" could not be read again from its file\n");
    EXPECT_TRUE(photo->isOriginalImageLoaded());
}

TEST_F(ImageObjectMemoryTest, ProcessingHoldsItsPicturesWhileItRuns)
{
    auto photo = ImageObject::create(realPhoto("held.jpg"));
    auto other = ImageObject::create(realPhoto("other.jpg"));
    ASSERT_TRUE(load(photo));
    ASSERT_TRUE(load(other));
    bool heldDuringTheRun = false;
    bool otherEvicted = false;
    QObject::connect(photo.get(), &ImageObject::isProcessingFullImageChanged, [&] {
        if (!photo->isProcessingFullImage())
            return;
        // The budget drops to nothing while the run works.
        cache().setCapacity(0);
        heldDuringTheRun = !photo->isOriginalImageEvicted();
        otherEvicted = other->isOriginalImageEvicted();
    });
    photo->processImageWorkerCompletionBlock(nullptr);
    EXPECT_TRUE(heldDuringTheRun);
    EXPECT_TRUE(otherEvicted);
    EXPECT_FALSE(photo->finalImage().isNull());
    // Free again once the run is over.
    cache().setCapacity(0);
    EXPECT_TRUE(photo->isOriginalImageEvicted());
    EXPECT_TRUE(photo->isFinalImageEvicted());
}

TEST_F(ImageObjectMemoryTest, PhotoTooLargeForTheBudgetIsRefusedBeforeDecoding)
{
    // A legal 20000 x 20000 PNG of a few kilobytes: 3.0 GB as original and final image.
    QImage huge(20000, 20000, QImage::Format_Mono);
    huge.fill(0);
    const QString hugePath = m_dir.filePath("huge.png");
    ASSERT_TRUE(huge.save(hugePath, "PNG"));
    huge = QImage();
    const QString smallPath = m_dir.filePath("small.png");
    ASSERT_TRUE(QImage(200, 100, QImage::Format_RGB32).save(smallPath, "PNG"));
    cache().setCapacity(uint64_t(1) << 30);

    auto refused = ImageObject::create(hugePath);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(load(refused));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
        "ERROR: cannot load \"" + hugePath.toStdString()
            + "\": its decoded size of 20000 x 20000 pixels needs 3.0 GB, more than the memory budget of 1.0 "
              "GB\n");
    EXPECT_FALSE(refused->isOriginalImageLoaded());
    EXPECT_LT(cache().peakResidentBytes(), uint64_t(1) << 30);

    auto fits = ImageObject::create(smallPath);
    EXPECT_TRUE(load(fits));
}
