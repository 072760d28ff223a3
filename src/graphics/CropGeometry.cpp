/*
 * Tests crop corners against a turned picture and computes centred crops of a given ratio, beside
 * a truncating comparison and a clock conversion. Every function works on its arguments alone and
 * keeps no state, so they can be called in any order. Angles arrive in degrees and pass through
 * radians() before any trigonometry.
 */
#include "graphics/CropGeometry.h"

#include <chrono>
#include <cmath>

namespace {

// Largest crops touch the turned picture's edges exactly, which doubles miss by a few ulps.
constexpr double kEdgeTolerance = 1e-6;

double radians(double degrees)
{
    return degrees * M_PI / 180.0;
}

} // namespace

bool IsPointInRect(QPointF p, const QRectF& r)
{
    return p.x() >= r.x() && p.x() <= r.x() + r.width() && p.y() >= r.y() && p.y() <= r.y() + r.height();
}

bool IsCornerInsideRotatedImage(double x, double y, double width, double height, double angle)
{
    double px = x;
    // Goes from y down to y up, where a positive angle counts counter-clockwise.
    double py = height - y;
    if (angle != 0) {
        const double t = radians(angle);
        const double cx = width / 2;
        const double cy = height / 2;
        const double dx = px - cx;
        const double dy = py - cy;
        // Turning the point back by the angle lets it be tested against the upright picture. In a
        // 200 x 100 picture at 90 degrees, (100, 0) becomes (100, 100) y-up and lands at (150,
        // 50), which is inside.
        px = cx + std::cos(t) * dx + std::sin(t) * dy;
        py = cy + std::cos(t) * dy - std::sin(t) * dx;
    }
    return px >= -kEdgeTolerance && px <= width + kEdgeTolerance && py >= -kEdgeTolerance
        && py <= height + kEdgeTolerance;
}

bool CropRectFitsInImage(const QRectF& c, double width, double height, double angle)
{
    const double x = c.x(), y = c.y(), w = c.width(), h = c.height();
    // Four corners are enough: the turned picture is convex, so it holds everything between them.
    return IsCornerInsideRotatedImage(x, y, width, height, angle)
        && IsCornerInsideRotatedImage(x, y + h, width, height, angle)
        && IsCornerInsideRotatedImage(x + w, y + h, width, height, angle)
        && IsCornerInsideRotatedImage(x + w, y, width, height, angle);
}

QPointF RotatePointAroundImageCenter(double x, double y, double width, double height, double angle)
{
    const double dx = x - width / 2;
    const double dy = y - height / 2;
    const double t = radians(angle);
    // With y down the formula turns counter-clockwise as seen: in a 100 x 100 picture, 90 degrees
    // takes (100, 50) to (50, 0).
    return QPointF(
        width / 2 + dx * std::cos(t) + dy * std::sin(t), height / 2 + dy * std::cos(t) - dx * std::sin(t));
}

QRectF RectWithAspectRatio(const QRectF& rect, bool matchOrientation, double ratio)
{
    const double r = rect.width() / rect.height();
    if (matchOrientation && ((ratio < 1 && r > 1) || (ratio > 1 && r < 1)))
        ratio = 1 / ratio;
    QRectF result = rect;
    if (ratio > r) {
        const double h = rect.width() / ratio;
        // setY keeps the bottom edge and so changes the height; setHeight has to come after it.
        result.setY(rect.y() + (rect.height() - h) / 2);
        result.setHeight(h);
    } else if (r > ratio) {
        // A 400 x 200 rectangle with ratio 1 becomes 200 wide, its left edge 100 further right.
        const double w = ratio * rect.height();
        result.setX(rect.x() + (rect.width() - w) / 2);
        result.setWidth(w);
    }
    return result;
}

QRectF MaxCropRectForAngle(const QRectF& bounds, double ratio, double angle)
{
    const double x = bounds.x(), y = bounds.y(), W = bounds.width(), H = bounds.height();
    const double r0 = W / H;
    if (ratio != 0 && ((ratio < 1 && r0 > 1) || (ratio > 1 && r0 < 1)))
        ratio = 1 / ratio;
    if (angle == 0) {
        if (ratio == 0)
            return bounds;
        if (r0 > ratio)
            return QRectF(x + (W - ratio * H) / 2, y, ratio * H, H);
        return QRectF(x, y + (H - W / ratio) / 2, W, W / ratio);
    }
    const double k = ratio != 0 ? ratio : r0;
    // The sign is dropped because turns to either side leave the same room.
    const double t = radians(std::fabs(angle));
    // The rectangle of ratio k whose diagonal, turned by t, spans the height...
    const double alpha = std::atan(k);
    // alpha lies between diagonal and vertical. For 100 x 100 bounds at 45 degrees d1 is 100 and
    // both sides come to about 70.7.
    const double d1 = H / std::cos(alpha - t);
    double w = d1 * std::sin(alpha);
    double h = d1 * std::cos(alpha);
    // ...or the width, whichever is smaller.
    const double beta = std::atan(1 / k);
    const double d2 = W / std::cos(beta - t);
    if (h > d2 * std::sin(beta)) {
        w = d2 * std::cos(beta);
        h = d2 * std::sin(beta);
    }
    // At large angles a narrow ratio can give a side longer than the bounds; both caps keep the
    // ratio k.
    if (h > H) {
        w = H * k;
        h = H;
    }
    if (w > W) {
        w = W;
        h = W / k;
    }
    return QRectF(x + W / 2 - w / 2, y + H / 2 - h / 2, w, h);
}

int32_t CompareWithPrecision(int32_t digits, double a, double b)
{
    if (digits == 0) {
        if (a > b)
            return 1;
        return a == b ? 0 : -1;
    }
    // With 2 digits, 1.239 and 1.231 both become 123 and compare equal.
    double f = 1;
    for (int32_t i = 0; i < digits; ++i)
        f *= 10;
    // Truncated in double: values beyond 32 bits keep their order.
    const double A = std::trunc(a * f);
    const double B = std::trunc(b * f);
    if (A > B)
        return 1;
    return A == B ? 0 : -1;
}

uint64_t MachTimeToNanoseconds(uint64_t reading)
{
    using Period = std::chrono::steady_clock::period;
    using ToNs = std::ratio_divide<Period, std::nano>;
    // Multiplying first keeps the fraction that dividing first would drop; a nanosecond period
    // gives 1/1 and returns the reading unchanged.
    return reading * uint64_t(ToNs::num) / uint64_t(ToNs::den);
}
