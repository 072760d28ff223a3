#include "platform/graphics/BitmapContext.h"

#include "platform/graphics/PictureSampler.h"

#include <QPainter>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// The premultiplied 32-bit format with the same byte order as a canvas format.
QImage::Format premultipliedSibling(QImage::Format f)
{
    switch (f) {
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
        return QImage::Format_RGBA8888_Premultiplied;
    default:
        return QImage::Format_ARGB32_Premultiplied;
    }
}

// The picture as 32-bit premultiplied pixels, sharing its bits where they
// already are (opaque 32-bit formats keep 255 in their fourth byte, so they
// read as premultiplied as they are).
QImage premultipliedPixels(const QImage& image, QImage::Format preferred)
{
    switch (image.format()) {
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGBA8888_Premultiplied:
        return image;
    case QImage::Format_RGB32:
        return QImage(image.constBits(), image.width(), image.height(), image.bytesPerLine(),
            QImage::Format_ARGB32_Premultiplied);
    case QImage::Format_RGBX8888:
        return QImage(image.constBits(), image.width(), image.height(), image.bytesPerLine(),
            QImage::Format_RGBA8888_Premultiplied);
    default:
        return image.convertToFormat(preferred);
    }
}

bool finite(const QRectF& r)
{
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width())
        && std::isfinite(r.height());
}

// Whole canvas pixels touched by a mapped rectangle, grown by `margin` pixels.
QRect pixelBox(const QRectF& box, int margin, const QRect& bounds)
{
    const double left = std::floor(box.left() + 1e-9) - margin;
    const double top = std::floor(box.top() + 1e-9) - margin;
    const double right = std::ceil(box.right() - 1e-9) + margin;
    const double bottom = std::ceil(box.bottom() - 1e-9) + margin;
    const double l = std::max(left, double(bounds.left()));
    const double t = std::max(top, double(bounds.top()));
    const double r = std::min(right, double(bounds.right() + 1));
    const double b = std::min(bottom, double(bounds.bottom() + 1));
    if (!(r > l && b > t))
        return {};
    return QRect(int(l), int(t), int(r - l), int(b - t));
}

} // namespace

std::unique_ptr<BitmapContext> BitmapContext::create(
    unsigned width, unsigned height, int bitsPerComponent, size_t bytesPerRow, uint32_t bitmapInfo)
{
    constexpr unsigned kMaxSide = unsigned(std::numeric_limits<int>::max() / 4);
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide)
        return nullptr;
    const BitmapLayout layout { bitsPerComponent, bitmapInfo };
    const QImage::Format format = layout.contextFormat();
    if (format == QImage::Format_Invalid || bytesPerRow < size_t(width) * 4 || bytesPerRow % 4 != 0)
        return nullptr;
    if (bytesPerRow > std::numeric_limits<size_t>::max() / height)
        return nullptr;
    auto* data = static_cast<uint8_t*>(std::malloc(bytesPerRow * height));
    if (!data)
        return nullptr;
    std::unique_ptr<BitmapContext> ctx(new BitmapContext);
    ctx->m_width = int(width);
    ctx->m_height = int(height);
    ctx->m_bytesPerRow = bytesPerRow;
    ctx->m_layout = layout;
    ctx->m_format = format;
    ctx->m_data = data;
    ctx->m_canvas = QImage(data, int(width), int(height), qsizetype(bytesPerRow), format);
    if (ctx->m_canvas.isNull())
        return nullptr;
    ctx->clearRect(QRectF(0, 0, width, height));
    return ctx;
}

BitmapContext::~BitmapContext()
{
    m_canvas = QImage();
    std::free(m_data);
}

uint8_t* BitmapContext::takeData()
{
    m_canvas = QImage();
    uint8_t* data = m_data;
    m_data = nullptr;
    return data;
}

void BitmapContext::translate(double tx, double ty)
{
    m_transform = QTransform::fromTranslate(tx, ty) * m_transform;
}

void BitmapContext::scale(double sx, double sy)
{
    m_transform = QTransform::fromScale(sx, sy) * m_transform;
}

void BitmapContext::rotate(double radians)
{
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    m_transform = QTransform(c, s, -s, c, 0, 0) * m_transform;
}

void BitmapContext::concat(const QTransform& t)
{
    m_transform = t * m_transform;
}

QTransform BitmapContext::userToPixels() const
{
    // y-up canvas coordinates to pixel rows counted from the top.
    return m_transform * QTransform(1, 0, 0, -1, 0, m_height);
}

