#pragma once

#include "engine/Effect.h"

#include <cstdint>

namespace GLMCPP {

// Film grain: a noise layer scattered around 50, blended into the lightness or
// replacing the picture with grey. The same size always gets the same grain.
class Grain : public Effect {
public:
    using Effect::Effect;
    bool apply() override;

    // A new plane (calloc) of the destination's size scattering around 50 by up
    // to amount percent of 50, or null. The generator is seeded afresh for each
    // layer and belongs to this call, so renders on other threads do not disturb it.
    float* noiseLayer(uint32_t amount) const;
};

} // namespace GLMCPP
