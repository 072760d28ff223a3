#pragma once

#include <QImage>
#include <QRect>
#include <QRectF>

// Rectangles of whole pixels for cutting pictures. Rectangles here are in pixels
// with the origin at the picture's top-left corner, y down.
class ImageRect {
public:
    // The smallest rectangle of whole pixels that contains the rectangle (negative
    // sizes are made positive first); empty for an empty or non-finite rectangle.
    static QRect integral(const QRectF& rect);
    // The part of the picture inside the rectangle, as its own picture: the
    // rectangle widened to whole pixels and cut to the picture; null when nothing
    // of the picture lies inside.
    static QImage imageInRect(const QImage& image, const QRectF& rect);
};
