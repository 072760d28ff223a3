// Turns and mirrors of a photo with its crop, the crop aspect ratio, and the crop
// and straighten setters.
#include "documents/ImageObject.h"
#include "platform/dispatch/SerialQueue.h"
#include "presets/ImageSettings.h"
#include "presets/ProcessingPreset.h"

#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>

namespace {

// Every pixel distinct, so a turn that misplaces one shows.
QImage numbered(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    // Red and green hold the low bytes of x and y, and blue packs the rest, the high part of x in
    // its upper four bits and that of y in its lower four. Pixel (599, 399) becomes red 87, green
    // 143 and blue (2 << 4) | 1 = 33. Values stay distinct up to 4096 pixels a side, where x >> 8
    // outgrows its four bits.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x & 0xFF, y & 0xFF, ((x >> 8) << 4) | (y >> 8)));
    return image;
}

ImageObjectPtr photoOf(const QImage& original)
{
    // The path names no real file; the picture is handed over in memory, so tests built on this
    // helper must not depend on reading from disk.
    auto p = ImageObject::create(QStringLiteral("/nonexistent/IMG_1.JPG"));
    p->setOriginalImage(original);
    // Cleared last, so that a flag found set later was raised by the step under test and not by
    // the setup.
    p->setNeedToAnalyzeOriginalImage(false);
    return p;
}

void transform(const ImageObjectPtr& p, int32_t t)
{
    // The count is checked as soon as the worker returns, so the completion must have run exactly
    // once by then. Its argument is ignored because a photo without a final image reports false
    // even when the turn worked.
    int calls = 0;
    p->applyTransformationWorker(t, [&](bool) { ++calls; });
    EXPECT_EQ(calls, 1);
}

TEST(ImageTransformations, CropFollowsEveryTransformation)
{
    // The size and crop expected after transformation t, in the coordinates of the turned picture.
    struct Case {
        int32_t t;
        QSize size;
        QRectF crop;
    };
    // The start is a 600 x 400 picture with the crop (60, 40, 300, 200). Clockwise, the new x is
    // the old distance to the bottom edge, 400 - (40 + 200) = 160, and the new y is the old x, 60.
    // Counterclockwise, x is the old y, 40, and y is 600 - (60 + 300) = 240. The half turn uses
    // both distances, 240 and 160, and each mirror just one of them. Code 9 is no known
    // transformation and must leave size and crop alone.
    const Case cases[] = {
        { ImageObject::ImageTransformationRotateClockwise, { 400, 600 }, { 160, 60, 200, 300 } },
        { ImageObject::ImageTransformationRotateCounterClockwise, { 400, 600 }, { 40, 240, 200, 300 } },
        { ImageObject::ImageTransformationRotate180, { 600, 400 }, { 240, 160, 300, 200 } },
        { ImageObject::ImageTransformationMirrorLeftRight, { 600, 400 }, { 240, 40, 300, 200 } },
        { ImageObject::ImageTransformationMirrorTopBottom, { 600, 400 }, { 60, 160, 300, 200 } },
        { 9, { 600, 400 }, { 60, 40, 300, 200 } },
    };
    const QImage original = numbered(600, 400);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        auto p = photoOf(original);
        p->setCropRect(QRectF(60, 40, 300, 200));
        // Read after the crop is set, so that the rise measured below belongs to the
        // transformation alone.
        const quint64 before = p->version();
        transform(p, c.t);
        EXPECT_EQ(p->originalImage().size(), c.size);
        const QRectF got = p->cropRect();
        EXPECT_NEAR(got.x(), c.crop.x(), 1e-9);
        EXPECT_NEAR(got.y(), c.crop.y(), 1e-9);
        EXPECT_NEAR(got.width(), c.crop.width(), 1e-9);
        EXPECT_NEAR(got.height(), c.crop.height(), 1e-9);
        // A new analysis is due, and the photo has a thumbnail of the turned picture.
        EXPECT_TRUE(p->needToAnalyzeOriginalImage() || c.t == 9);
        // The thumbnail fits a 400 x 400 box in the turned proportions: 600 x 400 gives 400 x 266,
        // and 400 x 600 gives 266 x 400.
        EXPECT_EQ(p->flippedOriginalThumbnail().size(), c.size.scaled(400, 400, Qt::KeepAspectRatio));
        // A rise is required even for the unknown code 9, which moves neither the picture nor the
        // crop.
        EXPECT_GT(p->version(), before);
    }
    // The clockwise turn carries the top-left pixel to the top-right corner.
    auto p = photoOf(original);
    transform(p, ImageObject::ImageTransformationRotateClockwise);
    // The turned picture is 400 wide, so its last column is 399; the pixel at (x, y) goes to (399
    // - y, x).
    EXPECT_EQ(p->originalImage().pixel(399, 0), original.pixel(0, 0));
}

