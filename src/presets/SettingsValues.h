#pragma once

#include "presets/EffectPresetValues.h"
#include "presets/MetadataPresetValues.h"
#include "presets/ProcessingPresetValues.h"

#include <QList>
#include <QRectF>
#include <optional>

// The whole settings of a photo as one plain value: its name, processing values (absent
// for a user preset that defines none), effects, metadata, crop rectangle (fractions of
// the original; the zero rectangle means no crop) and straighten angle. What a
// processing run, an export, a settings-file write and an undo step take with them
// instead of the observable settings, which are filled from it and make it. Copying is
// cheap (the texts and the effect list are shared until written); compared value by value.
struct SettingsValues {
    std::optional<QString> name;
    std::optional<ProcessingPresetValues> processing;
    bool definesEffects = false;
    QList<EffectPresetValues> effects;
    std::optional<MetadataPresetValues> metadata;
    QRectF cropRect;
    Number straightenAngle = Decimal(0);

    bool cropRectIsDefined() const { return isCropRectDefined(cropRect); }
    bool requiresCropStraighten() const;

    // A rectangle that crops: not the whole picture, and with an area.
    static bool isCropRectDefined(const QRectF& rect);
    // A fixed ratio (not "Free" or "Original"), a turn or a defined rectangle.
    static bool requiresCropStraighten(
        const std::optional<QString>& cropAspectRatio, const Number& straightenAngle, const QRectF& cropRect);

    bool operator==(const SettingsValues&) const = default;
};
