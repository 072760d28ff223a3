#pragma once

#include "engine/ImageProcessor.h"

namespace GLMCPP {

// The processor the application uses: the per-pixel operations of the base
// class done in blocks of 128 pixels with the vector operations, the pixels
// after the last whole block one by one with the same formulas. Results equal
// the base class's up to float rounding, except for its own conversion
// matrices and for making RGB when converting back into a record without it.
class ImageProcessorSIMD : public ImageProcessor {
public:
    static constexpr size_t kBlock = 128;

    int processorType() const override;
    // The base's steps, with the passes that follow one another over the same pixels made as
    // one: the colour shift with the conversion to Lab, the levels with the tone curves, and
    // the saturation with the conversion back (the steps between them touch L alone).
    bool process() override;
    bool applyCurvesToLabL(const CurveList& curves) override;
    bool applyLevelsToLabL() override;
    bool applyColorShiftToLabAB(float aShift, float bShift) override;
    bool applySaturationToLabAB(float factor) override;
    bool blurPlane(float* plane, unsigned radius) override;
    bool sharpenLabL(unsigned radius, unsigned threshold, float amount) override;
    bool convertRgbToLab() override;
    bool convertLabToRgb() override;

    // Replaces every pixel with a full 3x3 neighbourhood by the neighbourhood's
    // weighted average (0.2 in the centre, 0.1 around); the outermost rows and
    // columns keep their values.
    bool smoothPlane3x3(float* plane);

protected:
    // The tone curves and, when levels is set, the preset's levels on each value after them.
    bool applyCurvesAndLevelsToLabL(const CurveList& curves, bool levels);
    // The conversion from RGB of prepared records; with a shift (a, b), the colour shift on
    // each pixel after it, and the a and b histograms it would drop left out.
    void convertRgbToLabShifted(const float* shift);
    // The conversion to RGB; with factors (main, skin tones), applySaturation's step on each
    // pixel before it.
    bool convertLabToRgbSaturated(const float* factors);
    void estimateNoiseRow(
        const float* src, const float* lp, size_t n, float thold, double* sum, uint64_t* count) override;
    void estimateNoiseRowOfLowPass(const float* up, const float* mid, const float* down, float* lp,
        const float* src, size_t n, float thold, double* sum, uint64_t* count) override;

private:
    // With a saturation factor, a and b are scaled by it and clamped to -128..127 first.
    void convertLabToRgbBlock(size_t begin, size_t count, const float* saturation);
    // blurPlane's result of plane written to out, which may be plane; out has the plane's size.
    bool blurPlaneInto(const float* plane, float* out, unsigned radius);
};

} // namespace GLMCPP
