/*
 * Turns mouse positions in crop mode into new crop rectangles, straighten angles and cursor names.
 * A press is sorted by pressAt into a resize with a fixed base point or a move;
 * resizedFromCorners, resizedFromSides and adjustedCropRectWithinImage then compute the next
 * rectangle. They keep it in the picture by converting points to image space, where the
 * straightened picture is an upright rectangle, clamping there and converting back. The object
 * holds a copy of the geometry, so it has to be built anew when zoom, centre or angle changes.
 */
#include "views/PreviewCropGeometry.h"

#include "graphics/CropGeometry.h"

#include <algorithm>
#include <cmath>

namespace {

// The corners of a y-up rectangle in the order bottom-left, top-left, top-right, bottom-right.
QPointF cornerOf(const QRectF& r, int index)
{
    switch (index) {
    case 0:
        return QPointF(r.x(), r.y());
    case 1:
        return QPointF(r.x(), r.y() + r.height());
    case 2:
        return QPointF(r.x() + r.width(), r.y() + r.height());
    default:
        return QPointF(r.x() + r.width(), r.y());
    }
}

bool near(QPointF a, QPointF b)
{
    return std::abs(a.x() - b.x()) < 1e-6 && std::abs(a.y() - b.y()) < 1e-6;
}

// A hit area of no size is never hit.
bool hits(const QRectF& area, QPointF p)
{
    return area.width() > 0 && area.height() > 0 && PreviewCropGeometry::isPointWithinRect(p, area, 0);
}

} // namespace

PreviewCropGeometry::PreviewCropGeometry(const PreviewGeometry& geometry, double hintWidth, double hintLength)
    : m_geometry(geometry)
    , m_hintWidth(hintWidth)
    , m_hintLength(hintLength)
{
}

// The arms lie outside the rectangle and touch its edges; one arm of each pair is longer by cw to
// fill the corner square. For a rectangle at (100, 100) with cw 4 and cl 20, arm 0 is (96, 96, 24,
// 4) below it and arm 1 is (96, 100, 4, 20) to its left.
PreviewCropGeometry::CornerArms PreviewCropGeometry::cornerArms(const QRectF& r, double cw, double cl)
{
    const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    return { QRectF(x - cw, y - cw, cl + cw, cw), QRectF(x - cw, y, cw, cl),
        QRectF(x - cw, y + h - cl, cw, cl + cw), QRectF(x, y + h, cl, cw),
        QRectF(x + w - cl, y + h, cl + cw, cw), QRectF(x + w, y + h - cl, cw, cl), QRectF(x + w, y, cw, cl),
        QRectF(x + w - cl, y - cw, cl + cw, cw) };
}

PreviewCropGeometry::Sides PreviewCropGeometry::sideAreas(const QRectF& r, double cw, double cl)
{
    const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    // A rectangle narrower than two arms leaves no room between them.
    const double across = std::max(0.0, w - 2 * cl), along = std::max(0.0, h - 2 * cl);
    // A width of 30 with arms of 20 gives an area of width 0, which hits() rejects, so the corners
    // keep the whole side.
    return { QRectF(x + cl, y + h, across, cw), QRectF(x + w, y + cl, cw, along),
        QRectF(x + cl, y - cw, across, cw), QRectF(x - cw, y + cl, cw, along) };
}

PreviewCropGeometry::Sides PreviewCropGeometry::sideKnobs(const QRectF& r, double cw, double cl)
{
    const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    return { QRectF(x + w / 2 - cl / 2, y + h, cl, cw), QRectF(x + w, y + h / 2 - cl / 2, cw, cl),
        QRectF(x + w / 2 - cl / 2, y - cw, cl, cw), QRectF(x - cw, y + h / 2 - cl / 2, cw, cl) };
}

bool PreviewCropGeometry::isPointWithinRect(QPointF p, const QRectF& r, double margin)
{
    return p.x() >= r.x() - margin && p.y() >= r.y() - margin && p.x() <= r.x() + r.width() + margin
        && p.y() <= r.y() + r.height() + margin;
}

QPointF PreviewCropGeometry::pointWithinRect(const QRectF& rect, QPointF p, bool addExtraPixel)
{
    QRectF r = rect;
    // Insets by one unit of the rectangle's own space, so the result does not lie on the border
    // itself.
    if (addExtraPixel)
        r = QRectF(r.x() + 1, r.y() + 1, r.width() - 2, r.height() - 2);
    return QPointF(std::min(r.x() + r.width(), std::max(r.x(), p.x())),
        std::min(r.y() + r.height(), std::max(r.y(), p.y())));
}

