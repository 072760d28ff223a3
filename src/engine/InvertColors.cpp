/*
 * Negates both colour planes in place and always reports success.
 */
#include "engine/InvertColors.h"

namespace GLMCPP {

bool InvertColors::apply()
{
    negatePlane(destination->a);
    negatePlane(destination->b);
    return true;
}

} // namespace GLMCPP
