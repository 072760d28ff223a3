#pragma once

// Geometric transforms of pictures: quarter and half turns, mirrors, any affine
// transform (orientation on load), rotations by any angle and the
// straighten-and-crop of a photo. Each draws the source once into a new context
// that follows the source's layout and returns a picture with its own pixels;
// null when no context could be made. Coordinates are y-up with the origin at
// the bottom-left corner; angles are in radians, positive counter-clockwise.

#include <QImage>
#include <QRectF>
#include <QTransform>

// h x w; clockwise carries the top-left pixel to the top-right corner.
QImage CreateImageRotatedBy90(const QImage& image, bool clockwise);
QImage CreateImageRotatedBy180(const QImage& image);
// Mirrors top and bottom when vertically, else left and right.
QImage CreateFlippedImage(const QImage& image, bool vertically);
// The picture drawn under the transform onto the extent of its transformed
// rectangle (rounded to whole pixels); the transform is expected to map the
// picture onto that extent from the origin.
QImage CreateImageWithTransform(const QImage& image, const QTransform& transform);
// Turned about its centre on a canvas of its own size; the corners that leave it are lost.
QImage CreateImageRotatedAboutCenter(double angle, const QImage& image);
// Turned onto a canvas of the turned picture's bounding box.
QImage CreateImageRotatedExpanded(double angle, const QImage& image);
// The picture turned by the angle about its centre, cut to the crop rectangle (pixels of
// the unturned picture, origin at its top-left corner, y down). Angle 0 only cuts. Null
// when the crop does not meet the turned picture's canvas.
QImage CreateStraightenedCroppedImage(double angle, const QImage& image, const QRectF& crop);
