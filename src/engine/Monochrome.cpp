/*
 * Rewrites the destination planes in a fixed order: lightness from the mixer if chosen, then the
 * tint, then the inversion, then the tone adjustments. The tint comes after the mixer because its
 * fade reads L, and before the inversion, so it fades by the lightness not yet inverted.
 */
#include "engine/Monochrome.h"

#include "platform/vdsp/VectorOps.h"

#include <algorithm>

namespace GLMCPP {

bool Monochrome::apply()
{
    if (preset->monoMode == "Channel Mixer")
        applyChannelMixer();
    applyTint();
    if (preset->monoInvertLightness)
        applyInvertLightness(destination);

    const EffectPreset& p = *preset;
    if (p.monoContrast || p.monoExposure || p.monoHighlights || p.monoShadows || p.monoWhites
        || p.monoBlacks) {
        // Only the tone values are carried over; the rest of this temporary preset stays neutral,
        // and adjust's result becomes the effect's.
        ProcessingPreset values;
        values.reset();
        values.contrast = p.monoContrast;
        values.exposure = p.monoExposure;
        values.highlights = p.monoHighlights;
        values.shadows = p.monoShadows;
        values.whites = p.monoWhites;
        values.blacks = p.monoBlacks;
        return adjust(values);
    }
    return true;
}

void Monochrome::applyChannelMixer()
{
    // Four bytes per pixel, the fourth unused; without bytes L keeps its values.
    const uint8_t* __restrict rgba = destination->rgba;
    if (!rgba)
        return;
    // Percent / 255, so that weights summing to 100 keep L within 0..100.
    const float wR = float(preset->monoChannelMixerRed) / 100.0f / 2.55f;
    const float wG = float(preset->monoChannelMixerGreen) / 100.0f / 2.55f;
    const float wB = float(preset->monoChannelMixerBlue) / 100.0f / 2.55f;
    float* __restrict L = destination->L;
    const size_t n = planeSize();
    for (size_t i = 0; i < n; ++i)
        L[i] = (float(rgba[4 * i]) * wR + float(rgba[4 * i + 1]) * wG) + float(rgba[4 * i + 2]) * wB;
}

void Monochrome::applyTint()
{
    const float ta = preset->monoTintColor.labA;
    const float tb = preset->monoTintColor.labB;
    const float* L = destination->L;
    float* a = destination->a;
    float* b = destination->b;
    const size_t n = planeSize();
    if (preset->monoDesaturateHighlights) {
        // f = 1 - L/120 into a, then both tints scaled by it; at L = 100 a sixth remains.
        vdsp::scaleAddScalar(L, -1.0f / 120.0f, 1.0f, a, n);
        // b must be filled first, since a holds f until the next line overwrites it. At L = 60, f
        // is 0.5 and a tint of 10 becomes 5.
        vdsp::scale(a, tb, b, n);
        vdsp::scale(a, ta, a, n);
    } else {
        std::fill(a, a + n, ta);
        std::fill(b, b + n, tb);
    }
}

} // namespace GLMCPP
