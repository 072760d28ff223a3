#pragma once

#include "engine/Image.h"
#include "engine/ProcessingPreset.h"

#include <vector>

namespace GLMCPP {

enum ImageProcessorType { ImageProcessorTypeBase = 0, ImageProcessorTypeSIMD = 1, ImageProcessorTypeGPU = 2 };

// One segment of a tone curve: value a + b t + c t^2 + d t^3 with t = v - x.
struct SplineSegment {
    float x, a, b, c, d;
};
using Curve = std::vector<SplineSegment>;
using CurveList = std::vector<Curve>;

// Natural cubic spline through the points (x[i], y[i]), x strictly increasing:
// one segment per pair of neighbouring points. Both lists must have the same,
// non-zero length.
Curve cubicSpline(const std::vector<float>& x, const std::vector<float>& y);
// Index of the segment that evaluates v: the last one starting at or below v,
// the first one for values below the second knot.
size_t curveSegmentIndex(const Curve& curve, float v);
// Writes the curve's values at 0, 1, ..., 100 to the standard output, tab-separated.
void printYValuesForCurve(const Curve& curve);

// The constant tables of the RGB/Lab conversions, built once and shared by every thread.
struct LabTables {
    float D[256]; // sRGB decoding of v/255
    float F[1001]; // CIE Lab companding f(i/1000)
    float E[1001]; // sRGB encoding of i/1000
};
const LabTables& labTables();

// Rows of XYZ from linear RGB and of linear RGB from XYZ, row-major.
struct ConversionMatrices {
    float toXYZ[9];
    float toRGB[9];
};
extern const ConversionMatrices kBaseMatrices;
extern const ConversionMatrices kSIMDMatrices;

inline constexpr float kXn = 0.950456f;
inline constexpr float kYn = 1.0f;
inline constexpr float kZn = 1.088754f;

// One run of the engine over an Image record: RGB/Lab conversion, automatic
// analysis and processing. The scalar base class is the reference the other
// kinds are tested against.
//
// Every operation that can fail (a missing record or plane, records of different
// sizes, a working buffer that cannot be allocated) gives false; it writes no line
// itself, since the caller that owns the run (a record's wrapper, a photo) reports it.
// An operation that has nothing to change (a blur of radius 0) succeeds.
class ImageProcessor {
public:
    ImageProcessor() = default;
    virtual ~ImageProcessor() = default;

    Image* source = nullptr;
    Image* destination = nullptr;
    ProcessingPreset* preset = nullptr;
    float isoSpeed = 0.0f;
    float scaleFactor = 1.0f;

    // Automatic analysis: from the destination's Lab histograms and the ISO speed, writes a value
    // into every group of the preset whose automatic flag is set; the planes stay as they are.
    // False when there is no preset or the planes or histograms cannot be made.
    bool computeAutoSettings();
    void computeAutoColorCorrection();
    void computeAutoLevels();
    void computeAutoExposure();
    void computeAutoContrast();
    void computeAutoSaturation();
    void computeAutoNoiseReduction();
    // Black and white limits of a histogram of lastIndex + 1 bins: the first bins from either end
    // at which the clipped share (clipFraction of the destination's pixels) is reached.
    void computeAutoLevelsClippingLimits(const uint32_t* histogram, int* whitesClippingValue,
        int* blacksClippingValue, int lastIndex, float clipFraction) const;
    // Percentages of pixels in the low, middle and high thirds of L between the preset's points.
    void computeLabLTonesDistribution(double* highTones, double* midTones, double* lowTones) const;
    // Moves every bin of a 256-bin histogram by shift, piling counts that fall off onto the end bins.
    static void shiftHistogram(uint32_t* histogram, int shift);
    // Largest distance from the neutral bin 128 among the non-empty bins of a 256-bin histogram.
    static int chromaExtent(const uint32_t* histogram);

