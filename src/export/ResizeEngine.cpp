/*
 * Converts a length to whole pixels by way of inches, reading a missing number as 0 and an absent
 * or unknown unit as inches.
 */
#include "export/ResizeEngine.h"

#include <cmath>

double ResizeEngine::pixelLengthForLength(const Number& length, const std::optional<QString>& unit,
                                          const Number& imageResolution,
                                          const std::optional<QString>& imageResolutionUnit)
{
    const double v = length ? length->toDouble() : 0.0;
    double pixels = v;
    if (unit != QStringLiteral("pixels")) {
        const double inches = unit == QStringLiteral("cm") ? v / 2.54 : v;
        double ppi = imageResolution ? imageResolution->toDouble() : 0.0;
        if (imageResolutionUnit == QStringLiteral("pixels per cm"))
            ppi *= 2.54;
        pixels = inches * ppi;
    }
    // 10 cm at 300 pixels per inch gives 10 / 2.54 * 300 = 1181.1, so 1181.
    return std::floor(pixels);
}
