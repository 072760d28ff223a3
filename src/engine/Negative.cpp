#include "engine/Negative.h"

namespace GLMCPP {

void Negative::apply()
{
    destination->swapAB();
}

} // namespace GLMCPP
