/*
 * Checks picture turns, mirrors, stretches and straightened crops pixel by pixel on small
 * generated pictures. Most tests describe the expected result as a mapping from result pixel back
 * to source pixel, and one loop compares size and colours. Others compare with a second route to
 * the same picture: inverse operations, a plain copy, or a turn on a larger canvas. Null results
 * are part of the contract too, for a null source and for a crop that misses the picture.
 */
#include "graphics/BitmapTransforms.h"

#include "TestPictures.h"
#include "graphics/BitmapFunctions.h"
#include "graphics/CropGeometry.h"
#include "platform/graphics/ImageRect.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>

using testpictures::distinct;
using testpictures::px;
using testpictures::samePixels;

namespace {

// Source pixel (u, v) that lands on result pixel (x, y) of a w x h source.
using Mapping = std::function<QPoint(int x, int y, int w, int h)>;

void expectMapped(const QImage& result, const QImage& source, QSize size, const Mapping& m, const char* name)
{
    // The size is checked first because the mapping is only valid for the expected size; a wrong
    // one could send the lookups below outside the source.
    ASSERT_EQ(result.size(), size) << name;
    // Both pictures go to one format, so a result that merely comes back in another pixel format
    // still counts as equal.
    const QImage out = result.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage src = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            // The mapping runs from result to source, so each result pixel is checked once and a
            // gap or a pixel filled twice cannot go unnoticed.
            const QPoint s = m(x, y, src.width(), src.height());
            ASSERT_EQ(out.pixel(x, y), src.pixel(s.x(), s.y())) << name << " at " << x << "," << y;
        }
}

// The transform that corrects EXIF orientation o of a w x h picture with square pixels.
QTransform orientation(int o, double w, double h)
{
    // These matrices suit a y axis that points up. For o = 6 they give x' = y and y' = w - x; with
    // heights counted from the bottom, the source's lower-left pixel lands at the top left, a
    // clockwise turn. Read with y pointing down, the same numbers would turn the other way.
    switch (o) {
    case 2:
        return QTransform(-1, 0, 0, 1, w, 0);
    case 3:
        return QTransform(-1, 0, 0, -1, w, h);
    case 4:
        return QTransform(1, 0, 0, -1, 0, h);
    case 5:
        return QTransform(0, -1, -1, 0, h, w);
    case 6:
        return QTransform(0, -1, 1, 0, 0, w);
    case 7:
        return QTransform(0, 1, 1, 0, 0, 0);
    case 8:
        return QTransform(0, 1, -1, 0, h, 0);
    default:
        return QTransform();
    }
}

TEST(CreateImageWithTransform, EveryOrientationMovesEachPixelWhereItBelongs)
{
    // The sides differ, so orientations 5 to 8 must also swap width and height.
    const QImage src = distinct(4, 3);
    const QSize same(4, 3), turned(3, 4);
    struct Case {
        int o;
        QSize size;
        Mapping m;
    };
    // For orientation 6, result pixel (0, 0) comes from source pixel (0, 3 - 1 - 0) = (0, 2), the
    // lower-left one.
    const Case cases[] = {
        { 1, same, [](int x, int y, int, int) { return QPoint(x, y); } },
        { 2, same, [](int x, int y, int w, int) { return QPoint(w - 1 - x, y); } },
        { 3, same, [](int x, int y, int w, int h) { return QPoint(w - 1 - x, h - 1 - y); } },
        { 4, same, [](int x, int y, int, int h) { return QPoint(x, h - 1 - y); } },
        { 5, turned, [](int x, int y, int, int) { return QPoint(y, x); } },
        { 6, turned, [](int x, int y, int, int h) { return QPoint(y, h - 1 - x); } },
        { 7, turned, [](int x, int y, int w, int h) { return QPoint(w - 1 - y, h - 1 - x); } },
        { 8, turned, [](int x, int y, int w, int) { return QPoint(w - 1 - y, x); } },
    };
    for (const Case& c : cases) {
        const QImage out = CreateImageWithTransform(src, orientation(c.o, 4, 3));
        // The temporary string lives until the call has returned, so the pointer taken from it
        // stays valid throughout.
        expectMapped(out, src, c.size, c.m, ("orientation " + std::to_string(c.o)).c_str());
    }
}

