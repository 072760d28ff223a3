#pragma once

#include "engine/EffectPreset.h"
#include "engine/Image.h"
#include "engine/ProcessingPreset.h"

#include <cstddef>

namespace GLMCPP {

// One render of a creative effect over an Image record's Lab planes. Made by
// createEffect, given its scaleFactor, run once and deleted; it owns none of the
// records it points to. Callers pass the same record as source and destination.
class Effect {
public:
    Effect(const EffectPreset* preset, Image* source, Image* destination);
    virtual ~Effect() = default;
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;

    Image* source = nullptr;
    Image* destination = nullptr;
    const EffectPreset* preset = nullptr;
    // Processed width / full-size width; every radius of an effect is given in
    // full-size pixels and scaled by it.
    float scaleFactor = 1.0f;
    // When set, run converts the source to Lab before and the destination back to RGB after.
    bool needsLab = true;

    // Converts to Lab, applies the effect and rebuilds the pixels. A failed
    // conversion leaves the pixels as they were. False when the conversions or the
    // effect failed, so that the picture is not taken for the effect's.
    bool run();

    // The effect's own change to the destination's Lab planes; only run calls it. False
    // when a working plane could not be allocated (the planes are then left as they are).
    virtual bool apply() = 0;

    // Plane operations over the destination's width x height elements.
    void applyInvertLightness(Image* image) const;
    void negatePlane(float* plane) const;
    void clearPlane(float* plane) const;
    void scalePlane(float* plane, float factor) const;
    void addPlanes(const float* source, float* target) const;
    void clipPlane(float* plane) const;
    // Soft light and overlay of the destination's L with a layer of the same size
    // (both 0..100); a layer of 50 leaves L as it is.
    void softLightBlend(const float* layer) const;
    void overlayBlend(const float* layer) const;
    // Soft light of the layer, then overlay too when intense.
    void blendLayer(const float* layer, bool intense) const;
    // The layer replaces the picture: L becomes the layer, a and b neutral.
    void replaceWithLayer(const float* layer) const;

protected:
    // Element count of the destination's planes; 0 when it has none to work on.
    size_t planeSize() const;
    // Runs the vectorised processor's adjustment groups with values over the
    // destination's Lab planes, which also rebuilds its pixels.
    bool adjust(ProcessingPreset& values) const;
    // Blurs a plane of the destination's size with a radius in full-size pixels.
    bool blurPass(float* plane, unsigned radius) const;
    // A new plane of planeSize() floats (malloc), or null.
    float* newPlane() const;
};

} // namespace GLMCPP

// A new effect of the record's type (0 .. 8) over the two records, with
// scaleFactor 1 and needsLab set; null for any other type. The caller deletes it.
GLMCPP::Effect* createEffect(const GLMCPP::EffectPreset* preset, Image* source, Image* destination);
