/*
 * Exchanges the two colour planes; apply returns swapAB's own result.
 */
#include "engine/Negative.h"

namespace GLMCPP {

bool Negative::apply()
{
    return destination->swapAB();
}

} // namespace GLMCPP