    virtual int processorType() const;
    // Runs every active group; a step that fails does not stop the later ones, and the
    // result is false when any step failed.
    virtual bool process();
    virtual bool applyCurvesToLabL(const CurveList& curves);
    virtual bool applyLevelsToLabL();
    virtual bool applyColorShiftToLabAB(float aShift, float bShift);
    virtual bool applySaturationToLabAB(float factor);
    virtual bool blurPlane(float* plane, unsigned radius);
    virtual bool sharpenLabL(unsigned radius, unsigned threshold, float amount);
    virtual bool convertRgbToLab();
    virtual bool convertLabToRgb();

    // Tone and colour steps of process().
    bool applyToneCurves();
    // The preset's exposure, highlights, shadows and contrast curves, in the order they apply.
    CurveList toneCurves() const;
    static Curve exposureCurve(float value);
    static Curve highlightsCurve(float value);
    static Curve shadowsCurve(float value);
    static Curve contrastCurve(float value);
    bool applySaturation(float mainFactor, float skinFactor);
    bool applySaturationPreservingSkin(float mainFactor, float skinFactor);
    // Stores in the preset the colour shift that moves the destination's pixel (x, y) to neutral gray.
    bool setGrayPoint(int x, int y);

    // Wavelet noise reduction of one plane of the destination's size: details
    // under threshold times the estimated noise keep keptFraction of their value.
    bool reduceNoiseInPlane(float* plane, float threshold, float keptFraction);
    // One line of the hat filter with holes of the given step, mirrored at the
    // ends: out[i] = 2 s[i] + s[i - step] + s[i + step], s read with the stride.
    void filterRowATrous(float* out, const float* in, int stride, int size, int step);

protected:
    // Adds, per brightness band of lp (five bands split at 0.2, 0.4, 0.6 and 0.8), the
    // squares of the details src - lp that lie within thold (summed in double) to sum and
    // their count to count, for n pixels of a row.
    virtual void estimateNoiseRow(
        const float* src, const float* lp, size_t n, float thold, double* sum, uint64_t* count);
    // The same after making the row's low pass lp = (2 mid + up + down) / 16 from three rows
    // filtered along.
    virtual void estimateNoiseRowOfLowPass(const float* up, const float* mid, const float* down, float* lp,
        const float* src, size_t n, float thold, double* sum, uint64_t* count);

    // Steps of process() that need the preset: the noise reduction of every plane whose
    // strength is set, and the sharpening group; false when a plane or step failed.
    bool reduceNoiseOfActivePlanes();
    bool sharpenAsPreset();
    // The saturation group's factors for the colours and for skin tones.
    void saturationFactors(float* mainFactor, float* skinFactor) const;

    // The saturation of applySaturationPreservingSkin for n pixels of the a and b planes.
    static void saturateRangeProtectingSkin(float* a, float* b, size_t n, float mainFactor, float skinFactor);

    // The checks an operation makes before it touches a pixel; it returns false at once when one fails.
    // The destination with its three Lab planes, converted from the source's RGB when they are missing.
    bool ensureLabPlanes();
    // The destination with its three Lab planes as they are.
    bool hasLabPlanes() const;
    // A plane to work on, and the destination whose size it has.
    bool hasPlane(const float* plane) const;
    // The source's RGB and a destination of the same size.
    bool hasMatchingSource() const;

    // The blur radius after scaling by scaleFactor, halves rounded away from zero.
    unsigned scaledRadius(unsigned radius) const;

    // Scalar conversions of pixels [begin, end) with the given matrices; the
    // vectorised kind uses them for the pixels that do not fill a block.
    void convertRgbToLabRange(const ConversionMatrices& m, size_t begin, size_t end);
    void convertLabToRgbRange(const ConversionMatrices& m, size_t begin, size_t end);
    // Checks the records and allocates the destination's planes and histograms for convertRgbToLab.
    bool prepareRgbToLab();
};

} // namespace GLMCPP

// Makes a processor of the given kind (1 vectorised, 2 OpenCL, anything else the base
// scalar processor) whose source and destination are both image; the caller deletes it.
GLMCPP::ImageProcessor* createImageProcessor(
    int type, Image* image, GLMCPP::ProcessingPreset* preset, int isoSpeed);
