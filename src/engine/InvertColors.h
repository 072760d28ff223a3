#pragma once

#include "engine/Effect.h"

namespace GLMCPP {

// Turns every colour into its opposite by negating a and b; lightness stays.
class InvertColors : public Effect {
public:
    using Effect::Effect;
    bool apply() override;
};

} // namespace GLMCPP
