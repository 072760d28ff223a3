#pragma once

#include "engine/LABColor.h"
#include "platform/foundation/Decimal.h"

#include <QString>
#include <cstdint>
#include <optional>

// The values of one creative effect as a plain record: its type and the parameters
// of every effect type, as the observable effect holds them. What crosses threads
// and what the observable effect is filled from and makes. Cheap to copy; compared
// value by value.
struct EffectPresetValues {
    int32_t effectType = 0;
    Number opacity;
    std::optional<QString> blendingMode;
    LABColor monoTintColor;
    std::optional<QString> monoMode;
    Number monoChannelMixerRed;
    Number monoChannelMixerGreen;
    Number monoChannelMixerBlue;
    bool monoInvertLightness = false;
    bool monoDesaturateHighlights = false;
    Number monoContrast;
    Number monoExposure;
    Number monoHighlights;
    Number monoShadows;
    Number monoWhites;
    Number monoBlacks;
    Number charcoalRadius;
    Number charcoalSaturation;
    Number charcoalContrast;
    Number charcoalExposure;
    std::optional<QString> mysticGlowTintColor;
    Number mysticGlowSaturation;
    Number mysticGlowExposure;
    Number mysticGlowContrast;
    std::optional<QString> textureName;
    bool textureBlendWithImage = false;
    bool textureIntense = false;
    Number grainAmount;
    bool grainBlendWithImage = false;
    bool grainIntense = false;
    bool vignettingBright = false;
    bool vignettingIntense = false;

    bool operator==(const EffectPresetValues&) const = default;
};
