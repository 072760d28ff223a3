#pragma once

#include <cstdint>

// The nearest whole number of a value that is never negative (and below 2^32), halves
// rounded up. Exact for every float and double, where truncating x + 0.5 is not: the sum
// itself can round up (0.49999997f + 0.5f is 1.0f). Cheap enough for per-pixel loops.
template <typename T> inline uint32_t roundHalfUp(T x)
{
    const uint32_t whole = uint32_t(x);
    return whole + (x - T(whole) >= T(0.5) ? 1u : 0u);
}
