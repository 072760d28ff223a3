#pragma once

#include "engine/Effect.h"

#include <cstdint>

namespace GLMCPP {

// A procedural texture, computed from its name by a fixed-point gradient noise,
// embossed or blended into the lightness, or replacing the picture with grey.
class Texture : public Effect {
public:
    using Effect::Effect;
    bool apply() override;

    // A new plane (malloc) of the destination's size with values 0..99.6, or null.
    // Each row starts at (y << shift) * rowStep in lattice units, each column
    // advances by columnStep; one lattice cell is 2^22 units.
    float* noiseTexture(unsigned shift, unsigned rowStep, unsigned columnStep, bool staircase) const;
    // Several noise layers of halving cell size summed and limited to 0..100, or null.
    float* fractalTexture(bool staircase) const;
    // Adds the horizontal change of the layer to L, as a relief lit from the side.
    void embossBlend(const float* layer, float factor) const;

    // count samples (0..255, through table) of the noise along a line from
    // (x0, y0) in fixed point, the steps growing by their increments.
    static void noiseRow(uint64_t x0, uint64_t y0, uint64_t xStep, uint64_t yStep, uint64_t xStepIncrement,
        uint64_t yStepIncrement, uint16_t count, const uint16_t table[256], uint16_t* output);
};

} // namespace GLMCPP