TEST(ImageTransformations, FourClockwiseTurnsRestorePixelsAndCrop)
{
    const QImage original = numbered(600, 400);
    auto p = photoOf(original);
    p->setCropRect(QRectF(60, 40, 300, 200));
    // With a final image present as well, the completion can report true, which stands for both
    // images having been turned.
    p->setFinalImage(numbered(600, 400));
    bool bothImages = false;
    for (int i = 0; i < 4; ++i)
        p->applyTransformationWorker(
            ImageObject::ImageTransformationRotateClockwise, [&](bool ok) { bothImages = ok; });
    EXPECT_TRUE(bothImages);
    ASSERT_EQ(p->originalImage().size(), original.size());
    // QImage treats pictures of different formats as unequal, so the turned picture is brought
    // back to RGB32 before the comparison.
    EXPECT_EQ(p->originalImage().convertToFormat(QImage::Format_RGB32), original);
    // The crop passes through (160, 60, 200, 300), (240, 160, 300, 200) and (40, 240, 200, 300)
    // before it is back at its start.
    EXPECT_EQ(p->cropRect(), QRectF(60, 40, 300, 200));
    EXPECT_EQ(p->finalImage().convertToFormat(QImage::Format_RGB32), original);
}

TEST(ImageTransformations, FailedTurnLeavesThePhotoAsItWas)
{
    // A picture the drawing functions cannot turn stands for a turn that fails, as for
    // want of memory on a large photo.
    QImage undrawable(60, 40, QImage::Format_Alpha8);
    undrawable.fill(200);
    // The loop relies on the transformation codes being consecutive from the clockwise turn to the
    // top-bottom mirror.
    for (int32_t t = ImageObject::ImageTransformationRotateClockwise;
         t <= ImageObject::ImageTransformationMirrorTopBottom; ++t) {
        SCOPED_TRACE(t);
        auto p = photoOf(undrawable);
        p->setCropRect(QRectF(6, 4, 30, 20));
        // The final image has an ordinary format, so the failure comes from the original; the
        // final image must survive it all the same.
        p->setFinalImage(numbered(30, 20));
        const quint64 before = p->version();
        bool reported = true;
        p->applyTransformationWorker(t, [&](bool ok) { reported = ok; });
        EXPECT_FALSE(reported);
        // An equal cache key means that the photo still holds the very same picture data, not a
        // repainted copy.
        EXPECT_EQ(p->originalImage().cacheKey(), undrawable.cacheKey());
        EXPECT_FALSE(p->finalImage().isNull());
        EXPECT_EQ(p->cropRect(), QRectF(6, 4, 30, 20));
        // An unchanged version tells users of the photo that there is nothing new to draw or
        // process.
        EXPECT_EQ(p->version(), before);
        EXPECT_FALSE(p->isProcessingFullImage());
    }
}

