/*
 * Draws small shapes into tiny canvases and compares the resulting pixels with exact or near-exact
 * values. Most tests get a canvas from one helper, draw on it, then read a QImage snapshot, whose
 * rows count downwards while canvas y counts upwards. The last test checks that unsupported create
 * arguments yield no context.
 */
#include "platform/graphics/BitmapContext.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

std::unique_ptr<BitmapContext> rgba(unsigned w, unsigned h)
{
    // Rows are packed: w pixels of four bytes, with no padding.
    return BitmapContext::create(w, h, 8, w * 4, BitmapLayout::AlphaPremultipliedLast);
}

TEST(BitmapContext, CoordinatesPointUpFromTheBottomLeftCorner)
{
    auto ctx = rgba(2, 2);
    ASSERT_TRUE(ctx);
    ctx->fillRect(QRectF(0, 0, 1, 1), Qt::red);
    ctx->translate(1, 1);
    ctx->fillRect(QRectF(0, 0, 1, 1), Qt::blue);
    const QImage img = ctx->makeImage();
    EXPECT_EQ(img.pixel(0, 1), qRgb(255, 0, 0)); // bottom-left
    EXPECT_EQ(img.pixel(1, 0), qRgb(0, 0, 255)); // top-right
    EXPECT_EQ(img.pixel(0, 0), 0u);
}

TEST(BitmapContext, PictureOwnsItsPixelsAndTheBufferCanBeTaken)
{
    auto ctx = rgba(3, 2);
    ctx->fillRect(QRectF(0, 0, 3, 2), Qt::green);
    const QImage img = ctx->makeImage();
    // Clearing after the snapshot shows that the picture does not share the canvas buffer;
    // otherwise its green would vanish too.
    ctx->clearRect(QRectF(0, 0, 3, 2));
    EXPECT_EQ(img.pixel(2, 1), qRgb(0, 255, 0));
    // The caller now owns the buffer and must release it with std::free.
    uint8_t* data = ctx->takeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(ctx->data(), nullptr);
    EXPECT_EQ(data[3], 0); // cleared
    std::free(data);
}

TEST(BitmapContext, DrawingCompositesOverTheCanvas)
{
    auto ctx = rgba(1, 1);
    ctx->fillRect(QRectF(0, 0, 1, 1), Qt::white);
    QImage half(1, 1, QImage::Format_ARGB32);
    // Black at alpha 128 leaves 255 * (1 - 128 / 255) = 127 of the white.
    half.setPixel(0, 0, qRgba(0, 0, 0, 128));
    ctx->drawImage(half, QRectF(0, 0, 1, 1));
    const QRgb p = ctx->makeImage().pixel(0, 0);
    EXPECT_NEAR(qRed(p), 127, 1);
    EXPECT_EQ(qAlpha(p), 255);
}

TEST(BitmapContext, RefusesLayoutsItCannotDrawInto)
{
    EXPECT_FALSE(BitmapContext::create(4, 4, 8, 16, BitmapLayout::AlphaLast));
    EXPECT_FALSE(BitmapContext::create(4, 4, 8, 16, BitmapLayout::AlphaNone));
    EXPECT_FALSE(BitmapContext::create(4, 4, 16, 32, BitmapLayout::AlphaPremultipliedLast));
    // Four pixels need 16 bytes a row, so 8 is too short.
    EXPECT_FALSE(BitmapContext::create(4, 4, 8, 8, BitmapLayout::AlphaPremultipliedLast));
    EXPECT_FALSE(BitmapContext::create(0, 4, 8, 0, BitmapLayout::AlphaPremultipliedLast));
}

} // namespace
