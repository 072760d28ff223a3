#pragma once

#include "platform/foundation/Decimal.h"

#include <QString>

#include <optional>

// The output pixel size of a photo for an export preset's size constraint.
class ResizeEngine {
public:
    // A length in the given unit as whole pixels: "pixels" as it stands, "in"
    // and "cm" through the resolution ("pixels per inch" or "pixels per cm").
    static double pixelLengthForLength(const Number& length, const std::optional<QString>& unit,
                                       const Number& imageResolution,
                                       const std::optional<QString>& imageResolutionUnit);
};
