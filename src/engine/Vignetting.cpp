/*
 * Overlays a mask of values around 50 on the destination, a second time for the intense setting; a
 * failed allocation ends the effect before anything is blended.
 */
#include "engine/Vignetting.h"

#include <cstdlib>

namespace GLMCPP {

float* Vignetting::radialMask(float outer, float scale, float target) const
{
    float* mask = newPlane();
    if (!mask)
        return nullptr;
    const uint32_t w = destination->width;
    const uint32_t h = destination->height;
    const float sx = float(w) * scale;
    const float sy = float(h) * scale;
    const int64_t cx = w / 2;
    const int64_t cy = h / 2;
    const float outer2 = outer * outer;
    // Slope over the squared radius; outer must differ from 1. With outer 2.5 and target 0 it is
    // -50 / 5.25, so a squared radius of 3.625, halfway between 1 and 6.25, gives 25.
    const float k = (target - 50.0f) / (outer2 - 1.0f);
    for (uint32_t y = 0; y < h; ++y) {
        const float v = float(cy - int64_t(y)) / sy;
        float* row = mask + size_t(y) * w;
        for (uint32_t x = 0; x < w; ++x) {
            const float u = float(cx - int64_t(x)) / sx;
            const float r2 = u * u + v * v;
            row[x] = r2 <= 1.0f ? 50.0f : (r2 >= outer2 ? target : (r2 - 1.0f) * k + 50.0f);
        }
    }
    return mask;
}

bool Vignetting::apply()
{
    float* mask = radialMask(2.5f, 0.25f, preset->vignettingBright ? 100.0f : 0.0f);
    if (!mask)
        return false;
    overlayBlend(mask);
    if (preset->vignettingIntense)
        overlayBlend(mask);
    std::free(mask);
    return true;
}

} // namespace GLMCPP
