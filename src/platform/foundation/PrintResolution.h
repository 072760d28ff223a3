#pragma once

#include "platform/foundation/Decimal.h"

#include <QString>
#include <optional>

// Lengths and resolutions of printed pictures, shared by the presets that
// store them and by the metadata and resizing code that apply them.
class PrintResolution {
public:
    // A length in the given unit as whole pixels: "pixels" as it stands, "in"
    // and "cm" through the resolution ("pixels per inch" or "pixels per cm").
    // Numbers are taken as 32-bit floats; the result is rounded down.
    static double pixelLengthForLength(const Number& length, const std::optional<QString>& unit,
        const Number& resolution, const std::optional<QString>& resolutionUnit);

    // The resolution in dots per inch to use for a stored value: the value when
    // its integer part is above 0, else 72.
    static double correctedDPIForValue(std::optional<double> value);
};
