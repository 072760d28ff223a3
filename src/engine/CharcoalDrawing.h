#pragma once

#include "engine/Effect.h"
#include "engine/ValueRange.h"

namespace GLMCPP {

// A pencil-like sketch: the picture dodged with its blurred negative, stretched
// so that its lightest and darkest tenth become white and black, then the
// saturation, contrast and exposure of the processing pipeline.
class CharcoalDrawing : public Effect {
public:
    using Effect::Effect;
    bool apply() override;

    bool applySketch();

    // Range of the blur radius in full-size pixels; a radius from a settings file
    // outside it is clamped before anything is allocated.
    static constexpr int kMinRadius = Ranges::charcoalRadius.minimum;
    static constexpr int kMaxRadius = Ranges::charcoalRadius.maximum;
};

} // namespace GLMCPP
