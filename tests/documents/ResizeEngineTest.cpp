/*
 * Checks how an export preset's size limits become pixel sizes, from plain arithmetic up to a
 * search by trial encoding. The size rules run from a table, each row filling a fresh preset and
 * calling the function for its constraint type. Conversions of lengths to pixels and the resizing
 * of real images follow, where an image that needs no change must come back with its data shared.
 * The file size search is driven by an encoder passed in as a function, which makes the size of
 * each trial predictable.
 */
#include "documents/ResizeEngine.h"

#include "app/AppController.h"
#include "presets/ExportPreset.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

struct SizeCase {
    double w, h;
    const char* type;
    // An unset Number leaves that side open. The width and height rule reads either one, while the
    // edge and megapixel rows carry their single value in d2.
    Number d1, d2;
    const char* unit;
    double ew, eh;
};

TEST(ResizeEngine, SizeRules)
{
    const Number none;
    // Fractions are cut off, not rounded: a width of 1000 gives 4000 / 6 = 666.67, so 666. Limits
    // above the photo's size leave it as it is. The dimensions box follows the photo's
    // orientation, so 1000 x 2000 acts as 2000 x 1000 on a landscape photo and yields 1500 x 1000.
    // Six megapixels out of 24 scale each side by the square root of 1/4, to 3000 x 2000. Ten cm
    // become 1181 pixels, and 4000 * 1181 / 6000 = 787.
    const SizeCase cases[] = {
        { 6000, 4000, "width and/or height", Decimal(1000), none, "pixels", 1000, 666 },
        { 6000, 4000, "width and/or height", none, Decimal(500), "pixels", 750, 500 },
        { 6000, 4000, "width and/or height", Decimal(8000), none, "pixels", 6000, 4000 },
        { 6000, 4000, "width and/or height", Decimal(50), Decimal(50), "percent", 3000, 2000 },
        { 6000, 4000, "width and/or height", Decimal(150), Decimal(150), "percent", 6000, 4000 },
        { 6000, 4000, "dimensions", Decimal(1000), Decimal(2000), "pixels", 1500, 1000 },
        { 4000, 6000, "long edge", none, Decimal(2000), "pixels", 1333, 2000 },
        { 4000, 6000, "short edge", none, Decimal(2000), "pixels", 2000, 3000 },
        { 3000, 3000, "long edge", none, Decimal(1000), "pixels", 1000, 1000 },
        { 3000, 3000, "short edge", none, Decimal(1000), "pixels", 1000, 1000 },
        { 6000, 4000, "megapixel count", none, Decimal(6), "megapixels", 3000, 2000 },
        { 6000, 4000, "megapixel count", none, Decimal(30), "megapixels", 6000, 4000 },
        { 6000, 4000, "megapixel count", none, Decimal(0), "megapixels", 0, 0 },
        { 6000, 4000, "long edge", none, Decimal(10), "cm", 1181, 787 },
        { 6000, 4000, "something else", none, Decimal(10), "pixels", 6000, 4000 },
    };
    for (const SizeCase& c : cases) {
        // A fresh preset for each row, so that no dimension or unit carries over from the row
        // before.
        ExportPreset p;
        p.setConstrainImageSize(true);
        p.setConstrainType(QString(c.type));
        p.setDimension1(c.d1);
        p.setDimension2(c.d2);
        p.setDimensionUnit(QString(c.unit));
        const QSizeF size(c.w, c.h);
        QSizeF result;
        const QString type = c.type;
        if (type == "width and/or height")
            result = ResizeEngine::finalSizeWithConstrainedWidthAndOrHeightForImageSize(size, p);
        else if (type == "dimensions")
            result = ResizeEngine::finalSizeWithConstrainedDimensionsForImageSize(size, p);
        else if (type == "long edge")
            result = ResizeEngine::finalSizeWithConstrainedLongEdgeForImageSize(size, p);
        else if (type == "short edge")
            result = ResizeEngine::finalSizeWithConstrainedShortEdgeForImageSize(size, p);
        else if (type == "megapixel count")
            result = ResizeEngine::finalSizeWithConstrainedMegapixelCountForImageSize(size, p);
        else
            result = size;
        EXPECT_EQ(result, QSizeF(c.ew, c.eh)) << c.type << " " << c.w << "x" << c.h;
        // The rules never change the preset they are given.
        EXPECT_EQ(p.dimension1(), c.d1);
        EXPECT_EQ(p.dimension2(), c.d2);
    }
}

TEST(ResizeEngine, PixelLengths)
{
    // 10 / 2.54 * 300 = 1181.1, cut to 1181.
    EXPECT_EQ(ResizeEngine::pixelLengthForLength(
                  Decimal(10), QString("cm"), Decimal(300), QString("pixels per inch")),
        1181);
    // The units are mixed the other way round: 4 * 2.54 * 118 = 1198.88, which gives 1198 and so
    // shows that the fraction is dropped.
    EXPECT_EQ(
        ResizeEngine::pixelLengthForLength(Decimal(4), QString("in"), Decimal(118), QString("pixels per cm")),
        1198);
    // A length already in pixels needs no resolution, so zero and a missing unit do no harm.
    EXPECT_EQ(
        ResizeEngine::pixelLengthForLength(Decimal(4.9), QString("pixels"), Decimal(0), std::nullopt), 4);
}

