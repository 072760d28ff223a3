#include "engine/InvertColors.h"

namespace GLMCPP {

void InvertColors::apply()
{
    negatePlane(destination->a);
    negatePlane(destination->b);
}

} // namespace GLMCPP
