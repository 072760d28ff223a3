// Loading photos from real files: orientation and resolutions, the size limit read from
// the header, broken files, and the work of a load on the photo's queue.
#include "documents/ImageMetadata.h"
#include "documents/ImageObject.h"
#include "engine/Image.h"
#include "engine/ImageProcessor.h"
#include "graphics/BitmapFunctions.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/dispatch/SerialQueue.h"
#include "presets/ImageSettings.h"
#include "presets/ProcessingPreset.h"
#include "support/PhotoFixtures.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>
#include <mutex>

namespace {

// A small picture whose every pixel differs: gray level 20 * (4 y + x) + 10.
QImage grayRamp(int w, int h)
{
    // Grayscale8 has one byte per pixel, so a scan line can be indexed by x. A 4 x 3 picture runs
    // from 10 at (0, 0) to 230 at (3, 2). Larger sizes pass 255 and wrap in the uchar cast, so
    // pixel comparisons are made only on the 4 x 3 picture; the others are used for their sizes or
    // for failing loads.
    QImage image(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.scanLine(y)[x] = uchar(20 * (4 * y + x) + 10);
    return image;
}

int grayAt(const QImage& image, int x, int y)
{
    // Any channel would do, since red, green and blue are equal in a gray pixel.
    return qRed(image.pixel(x, y));
}

void setExif(const QString& path, const char* key, uint16_t value)
{
    auto image = Exiv2::ImageFactory::open(path.toStdString());
    // Read first, because writeMetadata writes back the whole set held in memory; without this,
    // tags already in the file would be lost. The file must exist before the call.
    image->readMetadata();
    image->exifData()[key] = value;
    image->writeMetadata();
}

void setOrientation(const QString& path, int orientation)
{
    setExif(path, "Exif.Image.Orientation", uint16_t(orientation));
}

// Every value of a processing preset, for comparisons.
std::vector<int> valuesOf(const ProcessingPreset& p)
{
    return { p.blueYellowShift(), p.greenMagentaShift(), p.exposure(), p.highlights(), p.shadows(),
        p.whites(), p.blacks(), p.contrast(), p.clarity(), p.saturation(), p.sharpening(), p.luminanceNoise(),
        p.colorNoise(), p.exposureConfiguration(), p.contrastConfiguration(),
        p.colorCorrectionConfiguration(), p.saturationConfiguration(), p.colorNoiseConfiguration() };
}

// The analysis of a picture run straight on the engine, as the reference.
std::vector<int> analysedValues(const QImage& picture, int iso)
{
    // The preset goes in with every group on Auto, the engine computes into its C++ counterpart,
    // and updateFromCppProcessingPreset brings the results back. Without that last step valuesOf
    // would read the values from before the analysis. The record is declared before the processor
    // that was given its raw pointer, so it is destroyed after it.
    ProcessingPreset preset;
    preset.configureFullAuto();
    std::unique_ptr<Image> record = CreateImageRecordFromCGImage(picture);
    std::unique_ptr<GLMCPP::ImageProcessor> processor(
        createImageProcessor(1, record.get(), preset.cppProcessingPreset(), iso));
    processor->computeAutoSettings();
    preset.updateFromCppProcessingPreset();
    return valuesOf(preset);
}

// Loads on the calling thread and returns what the completion block reported. The count is checked
// right after the call, so the block has to run exactly once before the worker method returns; it
// writes to locals of this function and must not run later.
bool load(const ImageObjectPtr& photo)
{
    int calls = 0;
    bool result = false;
    photo->loadImageFromDiskWorkerWithCompletionBlock([&](bool ok) {
        ++calls;
        result = ok;
    });
    EXPECT_EQ(calls, 1);
    return result;
}

// Gives each test its own temporary directory, which is deleted with the fixture, so file names
// may repeat between tests. file() only builds a path and creates nothing, which the test of a
// missing file relies on.
class ImageLoadingTest : public ::testing::Test {
protected:
    QString file(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    QString writeJpeg(const char* name, const QImage& image)
    {
        const QString path = file(name);
        // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a
        // value.
        EXPECT_TRUE(fixtures::writeFile(path, fixtures::encode(image, "JPEG")));
        return path;
    }
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(ImageLoadingTest, ExifOrientationSixTurnsClockwise)
{
    const QImage stored = grayRamp(4, 3);
    const QString path = writeJpeg("o6.jpg", stored);
    setOrientation(path, 6);
    auto photo = ImageObject::create(path);
    // Connected before the load, so that the one expected signal is caught.
    QSignalSpy metadataSpy(photo.get(), &ImageObject::metadataChanged);
    ASSERT_TRUE(load(photo));
    ASSERT_NE(photo->metadata(), nullptr);
    EXPECT_EQ(photo->metadata()->orientationCorrected(), 6);
    // The metadata object must belong to the GUI thread, whichever thread loads the photo.
    EXPECT_EQ(photo->metadata()->thread(), QCoreApplication::instance()->thread());
    EXPECT_EQ(metadataSpy.count(), 1);
    const QImage original = photo->originalImage();
    // The pixel reads below are valid only for this size. Example: upright (0, 0) comes from
    // stored (0, 2), gray 20 * 8 + 10 = 170. The tolerance of 3 allows for JPEG loss.
    ASSERT_EQ(original.size(), QSize(3, 4));
    // The top row is the stored left column, read from the bottom up.
    for (int x = 0; x < 3; ++x)
        EXPECT_NEAR(grayAt(original, x, 0), grayAt(stored, 0, 2 - x), 3) << x;
    // And the whole picture is the stored one turned.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_NEAR(grayAt(original, x, y), grayAt(stored, y, 2 - x), 3);
}

TEST_F(ImageLoadingTest, OrientationsAndResolutionsOfTheCorrection)
{
    // Where the stored pixel (x, y) of a 4 x 3 picture lands, y down.
    const struct {
        int orientation;
        QSize size;
        QPoint (*target)(int x, int y);
    } orientations[] = {
        { 1, { 4, 3 }, [](int x, int y) { return QPoint(x, y); } },
        { 2, { 4, 3 }, [](int x, int y) { return QPoint(3 - x, y); } },
        { 3, { 4, 3 }, [](int x, int y) { return QPoint(3 - x, 2 - y); } },
        { 4, { 4, 3 }, [](int x, int y) { return QPoint(x, 2 - y); } },
        { 5, { 3, 4 }, [](int x, int y) { return QPoint(y, x); } },
        { 6, { 3, 4 }, [](int x, int y) { return QPoint(2 - y, x); } },
        { 7, { 3, 4 }, [](int x, int y) { return QPoint(2 - y, 3 - x); } },
        { 8, { 3, 4 }, [](int x, int y) { return QPoint(y, 3 - x); } },
        { 0, { 4, 3 }, [](int x, int y) { return QPoint(x, y); } }, // outside 1..8: as 1
        { 9, { 4, 3 }, [](int x, int y) { return QPoint(x, y); } },
    };
    // This picture never passes through JPEG, so the turned pixels can be compared exactly.
    // Example: stored (0, 0) lands at (2, 0), the top right, for orientation 6, and at (0, 3), the
    // bottom left, for 8.
    const QImage stored = grayRamp(4, 3).convertToFormat(QImage::Format_RGBX8888);
    for (const auto& c : orientations) {
        // Equal resolutions rule out any stretch, so only the turn is tested here.
        const QImage turned = ImageObject::createOrientedImage(stored, c.orientation, 72, 72);
        ASSERT_EQ(turned.size(), c.size) << c.orientation;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) {
                const QPoint t = c.target(x, y);
                EXPECT_EQ(grayAt(turned, t.x(), t.y()), grayAt(stored, x, y)) << c.orientation;
            }
    }

    // The axis with the lower resolution is stretched by the ratio of the two: 72 by 144 dpi gives
    // a width of 100 * 144 / 72 = 200. The resolutions belong to the stored axes, so with
    // orientation 6 the 200 x 100 result is turned to 100 x 200. If either resolution is 0,
    // nothing is stretched.
    const struct {
        int orientation;
        float dpiWidth, dpiHeight;
        QSize size;
    } resolutions[] = {
        { 1, 72, 144, { 200, 100 } },
        { 1, 144, 72, { 100, 200 } },
        { 6, 72, 144, { 100, 200 } },
        { 1, 300, 300, { 100, 100 } },
        { 1, 0, 0, { 100, 100 } },
        { 1, 72, 0, { 100, 100 } },
        { 1, 0, 144, { 100, 100 } },
        { 6, 0, 0, { 100, 100 } },
    };
    const QImage square = grayRamp(100, 100).convertToFormat(QImage::Format_RGBX8888);
    for (const auto& c : resolutions) {
        const QImage corrected
            = ImageObject::createOrientedImage(square, c.orientation, c.dpiWidth, c.dpiHeight);
        EXPECT_EQ(corrected.size(), c.size) << c.orientation << " " << c.dpiWidth << "x" << c.dpiHeight;
    }
}

TEST_F(ImageLoadingTest, UnequalResolutionsStretchTheFile)
{
    QImage image = grayRamp(100, 100);
    // QImage counts dots per metre and an inch is 0.0254 m, so 72 dpi becomes 2835 and 144 dpi
    // 5669.
    image.setDotsPerMeterX(qRound(72 / 0.0254));
    image.setDotsPerMeterY(qRound(144 / 0.0254));
    auto photo = ImageObject::create(writeJpeg("dpi.jpg", image));
    ASSERT_TRUE(load(photo));
    EXPECT_EQ(photo->originalImageSize(), QSizeF(200, 100));
}

TEST_F(ImageLoadingTest, EdgesOverTheLimitAreRefused)
{
    const struct {
        const char* name;
        int width;
        bool loads;
    } cases[] = { { "exact.jpg", 20000, true }, { "over.jpg", 20001, false } };
    for (const auto& c : cases) {
        // Two rows keep the picture small while its width sits at the limit or one pixel past it.
        QImage strip(c.width, 2, QImage::Format_Grayscale8);
        strip.fill(128);
        auto photo = ImageObject::create(writeJpeg(c.name, strip));
        EXPECT_EQ(load(photo), c.loads) << c.name;
        EXPECT_EQ(photo->isOriginalImageLoaded(), c.loads) << c.name;
    }
    // A header that claims 20001 pixels over the data of 16 is refused from the header.
    const QString path = file("claims.jpg");
    ASSERT_TRUE(fixtures::writeFile(
        path, fixtures::withJpegWidth(fixtures::encode(grayRamp(16, 16), "JPEG"), 20001)));
    auto photo = ImageObject::create(path);
    EXPECT_FALSE(load(photo));
    // The version rises with a successful load, so 0 shows that the refused file left the photo
    // unchanged.
    EXPECT_EQ(photo->version(), 0u);

    // The limit holds for the size after the stretch of unequal resolutions: 100 pixels at
    // 1 by 200 dpi become 20000, at 1 by 201 dpi 20100.
    const struct {
        const char* name;
        int dpiHeight;
        bool loads;
    } stretched[] = { { "stretched-exact.jpg", 200, true }, { "stretched-over.jpg", 201, false } };
    for (const auto& c : stretched) {
        QImage image = grayRamp(100, 100);
        // 39 dots per metre are 0.99 dpi, which rounds to the 1 dpi of these cases.
        image.setDotsPerMeterX(39);
        image.setDotsPerMeterY(qRound(c.dpiHeight / 0.0254));
        auto photo = ImageObject::create(writeJpeg(c.name, image));
        EXPECT_EQ(load(photo), c.loads) << c.name;
        if (c.loads) {
            EXPECT_EQ(photo->originalImageSize(), QSizeF(20000, 100)) << c.name;
        }
    }
}

TEST_F(ImageLoadingTest, BrokenFilesFailCleanly)
{
    const QByteArray jpeg = fixtures::encode(grayRamp(64, 64).convertToFormat(QImage::Format_RGB32), "JPEG");
    // Data that stops at an end marker, under a header claiming more than the data holds.
    const QByteArray endsAtMarker
        = fixtures::withJpegWidth(jpeg, 2000).left(jpeg.size() / 2) + QByteArray("\xff\xd9", 2);
    const struct {
        const char* name;
        QByteArray bytes;
        // False where the bytes hold no readable image header; only for those must the metadata
        // stay null. For the two files whose header survives, the test leaves the metadata open
        // and checks just that no picture was loaded.
        bool hasHeader;
    } cases[] = { { "empty.jpg", QByteArray(), false }, { "truncated.jpg", jpeg.left(jpeg.size() / 2), true },
        { "garbage.png", QByteArray(300, 'x'), false }, { "ends-at-marker.jpg", endsAtMarker, true } };
    for (const auto& c : cases) {
        const QString path = file(c.name);
        fixtures::writeFile(path, c.bytes);
        auto photo = ImageObject::create(path);
        EXPECT_FALSE(load(photo)) << c.name;
        if (!c.hasHeader) {
            EXPECT_EQ(photo->metadata(), nullptr) << c.name;
        }
        EXPECT_FALSE(photo->isOriginalImageLoaded()) << c.name;
        EXPECT_EQ(photo->version(), 0u) << c.name;
    }
    // Creating a photo for a path without a file works; it is the load that reports the failure.
    auto missing = ImageObject::create(file("missing.jpg"));
    EXPECT_FALSE(load(missing));
    EXPECT_EQ(missing->metadata(), nullptr);
}

TEST_F(ImageLoadingTest, LoadOnTheQueueThenOnceOnly)
{
    const QImage stored = grayRamp(4, 3);
    auto photo = ImageObject::create(writeJpeg("plain.jpg", stored));
    // Atomic because the block writes them on the queue's thread while the test reads them on its
    // own.
    std::atomic<int> calls { 0 };
    std::atomic<bool> onQueue { false }, result { false };
    photo->loadImageFromDiskCompletionBlock([&](bool ok) {
        onQueue = photo->processingSerialQueue()->isCurrent();
        result = ok;
        ++calls;
    });
    // The queue runs its blocks in order, so when this empty one returns, the load queued before
    // it has finished and its completion block has run.
    photo->processingSerialQueue()->sync([] {});
    EXPECT_EQ(calls.load(), 1);
    EXPECT_TRUE(onQueue);
    EXPECT_TRUE(result);

    // Loaded and analysed: the version rose once, the thumbnail is the original upside down.
    EXPECT_EQ(photo->version(), 1u);
    EXPECT_FALSE(photo->needToAnalyzeOriginalImage());
    EXPECT_FALSE(photo->isAnalyzingOriginalImage());
    const QImage original = photo->originalImage();
    const QImage thumbnail = photo->flippedOriginalThumbnail();
    // The thumbnail keeps the size of a small photo and is not enlarged. Its rows are reversed, so
    // its row 0 equals row 2 of the original.
    ASSERT_EQ(thumbnail.size(), QSize(4, 3));
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(grayAt(thumbnail, x, 0), grayAt(original, x, 2));

    // A second load reads nothing and changes nothing.
    const qint64 key = original.cacheKey();
    const auto metadata = photo->metadata();
    ASSERT_NE(metadata, nullptr);
    EXPECT_TRUE(load(photo));
    EXPECT_EQ(photo->version(), 1u);
    EXPECT_EQ(photo->originalImage().cacheKey(), key);
    EXPECT_EQ(photo->metadata(), metadata);

    // A copy carries its own copy of the metadata.
    auto copy = photo->copy();
    ASSERT_NE(copy->metadata(), nullptr);
    EXPECT_NE(copy->metadata(), metadata);
    EXPECT_EQ(copy->metadata()->imagePropertiesDictionary(), metadata->imagePropertiesDictionary());

    // A photo without a path reports NO at once.
    auto empty = std::make_shared<ImageObject>();
    // Starts as true, so a block that never runs fails the test too. The value is read without
    // waiting, which requires the block to run inside the call.
    bool emptyResult = true;
    empty->loadImageFromDiskCompletionBlock([&](bool ok) { emptyResult = ok; });
    EXPECT_FALSE(emptyResult);
}

TEST_F(ImageLoadingTest, LargePhotosGetABoundedThumbnail)
{
    QImage wide(1200, 300, QImage::Format_RGB32);
    wide.fill(Qt::darkCyan);
    auto photo = ImageObject::create(writeJpeg("wide.jpg", wide));
    ASSERT_TRUE(load(photo));
    // The long edge is brought down to 400 and the ratio is kept: 1200 x 300 is scaled by a third.
    EXPECT_EQ(photo->flippedOriginalThumbnail().size(), QSize(400, 100));
}

TEST_F(ImageLoadingTest, PhotoDroppedDuringItsLoadIsDestroyedOnTheGuiThread)
{
    auto photo = ImageObject::create(writeJpeg("dropped.jpg", grayRamp(4, 3)));
    std::atomic<QThread*> destroyedOn { nullptr };
    // Connected without a context object, the lambda runs directly on the thread that emits
    // destroyed, which is the thread that destroys the photo.
    QObject::connect(photo.get(), &QObject::destroyed, [&] { destroyedOn = QThread::currentThread(); });
    std::mutex m;
    std::condition_variable cv;
    bool released = false;
    // The load's block waits until the test has dropped its reference, so the queue
    // holds the last one.
    photo->loadImageFromDiskCompletionBlock([&](bool) {
        std::unique_lock lock(m);
        // The predicate covers a release that comes before the wait begins, as well as spurious
        // wake-ups.
        cv.wait(lock, [&] { return released; });
    });
    photo.reset();
    {
        std::lock_guard lock(m);
        released = true;
    }
    cv.notify_all();
    QDeadlineTimer deadline(30000);
    // Events must be processed here, because destruction handed over to the GUI thread can only
    // happen while this thread runs its event loop. The deadline turns a photo that is never
    // destroyed into a failure instead of a hang.
    while (!destroyedOn && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(destroyedOn.load(), QCoreApplication::instance()->thread());
}

TEST_F(ImageLoadingTest, AnalysisFillsTheAutomaticPreset)
{
    // A dim, bluish picture with some texture, so that the analysis finds work to do.
    QImage picture(96, 64, QImage::Format_RGB32);
    // Red runs from 20 to 67 and green from 30 to 61, while blue varies between 90 and 129.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 96; ++x)
            picture.setPixel(x, y, qRgb(20 + x / 2, 30 + y / 2, 90 + ((x * 7 + y * 13) % 40)));
    const QString path = writeJpeg("analysed.jpg", picture);
    // Written before the load, which reads the ISO speed and hands it to the analysis.
    setExif(path, "Exif.Photo.ISOSpeedRatings", 3200);
    auto photo = ImageObject::create(path);
    // Exposure and contrast on Auto with compensations, saturation by hand.
    ProcessingPreset& own = *photo->settings()->processingPreset();
    own.configureFullAuto();
    own.setAutoExposureCompensation(Decimal(3));
    // Chosen to tell truncation from rounding: -2.7 becomes -2 and so -20, where rounding would
    // give -30.
    own.setAutoContrastCompensation(Decimal(-2.7));
    // Setting a value by hand also makes the saturation group Manual, which keeps the analysis
    // from replacing the 15.
    own.setSaturation(15);
    QSignalSpy analysing(photo.get(), &ImageObject::isAnalyzingOriginalImageChanged);
    QSignalSpy autoChanged(photo.get(), &ImageObject::autoProcessingPresetChanged);
    ASSERT_TRUE(load(photo));
    ASSERT_EQ(photo->metadata()->exifISOSpeedIfReasonable(), 3200);

    // The reference is computed from the decoded photo and not from picture, since JPEG loss
    // changes the pixels and could change the analysis.
    const std::vector<int> expected = analysedValues(photo->originalImage(), 3200);
    EXPECT_EQ(valuesOf(*photo->autoProcessingPreset()), expected);
    // The ISO speed reaches the engine: without it the noise values differ.
    EXPECT_NE(expected, analysedValues(photo->originalImage(), 0));
    EXPECT_EQ(photo->autoProcessingPreset()->exposureConfiguration(), ProcessingConfigurationAuto);
    // One signal when the analysis starts and one when it ends.
    EXPECT_EQ(analysing.count(), 2);
    EXPECT_EQ(autoChanged.count(), 1);
    EXPECT_EQ(photo->autoProcessingPreset()->thread(), QCoreApplication::instance()->thread());

    // The Auto groups of the settings hold the analysed values plus ten times the
    // compensation (its integer part), clamped, and stay Auto; manual groups stay.
    const ProcessingPreset& analysed = *photo->autoProcessingPreset();
    // An analysed exposure of 80 would give 110 and be clamped to 100.
    EXPECT_EQ(own.exposure(), std::clamp(analysed.exposure() + 30, -100, 100));
    EXPECT_EQ(own.contrast(), std::clamp(analysed.contrast() - 20, -100, 100));
    EXPECT_EQ(own.blueYellowShift(), analysed.blueYellowShift());
    EXPECT_EQ(own.greenMagentaShift(), analysed.greenMagentaShift());
    EXPECT_EQ(own.highlights(), analysed.highlights());
    EXPECT_EQ(own.shadows(), analysed.shadows());
    EXPECT_EQ(own.clarity(), analysed.clarity());
    EXPECT_EQ(own.luminanceNoise(), analysed.luminanceNoise());
    EXPECT_EQ(own.exposureConfiguration(), ProcessingConfigurationAuto);
    EXPECT_EQ(own.contrastConfiguration(), ProcessingConfigurationAuto);
    EXPECT_EQ(own.saturation(), 15);
    EXPECT_EQ(own.saturationConfiguration(), ProcessingConfigurationManual);
    // Guards the checks above: it shows that the compensation really moved the exposure.
    EXPECT_NE(own.exposure(), analysed.exposure());

    // A copy has the same automatic values in its own preset.
    auto copy = photo->copy();
    EXPECT_NE(copy->autoProcessingPreset(), photo->autoProcessingPreset());
    EXPECT_EQ(valuesOf(*copy->autoProcessingPreset()), expected);
}

TEST_F(ImageLoadingTest, ManyPhotosLoadInParallelOnTheirQueues)
{
    std::vector<ImageObjectPtr> photos;
    for (int i = 0; i < 40; ++i) {
        // Each photo has its own width, 40 to 79, so results swapped between photos would show in
        // the sizes below.
        QImage picture = grayRamp(4, 3).scaled(40 + i, 30, Qt::IgnoreAspectRatio);
        const QString name = QStringLiteral("p%1.jpg").arg(i);
        const QString path = file(name.toLatin1().constData());
        ASSERT_TRUE(fixtures::writeFile(path, fixtures::encode(picture, "JPEG")));
        photos.push_back(ImageObject::create(path));
    }
    std::atomic<int> loaded { 0 }, finished { 0 };
    for (auto& photo : photos)
        photo->loadImageFromDiskCompletionBlock([&](bool ok) {
            // loaded is raised before finished, so once finished reaches 40 the count of successes
            // is complete. Both are atomic because the blocks run on several queues.
            loaded += ok ? 1 : 0;
            ++finished;
        });
    QDeadlineTimer deadline(60000);
    // Keeps the GUI thread's events running while the queues work, and gives up after 60 seconds.
    while (finished < 40 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(loaded.load(), 40);
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(photos[i]->originalImageSize(), QSizeF(40 + i, 30));
        EXPECT_EQ(photos[i]->version(), 1u);
    }
}

TEST_F(ImageLoadingTest, CameraRawIsTurnedOnceByItsOrientation)
{
    // The developed raw picture is not turned by the developer, only by the load.
    const QString path = file("turned.dng");
    ASSERT_TRUE(fixtures::writeLinearDng(path, 64, 48, 6));
    auto photo = ImageObject::create(path);
    ASSERT_TRUE(load(photo));
    // A second turn would bring the size back to 64 x 48.
    EXPECT_EQ(photo->originalImageSize(), QSizeF(48, 64));
    // The stored left half (dark) is the top after a clockwise quarter turn.
    const QImage original = photo->originalImage();
    // Compares a point near the top with one near the bottom; the margin of 40 keeps small
    // differences from passing as dark and bright halves.
    EXPECT_LT(qGreen(original.pixel(24, 8)) + 40, qGreen(original.pixel(24, 56)));
}

TEST_F(ImageLoadingTest, UprightThumbnailsKeepTheTopRowFirstAndOnePicture)
{
    // Points the shared defaults at a file in the temporary directory before anything is
    // processed, so the result does not depend on settings stored elsewhere.
    UserDefaults::standard().setStorageFile(file("defaults.ini"));
    QImage picture(800, 200, QImage::Format_RGB32);
    picture.fill(qRgb(40, 60, 200));
    // Eight red rows become about four when the 800 x 200 picture is halved, so the thumbnail's
    // outermost row is clearly red.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 800; ++x)
            picture.setPixel(x, y, qRgb(220, 20, 20));
    auto photo = ImageObject::create(writeJpeg("redtop.jpg", picture));
    ASSERT_TRUE(load(photo));
    // Makes the final thumbnail on this thread before it is read below; no completion block is
    // needed.
    photo->processImageWorkerCompletionBlock(nullptr);
    // Loose bounds around (220, 20, 20), leaving room for JPEG loss and for what processing does
    // to the color.
    auto isRed = [](QRgb p) { return qRed(p) > 150 && qGreen(p) < 90 && qBlue(p) < 90; };
    const QImage thumbnails[] = { photo->originalThumbnail(), photo->finalThumbnail() };
    // Same order as above, original then final, so index k names one pair in both arrays.
    const QImage flipped[] = { photo->flippedOriginalThumbnail(), photo->flippedFinalThumbnail() };
    for (int k = 0; k < 2; ++k) {
        ASSERT_EQ(thumbnails[k].size(), QSize(400, 100)) << k;
        EXPECT_TRUE(isRed(thumbnails[k].pixel(200, 0))) << k;
        EXPECT_FALSE(isRed(thumbnails[k].pixel(200, 99))) << k;
        EXPECT_TRUE(isRed(flipped[k].pixel(200, 99))) << k;
    }
    // Asked again, the same picture, so caches keyed by it stay warm.
    EXPECT_EQ(photo->originalThumbnail().cacheKey(), thumbnails[0].cacheKey());
    EXPECT_EQ(photo->finalThumbnail().cacheKey(), thumbnails[1].cacheKey());
    // A new flipped thumbnail makes a new upright one.
    photo->setFlippedFinalThumbnail(flipped[0].copy());
    EXPECT_NE(photo->finalThumbnail().cacheKey(), thumbnails[1].cacheKey());
    // Clearing the flipped thumbnail must clear the upright one as well and not leave the earlier
    // picture behind.
    photo->setFlippedOriginalThumbnail(QImage());
    EXPECT_TRUE(photo->originalThumbnail().isNull());
}
