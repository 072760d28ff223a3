/*
 * Places the picture in the view and converts points, distances and rectangles between view,
 * zoomed-image and image space, all with y up. zoomedImageSize and zoomedImageRectInView derive
 * size and position from the bounds, padding, zoom and centred point; the conversions build on
 * these two, so a change there moves drawing and hit tests alike. Nothing is cached: results
 * follow the fields as they are at the call. Without a picture the scale is 0, and divisions by it
 * are replaced by zero results.
 */
#include "views/PreviewGeometry.h"

#include <algorithm>
#include <cmath>

bool PreviewGeometry::fullImageFitsInView() const
{
    // One test (>=) here and in the zoom model, so a picture exactly as wide as the
    // view is shown at its pixel size and counts as fitting.
    return hasImage() && bounds.width() >= imageSize.width() && bounds.height() >= imageSize.height();
}

QRectF PreviewGeometry::paddedViewRect() const
{
    // The padding is a percentage of the shorter side, applied equally all round: a 1000 by 600
    // view with padding 5 has an inset of 30.
    const double inset = std::min(bounds.width(), bounds.height()) * imagePadding * 0.01;
    return QRectF(inset, inset, bounds.width() - 2 * inset, bounds.height() - 2 * inset);
}

QSizeF PreviewGeometry::zoomedImageSize() const
{
    if (!hasImage())
        return QSizeF(0, 0);
    // A picture that fits ignores the zoom factor and the padding.
    if (fullImageFitsInView())
        return imageSize;
    const double W = imageSize.width(), H = imageSize.height();
    const double z = std::clamp(zoomFactor, 0.0, 1.0);
    const QRectF P = paddedViewRect();
    const double a = W / H;
    // The side that fills the padded area first sets the scale. Zoom blends from that fit (0) to
    // pixel size (1): for 4000 by 2000 in a padded 1000 by 800, the width leads, and zoom 0.5
    // gives 2500 by 1250.
    if (P.height() / H >= P.width() / W) {
        const double width = W * z + P.width() * (1 - z);
        return QSizeF(width, width / a);
    }
    const double height = H * z + P.height() * (1 - z);
    return QSizeF(a * height, height);
}

QRectF PreviewGeometry::zoomedImageRectInView() const
{
    if (!hasImage())
        return QRectF(0, 0, 0, 0);
    const QSizeF z = zoomedImageSize();
    const double zw = z.width(), zh = z.height();
    const QPointF p = centeredImagePoint;
    // Along an axis where the picture does not exceed the view it is centred, whatever point is
    // stored.
    const double fx = zw > bounds.width() ? p.x() : 0.5;
    const double fy = zh > bounds.height() ? p.y() : 0.5;
    double x = bounds.width() / 2 - fx * zw;
    double y = bounds.height() / 2 - fy * zh;
    const QRectF P = paddedViewRect();
    // Keeps a large picture from being panned beyond the padding. In a view 1000 wide with inset
    // 30, a picture 2000 wide centred at 0.1 would start at x 300; it is pulled back to 30.
    if (zw >= P.width()) {
        x = std::min(P.x(), x);
        if (P.x() + P.width() > zw + x)
            x = P.x() + P.width() - zw;
    }
    if (zh >= P.height()) {
        y = std::min(P.y(), y);
        if (P.y() + P.height() > zh + y)
            y = P.y() + P.height() - zh;
    }
    return QRectF(x, y, zw, zh);
}

QPointF PreviewGeometry::zoomedImageCenterPoint() const
{
    const QRectF Z = zoomedImageRectInView();
    return QPointF(Z.x() + Z.width() / 2, Z.y() + Z.height() / 2);
}

double PreviewGeometry::zoomedToOriginalCoordinatesRatio() const
{
    // The aspect ratio is kept, so the width alone gives the scale for both axes.
    return hasImage() ? zoomedImageSize().width() / imageSize.width() : 0.0;
}

QPointF PreviewGeometry::rotated(QPointF viewPoint, bool inverse) const
{
    // The pivot is the picture's centre in view space, so a rotation has to be applied or undone
    // while the point is in view coordinates.
    const QPointF c = zoomedImageCenterPoint();
    const double t = inverse ? -straightenAngle : straightenAngle;
    const double dx = viewPoint.x() - c.x(), dy = viewPoint.y() - c.y();
    return QPointF(c.x() + std::cos(t) * dx - std::sin(t) * dy, c.y() + std::sin(t) * dx + std::cos(t) * dy);
}

double PreviewGeometry::viewToImageDistance(double distance) const
{
    const double r = zoomedToOriginalCoordinatesRatio();
    return r == 0 ? 0.0 : distance / r;
}

double PreviewGeometry::imageToViewDistance(double distance) const
{
    return distance * zoomedToOriginalCoordinatesRatio();
}

QPointF PreviewGeometry::viewToZoomedImagePoint(QPointF point) const
{
    // topLeft() is the corner with the smallest x and y, which is the bottom left here because y
    // points up.
    return point - zoomedImageRectInView().topLeft();
}

QPointF PreviewGeometry::zoomedImageToViewPoint(QPointF point) const
{
    return point + zoomedImageRectInView().topLeft();
}

QPointF PreviewGeometry::zoomedImageToImagePoint(QPointF point) const
{
    const double r = zoomedToOriginalCoordinatesRatio();
    return r == 0 ? QPointF(0, 0) : point / r;
}