PreviewCropGeometry::Press PreviewCropGeometry::pressAt(QPointF p, const ViewCropRect& rect) const
{
    const QRectF& R = rect.rect;
    const CornerArms arms = cornerArms(R, m_hintWidth, m_hintLength);
    const Sides sides = sideAreas(R, m_hintWidth, m_hintLength);
    int side = -1, corner = -1;
    for (int k = 0; k < 4; ++k) {
        if (side < 0 && hits(sides[k], p))
            side = k;
        // The handles share their inner edge with the rectangle, and hit tests include edges, so a
        // press exactly on the outline can be a handle as well as inside. Handles are therefore
        // tried before the move.
        if (corner < 0 && (hits(arms[2 * k], p) || hits(arms[2 * k + 1], p)))
            corner = k;
    }
    Press press;
    if (corner >= 0) {
        // Two steps on in the corner order is the diagonal: a hit at the bottom left (0) fixes the
        // top right (2).
        press.definesRect = true;
        press.basePoint = cornerOf(R, (corner + 2) % 4);
    } else if (side >= 0) {
        press.definesRect = true;
        const double x = R.x(), y = R.y(), w = R.width(), h = R.height();
        // The middle of the side opposite the one hit: dragging the top keeps the bottom fixed.
        const QPointF bases[4] = { QPointF(x + w / 2, y), QPointF(x, y + h / 2), QPointF(x + w / 2, y + h),
            QPointF(x + w, y + h / 2) };
        press.basePoint = bases[side];
        press.constrainWidth = side == 0 || side == 2;
        press.constrainHeight = side == 1 || side == 3;
    } else {
        press.dragsRect = isPointWithinRect(p, R, 0);
    }
    return press;
}

bool PreviewCropGeometry::isPointWithinImage(QPointF p) const
{
    const QPointF q = m_geometry.viewToImagePoint(p);
    const QSizeF s = m_geometry.imageSize;
    // One view unit of slack, converted to image pixels: at a quarter of the original size that is
    // 4 pixels.
    return isPointWithinRect(q, QRectF(0, 0, s.width(), s.height()), m_geometry.viewToImageDistance(1.0));
}

bool PreviewCropGeometry::isRectWithinImage(const QRectF& r) const
{
    // Testing the corners is enough, because the picture is convex even when turned.
    for (int i = 0; i < 4; ++i) {
        if (!isPointWithinImage(cornerOf(r, i)))
            return false;
    }
    return true;
}

QSizeF PreviewCropGeometry::pointOffsetFromImage(QPointF p) const
{
    const QPointF q = m_geometry.viewToImagePoint(p);
    const QSizeF s = m_geometry.imageSize;
    // Clamping in image space gives the shortest way to the picture along its own axes. Mapping
    // both ends back to the view turns that into a move on screen: unrotated at half size, a point
    // 40 pixels beyond the right border gives (-20, 0).
    const QPointF c = pointWithinRect(QRectF(0, 0, s.width(), s.height()), q, false);
    if (c == q)
        return QSizeF(0, 0);
    const QPointF v = m_geometry.imageToViewPoint(c) - m_geometry.imageToViewPoint(q);
    return QSizeF(v.x(), v.y());
}

QPointF PreviewCropGeometry::pointWithinImageForPoint(QPointF p) const
{
    const QSizeF s = m_geometry.imageSize;
    const QPointF q
        = pointWithinRect(QRectF(0, 0, s.width(), s.height()), m_geometry.viewToImagePoint(p), true);
    return m_geometry.imageToViewPoint(q);
}

QPointF PreviewCropGeometry::pointWithinImageAtSameCoordinate(bool sameX, QPointF p) const
{
    // Outside crop mode, or at angle 0, the picture is upright and a plain clamp does, which may
    // change both coordinates.
    const double theta = m_geometry.cropMode ? m_geometry.straightenAngle : 0.0;
    if (theta == 0.0)
        return pointWithinRect(m_geometry.zoomedImageRectInView(), p, false);
    const double a = std::abs(theta);
    const QSizeF o = pointOffsetFromImage(p);
    const double d = std::hypot(o.width(), o.height());
    const bool s = (o.width() >= 0 && o.height() >= 0) || (o.width() <= 0 && o.height() <= 0);
    // d is the distance at right angles to the picture's border, but the point may move only
    // vertically (sameX) or horizontally, which takes longer. The signs of the offset tell which
    // border was crossed and so whether cosine or sine relates the two. Above the top border of a
    // picture turned by 30 degrees, with d 10, the vertical way is 10 / cos 30, about 11.5.
    const bool k = sameX != s;
    const double t = theta >= 0 ? (k ? std::cos(a) : std::sin(a)) : (k ? std::sin(a) : std::cos(a));
    const double L = t == 0 ? 0 : d / t;
    if (sameX)
        return QPointF(p.x(), o.height() >= 0 ? p.y() + L : p.y() - L);
    return QPointF(o.width() >= 0 ? p.x() + L : p.x() - L, p.y());
}

