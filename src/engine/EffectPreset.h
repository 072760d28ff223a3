#pragma once

#include "engine/LABColor.h"

#include <cstdint>
#include <string>

namespace GLMCPP {

// The engine's parameters of one creative effect. It carries the parameters of
// every effect type; an effect reads only its own. The settings model fills it
// before a render and the effect only borrows it; nothing here checks or clamps.
struct EffectPreset {
    int32_t effectType = 0;
    uint32_t opacity = 0;
    std::string blendingMode;

    LABColor monoTintColor;
    std::string monoMode;
    int32_t monoChannelMixerRed = 0;
    int32_t monoChannelMixerGreen = 0;
    int32_t monoChannelMixerBlue = 0;
    bool monoInvertLightness = false;
    bool monoDesaturateHighlights = false;
    int32_t monoContrast = 0;
    int32_t monoExposure = 0;
    int32_t monoHighlights = 0;
    int32_t monoShadows = 0;
    int32_t monoWhites = 0;
    int32_t monoBlacks = 0;

    int32_t charcoalRadius = 0;
    int32_t charcoalSaturation = 0;
    int32_t charcoalContrast = 0;
    int32_t charcoalExposure = 0;

    std::string mysticGlowTintColor;
    int32_t mysticGlowSaturation = 0;
    int32_t mysticGlowExposure = 0;
    int32_t mysticGlowContrast = 0;

    std::string textureName;
    bool textureBlendWithImage = false;
    bool textureIntense = false;

    int32_t grainAmount = 0;
    bool grainBlendWithImage = false;
    bool grainIntense = false;

    bool vignettingBright = false;
    bool vignettingIntense = false;
};

} // namespace GLMCPP

// Number of creative effect types; valid types are 0 .. kEffectTypeCount - 1.
inline constexpr int kEffectTypeCount = 9;

// Names of the effect types, indexed by type: "Monochrome" .. "Vignetting". The
// settings model shares this table for its own names and lookups.
extern const char* const effectTypeNames[kEffectTypeCount];

// The type whose name equals name byte for byte (case matters), or -1; null gives -1.
int effectTypeFromName(const char* name);
