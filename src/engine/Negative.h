#pragma once

#include "engine/Effect.h"

namespace GLMCPP {

// Exchanges the a and b planes: green-magenta becomes blue-yellow and the other way round.
class Negative : public Effect {
public:
    using Effect::Effect;
    bool apply() override;
};

} // namespace GLMCPP
