#pragma once

#include "engine/ValueRange.h"

#include <QVariant>
#include <optional>

// One value of a preset class as its setters, settings files, copies and the panels'
// sliders know it: the property (and accessor) name, the element that settings files
// store it as, the group it belongs to, the range its setter and the file reader clamp
// it to (absent where the value is taken as given) and the value a new preset or a
// reset of its group gives it (invalid where that is "absent").
struct PresetField {
    const char* name = nullptr;
    const char* xmlName = nullptr;
    const char* group = nullptr;
    std::optional<GLMCPP::ValueRange> range;
    QVariant defaultValue;
};