QRectF PreviewCropGeometry::moveOutsideRectCornersWithinImage(
    QRectF r, bool sameXIfSameBasePointX, bool sameX, QPointF basePoint) const
{
    bool flag = sameX;
    for (int i = 0; i < 4; ++i) {
        // Read from r as already changed, so a cut made for one corner counts for those after it.
        const QPointF corner = cornerOf(r, i);
        if (isPointWithinImage(corner))
            continue;
        // In a corner resize, a corner straight above or below the base point is moved vertically
        // and the others horizontally, which leaves the sides through the base point in place.
        if (sameXIfSameBasePointX)
            flag = std::abs(corner.x() - basePoint.x()) < 0.5;
        const QPointF q = pointWithinImageAtSameCoordinate(flag, corner);
        if (flag) {
            const double d = std::abs(corner.y() - q.y());
            const bool bottom = corner.y() == r.y();
            // With y up, moveTop shifts the bottom edge. Cutting 4 off the bottom of y 10, height
            // 100 gives height 96 and y 14, so the upper edge stays at 110.
            r.setHeight(r.height() - d);
            if (bottom)
                r.moveTop(r.y() + d);
        } else {
            const double d = std::abs(corner.x() - q.x());
            const bool left = corner.x() == r.x();
            r.setWidth(r.width() - d);
            if (left)
                r.moveLeft(r.x() + d);
        }
    }
    return r;
}

std::optional<QRectF> PreviewCropGeometry::adjustedCropRectWithinImage(QRectF r) const
{
    // A rectangle too large for the picture can be pushed from one border to the other and back,
    // so the rounds are limited.
    for (int round = 0; round < kMaxAdjustRounds; ++round) {
        int outside = 0;
        QSizeF shortest;
        double shortestLength = 0;
        for (int i = 0; i < 4; ++i) {
            const QSizeF o = pointOffsetFromImage(cornerOf(r, i));
            if (std::abs(o.width()) <= 0.5 && std::abs(o.height()) <= 0.5)
                continue;
            const double length = std::hypot(o.width(), o.height());
            if (outside == 0 || length < shortestLength) {
                shortest = o;
                shortestLength = length;
            }
            ++outside;
        }
        if (outside == 0)
            return r;
        // Moving by the shortest offset avoids overshooting for the other corners. With two
        // corners 10 and 4 beyond one border, the first round moves by 4 and the second by the
        // remaining 6.
        r.translate(shortest.width(), shortest.height());
        // With a single corner outside, its own offset is applied and the result returned without
        // another test.
        if (outside == 1)
            return r;
    }
    return std::nullopt;
}

QRectF PreviewCropGeometry::resizedFromCorners(QPointF mouse, QPointF b, double ratio) const
{
    const QPointF m = pointWithinImageForPoint(mouse);
    // The mouse may be on any side of the base point; minimum and absolute difference keep the
    // size from going negative.
    QRectF R(
        std::min(m.x(), b.x()), std::min(m.y(), b.y()), std::abs(b.x() - m.x()), std::abs(b.y() - m.y()));
    R = moveOutsideRectCornersWithinImage(R, true, false, b);
    if (ratio == 0)
        return R;
    const QRectF F = RectWithAspectRatio(R, true, ratio);
    // Only the size of F is used. The origin is chosen so that the base corner stays put: with R
    // (100, 100, 300, 200), the base at its top right and F 200 by 200, the origin becomes (200,
    // 100) and the top right stays (400, 300).
    QPointF origin(R.x(), R.y());
    if (near(b, cornerOf(R, 1)))
        origin = QPointF(R.x(), R.y() + R.height() - F.height());
    else if (near(b, cornerOf(R, 2)))
        origin = QPointF(R.x() + R.width() - F.width(), R.y() + R.height() - F.height());
    else if (near(b, cornerOf(R, 3)))
        origin = QPointF(R.x() + R.width() - F.width(), R.y());
    return QRectF(origin, F.size());
}

