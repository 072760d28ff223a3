/*
 * Checks the helpers that scale pictures, make bitmap contexts and move pixels between QImage and
 * the engine's image records. Most tests build a small picture whose result can be worked out by
 * hand and compare single pixels or raw bytes. Where a faster route exists, such as copying
 * instead of drawing or working in bands, its bytes are compared with those of the plain route.
 * Sizes are truncated to whole pixels, and input without pixels gives an empty result.
 */
#include "graphics/BitmapFunctions.h"

#include "TestPictures.h"
#include "engine/BandRunner.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

using testpictures::distinct;
using testpictures::px;
using testpictures::samePixels;

namespace {

// The pixels are left uninitialised, so this suits tests that look at the size and format alone.
QImage blank(int w, int h, QImage::Format f)
{
    return QImage(w, h, f);
}

TEST(ImageSizeFittingMaxSide, LongerSideBecomesTheLimit)
{
    struct Case {
        int w, h;
        unsigned maxSide;
        double fw, fh;
    };
    // The shorter side is truncated, not rounded: 4000 * 400 / 6000 is 266.67 and becomes 266.
    // Pictures already within the limit keep their size and are not enlarged.
    const Case cases[] = {
        { 6000, 4000, 400, 400, 266 },
        { 4000, 6000, 400, 266, 400 },
        { 399, 10, 400, 399, 10 },
        { 400, 400, 400, 400, 400 },
        // 400 / 539 * 539 is a hair under 400 in doubles.
        { 539, 300, 400, 400, 222 },
        { 300, 578, 400, 207, 400 },
        { 1000, 1000, 92, 92, 92 },
    };
    for (const Case& c : cases) {
        const QSizeF s = ImageSizeFittingMaxSide(blank(c.w, c.h, QImage::Format_RGB32), c.maxSide);
        EXPECT_EQ(s, QSizeF(c.fw, c.fh)) << c.w << "x" << c.h << " max " << c.maxSide;
    }
    EXPECT_EQ(ImageSizeFittingMaxSide(QImage(), 400), QSizeF(0, 0));
}

TEST(CreateImageScaledToMaxSide, WithinTheLimitKeepsPixelsAndFlipTurnsRows)
{
    const QImage src = distinct(5, 3);
    const QImage same = CreateImageScaledToMaxSide(src, 400, false);
    // Copies of a QImage share their pixels until one is changed, so equal addresses show that the
    // picture was handed back as it was.
    EXPECT_EQ(same.constBits(), src.constBits()); // no new rendering

    const QImage flipped = CreateImageScaledToMaxSide(src, 400, true);
    ASSERT_EQ(flipped.size(), src.size());
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(px(flipped, x, y), px(src, x, 2 - y)) << x << "," << y;

    // 3 * 2 / 5 is 1.2, so the height becomes 1.
    EXPECT_EQ(CreateImageScaledToMaxSide(src, 2, false).size(), QSize(2, 1));
    EXPECT_TRUE(CreateImageScaledToMaxSide(QImage(), 400, true).isNull());
}

// The bitmap information a context takes from the picture it is made for.
TEST(CreateBitmapContextForImage, LayoutFollowsThePicture)
{
    using L = BitmapLayout;
    struct Case {
        QImage::Format format;
        bool forceAlpha;
        uint32_t info;
        QImage::Format contextFormat;
    };
    // Straight alpha becomes premultiplied in the context. Formats without a 32-bit layout, such
    // as RGB888 and Grayscale8, are widened to four bytes with an unused last byte. Forcing alpha
    // replaces the picture's own layout with RGBA.
    const Case cases[] = {
        // Opaque 32-bit little-endian words with skipped first byte, as decoders give.
        { QImage::Format_RGB32, false, L::AlphaNoneSkipFirst | L::kByteOrder32Little, QImage::Format_RGB32 },
        { QImage::Format_RGB32, true, L::AlphaPremultipliedLast, QImage::Format_RGBA8888_Premultiplied },
        { QImage::Format_ARGB32_Premultiplied, false, L::AlphaPremultipliedFirst | L::kByteOrder32Little,
            QImage::Format_ARGB32_Premultiplied },
        { QImage::Format_ARGB32, false, L::AlphaPremultipliedFirst | L::kByteOrder32Little,
            QImage::Format_ARGB32_Premultiplied },
        { QImage::Format_RGBA8888, false, L::AlphaPremultipliedLast, QImage::Format_RGBA8888_Premultiplied },
        { QImage::Format_RGB888, false, L::AlphaNoneSkipLast, QImage::Format_RGBX8888 },
        { QImage::Format_Grayscale8, false, L::AlphaNoneSkipLast, QImage::Format_RGBX8888 },
        // Deeper than 8 bits: 8 bits, premultiplied last, whatever the alpha.
        { QImage::Format_RGBA64, false, L::AlphaPremultipliedLast, QImage::Format_RGBA8888_Premultiplied },
        { QImage::Format_RGBX64, false, L::AlphaPremultipliedLast, QImage::Format_RGBA8888_Premultiplied },
        { QImage::Format_RGBA32FPx4, false, L::AlphaPremultipliedLast,
            QImage::Format_RGBA8888_Premultiplied },
    };
    for (const Case& c : cases) {
        auto ctx = CreateBitmapContextForImage(blank(4, 4, c.format), 7, 3, c.forceAlpha);
        ASSERT_TRUE(ctx) << c.format;
        EXPECT_EQ(ctx->layout().bitsPerComponent, 8) << c.format;
        EXPECT_EQ(ctx->layout().bitmapInfo, c.info) << c.format;
        EXPECT_EQ(ctx->format(), c.contextFormat) << c.format;
        // The context takes its size from the arguments, not from the 4 x 4 picture: 7 pixels of
        // four bytes give 28 bytes with no padding.
        EXPECT_EQ(ctx->bytesPerRow(), 7u * 4) << c.format;
        // The last pixel of the 7 x 3 canvas. The alpha is masked off because an opaque context
        // reads back as 255 there even when cleared.
        EXPECT_EQ(px(ctx->makeImage(), 6, 2) & 0x00FFFFFF, 0u) << c.format; // cleared
    }
    // The layout of the picture itself keeps its 16 bits; the reduction to 8 belongs to making the
    // context.
    EXPECT_EQ(BitmapLayout::of(blank(1, 1, QImage::Format_RGBA64)).bitsPerComponent, 16);
    // An alpha-only picture has no colour to draw into an RGB canvas.
    EXPECT_FALSE(CreateBitmapContextForImage(blank(4, 4, QImage::Format_Alpha8), 4, 4, false));
    EXPECT_FALSE(CreateBitmapContextForImage(QImage(), 4, 4, false));
    EXPECT_FALSE(CreateRGBA8BitmapContext(0, 4, true));
}

TEST(CreateImageRecordFromCGImage, AlphaFlagAndPremultipliedBytes)
{
    struct Case {
        QImage::Format format;
        bool hasAlpha;
    };
    const Case cases[] = {
        { QImage::Format_RGB32, false },
        { QImage::Format_RGB888, false },
        { QImage::Format_RGBX8888, false },
        { QImage::Format_ARGB32_Premultiplied, true },
        { QImage::Format_ARGB32, true },
        { QImage::Format_RGBA8888, true },
        { QImage::Format_RGBA64, true },
    };
    for (const Case& c : cases) {
        // One source with straight alpha is converted to each format, so formats without alpha
        // lose it on the way and their record must report none.
        QImage src(2, 1, QImage::Format_ARGB32);
        src.setPixel(0, 0, qRgba(200, 100, 50, 128));
        src.setPixel(1, 0, qRgba(10, 20, 30, 255));
        auto rec = CreateImageRecordFromCGImage(src.convertToFormat(c.format));
        ASSERT_TRUE(rec) << c.format;
        EXPECT_EQ(rec->width, 2u);
        EXPECT_EQ(rec->height, 1u);
        EXPECT_EQ(rec->hasAlpha, c.hasAlpha) << c.format;
        EXPECT_EQ(rec->L, nullptr);
        const uint8_t* p = rec->rgba;
        // Bytes 4 to 6 are the second pixel, which is opaque, so premultiplying leaves its colour
        // exact in each format.
        EXPECT_EQ(p[4], 10);
        EXPECT_EQ(p[5], 20);
        EXPECT_EQ(p[6], 30);
        // 200 * 128 / 255 is 100.4, and likewise 50.2 and 25.1. The tolerance of 1 allows for
        // formats that round at different steps. For opaque formats the first pixel is left
        // unchecked.
        if (c.hasAlpha) {
            // R, G, B premultiplied by alpha 128, then alpha.
            EXPECT_NEAR(p[0], 100, 1) << c.format;
            EXPECT_NEAR(p[1], 50, 1) << c.format;
            EXPECT_NEAR(p[2], 25, 1) << c.format;
            EXPECT_EQ(p[3], 128) << c.format;
        }
    }
    EXPECT_FALSE(CreateImageRecordFromCGImage(QImage()));
}

// Pictures already in the record's byte order are copied, not drawn: the bytes must be the
// drawing's, for every kind of fourth byte, with padded rows and in bands of rows.
TEST(CreateImageRecordFromCGImage, PictureInRecordOrderGivesTheDrawnBytes)
{
    // A row takes 160 bytes, of which 148 are pixels. Copying the block in one piece would shift
    // each row after the first by another 12 bytes.
    const int w = 37, h = 70, bytesPerLine = w * 4 + 12;
    std::vector<uchar> data(size_t(bytesPerLine) * h);
    // Both ends of the range and its middle. The colours are not held below these values, so the
    // comparison also covers premultiplied pixels whose colour exceeds their alpha.
    const uint8_t fourth[] = { 0, 1, 127, 128, 254, 255 };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uchar* p = data.data() + y * bytesPerLine + x * 4;
            p[0] = uint8_t(x * 7 + y);
            p[1] = uint8_t(y * 3);
            p[2] = uint8_t(x ^ y);
            p[3] = fourth[(x + y) % 6];
        }
    }
    // Allows work in bands on this thread for as long as the object lives.
    GLMCPP::BandRunner::Scope bands;
    for (QImage::Format format : { QImage::Format_RGBX8888, QImage::Format_RGBA8888_Premultiplied }) {
        // This constructor wraps the buffer without copying it, so data must outlive the picture.
        const QImage picture(data.data(), w, h, bytesPerLine, format);
        const bool hasAlpha = format == QImage::Format_RGBA8888_Premultiplied;
        auto ctx = CreateRGBA8BitmapContext(w, h, hasAlpha);
        ASSERT_TRUE(ctx);
        ctx->drawImage(picture, QRectF(0, 0, w, h));
        const uint8_t* drawn = ctx->data();
        auto rec = CreateImageRecordFromCGImage(picture);
        ASSERT_TRUE(rec) << format;
        EXPECT_EQ(rec->hasAlpha, hasAlpha);
        // One comparison over the whole block works because neither the context nor the record
        // pads its rows: 37 * 70 * 4 bytes each.
        EXPECT_EQ(std::memcmp(rec->rgba, drawn, size_t(w) * h * 4), 0) << format;
    }
}

