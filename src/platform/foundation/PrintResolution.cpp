/*
 * Converts stored print lengths to whole pixels and replaces unusable resolutions by a default.
 */
#include "platform/foundation/PrintResolution.h"

#include <cmath>

double PrintResolution::pixelLengthForLength(const Number& length, const std::optional<QString>& unit,
    const Number& resolution, const std::optional<QString>& resolutionUnit)
{
    const auto asFloat = [](const Number& n) { return n ? float(n->toDouble()) : 0.0f; };
    const double v = asFloat(length);
    double pixels = v;
    // An absent or unknown unit is treated as inches. For example, 10 cm at 300 pixels per inch is
    // 1181.1 and gives 1181.
    if (unit != QStringLiteral("pixels")) {
        const double inches = unit == QStringLiteral("cm") ? v / 2.54 : v;
        double ppi = asFloat(resolution);
        if (resolutionUnit == QStringLiteral("pixels per cm"))
            ppi *= 2.54;
        pixels = inches * ppi;
    }
    return std::floor(pixels);
}

double PrintResolution::correctedDPIForValue(std::optional<double> value)
{
    // 0.5 truncates to 0 and gives 72, while 72.5 is returned with its fraction; NaN and infinity
    // give 72.
    return value && std::isfinite(*value) && std::trunc(*value) > 0 ? *value : 72.0;
}
