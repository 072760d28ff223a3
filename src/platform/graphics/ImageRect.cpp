/*
 * Cuts pictures by fractional rectangles: integral() widens to whole pixels, and imageInRect()
 * limits that to the picture before copying.
 */
#include "platform/graphics/ImageRect.h"

#include <algorithm>
#include <cmath>
#include <limits>

QRect ImageRect::integral(const QRectF& rect)
{
    const QRectF r = rect.normalized();
    if (!std::isfinite(r.x()) || !std::isfinite(r.y()) || !std::isfinite(r.width())
        || !std::isfinite(r.height()) || !(r.width() > 0) || !(r.height() > 0))
        return {};
    // Kept within the range of pixel indices, which any picture lies in.
    constexpr int kHalfIntRange = std::numeric_limits<int>::max() / 2;
    // Half the int range keeps right - left within int even when both sides are clamped.
    constexpr double kLimit = kHalfIntRange;
    const double left = std::clamp(std::floor(r.left()), -kLimit, kLimit);
    const double top = std::clamp(std::floor(r.top()), -kLimit, kLimit);
    // Left 1.2 and width 2.5 reach 3.7, so pixels 1 up to 4 give width 3.
    const double right = std::clamp(std::ceil(r.left() + r.width()), -kLimit, kLimit);
    const double bottom = std::clamp(std::ceil(r.top() + r.height()), -kLimit, kLimit);
    // A rectangle wholly beyond the limit collapses to zero size in the clamp.
    if (!(right > left && bottom > top))
        return {};
    return QRect(int(left), int(top), int(right - left), int(bottom - top));
}

QImage ImageRect::imageInRect(const QImage& image, const QRectF& rect)
{
    if (image.isNull())
        return {};
    const QRect area = integral(rect).intersected(image.rect());
    if (area.isEmpty())
        return {};
    // Shares the pixels instead of copying them.
    if (area == image.rect())
        return image;
    return image.copy(area);
}
