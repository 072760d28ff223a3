#include "engine/Grain.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace GLMCPP {

float* Grain::noiseLayer(uint32_t amount) const
{
    const size_t n = planeSize();
    if (n == 0)
        return nullptr;
    float* layer = static_cast<float*>(std::calloc(n, sizeof(float)));
    if (!layer)
        return nullptr;

    // The C library's additive generator with its default 128-byte state, seeded
    // with 100: the sequence of the process-wide generator after srandom(100),
    // but held by this call alone.
    char state[128];
    random_data data;
    std::memset(&data, 0, sizeof data);
    initstate_r(100, state, sizeof state, &data);

    const double scale = double(amount) / 214748364700.0;
    for (size_t i = 0; i < n; ++i) {
        int32_t r = 0;
        random_r(&data, &r);
        const double v = (double(r) * scale + 1.0) * 50.0;
        layer[i] = float((r & 1) == 0 ? 100.0 - v : v);
    }
    return layer;
}

bool Grain::apply()
{
    float* layer = noiseLayer(uint32_t(preset->grainAmount));
    if (!layer)
        return false;
    if (preset->grainBlendWithImage)
        blendLayer(layer, preset->grainIntense);
    else
        replaceWithLayer(layer);
    std::free(layer);
    return true;
}

} // namespace GLMCPP
