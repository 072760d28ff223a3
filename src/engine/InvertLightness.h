#pragma once

#include "engine/Effect.h"

namespace GLMCPP {

// Turns lightness L into 100 - L; colour stays.
class InvertLightness : public Effect {
public:
    using Effect::Effect;
    bool apply() override;
};

} // namespace GLMCPP
