// The automatic analysis of a photo: every value here is read from the Lab
// histograms (and the ISO speed); the thresholds and tables are the product's
// look and are kept exactly.
#include "engine/ImageProcessor.h"
#include "engine/ValueRange.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace GLMCPP {

bool ImageProcessor::computeAutoSettings()
{
    // A record without pixels has no distribution to measure (every share would divide by zero).
    if (!destination || !preset || destination->pixelCount() == 0)
        return false;
    if (!ensureLabPlanes())
        return false;
    if (!destination->hasLabWithHistograms() && !destination->computeLabHistograms())
        return false;

    // Later steps read the preset as the earlier ones left it.
    if (preset->colorCorrectionAuto)
        computeAutoColorCorrection();
    if (preset->exposureAuto) {
        computeAutoLevels();
        computeAutoExposure();
    }
    if (preset->contrastAuto)
        computeAutoContrast();
    if (preset->saturationAuto)
        computeAutoSaturation();
    if (preset->sharpeningAuto)
        preset->setSharpening(1.5f);
    if (preset->luminanceNoiseAuto || preset->colorNoiseAuto)
        computeAutoNoiseReduction();
    return true;
}

void ImageProcessor::computeAutoColorCorrection()
{
    const double pixels = double(destination->pixelCount());
    auto meanOffset = [pixels](const uint32_t* hist) {
        int64_t sum = 0;
        for (int bin = 0; bin < 256; ++bin)
            sum += int64_t(hist[bin]) * (bin - 128);
        return int(std::trunc(double(sum) / pixels));
    };
    const int meanA = meanOffset(destination->histA);
    const int meanB = meanOffset(destination->histB);
    preset->setGreenMagentaShift(float(-meanA));
    preset->setBlueYellowShift(float(-meanB));

    // The saturation step must measure the colours as processing will leave them.
    shiftHistogram(destination->histA, int(preset->getGreenMagentaShift()));
    shiftHistogram(destination->histB, int(preset->getBlueYellowShift()));
}

void ImageProcessor::shiftHistogram(uint32_t* histogram, int shift)
{
    if (!histogram || shift == 0)
        return;
    uint32_t moved[256] = {};
    for (int bin = 0; bin < 256; ++bin)
        moved[std::clamp(bin + shift, 0, 255)] += histogram[bin];
    std::memcpy(histogram, moved, sizeof(moved));
}

int ImageProcessor::chromaExtent(const uint32_t* histogram)
{
    int extent = 0;
    for (int bin = 0; bin < 256; ++bin) {
        if (histogram[bin] != 0)
            extent = std::max(extent, std::abs(bin - 128));
    }
    return extent;
}

void ImageProcessor::computeAutoLevels()
{
    int white = 100;
    int black = 0;
    computeAutoLevelsClippingLimits(destination->histL, &white, &black, 100, 0.001f);
    preset->setWhitePoint(float(white));
    preset->setBlackPoint(float(black));
}

void ImageProcessor::computeAutoLevelsClippingLimits(const uint32_t* histogram, int* whitesClippingValue,
    int* blacksClippingValue, int lastIndex, float clipFraction) const
{
    assert(whitesClippingValue && blacksClippingValue && histogram);
    const uint64_t limit = uint64_t(float(destination->pixelCount()) * clipFraction);

    uint64_t sum = 0;
    int black = lastIndex;
    for (int bin = 0; bin < lastIndex; ++bin) {
        sum += histogram[bin];
        if (sum >= limit) {
            black = bin;
            break;
        }
    }
    *blacksClippingValue = black;
    if (black >= lastIndex) {
        *whitesClippingValue = lastIndex;
        return;
    }

    sum = 0;
    int white = black;
    for (int bin = lastIndex; bin > black; --bin) {
        sum += histogram[bin];
        if (sum >= limit) {
            white = bin;
            break;
        }
    }
    *whitesClippingValue = white;
}