TEST(ResizeEngine, ResizeOnlyShrinks)
{
    QImage img(60, 40, QImage::Format_RGBA8888);
    img.fill(Qt::red);
    ExportPreset p;
    p.setConstrainType(QString("long edge"));
    p.setDimension2(Decimal(30));
    EXPECT_EQ(ResizeEngine::resizedImage(img, p, nullptr).cacheKey(), img.cacheKey()); // not constrained
    p.setConstrainImageSize(true);
    const QImage small = ResizeEngine::resizedImage(img, p, nullptr);
    // The long edge goes from 60 to 30 and the short edge follows in proportion, from 40 to 20.
    EXPECT_EQ(small.size(), QSize(30, 20));
    p.setDimension2(Decimal(100));
    // A limit of 100 is above the long edge of 60, so the input comes back with the same data.
    EXPECT_EQ(ResizeEngine::resizedImage(img, p, nullptr).cacheKey(), img.cacheKey());
    p.setConstrainType(QString("megapixel count"));
    p.setDimension2(Decimal(0));
    // Zero megapixels give a zero size, which comes out as a null image.
    EXPECT_TRUE(ResizeEngine::resizedImage(img, p, nullptr).isNull());
}

// An encoder whose file holds one byte per pixel, so the search can be followed by hand.
QByteArray pixelCountEncoder(const QImage& image, const ExportPreset&)
{
    // Widened before multiplying, so that the product is computed in qsizetype and not in int.
    return QByteArray(qsizetype(image.width()) * image.height(), 'x');
}

TEST(ResizeEngine, FileSizeSearch)
{
    QImage img(400, 300, QImage::Format_RGBA8888);
    img.fill(Qt::blue);
    ExportPreset p;
    p.setConstrainImageSize(true);
    p.setConstrainType(QString("file size"));
    p.setDimensionUnit(QString("byte"));
    const QDir work(AppController::temporaryDirectory() + "/FileSize");

    // The full-size file already fits: one trial, the photo's own size, no work files left.
    p.setDimension2(Decimal(200000));
    int writes = 0;
    auto counting = [&writes](const QImage& i, const ExportPreset& pr) {
        ++writes;
        return pixelCountEncoder(i, pr);
    };
    // The full size makes 400 * 300 = 120000 bytes, below the limit of 200000, so the first trial
    // settles it.
    EXPECT_EQ(ResizeEngine::finalSizeWithConstrainedFileSizeForImage(img, counting, p), QSizeF(400, 300));
    EXPECT_EQ(writes, 1);
    EXPECT_FALSE(work.exists("tmpimg"));
    EXPECT_FALSE(work.exists("bestimg"));

    // A quarter of the pixels: the search lands within 5% below the limit.
    p.setDimension2(Decimal(30000));
    QString best;
    const QSizeF found
        = ResizeEngine::finalSizeWithConstrainedFileSizeForImage(img, pixelCountEncoder, p, &best);
    EXPECT_LE(found.width() * found.height(), 30000);
    // The limit over 1.05 is the 5% band, and the factor 0.9 adds slack for whole-pixel sides, so
    // at least about 25714 pixels are wanted. The ideal answer would be 200 x 150.
    EXPECT_GT(found.width() * found.height(), 30000 / 1.05 * 0.9);
    // The best file is the best trial, in a folder of its own under the work folder.
    const QFileInfo bestFile(best);
    EXPECT_EQ(bestFile.fileName(), "bestimg");
    EXPECT_EQ(QFileInfo(bestFile.absolutePath()).absolutePath(), work.absolutePath());
    // One byte per pixel ties the file to the returned size: the kept file must be the trial that
    // won, not merely the last one.
    EXPECT_EQ(bestFile.size(), qint64(found.width() * found.height()));
    EXPECT_FALSE(work.exists("tmpimg"));
    // A caller that asks for the best file's path has to delete its folder; the search leaves it
    // in place.
    QDir(bestFile.absolutePath()).removeRecursively();

    // A failing writer and an unreachable limit both give the zero size.
    auto failing = [](const QImage&, const ExportPreset&) { return QByteArray(); };
    // An empty result from the encoder counts as a failed write.
    EXPECT_EQ(ResizeEngine::finalSizeWithConstrainedFileSizeForImage(img, failing, p), QSizeF(0, 0));
    // Even a single pixel takes one byte, so no trial can get under half a byte.
    p.setDimension2(Decimal(0.5));
    EXPECT_EQ(
        ResizeEngine::finalSizeWithConstrainedFileSizeForImage(img, pixelCountEncoder, p), QSizeF(0, 0));
    EXPECT_FALSE(work.exists("bestimg"));
}

} // namespace