TEST(BitmapTransforms, TurnsAndMirrorsArePixelExact)
{
    const QImage src = distinct(4, 2);
    struct Case {
        const char* name;
        QImage out;
        QSize size;
        Mapping m;
    };
    // The last two rows take an angle in radians, and a positive one turns counter-clockwise: its
    // mapping equals that of the second row. The cosine of M_PI / 2 is not exactly zero in
    // doubles, yet the canvas must be exactly 2 x 4 and no pixel may be blended.
    const Case cases[] = {
        // Clockwise carries the top-left pixel to the top-right corner.
        { "clockwise", CreateImageRotatedBy90(src, true), QSize(2, 4),
            [](int x, int y, int, int h) { return QPoint(y, h - 1 - x); } },
        { "counter-clockwise", CreateImageRotatedBy90(src, false), QSize(2, 4),
            [](int x, int y, int w, int) { return QPoint(w - 1 - y, x); } },
        { "half turn", CreateImageRotatedBy180(src), QSize(4, 2),
            [](int x, int y, int w, int h) { return QPoint(w - 1 - x, h - 1 - y); } },
        { "mirror left-right", CreateFlippedImage(src, false), QSize(4, 2),
            [](int x, int y, int w, int) { return QPoint(w - 1 - x, y); } },
        { "mirror top-bottom", CreateFlippedImage(src, true), QSize(4, 2),
            [](int x, int y, int, int h) { return QPoint(x, h - 1 - y); } },
        { "expanded by a quarter turn", CreateImageRotatedExpanded(M_PI / 2, src), QSize(2, 4),
            [](int x, int y, int w, int) { return QPoint(w - 1 - y, x); } },
        { "about the centre by a half turn", CreateImageRotatedAboutCenter(M_PI, src), QSize(4, 2),
            [](int x, int y, int w, int h) { return QPoint(w - 1 - x, h - 1 - y); } },
    };
    for (const Case& c : cases)
        expectMapped(c.out, src, c.size, c.m, c.name);
}

TEST(BitmapTransforms, SequencesThatGiveBackTheSource)
{
    // Both sides are odd, so the half turn and the mirror have a middle column that must stay in
    // place.
    const QImage src = distinct(5, 3);
    QImage four = src;
    for (int i = 0; i < 4; ++i)
        four = CreateImageRotatedBy90(four, true);
    EXPECT_TRUE(samePixels(four, src));
    EXPECT_TRUE(samePixels(CreateImageRotatedBy90(CreateImageRotatedBy90(src, true), false), src));
    EXPECT_TRUE(samePixels(CreateImageRotatedBy180(CreateImageRotatedBy180(src)), src));
    EXPECT_TRUE(samePixels(CreateFlippedImage(CreateFlippedImage(src, false), false), src));
    EXPECT_TRUE(CreateImageRotatedBy90(QImage(), true).isNull());
}

TEST(CreateImageWithTransform, StretchCoversTheWholeWiderCanvas)
{
    const QImage src = distinct(4, 3);
    // Only the outer columns are compared, which leaves open how the columns between them are
    // blended. Column 7 of 8 must show source column 3, so the stretch leaves no empty edge.
    const QImage out = CreateImageWithTransform(src, QTransform(2, 0, 0, 1, 0, 0));
    ASSERT_EQ(out.size(), QSize(8, 3));
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(px(out, 0, y), px(src, 0, y));
        EXPECT_EQ(px(out, 7, y), px(src, 3, y));
    }
}

