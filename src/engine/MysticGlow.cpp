/*
 * Blurs a copy of the lightness, soft-lights the picture with it, then bends the a and b planes by
 * an overlay and finally runs the optional adjustments. The blur radius follows the pixel count,
 * and the tint comes from a fixed table.
 */
#include "engine/MysticGlow.h"

#include <cstdlib>
#include <cstring>

namespace GLMCPP {

namespace {

struct NamedTint {
    const char* name;
    float a;
    float b;
};

constexpr NamedTint kTints[] = {
    { "Sepia", 3, 16 },
    { "Mid Sepia", 10, 25 },
    { "Bright Sepia", 13, 31 },
    { "Blue", -1, -20 },
    { "Cyan", -14, -22 },
    { "Green", -18, 10 },
};

} // namespace

LABColor MysticGlow::tintForName(const std::string& name)
{
    for (const NamedTint& t : kTints) {
        if (name == t.name)
            return LABColor { 0.0f, t.a, t.b };
    }
    return LABColor {};
}

unsigned MysticGlow::glowRadius(size_t n)
{
    // Both limits agree with the division: 384000 pixels give 2, and just below 7872000 it gives
    // 40. In between, 1920000 pixels give 10.
    if (n < 384000)
        return 2;
    if (n >= 7872000)
        return 40;
    return unsigned(n / 192000);
}

bool MysticGlow::apply()
{
    const bool tintOn = preset->mysticGlowTintColor != "None";
    const LABColor tint = tintForName(preset->mysticGlowTintColor);
    bool ok = applyGlow(tintOn, tint.labA, tint.labB);

    const EffectPreset& p = *preset;
    if (p.mysticGlowSaturation || p.mysticGlowExposure || p.mysticGlowContrast) {
        ProcessingPreset values;
        values.reset();
        values.saturation = p.mysticGlowSaturation;
        values.saturationSkinColors = p.mysticGlowSaturation;
        values.exposure = p.mysticGlowExposure;
        values.contrast = p.mysticGlowContrast;
        // adjust stands first so that it runs even when the glow has failed; the failure is still
        // returned.
        ok = adjust(values) && ok;
    }
    return ok;
}

bool MysticGlow::applyGlow(bool tintOn, float tintA, float tintB)
{
    const size_t n = planeSize();
    float* work = newPlane();
    if (!work)
        return false;
    // The blur works in place, so it gets a copy; if it fails, the destination has not been
    // touched yet.
    std::memcpy(work, destination->L, n * sizeof(float));
    if (!blurPass(work, glowRadius(n))) {
        std::free(work);
        return false;
    }
    softLightBlend(work);
    std::free(work);

    // Overlay of each colour axis with itself (an S-curve that strengthens the
    // colours) or with the tint (which pulls them toward it).
    const float ta = (tintA + 128.0f) / 255.0f;
    const float tb = (tintB + 128.0f) / 255.0f;
    float* planes[2] = { destination->a, destination->b };
    const float tints[2] = { ta, tb };
    for (int k = 0; k < 2; ++k) {
        float* __restrict v = planes[k];
        for (size_t i = 0; i < n; ++i) {
            // Maps -128..127 to 0..1. Without a tint, 0.75 becomes 0.875 and 0.25 becomes 0.125;
            // with Sepia, a neutral b of 0 ends near 16.4, close to the tint's 16.
            const float x = (v[i] + 128.0f) / 255.0f;
            const float t = tintOn ? tints[k] : x;
            const float r = x > 0.5f ? 1.0f - 2.0f * (1.0f - x) * (1.0f - t) : 2.0f * x * t;
            const float out = r * 255.0f - 128.0f;
            // Needed for input outside the range: with a tint, a value above 127 gives r above 1.
            v[i] = out < -128.0f ? -128.0f : (out > 127.0f ? 127.0f : out);
        }
    }
    return true;
}

} // namespace GLMCPP
