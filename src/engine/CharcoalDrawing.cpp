/*
 * Turns the lightness plane into a charcoal sketch, then applies the preset's saturation, contrast
 * and exposure if one of them is set. applySketch overwrites the destination's L in place, with
 * one work plane for the blurred negative and a histogram for the final stretch.
 */
#include "engine/CharcoalDrawing.h"

#include "platform/vdsp/VectorOps.h"

#include <cstdint>
#include <cstdlib>

namespace GLMCPP {

bool CharcoalDrawing::apply()
{
    bool ok = applySketch();

    const EffectPreset& p = *preset;
    if (p.charcoalSaturation || p.charcoalContrast || p.charcoalExposure) {
        ProcessingPreset values;
        values.reset();
        values.saturation = p.charcoalSaturation;
        values.saturationSkinColors = p.charcoalSaturation;
        values.contrast = p.charcoalContrast;
        values.exposure = p.charcoalExposure;
        // adjust stands before ok so that it runs even after a failed sketch, whose failure is
        // still returned.
        ok = adjust(values) && ok;
    }
    return ok;
}

bool CharcoalDrawing::applySketch()
{
    const int radius = ProcessingPreset::clampValue(preset->charcoalRadius, kMinRadius, kMaxRadius);
    float* work = newPlane();
    if (!work)
        return false;
    const size_t n = planeSize();
    float* L = destination->L;
    vdsp::scaleAddScalar(L, -1.0f, 100.0f, work, n);
    // L is still untouched here, so a failed blur leaves the plane as it was.
    if (!blurPass(work, unsigned(radius))) {
        std::free(work);
        return false;
    }

    // Linear dodge with the blurred negative: flat areas go to white, darker
    // detail stays as lines. The histogram finds the stretch's ends.
    uint32_t* hist = static_cast<uint32_t*>(std::calloc(Image::kLBins, sizeof(uint32_t)));
    // A flat area of 30 gets 70 added and reaches 100; a thin line of 20 amid 80 gets little more
    // than 20 and stays near 40.
    vdsp::add(L, work, L, n);
    vdsp::clip(L, 0.0f, 100.0f, L, n);
    if (hist) {
        for (size_t i = 0; i < n; ++i)
            ++hist[Image::binL(L[i])];

        // Each end is set where a tenth of the pixels lie at or beyond it.
        const uint32_t count = uint32_t(float(n) * 0.1f);
        int low = 100;
        int high = 100;
        uint64_t sum = 0;
        bool found = false;
        for (int bin = 0; bin < 100; ++bin) {
            sum += hist[bin];
            if (sum >= count) {
                low = bin;
                found = true;
                break;
            }
        }
        if (found) {
            high = low;
            sum = 0;
            for (int bin = 100; bin > low; --bin) {
                sum += hist[bin];
                if (sum >= count) {
                    high = bin;
                    break;
                }
            }
        }
        // With low 60 and high 100 the scale is 2.5, so an L of 80 becomes 50. Equal ends would
        // divide by zero.
        const float scale = high == low ? 100.0f : 100.0f / float(high - low);
        vdsp::addScalar(L, -float(low), L, n);
        vdsp::scale(L, scale, L, n);
        vdsp::clip(L, 0.0f, 100.0f, L, n);
        std::free(hist);
    }
    std::free(work);
    return true;
}

} // namespace GLMCPP
