/*
 * Decides from plain values whether a photo has to be cropped or turned; the member version hands
 * its own fields to the static one, absent processing counting as no ratio.
 */
#include "presets/SettingsValues.h"

bool SettingsValues::requiresCropStraighten() const
{
    return requiresCropStraighten(
        processing ? processing->cropAspectRatio : std::nullopt, straightenAngle, cropRect);
}

bool SettingsValues::isCropRectDefined(const QRectF& rect)
{
    // The whole picture has an area too, so it is ruled out before the area test.
    if (rect.x() == 0.0 && rect.y() == 0.0 && rect.width() == 1.0 && rect.height() == 1.0)
        return false;
    return rect.width() > 0.0 && rect.height() > 0.0;
}

bool SettingsValues::requiresCropStraighten(
    const std::optional<QString>& cropAspectRatio, const Number& straightenAngle, const QRectF& cropRect)
{
    if (cropAspectRatio && *cropAspectRatio != QLatin1String("Free")
        && *cropAspectRatio != QLatin1String("Original"))
        return true;
    if (straightenAngle && straightenAngle->toDouble() != 0.0)
        return true;
    return isCropRectDefined(cropRect);
}
