/*
 * Runs a creative effect on an Image's Lab planes and supplies the plane arithmetic that effects
 * share. createEffect picks the subclass from the preset's type, and run puts the subclass's apply
 * between the conversion to Lab and the conversion back to RGB. Adjustments and blurs go to a
 * short-lived SIMD processor working on the destination. The plane operations and blends cover
 * planeSize elements, so a layer handed to them must hold at least that many floats.
 */
#include "engine/Effect.h"

#include "engine/CharcoalDrawing.h"
#include "engine/Grain.h"
#include "engine/ImageProcessor.h"
#include "engine/InvertColors.h"
#include "engine/InvertLightness.h"
#include "engine/Monochrome.h"
#include "engine/MysticGlow.h"
#include "engine/Negative.h"
#include "engine/Texture.h"
#include "engine/Vignetting.h"
#include "platform/vdsp/VectorOps.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace GLMCPP {

Effect::Effect(const EffectPreset* p, Image* src, Image* dst)
    : source(src)
    , destination(dst)
    , preset(p)
{
}

bool Effect::run()
{
    // Passing false asks for a conversion even when planes already exist, so the effect starts
    // from the current pixels.
    if (needsLab && (!source || !source->convertRgbToLab(false)))
        return false;
    // A destination without planes (a caller that passed two different records)
    // has nothing to work on; an empty picture has nothing to change.
    bool ok = preset && destination && destination->hasLabPlanes();
    if (ok && destination->pixelCount() != 0)
        ok = apply();
    // The pixels are rebuilt even after apply failed; the call stands left of && so that an
    // earlier failure does not skip it.
    if (needsLab && destination)
        ok = destination->convertLabToRgb(false) && ok;
    return ok;
}

size_t Effect::planeSize() const
{
    if (!destination || !destination->hasLabPlanes())
        return 0;
    return destination->pixelCount();
}

float* Effect::newPlane() const
{
    // run does not call apply for an empty picture, so inside apply a null plane means that memory
    // ran out.
    const size_t n = planeSize();
    if (n == 0)
        return nullptr;
    return static_cast<float*>(std::malloc(n * sizeof(float)));
}

bool Effect::adjust(ProcessingPreset& values) const
{
    std::unique_ptr<ImageProcessor> processor(
        createImageProcessor(ImageProcessorTypeSIMD, destination, &values, 0));
    // createImageProcessor sets the factor to 1, so it must be replaced before process, or radii
    // would be too wide on a reduced picture.
    processor->scaleFactor = scaleFactor;
    return processor->process();
}

bool Effect::blurPass(float* plane, unsigned radius) const
{
    std::unique_ptr<ImageProcessor> processor(
        createImageProcessor(ImageProcessorTypeSIMD, destination, nullptr, 0));
    processor->scaleFactor = scaleFactor;
    return processor->blurPlane(plane, radius);
}

void Effect::applyInvertLightness(Image* image) const
{
    if (!image || !image->L)
        return;
    // Computes 100 - L in place, so 30 becomes 70.
    vdsp::scaleAddScalar(image->L, -1.0f, 100.0f, image->L, image->pixelCount());
}

void Effect::negatePlane(float* plane) const
{
    vdsp::scale(plane, -1.0f, plane, planeSize());
}

void Effect::clearPlane(float* plane) const
{
    std::fill(plane, plane + planeSize(), 0.0f);
}

void Effect::scalePlane(float* plane, float factor) const
{
    vdsp::scale(plane, factor, plane, planeSize());
}

void Effect::addPlanes(const float* src, float* target) const
{
    vdsp::add(target, src, target, planeSize());
}

void Effect::clipPlane(float* plane) const
{
    vdsp::clip(plane, 0.0f, 100.0f, plane, planeSize());
}

namespace {

// 100 r limited to 0..100, stored in single precision.
inline float limit100(double r)
{
    const double v = 100.0 * r;
    return float(v < 0.0 ? 0.0 : (v > 100.0 ? 100.0 : v));
}

} // namespace

// L 25 becomes 37.5 under a layer value of 75 and 15.625 under one of 25.
void Effect::softLightBlend(const float* layer) const
{
    float* __restrict L = destination->L;
    const float* __restrict s = layer;
    const size_t n = planeSize();
    for (size_t i = 0; i < n; ++i) {
        const double b = L[i] / 100.0f;
        const double t = s[i] / 100.0f;
        // A lightness below 0 (never made by the conversion) is read as 0 under the root.
        const double r = t < 0.5 ? 2.0 * b * t + b * b * (1.0 - 2.0 * t)
                                 : 2.0 * b * (1.0 - t) + std::sqrt(b > 0.0 ? b : 0.0) * (2.0 * t - 1.0);
        L[i] = limit100(r);
    }
}

// Here the picture's own lightness chooses the formula, not the layer's: with a layer value of 75,
// L 25 becomes 37.5 and L 75 becomes 87.5.
void Effect::overlayBlend(const float* layer) const
{
    float* __restrict L = destination->L;
    const float* __restrict s = layer;
    const size_t n = planeSize();
    for (size_t i = 0; i < n; ++i) {
        const double b = L[i] / 100.0f;
        const double t = s[i] / 100.0f;
        const double r = b < 0.5 ? 2.0 * b * t : 1.0 - 2.0 * (1.0 - b) * (1.0 - t);
        L[i] = limit100(r);
    }
}

// Overlay works on the result of soft light, so L 25 with a layer value of 75 goes to 37.5 and
// then to 56.25.
void Effect::blendLayer(const float* layer, bool intense) const
{
    softLightBlend(layer);
    if (intense)
        overlayBlend(layer);
}

void Effect::replaceWithLayer(const float* layer) const
{
    std::copy(layer, layer + planeSize(), destination->L);
    clearPlane(destination->a);
    clearPlane(destination->b);
}

} // namespace GLMCPP

// The case numbers follow the order of effectTypeNames; a new type needs a name there, a larger
// kEffectTypeCount and a case here.
GLMCPP::Effect* createEffect(const GLMCPP::EffectPreset* preset, Image* source, Image* destination)
{
    if (!preset)
        return nullptr;
    switch (preset->effectType) {
    case 0:
        return new GLMCPP::Monochrome(preset, source, destination);
    case 1:
        return new GLMCPP::CharcoalDrawing(preset, source, destination);
    case 2:
        return new GLMCPP::MysticGlow(preset, source, destination);
    case 3:
        return new GLMCPP::Negative(preset, source, destination);
    case 4:
        return new GLMCPP::InvertColors(preset, source, destination);
    case 5:
        return new GLMCPP::InvertLightness(preset, source, destination);
    case 6:
        return new GLMCPP::Texture(preset, source, destination);
    case 7:
        return new GLMCPP::Grain(preset, source, destination);
    case 8:
        return new GLMCPP::Vignetting(preset, source, destination);
    default:
        return nullptr;
    }
}