void BitmapContext::clearRect(const QRectF& rect)
{
    if (!m_data || !finite(rect))
        return;
    const QRect box = pixelBox(userToPixels().mapRect(rect.normalized()), 0, m_canvas.rect());
    if (box.isEmpty())
        return;
    // Layouts without alpha keep 255 in their skipped byte, as their format requires.
    // (For both opaque formats that is the fourth byte in memory, the word's top byte.)
    const uint32_t clear = m_layout.hasAlpha() ? 0u : 0xFF000000u;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        auto* px = reinterpret_cast<uint32_t*>(m_data + size_t(y) * m_bytesPerRow) + box.left();
        std::fill(px, px + box.width(), clear);
    }
}

void BitmapContext::fillRect(const QRectF& rect, const QColor& color)
{
    if (!m_data || !finite(rect))
        return;
    QPainter p(&m_canvas);
    p.setTransform(userToPixels());
    p.fillRect(rect, color.toRgb());
}

void BitmapContext::drawImage(const QImage& image, const QRectF& rect)
{
    if (!m_data || image.isNull() || !finite(rect) || rect.width() == 0 || rect.height() == 0)
        return;
    // Picture pixels (y down) into the rectangle, then onto the canvas.
    const QTransform toRect(rect.width() / image.width(), 0, 0, -rect.height() / image.height(), rect.x(),
        rect.y() + rect.height());
    const QTransform toDevice = toRect * userToPixels();
    const QImage source = premultipliedPixels(image, premultipliedSibling(m_format));
    if (source.isNull())
        return;
    const bool swapRedBlue = premultipliedSibling(source.format()) != premultipliedSibling(m_format);
    const QRectF mapped = toDevice.mapRect(QRectF(0, 0, image.width(), image.height()));
    QRect area;
    auto sink = [&](int y, const uint32_t* row) {
        blendRow(row, area.width(), area.x(), area.y() + y, swapRedBlue);
    };
    if (PictureSampler::isPixelPermutation(toDevice)) {
        const QRectF whole(std::round(mapped.x()), std::round(mapped.y()), std::round(mapped.width()),
            std::round(mapped.height()));
        area = pixelBox(whole, 0, m_canvas.rect());
        if (!area.isEmpty())
            PictureSampler::permute(source, toDevice, area, sink);
    } else if (m_quality == InterpolationQuality::High && PictureSampler::isAxisAligned(toDevice)
        && std::fabs(toDevice.m11()) <= 1 + 1e-9 && std::fabs(toDevice.m22()) <= 1 + 1e-9) {
        area = pixelBox(mapped, 0, m_canvas.rect());
        if (!area.isEmpty())
            PictureSampler::areaAverage(source, toDevice, area, sink);
    } else {
        area = pixelBox(mapped, 1, m_canvas.rect());
        if (!area.isEmpty())
            PictureSampler::bilinear(source, toDevice, area, sink);
    }
}

namespace {

// x * a / 255 in each of the four 8-bit lanes, rounded.
inline uint32_t byteMul(uint32_t x, uint32_t a)
{
    uint32_t rb = (x & 0x00FF00FFu) * a;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu) + 0x00800080u) >> 8) & 0x00FF00FFu;
    uint32_t ag = ((x >> 8) & 0x00FF00FFu) * a;
    ag = (ag + ((ag >> 8) & 0x00FF00FFu) + 0x00800080u) & 0xFF00FF00u;
    return ag | rb;
}

} // namespace

namespace {

template <bool SwapRedBlue> void sourceOver(uint32_t* dst, const uint32_t* row, int count)
{
    for (int i = 0; i < count; ++i) {
        uint32_t s = row[i];
        const uint32_t a = s >> 24;
        if (a == 0)
            continue;
        if constexpr (SwapRedBlue)
            s = (s & 0xFF00FF00u) | ((s >> 16) & 0xFFu) | ((s & 0xFFu) << 16);
        dst[i] = a == 255 ? s : s + byteMul(dst[i], 255 - a);
    }
}

} // namespace

void BitmapContext::blendRow(const uint32_t* row, int count, int x, int y, bool swapRedBlue)
{
    // Source over: the premultiplied pixel plus what it leaves of the canvas. Alpha is
    // the top byte of the word in every canvas format.
    auto* dst = reinterpret_cast<uint32_t*>(m_data + size_t(y) * m_bytesPerRow) + x;
    if (swapRedBlue)
        sourceOver<true>(dst, row, count);
    else
        sourceOver<false>(dst, row, count);
}

QImage BitmapContext::makeImage() const
{
    if (!m_data)
        return {};
    return m_canvas.copy();
}

QImage BitmapContext::detachImage()
{
    if (!m_data)
        return {};
    QImage image(
        m_data, m_width, m_height, qsizetype(m_bytesPerRow), m_format, [](void* p) { std::free(p); }, m_data);
    if (image.isNull())
        return makeImage();
    m_canvas = QImage();
    m_data = nullptr;
    return image;
}