QPointF PreviewGeometry::imageToZoomedImagePoint(QPointF point) const
{
    return point * zoomedToOriginalCoordinatesRatio();
}

QRectF PreviewGeometry::viewToZoomedImageRect(const QRectF& rect) const
{
    return QRectF(viewToZoomedImagePoint(rect.topLeft()), rect.size());
}

QRectF PreviewGeometry::zoomedImageToViewRect(const QRectF& rect) const
{
    return QRectF(zoomedImageToViewPoint(rect.topLeft()), rect.size());
}

QRectF PreviewGeometry::zoomedImageToImageRect(const QRectF& rect) const
{
    const double r = zoomedToOriginalCoordinatesRatio();
    if (r == 0)
        return QRectF(0, 0, 0, 0);
    return QRectF(rect.x() / r, rect.y() / r, rect.width() / r, rect.height() / r);
}

QRectF PreviewGeometry::imageToZoomedImageRect(const QRectF& rect) const
{
    const double r = zoomedToOriginalCoordinatesRatio();
    return QRectF(rect.x() * r, rect.y() * r, rect.width() * r, rect.height() * r);
}

QPointF PreviewGeometry::viewToImagePoint(QPointF point) const
{
    // The rotation is undone first, then come the shift and the scale. imageToViewPoint runs the
    // same steps backwards; the two must stay exact inverses, since the crop code clamps in image
    // space and maps back.
    if (rotates())
        point = rotated(point, true);
    return zoomedImageToImagePoint(viewToZoomedImagePoint(point));
}

QPointF PreviewGeometry::imageToViewPoint(QPointF point) const
{
    const QPointF view = zoomedImageToViewPoint(imageToZoomedImagePoint(point));
    return rotates() ? rotated(view, false) : view;
}

QRectF PreviewGeometry::viewToImageRect(const QRectF& rect) const
{
    // Under rotation only the origin corner is turned; the size is merely scaled, so the result is
    // an upright rectangle.
    return QRectF(viewToImagePoint(rect.topLeft()),
        QSizeF(viewToImageDistance(rect.width()), viewToImageDistance(rect.height())));
}

QRectF PreviewGeometry::imageToViewRect(const QRectF& rect) const
{
    return QRectF(imageToViewPoint(rect.topLeft()),
        QSizeF(imageToViewDistance(rect.width()), imageToViewDistance(rect.height())));
}

ImageSpaceCropRect PreviewGeometry::toImageSpace(const StoredCropRect& rect) const
{
    const QRectF& r = rect.rect;
    // Flips between top-left and bottom-left origin: in a picture 1000 high, y 100 with height 300
    // becomes 600. The same formula flips back in toStored.
    return { QRectF(r.x(), imageSize.height() - (r.y() + r.height()), r.width(), r.height()) };
}

StoredCropRect PreviewGeometry::toStored(const ImageSpaceCropRect& rect) const
{
    const QRectF& r = rect.rect;
    return { QRectF(r.x(), imageSize.height() - r.y() - r.height(), r.width(), r.height()) };
}

ViewCropRect PreviewGeometry::toView(const ImageSpaceCropRect& rect) const
{
    // Leaves out the straighten rotation, because the crop frame stays upright on screen while the
    // picture turns under it.
    return { zoomedImageToViewRect(imageToZoomedImageRect(rect.rect)) };
}

ImageSpaceCropRect PreviewGeometry::toImageSpace(const ViewCropRect& rect) const
{
    return { zoomedImageToImageRect(viewToZoomedImageRect(rect.rect)) };
}

QPointF PreviewGeometry::adjustedCenteredImagePoint(QPointF point) const
{
    // Places a copy with the wanted point, lets the panning limits act, and reads back which point
    // is really at the view's centre. With a view 1000 wide, inset 30 and picture width 2000,
    // asking for 0.1 gives (500 - 30) / 2000 = 0.235.
    PreviewGeometry moved = *this;
    moved.centeredImagePoint = point;
    const QRectF Z = moved.zoomedImageRectInView();
    if (Z.width() <= 0 || Z.height() <= 0)
        return point;
    return QPointF((bounds.width() / 2 - Z.x()) / Z.width(), (bounds.height() / 2 - Z.y()) / Z.height());
}

QPointF PreviewGeometry::centeredImagePointMovedBy(double dx, double dy) const
{
    if (!hasImage())
        return centeredImagePoint;
    // The move is in view units: at half size, 100 is 200 pixels, or 0.05 of a picture 4000 wide.
    // The result is not limited here; adjustedCenteredImagePoint does that.
    const QPointF d = zoomedImageToImagePoint(QPointF(dx, dy));
    const double W = imageSize.width(), H = imageSize.height();
    return QPointF((d.x() + centeredImagePoint.x() * W) / W, (d.y() + centeredImagePoint.y() * H) / H);
}

QPointF PreviewGeometry::normalizedImagePointAt(QPointF viewPoint) const
{
    const QRectF Z = zoomedImageRectInView();
    if (Z.width() <= 0 || Z.height() <= 0)
        return QPointF(0.5, 0.5);
    const QPointF z = viewToZoomedImagePoint(viewPoint);
    // Points beside the picture give fractions below 0 or above 1.
    return QPointF(z.x() / Z.width(), z.y() / Z.height());
}