TEST(CreateImageRotatedAboutCenter, CornersOutsideStayTransparent)
{
    QImage src(20, 20, QImage::Format_ARGB32_Premultiplied);
    src.fill(Qt::white);
    // The canvas keeps its size. Along the diagonal the turned square ends 10 pixels from the
    // centre, while the centre of the corner pixel is 9.5 * sqrt(2), about 13.4, away, so that
    // pixel stays empty.
    const QImage out = CreateImageRotatedAboutCenter(M_PI / 4, src);
    ASSERT_EQ(out.size(), QSize(20, 20));
    EXPECT_EQ(qAlpha(px(out, 0, 0)), 0);
    EXPECT_EQ(px(out, 10, 10), qRgb(255, 255, 255));
}

// Sizes whose diagonal margins are odd in one axis or both.
const QSize kStraightenSizes[] = { QSize(3, 4), QSize(4, 3), QSize(4, 4), QSize(5, 5), QSize(7, 2) };

TEST(CreateStraightenedCroppedImage, TinyAngleAndHalfTurnKeepThePictureInTheCrop)
{
    // An angle of 1e-4 moves no pixel of these sizes by even a thousandth of its width, so any
    // difference comes from placing the crop, not from the turn.
    for (const QSize s : kStraightenSizes) {
        const QImage src = distinct(s.width(), s.height());
        const QRectF whole(0, 0, s.width(), s.height());
        // Whatever the parity of the margins, the crop sits on the picture.
        EXPECT_TRUE(samePixels(CreateStraightenedCroppedImage(1e-4, src, whole), src))
            << s.width() << "x" << s.height();
        EXPECT_TRUE(
            samePixels(CreateStraightenedCroppedImage(M_PI, src, whole), CreateImageRotatedBy180(src)))
            << s.width() << "x" << s.height();
    }
}

TEST(CreateStraightenedCroppedImage, AngleZeroOnlyCuts)
{
    const QImage src = distinct(6, 5);
    const QImage out = CreateStraightenedCroppedImage(0, src, QRectF(1.5, 0.2, 2, 2));
    // The crop grows outwards to whole pixels: 1.5 to 3.5 becomes 1 to 4 and 0.2 to 2.2 becomes 0
    // to 3, which gives 3 x 3 from (1, 0).
    EXPECT_TRUE(samePixels(out, src.copy(1, 0, 3, 3)));
    EXPECT_TRUE(CreateStraightenedCroppedImage(0, src, QRectF(10, 10, 2, 2)).isNull());
    EXPECT_TRUE(CreateStraightenedCroppedImage(0.1, src, QRectF(100, 100, 2, 2)).isNull());
}

// Rendering only the crop gives the pixels of turning the picture on its whole
// diagonal square and cutting the crop out of it.
TEST(CreateStraightenedCroppedImage, CropCanvasMatchesTheWholeSquare)
{
    const QImage src = distinct(40, 25);
    const double angle = 3 * M_PI / 180;
    // The crop function takes degrees, the drawing calls radians; ratio 0 leaves the crop's shape
    // free.
    const QRectF crop = MaxCropRectForAngle(QRectF(0, 0, 40, 25), 0, 3);
    const int side = int(std::sqrt(40.0 * 40 + 25 * 25)); // 47: margins 3 and 11
    const int dx = (side - 40) / 2, dy = (side - 25) / 2;
    auto square = CreateBitmapContextForImage(src, side, side, false);
    ASSERT_TRUE(square);
    // Turns about the picture's centre: the drawing is first moved by the last translation, then
    // turned, then moved back. Swapping the two translations would turn it about another point.
    square->translate(dx + 20.0, dy + 12.5);
    square->rotate(angle);
    square->translate(-(dx + 20.0), -(dy + 12.5));
    square->drawImage(src, QRectF(dx, dy, 40, 25));
    // The crop is moved by the margin opposite dy, 47 - 11 - 25 = 11. Here it equals dy, but with
    // an odd remainder the two would differ by one.
    const QImage expected = ImageRect::imageInRect(square->makeImage(), crop.translated(dx, side - dy - 25));
    const QImage out = CreateStraightenedCroppedImage(angle, src, crop);
    EXPECT_EQ(out.size(), ImageRect::integral(crop).size());
    EXPECT_TRUE(samePixels(out, expected));
}

} // namespace