TEST(ImageTransformations, EditDuringATurnDropsTheTurnedFinalImage)
{
    const QImage original = numbered(600, 400);
    auto p = photoOf(original);
    p->setCropRect(QRectF(60, 40, 300, 200));
    p->setFinalImage(numbered(300, 200));

    // Undisturbed, the final image is turned with the original.
    transform(p, ImageObject::ImageTransformationRotate180);
    ASSERT_FALSE(p->finalImage().isNull());

    // The edit arrives while the turn is under way, as from the GUI thread.
    bool edited = false;
    // The moving crop emits this signal from inside the worker, and a direct connection runs the
    // edit right there, before the worker goes on. The crop set above is therefore needed: it
    // gives the turn something to announce.
    auto connection = QObject::connect(
        p.get(), &ImageObject::cropRectChanged, p.get(),
        [&] {
            // Limits the test to one edit, however often the signal comes.
            if (!edited) {
                edited = true;
                p->settings()->processingPreset()->setExposure(30);
                p->updateImageFromSettingsRefreshingAuto(false);
            }
        },
        Qt::DirectConnection);
    transform(p, ImageObject::ImageTransformationRotateClockwise);
    // The receiver refers to local variables, so it is cut off before they go out of scope.
    QObject::disconnect(connection);
    EXPECT_TRUE(edited);
    // The final image was made from settings that the edit has replaced, so it is dropped rather
    // than turned, while the original still turns.
    EXPECT_TRUE(p->finalImage().isNull());
    EXPECT_EQ(p->originalImage().size(), QSize(400, 600));
}

TEST(ImageTransformations, TurnsOnTheQueueWhileTheCropIsEdited)
{
    // A square picture and crops centred on it: every turn leaves them as they are, so
    // the end result is known whatever the order of the edits and the turns.
    auto p = photoOf(numbered(400, 400));
    // Turning a 400 x 400 picture clockwise maps small to x = 400 - (100 + 200) = 100 and large to
    // x = 400 - (50 + 300) = 50, which are their old positions.
    const QRectF small(100, 100, 200, 200), large(50, 50, 300, 300);
    p->setCropRect(small);
    // Atomic, because the completions may count on the queue's thread while this one reads.
    std::atomic<int> done { 0 };
    for (int i = 0; i < 8; ++i)
        p->applyTransformation(ImageObject::ImageTransformationRotateClockwise, [&](bool) { ++done; });
    // Each pass ends by setting the small crop, so that is the crop expected whenever the loop
    // stops. Waiting for all eight completions also keeps the counter alive as long as they refer
    // to it.
    while (done.load() < 8) {
        p->setCropRect(large);
        p->setCropRect(small);
    }
    EXPECT_EQ(p->cropRect(), small);
    EXPECT_EQ(p->originalImage().size(), QSize(400, 400));
}

TEST(ImageTransformations, PhotoWithoutCropKeepsNoneAndReportsAMissingFinalImage)
{
    auto p = photoOf(numbered(600, 400));
    bool reported = true;
    p->applyTransformationWorker(
        ImageObject::ImageTransformationRotateClockwise, [&](bool ok) { reported = ok; });
    // False here means that there was no final image to turn; the original did turn, as the 400 x
    // 600 crop below shows.
    EXPECT_FALSE(reported);
    EXPECT_FALSE(p->settings()->cropRectIsDefined());
    EXPECT_EQ(p->cropRect(), QRectF(0, 0, 400, 600));
    // Without a crop or a straighten angle there is nothing to cut, so the original's own data is
    // handed out instead of a copy.
    EXPECT_EQ(p->croppedOriginalImage().cacheKey(), p->originalImage().cacheKey());
}

TEST(ImageTransformations, AspectRatioText)
{
    const struct {
        std::optional<QString> text;
        double ratio;
    } cases[] = {
        { QStringLiteral("3 x 2"), 1.5 },
        { QStringLiteral("Original"), 1.5 },
        { QStringLiteral("Free"), 0 },
        { std::nullopt, 0 },
        { QStringLiteral("16:9"), 0 },
        { QStringLiteral("3 x 2 x 1"), 0 },
        { QStringLiteral("3 x 0"), 0 },
    };
    // The 600 x 400 picture gives the text "Original" its ratio of 1.5. Zero stands for no fixed
    // ratio, and text that is not two numbers around an x, or that would divide by zero, ends
    // there too.
    auto p = photoOf(numbered(600, 400));
    for (const auto& c : cases) {
        p->settings()->processingPreset()->setCropAspectRatio(c.text);
        EXPECT_DOUBLE_EQ(p->cropAspectRatioAsFloat(), c.ratio)
            << c.text.value_or(QStringLiteral("(none)")).toStdString();
    }
}

