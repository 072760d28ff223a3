#pragma once

#include "engine/Effect.h"

namespace GLMCPP {

// A grey or tinted picture: lightness from the conversion or from a channel
// mixer, a fixed tint that may fade toward the highlights, an optional lightness
// inversion and the tone adjustments of the processing pipeline.
class Monochrome : public Effect {
public:
    using Effect::Effect;
    bool apply() override;

    // L from the RGBA bytes with the mixer's percentages: L = R wR + G wG + B wB.
    void applyChannelMixer();
    // Replaces a and b by the tint, weakened toward the highlights when asked.
    void applyTint();
};

} // namespace GLMCPP
