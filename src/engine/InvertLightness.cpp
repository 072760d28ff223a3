/*
 * Hands the destination to applyInvertLightness and always reports success.
 */
#include "engine/InvertLightness.h"

namespace GLMCPP {

bool InvertLightness::apply()
{
    applyInvertLightness(destination);
    return true;
}

} // namespace GLMCPP