TEST(ImageTransformations, CropIsRefittedToTheRatio)
{
    auto p = photoOf(numbered(600, 400));
    p->settings()->processingPreset()->setCropAspectRatio(QStringLiteral("3 x 2"));
    // The ratio holds in either orientation: 300 x 200 and 200 x 300 both satisfy 3 x 2, so
    // neither is touched and the version stays.
    for (const QRectF& fitting : { QRectF(10, 10, 300, 200), QRectF(10, 10, 200, 300) }) {
        p->setCropRect(fitting);
        const quint64 before = p->version();
        p->adjustCropRectIfNecessary();
        EXPECT_EQ(p->cropRect(), fitting);
        EXPECT_EQ(p->version(), before);
    }
    p->setCropRect(QRectF(10, 10, 300, 300));
    p->adjustCropRectIfNecessary();
    // The width is kept and the height becomes 300 / 1.5 = 200. The crop shrinks around its
    // centre, so y moves from 10 to 10 + (300 - 200) / 2 = 60.
    EXPECT_EQ(p->cropRect(), QRectF(10, 60, 300, 200));
    // A crop that leaves the picture is dropped: the default crop applies.
    p->setCropRect(QRectF(400, 300, 300, 200));
    // The crop would reach to 700 x 500 in a picture of 600 x 400.
    p->adjustCropRectIfNecessary();
    EXPECT_FALSE(p->settings()->cropRectIsDefined());
}

TEST(ImageTransformations, StraightenSetterChangesOnlyOnANewValue)
{
    auto p = photoOf(numbered(600, 400));
    const quint64 before = p->version();
    // Zero is the angle the photo already has, so neither the version nor the analysis flag may
    // move.
    p->setStraightenAngle(Decimal(0));
    EXPECT_EQ(p->version(), before);
    EXPECT_FALSE(p->needToAnalyzeOriginalImage());
    p->setStraightenAngle(Decimal(5));
    EXPECT_EQ(p->version(), before + 1);
    EXPECT_TRUE(p->needToAnalyzeOriginalImage());
    // The straightened default crop lies inside the turned picture and is what the photo cuts.
    const QRectF crop = p->cropRect();
    EXPECT_TRUE(p->cropRectFitsInImage(crop));
    EXPECT_LT(crop.width(), 600);
    const QImage cropped = p->croppedOriginalImage();
    // The crop has fractional sides while an image has whole pixels, hence the margin of two.
    EXPECT_NEAR(cropped.width(), crop.width(), 2.0);
    EXPECT_NEAR(cropped.height(), crop.height(), 2.0);
}

TEST(ImageTransformations, ResetReadsTheOriginalAgainOnTheQueue)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("IMG_1.JPG"));
    // A real file is needed here, because the reset reads the original from disk again.
    ASSERT_TRUE(numbered(60, 40).save(path, "JPEG", 95));
    auto p = ImageObject::create(path);
    bool loaded = false;
    p->loadImageFromDiskWorkerWithCompletionBlock([&](bool ok) { loaded = ok; });
    ASSERT_TRUE(loaded);
    p->applyTransformation(ImageObject::ImageTransformationRotateClockwise, nullptr);
    p->setStraightenAngle(Decimal(3)); // on the GUI thread, while the queue may still turn
    p->resetTransformations();
    // The upright size shows that the queued turn did not land after the reset: the reset's result
    // is in place when the call returns.
    EXPECT_EQ(p->originalImage().size(), QSize(60, 40));
    EXPECT_FALSE(p->settings()->requiresCropStraighten());
    EXPECT_TRUE(p->hasPreviewThumbnailImageProcessor());
    EXPECT_TRUE(p->needToAnalyzeOriginalImage()); // for the reset straighten

    // With the file gone, the reset keeps the picture the photo has.
    p->applyTransformation(ImageObject::ImageTransformationRotateClockwise, nullptr);
    // An empty block run synchronously on the serial queue returns after the turn queued before
    // it, so the file is removed only once the turn is done.
    p->processingSerialQueue()->sync([] {});
    ASSERT_TRUE(QFile::remove(path));
    p->resetTransformations();
    // With nothing to read, the photo keeps its turned 40 x 60 picture instead of ending up with
    // none.
    EXPECT_EQ(p->originalImage().size(), QSize(40, 60));
    EXPECT_EQ(p->flippedOriginalThumbnail().size(), QSize(40, 60));
}

} // namespace
