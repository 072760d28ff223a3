#include "graphics/BitmapFunctions.h"

#include "engine/BandRunner.h"
#include "engine/BufferPool.h"
#include "platform/graphics/PooledImage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// A canvas side from a size in doubles: truncated, and 0 (no canvas) for sizes
// that are not finite, below one pixel or beyond what a context can hold.
unsigned wholePixels(double v)
{
    if (!std::isfinite(v) || v < 1.0 || v > double(std::numeric_limits<int>::max()))
        return 0;
    return static_cast<unsigned>(v);
}

QImage finish(std::unique_ptr<BitmapContext> ctx)
{
    return ctx ? ctx->makeImage() : QImage();
}

// Fewest rows in a band of a record conversion shared with the engine's helper threads.
constexpr size_t kBandRows = 16;

// Row of a picture already in the record's byte order as drawing it onto the cleared
// record canvas leaves it: a pixel of alpha 0 leaves the cleared value, any other is laid
// over it with its colour as it is, so it keeps its bytes and, on an opaque canvas, ends
// opaque. cleared and opaque are the canvas's cleared pixel and its forced alpha bits.
void copyRowOverClearedCanvas(
    const uint32_t* __restrict in, uint32_t* __restrict out, size_t n, uint32_t cleared, uint32_t opaque)
{
    for (size_t i = 0; i < n; ++i) {
        const uint32_t s = in[i];
        out[i] = (s >> 24) == 0 ? cleared : (s | opaque);
    }
}

// The record bytes of a picture stored as RGBX8888 (for a record without alpha) or
// premultiplied RGBA8888 (with alpha), copied in bands of rows without a canvas; null
// for any other layout, which is drawn instead.
uint8_t* copyPixelsInRecordOrder(const QImage& image, bool hasAlpha)
{
    const QImage::Format expected
        = hasAlpha ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGBX8888;
    if (image.format() != expected || image.width() > std::numeric_limits<int>::max() / 4)
        return nullptr;
    const size_t w = size_t(image.width());
    const size_t h = size_t(image.height());
    // From the pool of working buffers, where the record gives it back when it is released.
    auto* pixels = static_cast<uint8_t*>(GLMCPP::BufferPool::take(w * h * 4));
    if (!pixels)
        return nullptr;
    // The cleared canvas is transparent black with alpha, opaque black without.
    const uint32_t cleared = hasAlpha ? 0u : 0xFF000000u;
    const uint32_t opaque = hasAlpha ? 0u : 0xFF000000u;
    const uchar* bits = image.constBits();
    const qsizetype bytesPerLine = image.bytesPerLine();
    GLMCPP::BandRunner::run(h, kBandRows, [&](size_t first, size_t last) {
        for (size_t y = first; y < last; ++y)
            copyRowOverClearedCanvas(reinterpret_cast<const uint32_t*>(bits + qsizetype(y) * bytesPerLine),
                reinterpret_cast<uint32_t*>(pixels + y * w * 4), w, cleared, opaque);
    });
    return pixels;
}

} // namespace

std::unique_ptr<BitmapContext> CreateRGBA8BitmapContext(unsigned width, unsigned height, bool hasAlpha)
{
    const uint32_t info = hasAlpha ? BitmapLayout::AlphaPremultipliedLast : BitmapLayout::AlphaNoneSkipLast;
    return BitmapContext::create(width, height, 8, size_t(width) * 4, info);
}

std::unique_ptr<BitmapContext> CreateBitmapContextForImage(
    const QImage& image, unsigned width, unsigned height, bool forceAlpha)
{
    const BitmapLayout source = BitmapLayout::of(image);
    int bits = source.bitsPerComponent;
    uint32_t info = forceAlpha ? uint32_t(BitmapLayout::AlphaPremultipliedLast) : source.bitmapInfo;
    // Only premultiplied or skipped alpha can be drawn into; the byte-order field stays as it was.
    const uint32_t rest = info & ~BitmapLayout::kAlphaMask;
    switch (info & BitmapLayout::kAlphaMask) {
    case BitmapLayout::AlphaNone:
        info = rest | BitmapLayout::AlphaNoneSkipLast;
        break;
    case BitmapLayout::AlphaLast:
        info = rest | BitmapLayout::AlphaPremultipliedLast;
        break;
    case BitmapLayout::AlphaFirst:
        info = rest | BitmapLayout::AlphaPremultipliedFirst;
        break;
    default:
        break;
    }
    if (bits > 8) {
        bits = 8;
        info = BitmapLayout::AlphaPremultipliedLast;
    } else if (bits > 0 && bits < 8) {
        // Packed formats of fewer bits are drawn into whole bytes.
        bits = 8;
        info = BitmapLayout { bits, info }.hasAlpha() ? uint32_t(BitmapLayout::AlphaPremultipliedLast)
                                                      : uint32_t(BitmapLayout::AlphaNoneSkipLast);
    }
    const size_t bytesPerRow = size_t(bits / 8) * width * 4;
    return BitmapContext::create(width, height, bits, bytesPerRow, info);
}