void ImageProcessor::computeLabLTonesDistribution(double* highTones, double* midTones, double* lowTones) const
{
    assert(highTones && midTones && lowTones);
    const float white = preset->getWhitePoint();
    const float black = preset->getBlackPoint();
    const float range = (white - black) / 100.0f;
    // The thresholds are whole bins; the stored points keep them inside the histogram, the
    // clamp only guards records written outside the accessors.
    const int last = int(Image::kLBins) - 1;
    const int low = std::clamp(int(std::trunc(std::trunc(30.0f * range) + black)), 0, last + 1);
    const int high = std::clamp(int(std::trunc(std::trunc(70.0f * range) + black)), 0, last + 1);

    const uint32_t* hist = destination->histL;
    uint64_t lows = 0, mids = 0, highs = 0;
    for (int bin = 0; bin < low; ++bin)
        lows += hist[bin];
    for (int bin = low; bin < high; ++bin)
        mids += hist[bin];
    for (int bin = std::max(low, high); bin <= last; ++bin)
        highs += hist[bin];

    // Shares in double, the count scaled before the division: a share exactly on a
    // threshold of the rules stays exactly on it.
    const double pixels = double(destination->pixelCount());
    *lowTones = double(lows) * 100.0 / pixels;
    *midTones = double(mids) * 100.0 / pixels;
    *highTones = double(highs) * 100.0 / pixels;
}

void ImageProcessor::computeAutoExposure()
{
    double H = 0, M = 0, Lo = 0;
    computeLabLTonesDistribution(&H, &M, &Lo);

    float e;
    if (M < 50.0f && H < 40.0f) {
        e = 10.0f;
        if (H < 33.3 && Lo > 50.0f)
            e = 20.0f;
        if (H < 25.0f && Lo > 60.0f)
            e = 40.0f;
        if (H < 20.0f && Lo > 70.0f)
            e = 50.0f;
        if (H < 10.0f && Lo > 80.0f)
            e = 60.0f;
    } else {
        e = 0.0f;
        if (H > 50.0f && Lo < 5.0f)
            e = H > 70.0f ? -10.0f : -5.0f;
        if (H > 90.0f && Lo < 2.0f)
            e = -20.0f;
    }
    preset->setExposure(e);

    float highlights = 0.0f;
    if (H > 20.3)
        highlights = H > 70.0f ? -50.0f : (H > 45.0f ? -30.0f : -10.0f);
    if (e > 0.0f)
        highlights -= e;
    preset->setHighlights(highlights);

    float shadows = 0.0f;
    if (Lo > 10.0f)
        shadows = 5.0f;
    if (Lo > 30.0f && M + Lo > 50.0f)
        shadows = 10.0f;
    if (Lo > 40.0f && M + Lo > 60.0f)
        shadows = 15.0f;
    if (Lo > 50.0f && M + Lo > 70.0f)
        shadows = 25.0f;
    if (Lo > 80.0f && M + Lo > 90.0f)
        shadows = 50.0f;
    preset->setShadows(shadows);
}

void ImageProcessor::computeAutoContrast()
{
    double H = 0, M = 0, Lo = 0;
    computeLabLTonesDistribution(&H, &M, &Lo);
    preset->setContrast(M > 50.0f ? 80.0f : 40.0f);
    preset->setClarity(0.2f);
}

void ImageProcessor::computeAutoSaturation()
{
    const int extent = std::max(chromaExtent(destination->histA), chromaExtent(destination->histB));
    float factor = 1.0f;
    if (extent <= 124) {
        const float k = float(std::min(125 - extent, 65));
        factor = (128.0f / (128.0f - k) - 1.0f) * 0.6f + 1.0f;
    }
    preset->setSaturation(factor);
    preset->setSaturationSkinColors(factor);
}

void ImageProcessor::computeAutoNoiseReduction()
{
    const float iso = isoSpeed;
    int v = 0;
    if (iso >= 6400.0f)
        v = 40;
    else if (iso >= 3200.0f)
        v = 30;
    else if (iso >= 2000.0f)
        v = 25;
    else if (iso >= 1200.0f)
        v = 20;
    else if (iso >= 800.0f)
        v = 15;
    else if (iso >= 600.0f)
        v = 10;
    else if (iso >= 400.0f)
        v = 5;
    if (preset->getExposure() >= 2.0f)
        v += 10;
    if (preset->getShadows() >= 2.0f)
        v += 10;

    // The strength is v / 25 in engine units, which stores v. Through the float setter 35 and 45
    // would store 34 and 44 (1.4f and 1.8f lie just below), so the user value is written directly.
    const int stored = Ranges::luminanceNoise.clamp(v);
    if (preset->luminanceNoiseAuto)
        preset->luminanceNoise = stored;
    if (preset->colorNoiseAuto)
        preset->colorNoise = stored;
}

} // namespace GLMCPP