// The bytes are given as R, G, B and the fourth byte, pixel by pixel, and must not exceed w * h *
// 4, since the copy goes straight into the allocated pixels.
std::unique_ptr<Image> record(uint32_t w, uint32_t h, bool alpha, std::initializer_list<uint8_t> bytes)
{
    auto rec = std::make_unique<Image>(w, h, alpha);
    EXPECT_TRUE(rec->allocateRgb());
    std::copy(bytes.begin(), bytes.end(), rec->rgba);
    return rec;
}

TEST(CreateCGImageFromImageRecord, PremultipliedPictureOwnsItsCopy)
{
    auto rec = record(2, 1, true, { 100, 50, 25, 128, 0, 0, 0, 0 });
    const QImage img = CreateCGImageFromImageRecord(rec.get());
    ASSERT_EQ(img.size(), QSize(2, 1));
    EXPECT_EQ(img.format(), QImage::Format_RGBA8888_Premultiplied);
    EXPECT_EQ(std::memcmp(img.constBits(), rec->rgba, 8), 0);
    // Changing the record and then destroying it must leave the picture's first byte at 100, which
    // a picture sharing the memory would not do.
    rec->rgba[0] = 1;
    rec.reset();
    EXPECT_EQ(img.constBits()[0], 100);
}

TEST(CreateCGImageFromImageRecord, ColourIsClampedToAlphaAndOpaqueRecordsAreOpaque)
{
    auto withAlpha = record(1, 1, true, { 200, 40, 90, 64 });
    const QImage a = CreateCGImageFromImageRecord(withAlpha.get());
    const uint8_t* p = a.constBits();
    // A premultiplied colour cannot exceed its alpha of 64, so 200 and 90 are cut to 64 while 40
    // stays.
    EXPECT_EQ(p[0], 64);
    EXPECT_EQ(p[1], 40);
    EXPECT_EQ(p[2], 64);
    EXPECT_EQ(p[3], 64);

    // The fourth byte of 0 is ignored in a record without alpha: the pixel comes out with alpha
    // 255 and its colours unclamped.
    auto opaque = record(1, 1, false, { 200, 40, 90, 0 });
    const QImage o = CreateCGImageFromImageRecord(opaque.get());
    EXPECT_EQ(px(o, 0, 0), qRgba(200, 40, 90, 255));
}