std::unique_ptr<Image> CreateImageRecordFromCGImage(const QImage& image)
{
    if (image.isNull())
        return nullptr;
    const unsigned w = unsigned(image.width());
    const unsigned h = unsigned(image.height());
    const bool hasAlpha = BitmapLayout::of(image).hasAlpha();
    uint8_t* pixels = copyPixelsInRecordOrder(image, hasAlpha);
    if (!pixels) {
        auto ctx = CreateRGBA8BitmapContext(w, h, hasAlpha);
        if (!ctx)
            return nullptr;
        ctx->drawImage(image, QRectF(0, 0, w, h));
        pixels = ctx->takeData();
    }
    if (!pixels)
        return nullptr;
    auto record = std::make_unique<Image>(uint32_t(w), uint32_t(h), hasAlpha);
    record->rgba = pixels;
    return record;
}

QImage CreateCGImageFromImageRecord(const Image* record)
{
    if (!record || !record->rgba || record->width == 0 || record->height == 0)
        return {};
    if (record->width > uint32_t(std::numeric_limits<int>::max() / 4)
        || record->height > uint32_t(std::numeric_limits<int>::max()))
        return {};
    const int w = int(record->width);
    const int h = int(record->height);
    const size_t rowBytes = size_t(w) * 4;
    // The picture's pixels come from the pool of working buffers and go back to it when the
    // last copy of the picture is released, so that the next run finds its pages in place.
    QImage image = CreatePooledImage(
        w, h, record->hasAlpha ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGBX8888);
    if (image.isNull())
        return {};
    // Rows are reached from the bits taken once: scanLine would detach on every call.
    uchar* bits = image.bits();
    const qsizetype bytesPerLine = image.bytesPerLine();
    const bool hasAlpha = record->hasAlpha;
    GLMCPP::BandRunner::run(size_t(h), kBandRows, [&](size_t first, size_t last) {
        for (size_t y = first; y < last; ++y) {
            const uint8_t* src = record->rgba + y * rowBytes;
            uint8_t* dst = bits + qsizetype(y) * bytesPerLine;
            std::memcpy(dst, src, rowBytes);
            if (hasAlpha) {
                // A colour above its alpha is no premultiplied colour; compositing would overflow on it.
                for (size_t i = 0; i < rowBytes; i += 4) {
                    const uint8_t a = dst[i + 3];
                    dst[i] = std::min(dst[i], a);
                    dst[i + 1] = std::min(dst[i + 1], a);
                    dst[i + 2] = std::min(dst[i + 2], a);
                }
            } else {
                for (size_t i = 3; i < rowBytes; i += 4)
                    dst[i] = 255;
            }
        }
    });
    return image;
}

QSizeF ImageSizeFittingMaxSide(const QImage& image, unsigned maxSide)
{
    const double w = image.isNull() ? 0 : image.width();
    const double h = image.isNull() ? 0 : image.height();
    const double m = std::max(w, h);
    if (m <= maxSide)
        return QSizeF(w, h);
    // The longer side is set outright: maxSide / m * m falls a hair short of maxSide for many sizes.
    const double s = double(maxSide) / m;
    const double fw = w == m ? double(maxSide) : std::trunc(w * s);
    const double fh = h == m ? double(maxSide) : std::trunc(h * s);
    return QSizeF(fw, fh);
}

QImage CreateImageScaledToMaxSide(const QImage& image, unsigned maxSide, bool flipVertically)
{
    const QSizeF size = ImageSizeFittingMaxSide(image, maxSide);
    const double w = size.width();
    const double h = size.height();
    if (!flipVertically && image.width() <= w && image.height() <= h)
        return image;
    auto ctx = CreateBitmapContextForImage(image, unsigned(w), unsigned(h), false);
    if (!ctx)
        return {};
    if (flipVertically) {
        ctx->translate(0, h);
        ctx->scale(1, -1);
    }
    ctx->drawImage(image, QRectF(0, 0, w, h));
    return finish(std::move(ctx));
}

QImage CreateResizedImage(double width, double height, const QImage& image, bool highQuality)
{
    auto ctx = CreateBitmapContextForImage(image, wholePixels(width), wholePixels(height), false);
    if (!ctx)
        return {};
    ctx->setInterpolationQuality(highQuality ? InterpolationQuality::High : InterpolationQuality::Low);
    ctx->drawImage(image, QRectF(0, 0, width, height));
    return finish(std::move(ctx));
}

QImage CreateImageFlattenedOnColor(const QImage& image, QSizeF drawSize, QSizeF canvasSize, bool keepAlpha,
    const QColor& background, std::optional<QPointF> origin)
{
    const double cw = canvasSize.width();
    const double ch = canvasSize.height();
    auto ctx = CreateBitmapContextForImage(image, wholePixels(cw), wholePixels(ch), keepAlpha);
    if (!ctx)
        return {};
    if (!keepAlpha)
        ctx->fillRect(QRectF(0, 0, cw, ch), CreateCGColorFromNSColor(background));
    const QPointF at = origin.value_or(QPointF((cw - drawSize.width()) / 2, (ch - drawSize.height()) / 2));
    ctx->drawImage(image, QRectF(at, drawSize));
    return finish(std::move(ctx));
}

QColor CreateCGColorFromNSColor(const QColor& color)
{
    return color.toRgb();
}
