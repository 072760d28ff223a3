#include "engine/ImageProcessor.h"

#include "engine/BandRunner.h"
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

LabTables buildTables()
{
    LabTables t {};
    for (int v = 0; v < 256; ++v) {
        const double c = v / 255.0;
        t.D[v] = float(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
    }
    const double e = 6.0 / 29.0;
    for (int i = 0; i <= 1000; ++i) {
        const double x = i / 1000.0;
        t.F[i] = float(x > e * e * e ? std::cbrt(x) : x / (3.0 * e * e) + 4.0 / 29.0);
        t.E[i] = float(x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1.0 / 2.4) - 0.055);
    }
    // The top entries decide the top of the range; E's keeps 254 the brightest byte.
    t.F[1000] = 0.999997f;
    t.E[1000] = 0.999996f;
    t.D[0] = 0.0f;
    t.D[255] = 1.0f;
    t.E[0] = 0.0f;
    return t;
}

// Table index of a value already scaled to 0..1000, truncated toward zero.
inline int tableIndex(float scaled)
{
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
    return t > 0.20689655f ? t * t * t : (t - 0.13793103f) * 0.12841855f;
}

} // namespace

const LabTables& labTables()
{
    static const LabTables tables = buildTables();
    return tables;
}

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

bool ImageProcessor::prepareRgbToLab()
{
    if (!source || !source->rgba || !destination)
        return false;
    if (source->width != destination->width || source->height != destination->height)
        return false;
    if (!destination->allocateLab())
        return false;
    return destination->allocateLabHistograms();
}

void ImageProcessor::convertRgbToLab()
{
    if (!prepareRgbToLab())
        return;
    convertRgbToLabRange(kBaseMatrices, 0, destination->pixelCount());
}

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

void ImageProcessor::convertLabToRgb()
{
    if (!destination || !destination->hasLabPlanes() || !destination->rgba)
        return;
    convertLabToRgbRange(kBaseMatrices, 0, destination->pixelCount());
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
        for (int k = 0; k < 3; ++k)
            dst[4 * i + k] = uint8_t(t.E[tableIndex(c[k] * 1000.0f)] * 255.0f);
    }
}

