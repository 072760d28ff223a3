#pragma once

#include "engine/Effect.h"

namespace GLMCPP {

// Darkens (or brightens) the edges of the picture with a radial mask overlaid
// on the lightness, once or twice.
class Vignetting : public Effect {
public:
    using Effect::Effect;
    bool apply() override;

    // A new plane (malloc) of the destination's size, or null: 50 inside the
    // ellipse whose half-axes are scale times the width and the height, target
    // from outer times those half-axes on, and linear in the squared radius between.
    float* radialMask(float outer, float scale, float target) const;
};

} // namespace GLMCPP