TEST(CreateCGImageFromImageRecord, RecordWithoutPixelsGivesNoPicture)
{
    Image noPixels(4, 4, false);
    EXPECT_TRUE(CreateCGImageFromImageRecord(&noPixels).isNull());
    auto empty = std::make_unique<Image>(0, 3, false);
    // Pixel memory is supplied by hand, so that the zero width is the reason for the empty picture
    // and not missing pixels.
    empty->rgba = static_cast<uint8_t*>(std::malloc(4));
    EXPECT_TRUE(CreateCGImageFromImageRecord(empty.get()).isNull());
    EXPECT_TRUE(CreateCGImageFromImageRecord(nullptr).isNull());
}

TEST(CreateResizedImage, CanvasIsTruncatedAndPictureFillsTheUnroundedSize)
{
    // The top two rows and the right two columns land beyond a 300 x 200 canvas only
    // when the picture is drawn into the full 300.6 x 200.4.
    QImage src(1002, 1002, QImage::Format_RGB32);
    src.fill(Qt::white);
    // Paints the top two rows and the right two columns red. At 300.6 / 1002 = 0.3 the two columns
    // cover 0.6 of a pixel, and at 200.4 / 1002 = 0.2 the two rows cover 0.4, which is just the
    // part cut off by truncation. Drawing into 300 x 200 instead would mix red into the edge.
    for (int i = 0; i < 1002; ++i)
        for (int k = 0; k < 2; ++k) {
            src.setPixel(i, k, qRgb(255, 0, 0));
            src.setPixel(1000 + k, i, qRgb(255, 0, 0));
        }
    for (bool high : { true, false }) {
        const QImage out = CreateResizedImage(300.6, 200.4, src, high).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(out.size(), QSize(300, 200));
        // Green is 255 in white and 0 in red, so a trace of red lowers it. Values of 254 and above
        // pass, to allow for rounding.
        int notWhite = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 300; ++x)
                notWhite += qGreen(out.pixel(x, y)) < 254;
        EXPECT_EQ(notWhite, 0) << "high quality " << high;
    }
    // 0.5 is truncated to a width of 0, which leaves no canvas to draw on.
    EXPECT_TRUE(CreateResizedImage(0.5, 10, src, true).isNull());
    EXPECT_TRUE(CreateResizedImage(-3, 10, src, true).isNull());
}