namespace {

// Mirrors an index into 0..n-1 without repeating the edge sample; reflects again
// when a step is longer than the line, so short lines stay inside their buffer.
inline int mirrorIndex(int k, int n)
{
    if (n <= 1)
        return 0;
    while (k < 0 || k >= n) {
        if (k < 0)
            k = -k;
        if (k >= n)
            k = 2 * n - 2 - k;
    }
    return k;
}

// Brightness band 0..4 of a low-pass value in 0..1 for the noise estimate.
inline int noiseBand(float v)
{
    return int(v > 0.2f) + int(v > 0.4f) + int(v > 0.6f) + int(v > 0.8f);
}

inline float evaluateSegment(const SplineSegment& s, float v)
{
    const float t = v - s.x;
    const float t2 = t * t;
    const float t3 = t2 * t;
    float r = s.a + s.b * t;
    r = s.c * t2 + r;
    r = s.d * t3 + r;
    return r;
}

constexpr int kNoiseLevels = 5;
// Fewest rows in a band of the noise reduction; each band also streams the rows around it.
constexpr size_t kNoiseStripRows = 256;
// flags[x] = 0 where the sharpening of pixel x cannot change it: its difference
// from the blur lies inside the dead zone (-1, 1) and its value inside 0..100.
GLM_VEC_CLONES void markPossibleChanges(
    const float* __restrict L, const float* __restrict B, size_t n, uint8_t* __restrict flags)
{
    for (size_t x = 0; x < n; ++x) {
        const float v = L[x];
        const float d = v - B[x];
        const bool kept = d > -1.0f && d < 1.0f && v >= 0.0f && v <= 100.0f;
        flags[x] = kept ? 0 : 1;
    }
}

// Saturation with skin tones protected, for n pixels of the a and b planes.
GLM_VEC_CLONES void saturateProtectingSkin(
    float* __restrict a, float* __restrict b, size_t n, float mainFactor, float skinFactor)
{
    for (size_t i = 0; i < n; ++i) {
        const float va = a[i], vb = b[i];
        const double da = double(va) - 46.0;
        const double db = double(vb) - 22.0;
        const double d2 = da * da + db * db;
        // Between distance 45 and 50 the factor passes from the skin factor to the main one.
        const double t = (d2 - 2025.0) / 475.0;
        const float blendA = float((1.0 - t) * (skinFactor * va) + t * (mainFactor * va));
        const float blendB = float((1.0 - t) * (skinFactor * vb) + t * (mainFactor * vb));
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

// out[i] = 2 in[i] + in[i - step] + in[i + step] for i in [0, n), where every
// neighbour lies inside the line.
GLM_VEC_CLONES void hatFilterInside(float* __restrict out, const float* __restrict in, size_t n, int step)
{
    const float* before = in - step;
    const float* after = in + step;
    for (size_t i = 0; i < n; ++i)
        out[i] = 2.0f * in[i] + before[i] + after[i];
}

// One output row of the column pass: the hat filter of three rows filtered
// along the row but not yet scaled. Both passes' factors of 0.25 are applied
// at once; scaling by a power of two is exact, so this equals scaling each
// pass's output.
GLM_VEC_CLONES void filterColumnsStep(const float* __restrict up, const float* __restrict mid,
    const float* __restrict down, float* __restrict out, size_t n)
{
    for (size_t k = 0; k < n; ++k)
        out[k] = (2.0f * mid[k] + up[k] + down[k]) * 0.0625f;
}

// Sums, per brightness band of lp, the squares of the details src - lp within
// the threshold (in double) and counts them; adds both to sum and count.
GLM_VEC_CLONES void estimateNoiseChunk(const float* __restrict src, const float* __restrict lp, size_t n,
    float thold, double* sum, uint64_t* count)
{
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0, s4 = 0;
    uint32_t c0 = 0, c1 = 0, c2 = 0, c3 = 0, c4 = 0;
#pragma omp simd reduction(+ : s0, s1, s2, s3, s4, c0, c1, c2, c3, c4)
    for (size_t i = 0; i < n; ++i) {
        const float d = src[i] - lp[i];
        const bool small = -thold < d && d < thold;
        const float square = small ? d * d : 0.0f;
        // The band of lp[i] as five exclusive 0/1 weights in float, so each
        // band's share is an exact float product widened only for the sum.
        const float v = lp[i];
        const float g1 = v > 0.2f ? 1.0f : 0.0f, g2 = v > 0.4f ? 1.0f : 0.0f;
        const float g3 = v > 0.6f ? 1.0f : 0.0f, g4 = v > 0.8f ? 1.0f : 0.0f;
        const float w0 = 1.0f - g1, w1 = g1 - g2, w2 = g2 - g3, w3 = g3 - g4, w4 = g4;
        s0 += double(square * w0);
        s1 += double(square * w1);
        s2 += double(square * w2);
        s3 += double(square * w3);
        s4 += double(square * w4);
        const uint32_t one = small ? 1u : 0u;
        c0 += w0 != 0.0f ? one : 0u;
        c1 += w1 != 0.0f ? one : 0u;
        c2 += w2 != 0.0f ? one : 0u;
        c3 += w3 != 0.0f ? one : 0u;
        c4 += w4 != 0.0f ? one : 0u;
    }
    sum[0] += s0, sum[1] += s1, sum[2] += s2, sum[3] += s3, sum[4] += s4;
    count[0] += c0, count[1] += c1, count[2] += c2, count[3] += c3, count[4] += c4;
}

// Adds, per brightness band of lp, the squares of the details src - lp within
// the threshold (in double) and their count.
void estimateNoise(const float* src, const float* lp, size_t n, float thold, double* sum, uint64_t* count)
{
    // Chunks keep the 32-bit counts of the vector loop from overflowing.
    constexpr size_t kChunk = size_t(1) << 30;
    for (size_t i = 0; i < n; i += kChunk)
        estimateNoiseChunk(src + i, lp + i, std::min(kChunk, n - i), thold, sum, count);
}

// Soft threshold of every detail src - lp by its band's noise level t (shrink
// = t - t K); details within the threshold keep the fraction K. The results
// are stored into out, or added to it.
GLM_VEC_CLONES void thresholdDetails(const float* __restrict src, const float* __restrict lp, size_t n,
    const float* t, const float* shrink, float keptFraction, float* __restrict out, bool accumulate)
{
    const float t0 = t[0], t1 = t[1], t2 = t[2], t3 = t[3], t4 = t[4];
    const float c0 = shrink[0], c1 = shrink[1], c2 = shrink[2], c3 = shrink[3], c4 = shrink[4];
#define GLM_SOFT_THRESHOLD(i)                                                                                \
    const float v = lp[i];                                                                                   \
    float tb = t0, cb = c0;                                                                                  \
    tb = v > 0.2f ? t1 : tb;                                                                                 \
    cb = v > 0.2f ? c1 : cb;                                                                                 \
    tb = v > 0.4f ? t2 : tb;                                                                                 \
    cb = v > 0.4f ? c2 : cb;                                                                                 \
    tb = v > 0.6f ? t3 : tb;                                                                                 \
    cb = v > 0.6f ? c3 : cb;                                                                                 \
    tb = v > 0.8f ? t4 : tb;                                                                                 \
    cb = v > 0.8f ? c4 : cb;                                                                                 \
    const float d = src[i] - lp[i];                                                                          \
    float r = d * keptFraction;                                                                              \
    r = d > tb ? d - cb : r;                                                                                 \
    r = d < -tb ? d + cb : r;
    if (accumulate) {
        for (size_t i = 0; i < n; ++i) {
            GLM_SOFT_THRESHOLD(i)
            out[i] += r;
        }
    } else {
        for (size_t i = 0; i < n; ++i) {
            GLM_SOFT_THRESHOLD(i)
            out[i] = r;
        }
    }
#undef GLM_SOFT_THRESHOLD
}

} // namespace

Curve cubicSpline(const std::vector<float>& x, const std::vector<float>& y)
{
    assert(x.size() > 0 && x.size() == y.size());
    const size_t n = x.size() - 1;
    Curve curve;
    if (n == 0)
        return curve;
    const std::vector<float>& a = y;
    std::vector<float> h(n), alpha(n + 1, 0.0f), l(n + 1), mu(n + 1), z(n + 1), b(n), c(n + 1), d(n);
    for (size_t i = 0; i < n; ++i)
        h[i] = x[i + 1] - x[i];
    for (size_t i = 1; i < n; ++i)
        alpha[i] = 3.0f * (a[i + 1] - a[i]) / h[i] - 3.0f * (a[i] - a[i - 1]) / h[i - 1];
    l[0] = 1.0f;
    mu[0] = 0.0f;
    z[0] = 0.0f;
    for (size_t i = 1; i < n; ++i) {
        l[i] = 2.0f * (x[i + 1] - x[i - 1]) - h[i - 1] * mu[i - 1];
        mu[i] = h[i] / l[i];
        z[i] = (alpha[i] - h[i - 1] * z[i - 1]) / l[i];
    }
    l[n] = 1.0f;
    z[n] = 0.0f;
    c[n] = 0.0f;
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

bool ImageProcessor::ensureLabPlanes()
{
    if (!destination)
        return false;
    if (!destination->hasLabPlanes())
        convertRgbToLab();
    return destination->hasLabPlanes();
}

unsigned ImageProcessor::scaledRadius(unsigned radius) const
{
    const double r = std::round(double(float(radius) * scaleFactor));
    if (!(r > 0.0))
        return 0;
    if (r >= double(std::numeric_limits<unsigned>::max()))
        return std::numeric_limits<unsigned>::max();
    return unsigned(r);
}

void ImageProcessor::process()
{
    if (!destination || !preset)
        return;
    ProcessingPreset& p = *preset;
    if (!p.isAnyAdjustmentActive()) {
        if (source && source != destination)
            destination->copyRgbFrom(*source);
        return;
    }
    if (!ensureLabPlanes())
        return;

    if (p.isColorCorrectionActive())
        applyColorShiftToLabAB(p.getGreenMagentaShift(), p.getBlueYellowShift());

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
    BandRunner::run(noisyCount, 1, [&](size_t first, size_t last) {
        for (size_t k = first; k < last; ++k)
            reduceNoiseInPlane(noisy[k].plane, noisy[k].threshold, 0.1f);
    });

    if (p.isExposureActive() || p.isContrastActive()) {
        applyToneCurves();
        if (!(p.getWhitePoint() == 100.0f && p.getBlackPoint() == 0.0f))
            applyLevelsToLabL();
        if (p.getClarity() > 0.0f && destination->width >= 101 && destination->height >= 101)
            sharpenLabL(30, 0, p.getClarity());
    }

    if (p.isSaturationActive()) {
        const float mainFactor = p.getSaturation();
        float skinFactor = p.getSaturationSkinColors();
        if (p.saturationAuto)
            skinFactor = p.autoSaturationPreserveSkinColors ? 1.0f : mainFactor;
        applySaturation(mainFactor, skinFactor);
    }

    if (p.isSharpeningActive()) {
        const float amount = p.getSharpening();
        if (amount > 2.0f)
            sharpenLabL(2, 2, amount);
        else
            sharpenLabL(1, 4, amount);
    }

    convertLabToRgb();
}

Curve ImageProcessor::exposureCurve(float e)
{
    if (e > 0.0f)
        return cubicSpline(
            { 0.0f, 10.0f, 30.0f, 100.0f }, { 0.25f * e, 10.0f + 0.5f * e, 30.0f + 0.6f * e, 100.0f });
    return cubicSpline({ 0.0f, 100.0f }, { 0.0f, 100.0f + e });
}

Curve ImageProcessor::highlightsCurve(float h)
{
    return cubicSpline(
        { 0.0f, 60.0f, 90.0f, 100.0f }, { 0.0f, 60.0f + 0.06f * h, 90.0f + 0.08f * h, 100.0f });
}

Curve ImageProcessor::shadowsCurve(float s)
{
    if (s > 0.0f)
        return cubicSpline({ 0.0f, 2.0f, 10.0f, 50.0f, 70.0f, 100.0f },
            { 0.0f, 2.0f + 0.1f * s, 10.0f + 0.2f * s, 50.0f + 0.02f * s, 70.0f, 100.0f });
    return cubicSpline({ 0.0f, 20.0f, 30.0f, 50.0f, 70.0f, 100.0f },
        { 0.0f, 20.0f + 0.15f * s, 30.0f + 0.12f * s, 50.0f + 0.02f * s, 70.0f, 100.0f });
}

Curve ImageProcessor::contrastCurve(float c)
{
    if (c >= 0.0f)
        return cubicSpline({ 0.0f, 12.0f, 25.0f, 50.0f, 75.0f, 100.0f },
            { 0.0f, 12.0f - 0.09f * c, 25.0f - 0.1f * c, 50.0f, 75.0f + 0.05f * c, 100.0f });
    return cubicSpline(
        { 0.0f, 10.0f, 50.0f, 90.0f, 100.0f }, { 0.0f, 10.0f - 0.1f * c, 50.0f, 90.0f + 0.1f * c, 100.0f });
}

void ImageProcessor::applyToneCurves()
{
    if (!preset)
        return;
    CurveList curves;
    if (const float e = preset->getExposure(); e != 0.0f)
        curves.push_back(exposureCurve(e));
    if (const float h = preset->getHighlights(); h != 0.0f)
        curves.push_back(highlightsCurve(h));
    if (const float s = preset->getShadows(); s != 0.0f)
        curves.push_back(shadowsCurve(s));
    if (const float c = preset->getContrast(); c != 0.0f)
        curves.push_back(contrastCurve(c));
    if (!curves.empty())
        applyCurvesToLabL(curves);
}

void ImageProcessor::applyCurvesToLabL(const CurveList& curves)
{
    if (!ensureLabPlanes())
        return;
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
}

void ImageProcessor::applyLevelsToLabL()
{
    if (!preset || !ensureLabPlanes())
        return;
    const float white = preset->getWhitePoint();
    const float black = preset->getBlackPoint();
    const float factor = white == black ? 100.0f : 100.0f / (white - black);
    float* L = destination->L;
    const size_t n = destination->pixelCount();
    for (size_t i = 0; i < n; ++i)
        L[i] = clampf((L[i] - black) * factor, 0.0f, 100.0f);
}

void ImageProcessor::applyColorShiftToLabAB(float aShift, float bShift)
{
    if (!ensureLabPlanes())
        return;
    float* a = destination->a;
    float* b = destination->b;
    const size_t n = destination->pixelCount();
    for (size_t i = 0; i < n; ++i) {
        a[i] = clampf(a[i] + aShift, -128.0f, 127.0f);
        b[i] = clampf(b[i] + bShift, -128.0f, 127.0f);
    }
    destination->freeABHistograms();
}

void ImageProcessor::applySaturationToLabAB(float factor)
{
    if (!destination || !destination->hasLabPlanes())
        return;
    float* a = destination->a;
    float* b = destination->b;
    const size_t n = destination->pixelCount();
    for (size_t i = 0; i < n; ++i) {
        a[i] = clampf(a[i] * factor, -128.0f, 127.0f);
        b[i] = clampf(b[i] * factor, -128.0f, 127.0f);
    }
}

void ImageProcessor::applySaturation(float mainFactor, float skinFactor)
{
    if (!ensureLabPlanes())
        return;
    if (skinFactor == mainFactor)
        applySaturationToLabAB(mainFactor);
    else
        applySaturationPreservingSkin(mainFactor, skinFactor);
    destination->freeABHistograms();
}

void ImageProcessor::applySaturationPreservingSkin(float mainFactor, float skinFactor)
{
    if (!destination || !destination->hasLabPlanes())
        return;
    saturateProtectingSkin(destination->a, destination->b, destination->pixelCount(), mainFactor, skinFactor);
}

void ImageProcessor::setGrayPoint(int x, int y)
{
    if (!destination || !preset || destination->width == 0 || destination->height == 0)
        return;
    x = std::clamp(x, 0, int(destination->width - 1));
    y = std::clamp(y, 0, int(destination->height - 1));
    if (!ensureLabPlanes())
        return;
    preset->colorCorrectionAuto = false;
    const size_t i = size_t(y) * destination->width + size_t(x);
    preset->setGreenMagentaShift(-destination->a[i]);
    preset->setBlueYellowShift(-destination->b[i]);
}

void ImageProcessor::blurPlane(float* plane, unsigned radius)
{
    if (!plane || !destination)
        return;
    const size_t r = scaledRadius(radius);
    const size_t w = destination->width;
    const size_t h = destination->height;
    // Without an inner region nothing changes, so no kernel or copy is made.
    if (r == 0 || w <= 2 * r || h <= 2 * r)
        return;
    const size_t taps = 2 * r + 1;
    std::vector<float> kernel(taps);
    for (size_t j = 0; j < taps; ++j)
        kernel[j] = float(r + 1 - (j > r ? j - r : r - j));
    const float norm = float((r + 1) * (r + 1));
    float* T = static_cast<float*>(std::malloc(w * h * sizeof(float)));
    if (!T)
        return;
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
    for (size_t y = r; y < h - r; ++y) {
        for (size_t x = r; x < w - r; ++x) {
            float sum = 0.0f;
            for (size_t j = 0; j < taps; ++j)
                sum += T[(y - r + j) * w + x] * kernel[j];
            plane[y * w + x] = sum / norm;
        }
    }
    std::free(T);
}

void ImageProcessor::sharpenLabL(unsigned radius, unsigned threshold, float amount)
{
    if (!ensureLabPlanes())
        return;
    const size_t w = destination->width;
    const size_t h = destination->height;
    float* L = destination->L;
    float* B = static_cast<float*>(std::malloc(w * h * sizeof(float)));
    if (!B)
        return;
    std::memcpy(B, L, w * h * sizeof(float));
    blurPlane(B, radius);
    if (h >= 3 && w > 2) {
        const float limit = float(threshold);
        std::vector<uint8_t> mayChange(w);
        // Left and upper neighbours are read as this pass has already updated them.
        for (size_t y = 1; y + 1 < h; ++y) {
            // A pixel whose difference lies inside the dead zone and whose value
            // lies inside the range keeps its value whatever its gradient.
            markPossibleChanges(L + y * w, B + y * w, w, mayChange.data());
            for (size_t x = 1; x + 1 < w; ++x) {
                if (!mayChange[x])
                    continue;
                const size_t i = y * w + x;
                const float gx = L[i - 1] - L[i + 1];
                const float gy = L[i - w] - L[i + w];
                if (gx * gx + gy * gy >= limit) {
                    float d = L[i] - B[i];
                    if (d > -1.0f && d < 1.0f)
                        d = 0.0f;
                    L[i] = clampf(L[i] + amount * d, 0.0f, 100.0f);
                }
            }
        }
    }
    std::free(B);
}

void ImageProcessor::filterRowATrous(float* out, const float* in, int stride, int size, int step)
{
    if (!out || !in || size <= 0)
        return;
    const ptrdiff_t s = stride;
    auto at = [&](int k) { return in[ptrdiff_t(mirrorIndex(k, size)) * s]; };
    const int head = std::min(step, size);
    const int tail = std::max(head, size - step);
    for (int i = 0; i < head; ++i)
        out[i] = 2.0f * in[ptrdiff_t(i) * s] + at(i - step) + at(i + step);
    if (s == 1) {
        hatFilterInside(out + head, in + head, size_t(tail - head), step);
    } else {
        for (int i = head; i < tail; ++i)
            out[i] = 2.0f * in[ptrdiff_t(i) * s] + in[ptrdiff_t(i - step) * s] + in[ptrdiff_t(i + step) * s];
    }
    for (int i = tail; i < size; ++i)
        out[i] = 2.0f * in[ptrdiff_t(i) * s] + at(i - step) + at(i + step);
}

namespace {

// The five low passes of the wavelet noise reduction, made row by row in one
// stream: each level keeps in small rings only the rows its filters still
// need, so a plane passes through the cache once per run instead of several
// times per level. Level k's row y is ready once level k - 1 (or the scaled
// plane) has delivered its rows up to y + 2^k; mirrored rows at the ends lie
// inside that window, and on planes lower than a step every row is kept.
class NoiseCascade {
public:
    static constexpr int kLevels = kNoiseLevels;

    NoiseCascade(ImageProcessor& processor, size_t width, size_t height)
        : m_processor(processor)
        , m_width(width)
        , m_height(height)
    {
        m_sourceSize[0] = 4;
        for (int k = 0; k < kLevels; ++k) {
            const size_t step = size_t(1) << k;
            m_filteredSize[k] = 2 * step + 2;
            if (k + 1 < kLevels)
                m_sourceSize[k + 1] = 2 * (step << 1) + 2;
        }
        m_lastSize = 2;
        size_t rows = m_sourceSize[0] + m_lastSize;
        for (int k = 0; k < kLevels; ++k)
            rows += m_filteredSize[k] + (k + 1 < kLevels ? m_sourceSize[k + 1] : 0);
        m_storage = static_cast<float*>(std::malloc(rows * width * sizeof(float)));
        if (!m_storage)
            return;
        float* next = m_storage;
        for (int k = 0; k < kLevels; ++k) {
            m_source[k] = next;
            next += m_sourceSize[k] * width;
            m_filtered[k] = next;
            next += m_filteredSize[k] * width;
        }
        m_last = next;
    }
    ~NoiseCascade() { std::free(m_storage); }
    NoiseCascade(const NoiseCascade&) = delete;
    NoiseCascade& operator=(const NoiseCascade&) = delete;

    bool valid() const { return m_storage != nullptr; }

    // Streams the plane (scaled by 1/100) through the levels. detail(level, y,
    // source row, low-pass row) is called for every row of every level, level
    // by level for each row; last(y, row of the last low pass) once level 4
    // has made row y.
    template <typename Detail, typename Last> void run(const float* plane, Detail&& detail, Last&& last)
    {
        size_t delivered[kLevels] = {}; // source rows delivered to each level
        size_t made[kLevels] = {}; // low-pass rows made by each level
        for (size_t y = 0; y < m_height; ++y) {
            float* row = sourceRow(0, y);
            vdsp::divideScalar(plane + y * m_width, 100.0f, row, m_width);
            deliver(0, y, delivered);
            // The deepest level that can go on makes one row, then the search
            // starts again from the deepest: no level runs ahead of what the
            // next one still has to read from its rings.
            for (bool progress = true; progress;) {
                progress = false;
                for (int k = kLevels - 1; k >= 0 && !progress; --k) {
                    const size_t step = size_t(1) << k;
                    if (made[k] >= m_height || delivered[k] < std::min(m_height, made[k] + step + 1))
                        continue;
                    progress = true;
                    const size_t out = made[k]++;
                    float* lp
                        = k + 1 < kLevels ? sourceRow(k + 1, out) : m_last + (out % m_lastSize) * m_width;
                    const int h = int(m_height);
                    filterColumnsStep(filteredRow(k, size_t(mirrorIndex(int(out) - int(step), h))),
                        filteredRow(k, out), filteredRow(k, size_t(mirrorIndex(int(out + step), h))), lp,
                        m_width);
                    detail(k, out, sourceRow(k, out), lp);
                    if (k + 1 < kLevels)
                        deliver(k + 1, out, delivered);
                    else
                        last(out, lp);
                }
            }
        }
    }

private:
    float* sourceRow(int k, size_t y) { return m_source[k] + (y % m_sourceSize[k]) * m_width; }
    float* filteredRow(int k, size_t y) { return m_filtered[k] + (y % m_filteredSize[k]) * m_width; }

    // Source row y of level k has arrived: filter it along the row.
    void deliver(int k, size_t y, size_t* delivered)
    {
        m_processor.filterRowATrous(filteredRow(k, y), sourceRow(k, y), 1, int(m_width), 1 << k);
        delivered[k] = y + 1;
    }

    ImageProcessor& m_processor;
    size_t m_width, m_height;
    float* m_storage = nullptr;
    float* m_source[kLevels] = {};
    float* m_filtered[kLevels] = {};
    float* m_last = nullptr;
    size_t m_sourceSize[kLevels] = {};
    size_t m_filteredSize[kLevels] = {};
    size_t m_lastSize = 0;
};

} // namespace

void ImageProcessor::reduceNoiseInPlane(float* plane, float threshold, float keptFraction)
{
    if (!plane || !destination)
        return;
    const size_t w = destination->width;
    const size_t h = destination->height;
    const size_t n = destination->pixelCount();
    if (n == 0 || w > size_t(std::numeric_limits<int>::max()) || h > size_t(std::numeric_limits<int>::max()))
        return;
    // Rows of the summed thresholded details, from level 0's row y until level 4 makes it.
    constexpr size_t kSumRows = 34;
    float thold[kNoiseLevels];
    for (int level = 0; level < kNoiseLevels; ++level)
        thold[level]
            = float(std::exp(-2.6 * std::sqrt(double(level) + 1.0)) * 0.078125 * 0.8002 / std::exp(-2.6));

    // Streams rows [top, top + rows) of the plane through a cascade of their own and hands
    // the details of the rows in [first, last) to estimate(level, row, source, low pass).
    auto estimateRows = [&](size_t top, size_t rows, size_t first, size_t last, auto&& estimate) {
        NoiseCascade cascade(*this, w, rows);
        if (!cascade.valid())
            return false;
        cascade.run(
            plane + top * w,
            [&](int level, size_t y, const float* source, const float* lp) {
                if (top + y >= first && top + y < last)
                    estimate(level, top + y, source, lp);
            },
            [](size_t, const float*) {});
        return true;
    };
    float t[kNoiseLevels][5], shrink[kNoiseLevels][5];
    // The same for the second pass: the thresholded details of every level and the last low
    // pass of the rows in [first, last), added up in level order, scaled back into out.
    auto thresholdRows = [&](size_t top, size_t rows, size_t first, size_t last, float* out) {
        NoiseCascade cascade(*this, w, rows);
        float* sums = static_cast<float*>(std::malloc(kSumRows * w * sizeof(float)));
        if (!cascade.valid() || !sums) {
            std::free(sums);
            return false;
        }
        cascade.run(
            plane + top * w,
            [&](int level, size_t y, const float* source, const float* lp) {
                if (top + y < first || top + y >= last)
                    return;
                float* rowSum = sums + (y % kSumRows) * w;
                thresholdDetails(source, lp, w, t[level], shrink[level], keptFraction, rowSum, level != 0);
            },
            [&](size_t y, const float* lp) {
                if (top + y < first || top + y >= last)
                    return;
                float* rowSum = sums + (y % kSumRows) * w;
                vdsp::add(rowSum, lp, rowSum, w);
                vdsp::scale(rowSum, 100.0f, out + (top + y) * w, w);
            });
        std::free(sums);
        return true;
    };
    auto computeThresholds = [&](const double(*sum)[5], const uint64_t(*count)[5]) {
        for (int level = 0; level < kNoiseLevels; ++level) {
            for (int band = 0; band < 5; ++band) {
                t[level][band]
                    = float(std::sqrt(sum[level][band] / double(count[level][band] + 1)) * threshold);
                shrink[level][band] = t[level][band] - t[level][band] * keptFraction;
            }
        }
    };

    double sum[kNoiseLevels][5] = {};
    uint64_t count[kNoiseLevels][5] = {};
    // Rows of the plane that a row's low passes and details read above and below it, through all levels.
    constexpr size_t kReach = (size_t(1) << kNoiseLevels) - 1;
    if (BandRunner::bandCount(h, kNoiseStripRows) < 2) {
        // One stream over the whole plane, its result written back in place.
        if (!estimateRows(0, h, 0, h, [&](int level, size_t, const float* source, const float* lp) {
                estimateNoise(source, lp, w, thold[level], sum[level], count[level]);
            }))
            return;
        computeThresholds(sum, count);
        thresholdRows(0, h, 0, h, plane);
        return;
    }

    // In bands of rows: each band streams its rows with kReach rows around them, as a plane
    // of its own. The rows it keeps get the values of one stream over the whole plane: only
    // the rows around them see the band's ends mirrored. Each row's sums are kept apart and
    // added up in row order afterwards, as one stream adds them.
    std::vector<double> rowSums(h * kNoiseLevels * 5, 0.0);
    std::vector<uint64_t> rowCounts(h * kNoiseLevels * 5, 0);
    std::atomic<bool> failed { false };
    BandRunner::run(h, kNoiseStripRows, [&](size_t first, size_t last) {
        const size_t top = first > kReach ? first - kReach : 0;
        const size_t bottom = std::min(h, last + kReach);
        if (!estimateRows(top, bottom - top, first, last,
                [&](int level, size_t row, const float* source, const float* lp) {
                    const size_t at = (row * kNoiseLevels + size_t(level)) * 5;
                    estimateNoise(source, lp, w, thold[level], &rowSums[at], &rowCounts[at]);
                }))
            failed = true;
    });
    if (failed)
        return;
    for (size_t row = 0; row < h; ++row) {
        for (int level = 0; level < kNoiseLevels; ++level) {
            const size_t at = (row * kNoiseLevels + size_t(level)) * 5;
            for (int band = 0; band < 5; ++band) {
                sum[level][band] += rowSums[at + band];
                count[level][band] += rowCounts[at + band];
            }
        }
    }
    computeThresholds(sum, count);
    // The bands read the plane while others write their results, so results go to a plane of their own.
    float* result = static_cast<float*>(std::malloc(n * sizeof(float)));
    if (result) {
        BandRunner::run(h, kNoiseStripRows, [&](size_t first, size_t last) {
            const size_t top = first > kReach ? first - kReach : 0;
            const size_t bottom = std::min(h, last + kReach);
            if (!thresholdRows(top, bottom - top, first, last, result))
                failed = true;
        });
        if (!failed) {
            BandRunner::run(h, kNoiseStripRows, [&](size_t first, size_t last) {
                std::memcpy(plane + first * w, result + first * w, (last - first) * w * sizeof(float));
            });
        }
        std::free(result);
        if (!failed)
            return;
    }
    // Without room for the results beside the plane, one stream writes them in place.
    thresholdRows(0, h, 0, h, plane);
}

} // namespace GLMCPP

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
    p->source = image;
    p->destination = image;
    p->preset = preset;
    p->isoSpeed = float(isoSpeed);
    p->scaleFactor = 1.0f;
    return p;
}