std::optional<QRectF> PreviewCropGeometry::resizedFromSides(const QRectF& current, QPointF m, QPointF b,
    double ratio, bool constrainWidth, bool constrainHeight) const
{
    QRectF R = current;
    if (constrainWidth) {
        const double h = std::abs(m.y() - b.y());
        // A base point away from the bottom edge means the bottom side is being dragged, so the
        // origin has to follow; otherwise the bottom is fixed and only the height changes.
        if (std::abs(b.y() - R.y()) > 1)
            R.moveTop(b.y() - h);
        R.setHeight(h);
        if (ratio != 0) {
            const double w = ratio * h;
            // Grows or shrinks evenly about the middle: at ratio 1.5, going from height 100 to 120
            // widens 150 to 180 and moves the left edge by 15.
            R.moveLeft(R.x() - (w - R.width()) / 2);
            R.setWidth(w);
        }
    }
    if (constrainHeight) {
        const double w = std::abs(m.x() - b.x());
        if (std::abs(b.x() - R.x()) > 1)
            R.moveLeft(b.x() - w);
        R.setWidth(w);
        if (ratio != 0) {
            const double h = w / ratio;
            R.moveTop(R.y() - (h - R.height()) / 2);
            R.setHeight(h);
        }
    }
    if (ratio == 0)
        return moveOutsideRectCornersWithinImage(R, false, constrainWidth, b);
    // Cutting corners back would break the fixed ratio, so the whole step is refused instead.
    if (!isRectWithinImage(R))
        return std::nullopt;
    return R;
}

double PreviewCropGeometry::clampedAngle(double angle)
{
    // The limit is pi / 4, or 45 degrees either way: 1.0 becomes about 0.785.
    return std::clamp(angle, -M_PI / 4, M_PI / 4);
}

std::optional<double> PreviewCropGeometry::straightenedAngle(double angle, QPointF prev, QPointF cur) const
{
    const QPointF c = m_geometry.zoomedImageCenterPoint();
    // The arctangents below see only slopes, which jump at the vertical through the centre and
    // divide by zero on it. Both points must lie strictly on the same side.
    if ((prev.x() >= c.x() && c.x() >= cur.x()) || (prev.x() <= c.x() && c.x() <= cur.x()))
        return std::nullopt;
    // This is the previous slope angle minus the current one, hence the subtraction below. From
    // (100, 0) to (100, 10) around a centre at (0, 0), turn is about -0.1 and the angle grows by
    // 0.1, counter-clockwise.
    const double turn = std::atan((c.y() - cur.y()) / (cur.x() - c.x()))
        + std::atan((prev.y() - c.y()) / (prev.x() - c.x()));
    return clampedAngle(angle - turn);
}

QString PreviewCropGeometry::cursorNameAt(
    QPointF p, const ViewCropRect& rect, bool straightening, bool dragging) const
{
    if (straightening) {
        const QRectF Z = m_geometry.zoomedImageRectInView();
        // The outer thirds have three rows, the middle third only two halves. With y up, small y
        // is the bottom: in a 900 by 600 picture at the origin, (100, 500) gives the left top
        // cursor.
        const bool left = p.x() < Z.x() + Z.width() / 3;
        const bool right = p.x() > Z.x() + 2 * Z.width() / 3;
        if (left || right) {
            const QString side = left ? "Left" : "Right";
            const QString row = p.y() < Z.y() + Z.height() / 3 ? "Bottom"
                : p.y() < Z.y() + 2 * Z.height() / 3           ? "Middle"
                                                               : "Top";
            return "cursorCropStraighten-" + side + row;
        }
        return p.y() < Z.y() + Z.height() / 2 ? "cursorCropStraighten-Bottom" : "cursorCropStraighten-Top";
    }
    // The same order as in pressAt, corners, sides, inside, so that the cursor announces what a
    // press would do.
    const CornerArms arms = cornerArms(rect.rect, m_hintWidth, m_hintLength);
    for (int i = 0; i < 8; ++i) {
        if (hits(arms[i], p))
            return (i == 0 || i == 1 || i == 4 || i == 5) ? "cursorCropResizeCornerDownUp"
                                                          : "cursorCropResizeCornerUpDown";
    }
    const Sides sides = sideAreas(rect.rect, m_hintWidth, m_hintLength);
    for (int i = 0; i < 4; ++i) {
        if (hits(sides[i], p))
            return (i == 0 || i == 2) ? "cursorCropResizeUpDown" : "cursorCropResizeLeftRight";
    }
    if (isPointWithinRect(p, rect.rect, 0))
        return dragging ? "closedhand" : "openhand";
    return QString();
}
