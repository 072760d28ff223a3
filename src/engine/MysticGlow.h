#pragma once

#include "engine/Effect.h"
#include "engine/LABColor.h"

#include <string>

namespace GLMCPP {

// A soft glow: the picture soft-lit with its own blur, its colours strengthened
// or pulled toward a named tint, then the saturation, exposure and contrast of
// the processing pipeline.
class MysticGlow : public Effect {
public:
    using Effect::Effect;
    bool apply() override;

    bool applyGlow(bool tintOn, float tintA, float tintB);
    // The tint of a name ("Sepia", "Blue", ...), compared with case; (0, 0) for any other name.
    static LABColor tintForName(const std::string& name);
    // Glow radius for a record of n pixels: grows with the size up to 40.
    static unsigned glowRadius(size_t n);
};

} // namespace GLMCPP