TEST(CreateResizedImage, ShrinkingAveragesTheAreaAtEitherQuality)
{
    // One white and two black pixels average to 255 / 3 = 85.
    QImage src(3, 1, QImage::Format_RGB32);
    src.setPixel(0, 0, qRgb(255, 255, 255));
    src.setPixel(1, 0, qRgb(0, 0, 0));
    src.setPixel(2, 0, qRgb(0, 0, 0));
    // Columns black, white, white: interpolation at the slot centres would see only white.
    QImage columns(30, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 30; ++x)
            columns.setPixel(x, y, x % 3 == 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    for (bool high : { true, false }) {
        EXPECT_EQ(qRed(px(CreateResizedImage(1, 1, src, high), 0, 0)), 85) << "high quality " << high;
        // Each output pixel covers three columns, so the average is (0 + 255 + 255) / 3 = 170 all
        // over.
        const QImage out = CreateResizedImage(10, 4, columns, high);
        ASSERT_EQ(out.size(), QSize(10, 4));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 10; ++x)
                ASSERT_EQ(px(out, x, y), qRgb(170, 170, 170)) << x << "," << y << " high quality " << high;
    }
}

TEST(CreateImageScaledToMaxSide, OnePixelStripesBecomeMidGrayInTheThumbnail)
{
    // Each thumbnail pixel covers 6000 / 400 = 15 stripes, 7 or 8 of them white. That averages to
    // 119 or 136, both within 10 of the middle, whereas picking single pixels would give black or
    // white.
    QImage stripes(6000, 60, QImage::Format_RGB32);
    for (int y = 0; y < 60; ++y) {
        auto* line = reinterpret_cast<QRgb*>(stripes.scanLine(y));
        for (int x = 0; x < 6000; ++x)
            line[x] = x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
    }
    for (bool flipped : { false, true }) {
        const QImage thumb = CreateImageScaledToMaxSide(stripes, 400, flipped);
        ASSERT_EQ(thumb.size(), QSize(400, 4));
        for (int y = 0; y < thumb.height(); ++y)
            for (int x = 0; x < thumb.width(); ++x)
                ASSERT_NEAR(qGreen(px(thumb, x, y)), 127.5, 10) << x << "," << y << " flipped " << flipped;
    }
}

