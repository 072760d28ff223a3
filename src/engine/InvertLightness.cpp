#include "engine/InvertLightness.h"

namespace GLMCPP {

void InvertLightness::apply()
{
    applyInvertLightness(destination);
}

} // namespace GLMCPP
