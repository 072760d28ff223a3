#include "graphics/BitmapTransforms.h"

#include "graphics/BitmapFunctions.h"
#include "platform/graphics/ImageRect.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

QImage finish(std::unique_ptr<BitmapContext> ctx)
{
    return ctx ? ctx->makeImage() : QImage();
}

// Draws the whole picture at its own size under the given transform onto a new canvas.
QImage drawTransformed(const QImage& image, unsigned canvasWidth, unsigned canvasHeight, const QTransform& t)
{
    auto ctx = CreateBitmapContextForImage(image, canvasWidth, canvasHeight, false);
    if (!ctx)
        return {};
    ctx->concat(t);
    ctx->drawImage(image, QRectF(0, 0, image.width(), image.height()));
    return finish(std::move(ctx));
}

// Rotation by the angle about (cx, cy): a point p goes to R (p - c) + c.
QTransform rotationAbout(double angle, double cx, double cy)
{
    const double s = std::sin(angle);
    const double c = std::cos(angle);
    return QTransform::fromTranslate(-cx, -cy) * QTransform(c, s, -s, c, cx, cy);
}

unsigned canvasSide(double v)
{
    if (!std::isfinite(v) || v < 0 || v > double(std::numeric_limits<int>::max()))
        return 0;
    return static_cast<unsigned>(v);
}

} // namespace

QImage CreateImageRotatedBy90(const QImage& image, bool clockwise)
{
    const double w = image.width();
    const double h = image.height();
    const QTransform t = clockwise ? QTransform(0, -1, 1, 0, 0, w) : QTransform(0, 1, -1, 0, h, 0);
    return drawTransformed(image, unsigned(image.height()), unsigned(image.width()), t);
}

QImage CreateImageRotatedBy180(const QImage& image)
{
    auto ctx = CreateBitmapContextForImage(image, unsigned(image.width()), unsigned(image.height()), false);
    if (!ctx)
        return {};
    ctx->translate(image.width(), image.height());
    ctx->rotate(M_PI);
    ctx->drawImage(image, QRectF(0, 0, image.width(), image.height()));
    return finish(std::move(ctx));
}

QImage CreateFlippedImage(const QImage& image, bool vertically)
{
    const double w = image.width();
    const double h = image.height();
    const QTransform t = vertically ? QTransform(1, 0, 0, -1, 0, h) : QTransform(-1, 0, 0, 1, w, 0);
    return drawTransformed(image, unsigned(image.width()), unsigned(image.height()), t);
}

QImage CreateImageWithTransform(const QImage& image, const QTransform& transform)
{
    if (image.isNull())
        return {};
    const QRectF extent = transform.mapRect(QRectF(0, 0, image.width(), image.height()));
    return drawTransformed(
        image, canvasSide(std::round(extent.width())), canvasSide(std::round(extent.height())), transform);
}

QImage CreateImageRotatedAboutCenter(double angle, const QImage& image)
{
    const float cx = float(image.width()) * 0.5f;
    const float cy = float(image.height()) * 0.5f;
    return drawTransformed(
        image, unsigned(image.width()), unsigned(image.height()), rotationAbout(angle, cx, cy));
}

QImage CreateImageRotatedExpanded(double angle, const QImage& image)
{
    if (image.isNull())
        return {};
    const double s = std::sin(angle);
    const double c = std::cos(angle);
    const QTransform r(c, s, -s, c, 0, 0);
    const QRectF box = r.mapRect(QRectF(0, 0, image.width(), image.height()));
    const QPointF shift(box.x() < 0 ? -box.x() : 0, box.y() < 0 ? -box.y() : 0);
    auto ctx = CreateBitmapContextForImage(image, canvasSide(box.width()), canvasSide(box.height()), false);
    if (!ctx)
        return {};
    ctx->concat(r);
    // Drawn where the turn puts it with its bounding box at the canvas origin.
    const QPointF at = r.inverted().map(shift);
    ctx->drawImage(image, QRectF(at.x(), at.y(), image.width(), image.height()));
    return finish(std::move(ctx));
}

QImage CreateStraightenedCroppedImage(double angle, const QImage& image, const QRectF& crop)
{
    if (angle == 0)
        return ImageRect::imageInRect(image, crop);
    if (image.isNull())
        return {};
    const int64_t w = image.width();
    const int64_t h = image.height();
    // The picture is turned on a square of its diagonal, where no part of it leaves the canvas.
    const int64_t side = int64_t(std::sqrt(double(w * w + h * h)));
    if (side > std::numeric_limits<int>::max())
        return {};
    const int64_t dx = side > w ? (side - w) / 2 : 0;
    const int64_t dy = side > h ? (side - h) / 2 : 0;
    // Drawn at (dx, dy) from the bottom-left corner, the picture's top row lies side - dy - h
    // rows below the top; the crop moves with it, and the turn is about the picture's own
    // centre, so that a margin of odd size shifts neither against the picture.
    const double top = double(side - dy - h);
    const QRectF moved = crop.translated(double(dx), top);
    // Only the crop's pixels of that square are rendered: the canvas is the crop's own,
    // placed where the crop lies on the square, so a large photo needs no square canvas.
    const QRect area = ImageRect::integral(moved).intersected(QRect(0, 0, int(side), int(side)));
    if (area.isEmpty())
        return {};
    auto ctx = CreateBitmapContextForImage(image, unsigned(area.width()), unsigned(area.height()), false);
    if (!ctx)
        return {};
    ctx->translate(-area.x(), -(double(side) - area.y() - area.height()));
    const double cx = double(dx) + double(w) * 0.5;
    const double cy = double(dy) + double(h) * 0.5;
    ctx->concat(rotationAbout(angle, cx, cy));
    ctx->drawImage(image, QRectF(double(dx), double(dy), double(w), double(h)));
    return finish(std::move(ctx));
}
