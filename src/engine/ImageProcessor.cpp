#include "engine/ImageProcessor.h"

#include "engine/ImageProcessorGPU.h"

#include <cmath>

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

inline float clampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

inline float labInverse(float t)
{
    return t > 0.20689655f ? t * t * t : (t - 0.13793103f) * 0.12841855f;
}

}  // namespace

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

int ImageProcessor::processorType() const { return ImageProcessorTypeBase; }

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

// The operations below are specified with the processing pipeline and the
// detail filters; until they are built they leave the destination unchanged.
void ImageProcessor::process() {}
void ImageProcessor::applyCurvesToLabL(const CurveList&) {}
void ImageProcessor::applyLevelsToLabL() {}
void ImageProcessor::applyColorShiftToLabAB(float, float) {}
void ImageProcessor::applySaturationToLabAB(float) {}
void ImageProcessor::blurPlane(float*, unsigned) {}
void ImageProcessor::sharpenLabL(unsigned, unsigned, float) {}

}  // namespace GLMCPP

GLMCPP::ImageProcessor* createImageProcessor(int type, Image* image, GLMCPP::ProcessingPreset* preset, int isoSpeed)
{
    GLMCPP::ImageProcessor* p = nullptr;
    switch (type) {
    case GLMCPP::ImageProcessorTypeGPU:
        p = new GLMCPP::ImageProcessorGPU();
        break;
    default:
        // The vectorised and OpenCL kinds are added beside this one; until then the base serves.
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
