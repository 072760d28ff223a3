#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

// The preview's three kinds of crop rectangle. They hold the same QRectF shape but
// live in different spaces, so each has its own type and crosses to another space
// only through PreviewGeometry.

// As the photo stores it: pixels of the picture with the origin at its top-left
// corner, y down.
struct StoredCropRect {
    QRectF rect;
};

// In image space: pixels of the picture with the origin at its bottom-left corner, y up.
struct ImageSpaceCropRect {
    QRectF rect;
};

// In view space: points of the view with the origin at its bottom-left corner, y up.
// Never rotated: the rectangle stays axis-aligned on screen over a turned picture.
struct ViewCropRect {
    QRectF rect;
};

// The zoom model and coordinate conversions of one preview view, as a value: the
// view's size, the picture's pixel size, the padding, zoom factor and centred point,
// and the straighten rotation that applies in crop mode. Every space is y-up with the
// origin at the bottom left; the view converts Qt's y-down events and painting at its
// edge. Without a picture (an empty image size) the conversions through image space
// give zero values.
class PreviewGeometry {
public:
    QSizeF bounds; // the view's size in points
    QSizeF imageSize; // the picture's pixel size; empty without a picture
    double imagePadding = 2.0; // percent of the shorter view side
    double zoomFactor = 0.0; // 0 fits, 1 is one pixel per point
    QPointF centeredImagePoint { 0.5, 0.5 }; // fractions of the picture, from its bottom left
    bool cropMode = false;
    double straightenAngle = 0.0; // radians, counter-clockwise

    bool hasImage() const { return imageSize.width() > 0 && imageSize.height() > 0; }
    // The view is at least as wide and as high as the picture in pixels; then the
    // picture is shown at its pixel size whatever the zoom.
    bool fullImageFitsInView() const;

    QRectF paddedViewRect() const;
    QSizeF zoomedImageSize() const;
    // Z: the zoomed picture's rectangle in view space, kept against the padded
    // rectangle's edges while it is at least as large.
    QRectF zoomedImageRectInView() const;
    QPointF zoomedImageCenterPoint() const;
    // View points per picture pixel; 0 without a picture.
    double zoomedToOriginalCoordinatesRatio() const;
    // Whether conversions and drawing turn the picture about the centre of Z.
    bool rotates() const { return cropMode && straightenAngle != 0.0; }
    // A point turned by the straighten angle about the centre of Z (inverse: back).
    QPointF rotated(QPointF viewPoint, bool inverse) const;

    double viewToImageDistance(double distance) const;
    double imageToViewDistance(double distance) const;
    QPointF viewToZoomedImagePoint(QPointF point) const;
    QPointF zoomedImageToViewPoint(QPointF point) const;
    QPointF zoomedImageToImagePoint(QPointF point) const;
    QPointF imageToZoomedImagePoint(QPointF point) const;
    QRectF viewToZoomedImageRect(const QRectF& rect) const;
    QRectF zoomedImageToViewRect(const QRectF& rect) const;
    QRectF zoomedImageToImageRect(const QRectF& rect) const;
    QRectF imageToZoomedImageRect(const QRectF& rect) const;
    // Through the rotation in crop mode.
    QPointF viewToImagePoint(QPointF point) const;
    QPointF imageToViewPoint(QPointF point) const;
    QRectF viewToImageRect(const QRectF& rect) const;
    QRectF imageToViewRect(const QRectF& rect) const;

    // The crop rectangle between its spaces (view space without rotation).
    ImageSpaceCropRect toImageSpace(const StoredCropRect& rect) const;
    StoredCropRect toStored(const ImageSpaceCropRect& rect) const;
    ViewCropRect toView(const ImageSpaceCropRect& rect) const;
    ImageSpaceCropRect toImageSpace(const ViewCropRect& rect) const;

    // The centred point that really ends up at the view's centre when point is asked
    // for, after Z is kept against the padded rectangle's edges.
    QPointF adjustedCenteredImagePoint(QPointF point) const;
    // The centred point after panning by (dx, dy) view points.
    QPointF centeredImagePointMovedBy(double dx, double dy) const;
    // The picture point (fractions) under a view point.
    QPointF normalizedImagePointAt(QPointF viewPoint) const;
};
