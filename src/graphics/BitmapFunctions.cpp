#include "graphics/BitmapFunctions.h"

#include <algorithm>
#include <cmath>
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
    auto ctx = CreateRGBA8BitmapContext(w, h, hasAlpha);
    if (!ctx)
        return nullptr;
    ctx->drawImage(image, QRectF(0, 0, w, h));
    uint8_t* pixels = ctx->takeData();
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
    QImage image(w, h, record->hasAlpha ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGBX8888);
    if (image.isNull())
        return {};
    const size_t rowBytes = size_t(w) * 4;
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = record->rgba + size_t(y) * rowBytes;
        uint8_t* dst = image.scanLine(y);
        std::memcpy(dst, src, rowBytes);
        if (record->hasAlpha) {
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
