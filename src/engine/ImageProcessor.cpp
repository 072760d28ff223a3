/*
 * Edits pictures in CIE Lab: RGBA bytes become Lab planes through lookup tables, lightness and
 * colour are adjusted there, and the planes are turned back into bytes. process runs the chain in
 * a fixed order: colour shift, noise reduction, tone curves, levels, clarity, saturation,
 * sharpening and the return to RGB. The steps change the destination's planes in place, and
 * several make missing planes themselves, so they can be called alone. createImageProcessor picks
 * the class and uses one Image as source and destination; a caller working on a reduced picture
 * sets scaleFactor before any blur or sharpening.
 */
#include "engine/ImageProcessor.h"

#include "engine/BandRunner.h"
#include "engine/BufferPool.h"
#include "engine/ImageProcessorGPU.h"
#include "engine/ImageProcessorSIMD.h"
#include "platform/vdsp/VectorOps.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace GLMCPP {

namespace {

// D turns an sRGB byte into linear light, so 128 gives about 0.216. F holds the Lab curve and E
// the sRGB encoding, both sampled at 1001 points from 0 to 1.
LabTables buildTables()
{
    LabTables t {};
    for (int v = 0; v < 256; ++v) {
        const double c = v / 255.0;
        t.D[v] = float(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
    }
    // Up to e cubed, about 0.008856, a straight line replaces the cube root; the two meet at 6/29,
    // so the curve has no jump.
    const double e = 6.0 / 29.0;
    for (int i = 0; i <= 1000; ++i) {
        const double x = i / 1000.0;
        t.F[i] = float(x > e * e * e ? std::cbrt(x) : x / (3.0 * e * e) + 4.0 / 29.0);
        t.E[i] = float(x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1.0 / 2.4) - 0.055);
    }
    // The top entries decide the top of the range; E's keeps 254 the brightest byte.
    t.F[1000] = 0.999997f;
    // 0.999996 times 255 is 254.999, which the cut to a byte turns into 254.
    t.E[1000] = 0.999996f;
    t.D[0] = 0.0f;
    t.D[255] = 1.0f;
    t.E[0] = 0.0f;
    return t;
}

// Table index of a value already scaled to 0..1000, truncated toward zero.
inline int tableIndex(float scaled)
{
    // Written as a negation so that NaN also gives 0. Both range checks come before the cast,
    // because converting a float outside int's range is undefined.
    if (!(scaled > 0.0f))
        return 0;
    if (scaled >= 1000.0f)
        return 1000;
    return int(scaled);
}

inline float clampf(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

inline float labInverse(float t)
{
    // The inverse of the curve in F: the limit is 6/29, the offset 4/29 and the slope 3 times 6/29
    // squared, so changing one side means changing the other.
    return t > 0.20689655f ? t * t * t : (t - 0.13793103f) * 0.12841855f;
}

} // namespace

const LabTables& labTables()
{
    // The language runs this initialisation once even when several threads arrive together;
    // afterwards the tables are only read.
    static const LabTables tables = buildTables();
    return tables;
}

// Each set pairs a matrix to XYZ with its inverse, so both directions of a conversion should use
// the same set, or colours drift slightly on every round trip.
const ConversionMatrices kBaseMatrices = {
    { 0.412424f, 0.357579f, 0.180464f, 0.212656f, 0.715158f, 0.0721856f, 0.0193324f, 0.119193f, 0.950444f },
    { 3.2404542f, -1.5371385f, -0.4985314f, -0.969266f, 1.8760108f, 0.041556f, 0.0556434f, -0.2040259f,
        1.0572252f },
};

const ConversionMatrices kSIMDMatrices = {
    { 0.412453f, 0.35758f, 0.180423f, 0.212671f, 0.71516f, 0.072169f, 0.019334f, 0.119193f, 0.950227f },
    { 3.240479f, -1.53715f, -0.498535f, -0.969256f, 1.875992f, 0.041556f, 0.055648f, -0.204043f, 1.057311f },
};

int ImageProcessor::processorType() const
{
    return ImageProcessorTypeBase;
}

bool ImageProcessor::hasLabPlanes() const
{
    return destination && destination->hasLabPlanes();
}

bool ImageProcessor::hasPlane(const float* plane) const
{
    return plane && destination;
}

bool ImageProcessor::hasMatchingSource() const
{
    return source && source->rgba && destination && source->isSameSize(*destination);
}

bool ImageProcessor::ensureLabPlanes()
{
    if (!destination)
        return false;
    // The result of the conversion is not needed here, because the planes themselves are checked
    // next.
    if (!destination->hasLabPlanes())
        convertRgbToLab();
    return destination->hasLabPlanes();
}

bool ImageProcessor::prepareRgbToLab()
{
    if (!hasMatchingSource())
        return false;
    // Planes come first: allocateLab drops the histograms, and allocateLabHistograms reports
    // success only when the planes exist.
    if (!destination->allocateLab())
        return false;
    return destination->allocateLabHistograms();
}

bool ImageProcessor::convertRgbToLab()
{
    if (!prepareRgbToLab())
        return false;
    convertRgbToLabRange(kBaseMatrices, 0, destination->pixelCount());
    return true;
}

// Converts the pixels from begin up to, but not including, end. The counts go into the record's
// shared histograms without locking, so two ranges of one record must not run at the same time
// through this method.
void ImageProcessor::convertRgbToLabRange(const ConversionMatrices& m, size_t begin, size_t end)
{
    const LabTables& t = labTables();
    const uint8_t* __restrict src = source->rgba;
    float* __restrict Lp = destination->L;
    float* __restrict ap = destination->a;
    float* __restrict bp = destination->b;
    uint32_t* histL = destination->histL;
    uint32_t* histA = destination->histA;
    uint32_t* histB = destination->histB;
    const float* M = m.toXYZ;
    for (size_t i = begin; i < end; ++i) {
        const float r = t.D[src[4 * i]];
        const float g = t.D[src[4 * i + 1]];
        const float bl = t.D[src[4 * i + 2]];
        const float X = M[0] * r + M[1] * g + M[2] * bl;
        const float Y = M[3] * r + M[4] * g + M[5] * bl;
        const float Z = M[6] * r + M[7] * g + M[8] * bl;
        const float fy = t.F[tableIndex(Y * 1000.0f)];
        const float L = clampf(116.0f * fy - 16.0f, 0.0f, 100.0f);
        // One division does two things: it divides X by the white point's 0.950456 and multiplies
        // by 1000 for the table. Z is treated likewise, while Y needs only the factor 1000 because
        // its white is 1.
        const float fx = t.F[tableIndex(X / 0.000950456f)];
        const float a = clampf(500.0f * (fx - fy), -128.0f, 127.0f);
        const float fz = t.F[tableIndex(Z / 0.001088754f)];
        const float b = clampf(200.0f * (fy - fz), -128.0f, 127.0f);
        Lp[i] = L;
        ap[i] = a;
        bp[i] = b;
        ++histL[Image::binL(L)];
        ++histA[Image::binAB(a)];
        ++histB[Image::binAB(b)];
    }
}

bool ImageProcessor::convertLabToRgb()
{
    if (!hasLabPlanes() || !destination->rgba)
        return false;
    // The bytes go into the existing rgba buffer; this method does not allocate one.
    convertLabToRgbRange(kBaseMatrices, 0, destination->pixelCount());
    return true;
}

void ImageProcessor::convertLabToRgbRange(const ConversionMatrices& m, size_t begin, size_t end)
{
    const LabTables& t = labTables();
    const float* __restrict Lp = destination->L;
    const float* __restrict ap = destination->a;
    const float* __restrict bp = destination->b;
    uint8_t* __restrict dst = destination->rgba;
    const float* M = m.toRGB;
    for (size_t i = begin; i < end; ++i) {
        // Undoes the forward formulas. L 50 with a and b at 0 gives fy 0.569 and Y 0.184, which
        // comes out as grey 118.
        const float fy = (Lp[i] + 16.0f) / 116.0f;
        const float fx = fy + ap[i] / 500.0f;
        const float fz = fy - bp[i] / 200.0f;
        const float X = 0.950456f * labInverse(fx);
        const float Y = labInverse(fy);
        const float Z = 1.088754f * labInverse(fz);
        const float c[3] = {
            M[0] * X + M[1] * Y + M[2] * Z,
            M[3] * X + M[4] * Y + M[5] * Z,
            M[6] * X + M[7] * Y + M[8] * Z,
        };
        // Only red, green and blue are written, so the alpha byte keeps its value. Colours outside
        // sRGB are limited by tableIndex.
        for (int k = 0; k < 3; ++k)
            dst[4 * i + k] = uint8_t(t.E[tableIndex(c[k] * 1000.0f)] * 255.0f);
    }
}

namespace {

inline float evaluateSegment(const SplineSegment& s, float v)
{
    // The coefficients are relative to the segment's left knot, so v must be shifted before use.
    const float t = v - s.x;
    const float t2 = t * t;
    const float t3 = t2 * t;
    float r = s.a + s.b * t;
    r = s.c * t2 + r;
    r = s.d * t3 + r;
    return r;
}

// flags[x] = 0 where the sharpening of pixel x cannot change it: its difference
// from the blur lies inside the dead zone (-1, 1) and its value inside 0..100.
GLM_VEC_LOOP void markPossibleChangesLoop(
    const float* __restrict L, const float* __restrict B, size_t n, uint8_t* __restrict flags)
{
    // A NaN fails the comparisons and gets flag 1, which leaves the decision to the full
    // calculation.
    for (size_t x = 0; x < n; ++x) {
        const float v = L[x];
        const float d = v - B[x];
        const bool kept = d > -1.0f && d < 1.0f && v >= 0.0f && v <= 100.0f;
        flags[x] = kept ? 0 : 1;
    }
}
GLM_VEC_FORMS(markPossibleChanges)

// Saturation with skin tones protected, for n pixels of the a and b planes.
GLM_VEC_LOOP void saturateProtectingSkinLoop(
    float* __restrict a, float* __restrict b, size_t n, float mainFactor, float skinFactor)
{
    for (size_t i = 0; i < n; ++i) {
        const float va = a[i], vb = b[i];
        // Distances from the centre at a 46, b 22 stay squared to avoid a root: 2025 is 45 squared
        // and 2500 is 50 squared. A pixel at a 46, b 70 lies 48 away, so d2 is 2304, t is about
        // 0.587 and the main factor gets 59 percent of the weight.
        const double da = double(va) - 46.0;
        const double db = double(vb) - 22.0;
        const double d2 = da * da + db * db;
        // Between distance 45 and 50 the factor passes from the skin factor to the main one.
        const double t = (d2 - 2025.0) / 475.0;
        const float blendA = float((1.0 - t) * (skinFactor * va) + t * (mainFactor * va));
        const float blendB = float((1.0 - t) * (skinFactor * vb) + t * (mainFactor * vb));
        // The blend is computed for every pixel and replaced outside the ring, which keeps the
        // loop free of branches that would hinder vector code.
        float na = d2 > 2500.0 ? va * mainFactor : blendA;
        float nb = d2 > 2500.0 ? vb * mainFactor : blendB;
        na = d2 <= 2025.0 ? va * skinFactor : na;
        nb = d2 <= 2025.0 ? vb * skinFactor : nb;
        na = na < -128.0f ? -128.0f : (na > 127.0f ? 127.0f : na);
        nb = nb < -128.0f ? -128.0f : (nb > 127.0f ? 127.0f : nb);
        a[i] = na;
        b[i] = nb;
    }
}
GLM_VEC_WIDE_FORMS(saturateProtectingSkin)

} // namespace

// Builds a natural cubic spline through the points, one segment per interval, by solving a
// tridiagonal system for the quadratic coefficients c. The x values must strictly increase, since
// the code divides by their differences. Two points give a straight line.
Curve cubicSpline(const std::vector<float>& x, const std::vector<float>& y)
{
    assert(x.size() > 0 && x.size() == y.size());
    const size_t n = x.size() - 1;
    Curve curve;
    // A single point has no interval; the empty curve is skipped when curves are applied.
    if (n == 0)
        return curve;
    const std::vector<float>& a = y;
    std::vector<float> h(n), alpha(n + 1, 0.0f), l(n + 1), mu(n + 1), z(n + 1), b(n), c(n + 1), d(n);
    for (size_t i = 0; i < n; ++i)
        h[i] = x[i + 1] - x[i];
    for (size_t i = 1; i < n; ++i)
        alpha[i] = 3.0f * (a[i + 1] - a[i]) / h[i] - 3.0f * (a[i] - a[i - 1]) / h[i - 1];
    // These values, with c[n] at 0 below, set the second derivative to zero at both ends.
    l[0] = 1.0f;
    mu[0] = 0.0f;
    z[0] = 0.0f;
    // Forward elimination: each row uses mu and z of the row before it.
    for (size_t i = 1; i < n; ++i) {
        l[i] = 2.0f * (x[i + 1] - x[i - 1]) - h[i - 1] * mu[i - 1];
        mu[i] = h[i] / l[i];
        z[i] = (alpha[i] - h[i - 1] * z[i - 1]) / l[i];
    }
    l[n] = 1.0f;
    z[n] = 0.0f;
    c[n] = 0.0f;
    // Back substitution needs c[j + 1] before c[j], so it runs downwards; testing before the
    // decrement keeps the unsigned index from wrapping past 0.
    for (size_t j = n; j-- > 0;) {
        c[j] = z[j] - mu[j] * c[j + 1];
        b[j] = (a[j + 1] - a[j]) / h[j] - h[j] * (c[j + 1] + 2.0f * c[j]) / 3.0f;
        d[j] = (c[j + 1] - c[j]) / (3.0f * h[j]);
    }
    curve.reserve(n);
    for (size_t j = 0; j < n; ++j)
        curve.push_back({ x[j], a[j], b[j], c[j], d[j] });
    return curve;
}

size_t curveSegmentIndex(const Curve& curve, float v)
{
    // Knots increase, so the segment is the number of knots after the first at or below v.
    size_t index = 0;
    // Counting starts at the second knot, so values below the first use segment 0 and values past
    // the last start use the last segment. With starts 0, 10 and 30, v 10 gives 1 and v 100 gives
    // 2. An empty curve also gives 0, so callers must check for it before indexing.
    for (size_t k = 1; k < curve.size(); ++k)
        index += curve[k].x <= v ? 1 : 0;
    return index;
}

void printYValuesForCurve(const Curve& curve)
{
    if (curve.empty())
        return;
    for (int v = 0; v <= 100; ++v) {
        const float y = evaluateSegment(curve[curveSegmentIndex(curve, float(v))], float(v));
        std::printf("%f\t", y > 100.0f ? 100.0f : y);
    }
}

unsigned ImageProcessor::scaledRadius(unsigned radius) const
{
    // Halves round away from zero: radius 30 at a factor of 0.25 is 7.5 and becomes 8. NaN and
    // negative results become 0, which blurPlane treats as nothing to do.
    const double r = std::round(double(float(radius) * scaleFactor));
    if (!(r > 0.0))
        return 0;
    if (r >= double(std::numeric_limits<unsigned>::max()))
        return std::numeric_limits<unsigned>::max();
    return unsigned(r);
}

bool ImageProcessor::process()
{
    if (!destination || !preset)
        return false;
    ProcessingPreset& p = *preset;
    // With nothing to adjust, the pixels skip the trip through Lab and its rounding; only a
    // separate source has to be copied.
    if (!p.isAnyAdjustmentActive()) {
        if (source && source != destination)
            return destination->copyRgbFrom(*source);
        return true;
    }
    // Existing planes are used as they are, so a second run builds on the first unless the caller
    // converts from RGB again.
    if (!ensureLabPlanes())
        return false;

    // Each step runs whatever an earlier one reported, as the pipeline always has; the
    // run fails when any of them did.
    bool ok = true;
    if (p.isColorCorrectionActive())
        ok = applyColorShiftToLabAB(p.getGreenMagentaShift(), p.getBlueYellowShift()) && ok;
    ok = reduceNoiseOfActivePlanes() && ok;

    // Levels and clarity are reached only when one of these two groups is active. They follow the
    // curves, so they work on the new tones.
    if (p.isExposureActive() || p.isContrastActive()) {
        ok = applyToneCurves() && ok;
        if (!(p.getWhitePoint() == 100.0f && p.getBlackPoint() == 0.0f))
            ok = applyLevelsToLabL() && ok;
        // Clarity is sharpening with a wide radius; threshold 0 lets even flat areas pass the
        // gradient test.
        if (p.getClarity() > 0.0f && destination->width >= 101 && destination->height >= 101)
            ok = sharpenLabL(30, 0, p.getClarity()) && ok;
    }

    if (p.isSaturationActive()) {
        float mainFactor, skinFactor;
        saturationFactors(&mainFactor, &skinFactor);
        ok = applySaturation(mainFactor, skinFactor) && ok;
    }

    ok = sharpenAsPreset() && ok;
    // The bytes are rebuilt even when a step failed, so they match whatever the planes now hold.
    return convertLabToRgb() && ok;
}

void ImageProcessor::saturationFactors(float* mainFactor, float* skinFactor) const
{
    const ProcessingPreset& p = *preset;
    *mainFactor = p.getSaturation();
    *skinFactor = p.getSaturationSkinColors();
    // In automatic mode the separate skin value is ignored: skin either keeps its colour, factor
    // 1, or follows the main factor, which lets applySaturation take its simple path.
    if (p.saturationAuto)
        *skinFactor = p.autoSaturationPreserveSkinColors ? 1.0f : *mainFactor;
}

bool ImageProcessor::sharpenAsPreset()
{
    const ProcessingPreset& p = *preset;
    if (!p.isSharpeningActive())
        return true;
    const float amount = p.getSharpening();
    // Stronger sharpening also reaches wider and accepts weaker edges, as its threshold is 2
    // instead of 4.
    if (amount > 2.0f)
        return sharpenLabL(2, 2, amount);
    return sharpenLabL(1, 4, amount);
}

bool ImageProcessor::reduceNoiseOfActivePlanes()
{
    const ProcessingPreset& p = *preset;
    // A strength of 0 passes every detail unchanged, so the filter is skipped. Each
    // plane's filter reads and writes that plane alone, so planes may be filtered side by side.
    struct NoisyPlane {
        float* plane;
        float threshold;
    };
    NoisyPlane noisy[3];
    size_t noisyCount = 0;
    if (p.isLuminanceNoiseActive() && p.getLuminanceNoise() != 0.0f)
        noisy[noisyCount++] = { destination->L, p.getLuminanceNoise() };
    if (p.isColorNoiseActive() && p.getColorNoise() != 0.0f) {
        noisy[noisyCount++] = { destination->a, p.getColorNoise() };
        noisy[noisyCount++] = { destination->b, p.getColorNoise() };
    }
    // Planes may be filtered on different threads, so the flag is atomic. It is only ever raised,
    // so the order of the reports does not matter.
    std::atomic<bool> noiseFailed { false };
    BandRunner::run(noisyCount, 1, [&](size_t first, size_t last) {
        for (size_t k = first; k < last; ++k) {
            if (!reduceNoiseInPlane(noisy[k].plane, noisy[k].threshold, 0.1f))
                noiseFailed = true;
        }
    });
    return !noiseFailed;
}

Curve ImageProcessor::exposureCurve(float e)
{
    // A positive e lifts dark tones most and keeps 100 fixed: with e 20, 0 goes to 5, 10 to 20 and
    // 30 to 42. Otherwise a straight line scales everything, so e -20 takes 50 to 40.
    if (e > 0.0f)
        return cubicSpline(
            { 0.0f, 10.0f, 30.0f, 100.0f }, { 0.25f * e, 10.0f + 0.5f * e, 30.0f + 0.6f * e, 100.0f });
    return cubicSpline({ 0.0f, 100.0f }, { 0.0f, 100.0f + e });
}

Curve ImageProcessor::highlightsCurve(float h)
{
    // With h 50, 60 rises to 63 and 90 to 94, while the ends stay put; a negative h lowers them by
    // the same rule.
    return cubicSpline(
        { 0.0f, 60.0f, 90.0f, 100.0f }, { 0.0f, 60.0f + 0.06f * h, 90.0f + 0.08f * h, 100.0f });
}

Curve ImageProcessor::shadowsCurve(float s)
{
    // Lifting works on deeper tones than darkening: s 50 moves 2 to 7 and 10 to 20, while s -50
    // moves 20 to 12.5 and 30 to 24. The knots at 70 and 100 do not move, which holds the light
    // tones nearly in place.
    if (s > 0.0f)
        return cubicSpline({ 0.0f, 2.0f, 10.0f, 50.0f, 70.0f, 100.0f },
            { 0.0f, 2.0f + 0.1f * s, 10.0f + 0.2f * s, 50.0f + 0.02f * s, 70.0f, 100.0f });
    return cubicSpline({ 0.0f, 20.0f, 30.0f, 50.0f, 70.0f, 100.0f },
        { 0.0f, 20.0f + 0.15f * s, 30.0f + 0.12f * s, 50.0f + 0.02f * s, 70.0f, 100.0f });
}

Curve ImageProcessor::contrastCurve(float c)
{
    // The middle, 50, is fixed. With c 50, 25 drops to 20 and 75 rises to 77.5; with c -50, 10
    // rises to 15 and 90 drops to 85.
    if (c >= 0.0f)
        return cubicSpline({ 0.0f, 12.0f, 25.0f, 50.0f, 75.0f, 100.0f },
            { 0.0f, 12.0f - 0.09f * c, 25.0f - 0.1f * c, 50.0f, 75.0f + 0.05f * c, 100.0f });
    return cubicSpline(
        { 0.0f, 10.0f, 50.0f, 90.0f, 100.0f }, { 0.0f, 10.0f - 0.1f * c, 50.0f, 90.0f + 0.1f * c, 100.0f });
}

bool ImageProcessor::applyToneCurves()
{
    if (!preset)
        return false;
    const CurveList curves = toneCurves();
    return curves.empty() || applyCurvesToLabL(curves);
}

CurveList ImageProcessor::toneCurves() const
{
    // The order matters, because each curve reads the clamped output of the one before it.
    // Settings at 0 add no curve, and an empty list lets applyToneCurves finish without touching
    // the planes.
    CurveList curves;
    if (const float e = preset->getExposure(); e != 0.0f)
        curves.push_back(exposureCurve(e));
    if (const float h = preset->getHighlights(); h != 0.0f)
        curves.push_back(highlightsCurve(h));
    if (const float s = preset->getShadows(); s != 0.0f)
        curves.push_back(shadowsCurve(s));
    if (const float c = preset->getContrast(); c != 0.0f)
        curves.push_back(contrastCurve(c));
    return curves;
}

bool ImageProcessor::applyCurvesToLabL(const CurveList& curves)
{
    if (!ensureLabPlanes())
        return false;
    float* L = destination->L;
    const size_t n = destination->pixelCount();
    for (size_t i = 0; i < n; ++i) {
        float v = L[i];
        for (const Curve& curve : curves) {
            if (curve.empty())
                continue;
            v = clampf(evaluateSegment(curve[curveSegmentIndex(curve, v)], v), 0.0f, 100.0f);
        }
        L[i] = v;
    }
    return true;
}

bool ImageProcessor::applyLevelsToLabL()
{
    if (!preset || !ensureLabPlanes())
        return false;
    const float white = preset->getWhitePoint();
    const float black = preset->getBlackPoint();
    // Black 10 and white 90 give a factor of 1.25, so L 20 becomes 12.5. Equal points would divide
    // by zero; the factor 100 makes a steep step instead, where one unit above black is already
    // white.
    const float factor = white == black ? 100.0f : 100.0f / (white - black);
    float* L = destination->L;
    const size_t n = destination->pixelCount();
    for (size_t i = 0; i < n; ++i)
        L[i] = clampf((L[i] - black) * factor, 0.0f, 100.0f);
    return true;
}

bool ImageProcessor::applyColorShiftToLabAB(float aShift, float bShift)
{
    if (!ensureLabPlanes())
        return false;
    float* a = destination->a;
    float* b = destination->b;
    const size_t n = destination->pixelCount();
    for (size_t i = 0; i < n; ++i) {
        a[i] = clampf(a[i] + aShift, -128.0f, 127.0f);
        b[i] = clampf(b[i] + bShift, -128.0f, 127.0f);
    }
    // The histograms no longer match the shifted planes.
    destination->freeABHistograms();
    return true;
}

bool ImageProcessor::applySaturationToLabAB(float factor)
{
    if (!hasLabPlanes())
        return false;
    float* a = destination->a;
    float* b = destination->b;
    const size_t n = destination->pixelCount();
    for (size_t i = 0; i < n; ++i) {
        a[i] = clampf(a[i] * factor, -128.0f, 127.0f);
        b[i] = clampf(b[i] * factor, -128.0f, 127.0f);
    }
    return true;
}

bool ImageProcessor::applySaturation(float mainFactor, float skinFactor)
{
    if (!ensureLabPlanes())
        return false;
    // With equal factors the distance test would change nothing of note, so the cheaper loop is
    // used. Neither helper drops the a and b histograms, so that is done here for both.
    const bool ok = skinFactor == mainFactor ? applySaturationToLabAB(mainFactor)
                                             : applySaturationPreservingSkin(mainFactor, skinFactor);
    destination->freeABHistograms();
    return ok;
}

bool ImageProcessor::applySaturationPreservingSkin(float mainFactor, float skinFactor)
{
    if (!hasLabPlanes())
        return false;
    // Each pixel on its own, so runs of pixels may go side by side where the thread allows bands.
    float* a = destination->a;
    float* b = destination->b;
    BandRunner::run(destination->pixelCount(), size_t(1) << 14, [&](size_t begin, size_t end) {
        saturateProtectingSkin(a + begin, b + begin, end - begin, mainFactor, skinFactor);
    });
    return true;
}

void ImageProcessor::saturateRangeProtectingSkin(
    float* a, float* b, size_t n, float mainFactor, float skinFactor)
{
    // Lets code outside this file use the loop, which is local to it, on a run of pixels of its
    // own choice.
    saturateProtectingSkin(a, b, n, mainFactor, skinFactor);
}

bool ImageProcessor::setGrayPoint(int x, int y)
{
    if (!destination || !preset || destination->width == 0 || destination->height == 0)
        return false;
    // A point outside the picture moves to the nearest edge pixel. The check for empty sides must
    // come first, since width - 1 would wrap around at 0.
    x = std::clamp(x, 0, int(destination->width - 1));
    y = std::clamp(y, 0, int(destination->height - 1));
    if (!ensureLabPlanes())
        return false;
    preset->colorCorrectionAuto = false;
    const size_t i = size_t(y) * destination->width + size_t(x);
    // The shifts are the opposite of the pixel's own colour: a 5 and b -3 give -5 and 3, which
    // bring it to neutral. Only the preset changes here; the planes follow when process runs.
    preset->setGreenMagentaShift(-destination->a[i]);
    preset->setBlueYellowShift(-destination->b[i]);
    return true;
}

bool ImageProcessor::blurPlane(float* plane, unsigned radius)
{
    if (!hasPlane(plane))
        return false;
    const size_t r = scaledRadius(radius);
    const size_t w = destination->width;
    const size_t h = destination->height;
    // Without an inner region nothing changes, so no kernel or copy is made.
    if (r == 0 || w <= 2 * r || h <= 2 * r)
        return true;
    // The weights form a triangle that adds up to (r + 1) squared: for r 2 they are 1, 2, 3, 2, 1
    // with sum 9. Dividing by that sum keeps a flat area at its value.
    const size_t taps = 2 * r + 1;
    std::vector<float> kernel(taps);
    for (size_t j = 0; j < taps; ++j)
        kernel[j] = float(r + 1 - (j > r ? j - r : r - j));
    const float norm = float((r + 1) * (r + 1));
    float* T = static_cast<float*>(BufferPool::take(w * h * sizeof(float)));
    if (!T)
        return false;
    // The copy fills the border rows, which the first pass skips but the second one reads.
    std::memcpy(T, plane, w * h * sizeof(float));
    for (size_t y = r; y < h - r; ++y) {
        const float* row = plane + y * w;
        for (size_t x = r; x < w - r; ++x) {
            float sum = 0.0f;
            for (size_t j = 0; j < taps; ++j)
                sum += row[x - r + j] * kernel[j];
            T[y * w + x] = sum / norm;
        }
    }
    // The vertical pass reads only T, so it can write the result straight into the plane. A border
    // r pixels wide keeps its old values.
    for (size_t y = r; y < h - r; ++y) {
        for (size_t x = r; x < w - r; ++x) {
            float sum = 0.0f;
            for (size_t j = 0; j < taps; ++j)
                sum += T[(y - r + j) * w + x] * kernel[j];
            plane[y * w + x] = sum / norm;
        }
    }
    BufferPool::give(T, w * h * sizeof(float));
    return true;
}

// Unsharp mask: each pixel moves away from its blurred value by amount times the difference. L 60
// over a blur of 55 with amount 0.5 becomes 62.5.
bool ImageProcessor::sharpenLabL(unsigned radius, unsigned threshold, float amount)
{
    if (!ensureLabPlanes())
        return false;
    const size_t w = destination->width;
    const size_t h = destination->height;
    float* L = destination->L;
    float* B = static_cast<float*>(BufferPool::take(w * h * sizeof(float)));
    if (!B)
        return false;
    std::memcpy(B, L, w * h * sizeof(float));
    // Without its blurred copy the mask would sharpen by the plane's own values.
    if (!blurPlane(B, radius)) {
        BufferPool::give(B, w * h * sizeof(float));
        return false;
    }
    // The gradient needs a neighbour on each side, so the outermost pixels are left alone and
    // smaller planes pass unchanged.
    if (h >= 3 && w > 2) {
        const float limit = float(threshold);
        std::vector<uint8_t> mayChange(w);
        // Left and upper neighbours are read as this pass has already updated them.
        for (size_t y = 1; y + 1 < h; ++y) {
            // A pixel whose difference lies inside the dead zone and whose value
            // lies inside the range keeps its value whatever its gradient.
            markPossibleChanges(L + y * w, B + y * w, w, mayChange.data());
            // The flags stay valid while the row is updated, because each depends only on its own
            // pixel, which has not been changed before its turn.
            for (size_t x = 1; x + 1 < w; ++x) {
                if (!mayChange[x])
                    continue;
                const size_t i = y * w + x;
                const float gx = L[i - 1] - L[i + 1];
                const float gy = L[i - w] - L[i + w];
                // The limit is compared with the squared gradient, so threshold 4 asks for a
                // difference of at least 2 between neighbours.
                if (gx * gx + gy * gy >= limit) {
                    float d = L[i] - B[i];
                    // Small differences are not amplified, but the clamp still applies; that is
                    // why values outside 0..100 are flagged too.
                    if (d > -1.0f && d < 1.0f)
                        d = 0.0f;
                    L[i] = clampf(L[i] + amount * d, 0.0f, 100.0f);
                }
            }
        }
    }
    BufferPool::give(B, w * h * sizeof(float));
    return true;
}

} // namespace GLMCPP

// An unknown type gets the base processor, so the result is not null for any number. The caller
// deletes it.
GLMCPP::ImageProcessor* createImageProcessor(
    int type, Image* image, GLMCPP::ProcessingPreset* preset, int isoSpeed)
{
    GLMCPP::ImageProcessor* p = nullptr;
    switch (type) {
    case GLMCPP::ImageProcessorTypeSIMD:
        p = new GLMCPP::ImageProcessorSIMD();
        break;
    case GLMCPP::ImageProcessorTypeGPU:
        p = new GLMCPP::ImageProcessorGPU();
        break;
    default:
        p = new GLMCPP::ImageProcessor();
        break;
    }
    // One record serves as both ends, so process edits it in place and never needs to copy pixels
    // across.
    p->source = image;
    p->destination = image;
    p->preset = preset;
    p->isoSpeed = float(isoSpeed);
    p->scaleFactor = 1.0f;
    return p;
}
