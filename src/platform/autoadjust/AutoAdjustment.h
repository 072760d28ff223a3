#pragma once

#include "platform/autoadjust/AutoAdjustFilter.h"

#include <QImage>
#include <memory>
#include <vector>

// The automatic enhancement of a whole picture without any settings: the filters
// that its own statistics call for, in the order in which they are to be chained
// (tone curve, vibrance, highlight and shadow). A filter that would change nearly
// nothing is left out, so a well exposed, colourful picture may get none.
class AutoAdjustment {
public:
    static std::vector<std::unique_ptr<AutoAdjustFilter>> filtersForImage(const QImage& image);
    // Each filter applied to the output of the one before; the input for no filters.
    static QImage applyFilters(
        const std::vector<std::unique_ptr<AutoAdjustFilter>>& filters, const QImage& image);
};