// The thumbnail's rows are averaged in bands on the helper threads where the thread allows
// it: the bytes are those made on one thread, for opaque and translucent pictures, upright
// or flipped, and for shrinking by much, by little and along one side only.
TEST(CreateImageScaledToMaxSide, InBandsGivesTheBytesOfOneThread)
{
    struct Case {
        int w, h;
        unsigned maxSide;
        QImage::Format format;
    };
    const Case cases[] = {
        { 3000, 2000, 400, QImage::Format_RGBX8888 },
        { 1203, 4001, 400, QImage::Format_RGBA8888_Premultiplied },
        { 500, 470, 480, QImage::Format_ARGB32_Premultiplied },
        { 4000, 90, 400, QImage::Format_RGB32 },
    };
    for (const Case& c : cases) {
        QImage picture(c.w, c.h, c.format);
        // The seed depends on the picture's size alone, so the noise is the same on each run and a
        // failure can be repeated.
        unsigned state = unsigned(c.w * 31 + c.h);
        for (int y = 0; y < c.h; ++y) {
            auto* line = reinterpret_cast<uint32_t*>(picture.scanLine(y));
            for (int x = 0; x < c.w; ++x) {
                state = state * 1103515245u + 12345u;
                // Alpha varies in the RGBA case alone. The others get 255, which the two formats
                // without alpha expect in their unused byte.
                const uint32_t a = c.format == QImage::Format_RGBA8888_Premultiplied ? (state >> 24) : 255u;
                const uint32_t v = (state >> 8) & 0xFFu;
                // Premultiplied: no colour byte above the alpha.
                line[x] = (a << 24) | (std::min(v, a) << 16) | (std::min((v * 3) & 0xFFu, a) << 8)
                    | std::min(uint32_t(x + y) & 0xFFu, a);
            }
        }
        for (bool flipped : { false, true }) {
            const QImage alone = CreateImageScaledToMaxSide(picture, c.maxSide, flipped);
            QImage banded;
            {
                // The inner block ends the permission before the next round, so that the picture
                // called alone is again made without bands.
                GLMCPP::BandRunner::Scope bands;
                banded = CreateImageScaledToMaxSide(picture, c.maxSide, flipped);
            }
            ASSERT_EQ(banded.size(), alone.size()) << c.w << "x" << c.h;
            // Equal bytes mean equal pixels only if the formats agree, so this is settled before
            // the rows are compared.
            ASSERT_EQ(banded.format(), alone.format()) << c.w << "x" << c.h;
            for (int y = 0; y < alone.height(); ++y)
                ASSERT_EQ(
                    std::memcmp(banded.constScanLine(y), alone.constScanLine(y), size_t(alone.width()) * 4),
                    0)
                    << c.w << "x" << c.h << " row " << y << " flipped " << flipped;
        }
    }
}

TEST(CreateImageFlattenedOnColor, CentresOnTheBackgroundOrKeepsAlpha)
{
    QImage src(2, 2, QImage::Format_ARGB32);
    src.fill(qRgba(0, 0, 255, 255));
    src.setPixel(0, 0, qRgba(0, 0, 0, 0));
    const QColor red(255, 0, 0);

    // Without an origin the 2 x 2 picture is centred: (4 - 2) / 2 = 1, so it covers columns and
    // rows 1 and 2, and its transparent pixel lands on (1, 1).
    const QImage flat = CreateImageFlattenedOnColor(src, QSizeF(2, 2), QSizeF(4, 4), false, red);
    ASSERT_EQ(flat.size(), QSize(4, 4));
    EXPECT_EQ(px(flat, 0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(px(flat, 1, 1), qRgb(255, 0, 0)); // the picture's transparent pixel shows the background
    EXPECT_EQ(px(flat, 2, 2), qRgb(0, 0, 255));
    EXPECT_EQ(px(flat, 3, 3), qRgb(255, 0, 0));

    const QImage kept = CreateImageFlattenedOnColor(src, QSizeF(2, 2), QSizeF(4, 4), true, red);
    // With alpha kept, the red is not painted, and the border stays at zero in all four channels.
    EXPECT_EQ(px(kept, 0, 0), 0u);
    EXPECT_EQ(px(kept, 2, 1), qRgb(0, 0, 255));

    // The origin is in y-up canvas coordinates: (0, 0) is the bottom-left corner.
    const QImage corner
        = CreateImageFlattenedOnColor(src, QSizeF(2, 2), QSizeF(4, 4), false, red, QPointF(0, 0));
    // At the bottom left the picture covers columns 0 and 1 and, counted from the top, rows 2 and
    // 3. Its blue pixel (1, 1) therefore lands on (1, 3), and (1, 1) of the canvas shows
    // background.
    EXPECT_EQ(px(corner, 1, 3), qRgb(0, 0, 255));
    EXPECT_EQ(px(corner, 1, 1), qRgb(255, 0, 0));
}

} // namespace
