/*
 * Checks the values that automatic analysis stores in a processing preset, mostly from histograms
 * written by hand, so that each expected number can be worked out from pixel counts. A test builds
 * an image record, sets the automatic flags and any manual values in a preset, and runs the
 * analysis, which writes its results into that same preset. Some tests call single steps of the
 * processor directly to pin down the clipping limits, the tone shares and the histogram shift. The
 * order inside a run matters and is tested: saturation is measured after colour correction, and
 * noise after exposure and shadows.
 */
#include "engine/Image.h"
#include "engine/ImageProcessor.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <utility>
#include <vector>

namespace {

using GLMCPP::ImageProcessor;
using GLMCPP::ProcessingPreset;
using Bins = std::vector<std::pair<int, uint32_t>>;

// A record whose Lab planes exist and whose histograms are given directly, so that each case
// states the distribution it is about. Unnamed histograms hold every pixel in the neutral bin.
std::unique_ptr<Image> recordWithHistograms(
    uint32_t width, uint32_t height, const Bins& histL, const Bins& histA = {}, const Bins& histB = {})
{
    // The planes are zeroed and do not match the histograms, so the expected values hold only
    // while the analysis uses histograms that already exist and does not rebuild them from the
    // planes.
    auto img = std::make_unique<Image>(width, height);
    EXPECT_TRUE(img->allocateLab());
    const size_t n = img->pixelCount();
    std::memset(img->L, 0, n * sizeof(float));
    std::memset(img->a, 0, n * sizeof(float));
    std::memset(img->b, 0, n * sizeof(float));
    EXPECT_TRUE(img->allocateLabHistograms());
    // Counts are added to what a bin holds, so the histograms must start at zero. The given counts
    // should sum to width times height, because shares are taken of the pixel count; nothing here
    // checks that.
    auto fill = [n](uint32_t* hist, const Bins& bins, int neutral) {
        if (bins.empty())
            hist[neutral] = uint32_t(n);
        for (auto [bin, count] : bins)
            hist[bin] += count;
    };
    // The neutral bin is 0 for L but 128 for a and b, whose bins are offset so that 128 means no
    // colour.
    fill(img->histL, histL, 0);
    fill(img->histA, histA, 128);
    fill(img->histB, histB, 128);
    return img;
}

// Runs the whole analysis once and leaves the results in preset, which the processor reaches
// through a pointer. Flags and manual values must therefore be set before the call. An ISO of 0
// gives no noise reduction.
void analyse(Image* img, ProcessingPreset& preset, int iso = 0)
{
    std::unique_ptr<ImageProcessor> proc(createImageProcessor(1, img, &preset, iso));
    proc->computeAutoSettings();
}

// Relies on the parameter names actual, expected and name of the function that uses it. The
// semicolon is part of the macro, so its uses carry none.
#define GLM_EXPECT_FIELD(f) EXPECT_EQ(actual.f, expected.f) << name << ": " #f;

// Every field of the record, so that a case also shows which groups were left alone.
void expectSamePreset(const ProcessingPreset& actual, const ProcessingPreset& expected, const char* name)
{
    GLM_EXPECT_FIELD(colorCorrectionAuto)
    GLM_EXPECT_FIELD(autoColorCorrectionCompensation)
    GLM_EXPECT_FIELD(blueYellowShift)
    GLM_EXPECT_FIELD(greenMagentaShift)
    GLM_EXPECT_FIELD(exposureAuto)
    GLM_EXPECT_FIELD(autoExposureCompensation)
    GLM_EXPECT_FIELD(exposure)
    GLM_EXPECT_FIELD(highlights)
    GLM_EXPECT_FIELD(shadows)
    GLM_EXPECT_FIELD(whites)
    GLM_EXPECT_FIELD(blacks)
    GLM_EXPECT_FIELD(contrastAuto)
    GLM_EXPECT_FIELD(autoContrastCompensation)
    GLM_EXPECT_FIELD(contrast)
    GLM_EXPECT_FIELD(clarity)
    GLM_EXPECT_FIELD(saturationAuto)
    GLM_EXPECT_FIELD(autoSaturationCompensation)
    GLM_EXPECT_FIELD(autoSaturationPreserveSkinColors)
    GLM_EXPECT_FIELD(saturation)
    GLM_EXPECT_FIELD(saturationSkinColors)
    GLM_EXPECT_FIELD(sharpeningAuto)
    GLM_EXPECT_FIELD(autoSharpeningCompensation)
    GLM_EXPECT_FIELD(sharpening)
    GLM_EXPECT_FIELD(luminanceNoiseAuto)
    GLM_EXPECT_FIELD(autoLuminanceNoiseCompensation)
    GLM_EXPECT_FIELD(luminanceNoise)
    GLM_EXPECT_FIELD(colorNoiseAuto)
    GLM_EXPECT_FIELD(autoColorNoiseCompensation)
    GLM_EXPECT_FIELD(colorNoise)
}

// Manual values in every group, so that a group written by mistake shows.
void manualEverywhere(ProcessingPreset& p)
{
    // The values are nonzero and differ from one another, and sharpening is 16 because the
    // analysis would store 15; a step that does write that field is then visible.
    p.greenMagentaShift = 3;
    p.blueYellowShift = -4;
    p.exposure = 7;
    p.highlights = -8;
    p.shadows = 9;
    p.whites = 12;
    p.blacks = -6;
    p.contrast = 11;
    p.clarity = 13;
    p.saturation = 14;
    p.saturationSkinColors = 15;
    p.sharpening = 16;
    p.luminanceNoise = 17;
    p.colorNoise = 18;
}

TEST(AutoSettings, WorkedExamples)
{
    // 10000 pixels: the clipped share of the levels is 10 pixels, so the end bins below keep
    // the white and black points at 100 and 0 and the distribution is exactly as written.
    struct Case {
        // given prepares the preset before the analysis; changes is applied to a copy of that
        // prepared preset and lists just the fields the run may alter.
        const char* name;
        Bins histL;
        int iso;
        std::function<void(ProcessingPreset&)> given;
        std::function<void(ProcessingPreset&)> changes;
    };
    // With the points at 0 and 100, bin 0 counts as lows, bin 50 as mids and bin 100 as highs, so
    // the counts divided by 100 are the percentages in the names.
    const Case cases[] = {
        { "highs 95 %, lows 1 %", { { 0, 100 }, { 50, 400 }, { 100, 9500 } }, 0,
            [](auto& p) { p.exposureAuto = true; },
            [](auto& p) {
                p.exposure = -20;
                p.highlights = -50;
                p.shadows = 0;
            } },
        { "lows 85 %, mids 10 %, highs 5 %", { { 0, 8500 }, { 50, 1000 }, { 100, 500 } }, 0,
            [](auto& p) { p.exposureAuto = true; },
            [](auto& p) {
                p.exposure = 60;
                p.highlights = -60;
                p.shadows = 50;
            } },
        // A share exactly on a threshold does not pass a strict rule.
        { "lows exactly 60 %, highs 10 %", { { 0, 6000 }, { 50, 3000 }, { 100, 1000 } }, 0,
            [](auto& p) { p.exposureAuto = true; },
            [](auto& p) {
                p.exposure = 20;
                p.highlights = -20;
                p.shadows = 25;
            } },
        { "lows exactly 30 %, highs 40 %", { { 0, 3000 }, { 50, 3000 }, { 100, 4000 } }, 0,
            [](auto& p) { p.exposureAuto = true; },
            [](auto& p) {
                p.exposure = 0;
                p.highlights = -10;
                p.shadows = 5;
            } },
        { "ISO 3200, exposure 10, shadows 5", { { 50, 10000 } }, 3200,
            [](auto& p) {
                // ISO 3200 alone stores 30; exposure 10 and shadows 5 each add 10, which makes 50
                // for both noise fields.
                p.luminanceNoiseAuto = true;
                p.colorNoiseAuto = true;
                p.exposure = 10;
                p.shadows = 5;
            },
            [](auto& p) {
                p.luminanceNoise = 50;
                p.colorNoise = 50;
            } },
        { "ISO 800, exposure 10, shadows 5: strength 1.4 stores 35", { { 50, 10000 } }, 800,
            [](auto& p) {
                p.luminanceNoiseAuto = true;
                p.exposure = 10;
                p.shadows = 5;
            },
            [](auto& p) { p.luminanceNoise = 35; } },
        { "ISO 200, exposure 0, shadows 0", { { 50, 10000 } }, 200,
            [](auto& p) {
                p.luminanceNoiseAuto = true;
                p.colorNoiseAuto = true;
            },
            [](auto& p) {} },
        { "only the sharpening flag", { { 0, 8500 }, { 50, 1000 }, { 100, 500 } }, 6400,
            [](auto& p) {
                // The dark histogram and ISO 6400 would change exposure and noise if those groups
                // ran, so the manual values surviving shows that a group without its flag is
                // skipped.
                manualEverywhere(p);
                p.sharpeningAuto = true;
            },
            [](auto& p) { p.sharpening = 15; } },
        { "contrast with mids over half", { { 10, 4000 }, { 50, 6000 } }, 0,
            [](auto& p) { p.contrastAuto = true; },
            [](auto& p) {
                // Bin 50 holds 60 % of the pixels, which is over half and gives contrast 80. The
                // next case holds exactly 50 % and falls to 40, so the comparison is strict.
                // Clarity is 10 in both.
                p.contrast = 80;
                p.clarity = 10;
            } },
        { "contrast with mids at half", { { 10, 5000 }, { 50, 5000 } }, 0,
            [](auto& p) { p.contrastAuto = true; },
            [](auto& p) {
                p.contrast = 40;
                p.clarity = 10;
            } },
    };
    for (const Case& c : cases) {
        auto img = recordWithHistograms(100, 100, c.histL);
        ProcessingPreset actual;
        c.given(actual);
        // The copy is taken after given has run, so flags and manual values are expected to come
        // through unchanged unless changes names them.
        ProcessingPreset expected = actual;
        c.changes(expected);
        analyse(img.get(), actual, c.iso);
        expectSamePreset(actual, expected, c.name);
    }
}

TEST(AutoSettings, NoiseFollowsIsoAndTheValuesAnalysedBeforeIt)
{
    // The pairs 399 and 400, 599 and 600, and 3199 and 3200 sit on either side of a step in the
    // ISO scale. At ISO 2000 the base is 25; exposure 2 with shadows 1 gives 35, and with shadows
    // 2 gives 45. The addition does not grow with the values: 100 and 100 at ISO 6400 still add 20
    // to 40. Without a base, as at ISO 0, nothing is added.
    struct Case {
        int iso, exposure, shadows, stored;
    };
    const Case cases[] = {
        { 0, 0, 0, 0 },
        { 399, 0, 0, 0 },
        { 400, 0, 0, 5 },
        { 599, 0, 0, 5 },
        { 600, 0, 0, 10 },
        { 800, 0, 0, 15 },
        { 1200, 0, 0, 20 },
        { 2000, 0, 0, 25 },
        { 3199, 0, 0, 25 },
        { 3200, 0, 0, 30 },
        { 6400, 0, 0, 40 },
        { 2000, 2, 1, 35 },
        { 2000, 2, 2, 45 },
        { 6400, 100, 100, 60 },
        { 0, 1, 1, 0 },
    };
    for (const Case& c : cases) {
        auto img = recordWithHistograms(10, 10, { { 50, 100 } });
        ProcessingPreset p;
        p.luminanceNoiseAuto = true;
        p.colorNoiseAuto = true;
        p.exposure = c.exposure;
        p.shadows = c.shadows;
        analyse(img.get(), p, c.iso);
        EXPECT_EQ(p.luminanceNoise, c.stored) << "ISO " << c.iso << " exposure " << c.exposure;
        EXPECT_EQ(p.colorNoise, c.stored) << "ISO " << c.iso << " exposure " << c.exposure;
    }

    // With exposure analysed in the same run, the noise step reads the analysed value.
    auto dark = recordWithHistograms(100, 100, { { 0, 8500 }, { 50, 1000 }, { 100, 500 } });
    // This histogram yields exposure 60 and shadows 50, so the base of 5 for ISO 400 rises by 20
    // to 25. A noise step that ran first would see zeros and store 5. Colour noise stays 0 because
    // its flag is not set.
    ProcessingPreset p;
    p.exposureAuto = true;
    p.luminanceNoiseAuto = true;
    analyse(dark.get(), p, 400);
    EXPECT_EQ(p.exposure, 60);
    EXPECT_EQ(p.luminanceNoise, 25);
    EXPECT_EQ(p.colorNoise, 0);
}

TEST(AutoSettings, LevelsClippingLimits)
{
    // Each limit is the first bin, scanning inwards from its end, where the running sum reaches
    // the clipped share. In the second case black passes 5 at bin 3 and reaches 15 at bin 7, while
    // white passes 4 at bin 98 and reaches 24 at bin 90. For 999 pixels the share 0.999 truncates
    // to 0, so the end bins qualify at once although they are empty.
    struct Case {
        const char* name;
        uint32_t width, height;
        Bins histL;
        int white, black;
    };
    // 10000 pixels clip 10 at each end; 999 pixels clip none.
    const Case cases[] = {
        { "999 pixels", 999, 1, { { 20, 990 }, { 80, 9 } }, 100, 0 },
        { "limits inside", 100, 100, { { 3, 5 }, { 7, 10 }, { 50, 9961 }, { 90, 20 }, { 98, 4 } }, 90, 7 },
        { "sum reaches the limit exactly", 100, 100, { { 1, 4 }, { 2, 6 }, { 50, 9980 }, { 99, 10 } }, 99,
            2 },
        { "everything in the top bin", 100, 100, { { 100, 10000 } }, 100, 100 },
        { "white scan meets the black point", 100, 100, { { 40, 10000 } }, 40, 40 },
    };
    for (const Case& c : cases) {
        auto img = recordWithHistograms(c.width, c.height, c.histL);
        ProcessingPreset p;
        std::unique_ptr<ImageProcessor> proc(createImageProcessor(1, img.get(), &p, 0));
        // Starting from -1, which is no bin, shows that both outputs are written even when the
        // limits coincide.
        int white = -1, black = -1;
        proc->computeAutoLevelsClippingLimits(img->histL, &white, &black, 100, 0.001f);
        EXPECT_EQ(white, c.white) << c.name;
        EXPECT_EQ(black, c.black) << c.name;
    }

    // The levels step stores the limits as points: white 90 and black 7 become 40 and -28;
    // far limits clamp to the stored range (white point 75, black point 25).
    auto inside
        = recordWithHistograms(100, 100, { { 3, 5 }, { 7, 10 }, { 50, 9961 }, { 90, 20 }, { 98, 4 } });
    auto narrow = recordWithHistograms(100, 100, { { 40, 10000 } });
    ProcessingPreset p;
    std::unique_ptr<ImageProcessor> proc(createImageProcessor(1, inside.get(), &p, 0));
    proc->computeAutoLevels();
    // One L step is stored as four units: (100 - 90) * 4 = 40 for white and -7 * 4 = -28 for
    // black.
    EXPECT_EQ(p.whites, 40);
    EXPECT_EQ(p.blacks, -28);
    // The levels step measures the record that destination points to, so the same processor can go
    // on to a second one. Both limits at 40 would store 240 and -160, which clamp to 100 and -100
    // and replace the earlier results.
    proc->destination = narrow.get();
    proc->computeAutoLevels();
    EXPECT_EQ(p.whites, 100);
    EXPECT_EQ(p.blacks, -100);
}

TEST(AutoSettings, ToneDistributionFollowsThePoints)
{
    // One pixel in each of the bins 0..99 and one in 100.
    Bins every;
    // With one pixel per bin, each share is simply the number of bins in a zone divided by 101.
    for (int bin = 0; bin <= 100; ++bin)
        every.push_back({ bin, 1 });
    auto img = recordWithHistograms(101, 1, every);
    ProcessingPreset p;
    std::unique_ptr<ImageProcessor> proc(createImageProcessor(1, img.get(), &p, 0));
    double high = 0, mid = 0, low = 0;
    proc->computeLabLTonesDistribution(&high, &mid, &low);
    // With the default points 0 and 100 the zones split at 30 and 70: bins 0..29, 30..69 and
    // 70..100.
    EXPECT_DOUBLE_EQ(low, 30.0 / 101 * 100);
    EXPECT_DOUBLE_EQ(mid, 40.0 / 101 * 100);
    EXPECT_DOUBLE_EQ(high, 31.0 / 101 * 100);

    // White point 90, black point 10: range 0.8, bins 0..33, 34..65 and 66..100.
    p.setWhitePoint(90);
    // The processor reads the points from the preset at each call, so changing them after its
    // creation takes effect. The splits move to 10 + 0.3 * 80 = 34 and 10 + 0.7 * 80 = 66, and
    // bins outside the points still count as lows or highs.
    p.setBlackPoint(10);
    proc->computeLabLTonesDistribution(&high, &mid, &low);
    EXPECT_DOUBLE_EQ(low, 34.0 / 101 * 100);
    EXPECT_DOUBLE_EQ(mid, 32.0 / 101 * 100);
    EXPECT_DOUBLE_EQ(high, 35.0 / 101 * 100);
}

TEST(AutoSettings, ColourCorrectionShiftsTheHistogramsItMeasures)
{
    // The stored shift is minus twice the mean distance from bin 128, truncated towards zero and
    // limited to 50. The blue cast averages -9.5, which becomes -9 and stores 18; an a count at
    // 198 is 70 away, so it moves by only 50 to 148 and stores -100.
    struct Case {
        const char* name;
        Bins histA, histB;
        int greenMagenta, blueYellow;
        int aFrom, aTo; // a bin whose count moves, and where it goes
    };
    const Case cases[] = {
        { "neutral gray", { { 128, 100 } }, { { 128, 100 } }, 0, 0, 128, 128 },
        // 40 pixels at +7, 60 at +8: mean 7.6 truncates to 7.
        { "a averaging 7.6", { { 135, 40 }, { 136, 60 } }, { { 128, 100 } }, -14, 0, 136, 129 },
        { "blue cast", { { 128, 100 } }, { { 118, 50 }, { 119, 50 } }, 0, 18, 128, 128 },
        { "cast over 50", { { 198, 100 } }, { { 60, 100 } }, -100, 100, 198, 148 },
    };
    for (const Case& c : cases) {
        auto img = recordWithHistograms(10, 10, { { 50, 100 } }, c.histA, c.histB);
        ProcessingPreset p;
        p.colorCorrectionAuto = true;
        // The count has to be read before the analysis, which shifts the histogram in place.
        const uint32_t moving = img->histA[c.aFrom];
        analyse(img.get(), p);
        EXPECT_EQ(p.greenMagentaShift, c.greenMagenta) << c.name;
        EXPECT_EQ(p.blueYellowShift, c.blueYellow) << c.name;
        EXPECT_EQ(img->histA[c.aTo], moving) << c.name;
        // The shift may move counts but must not lose any, so the b histogram still adds up to the
        // 100 pixels.
        uint32_t total = 0;
        for (size_t i = 0; i < Image::kABBins; ++i)
            total += img->histB[i];
        EXPECT_EQ(total, 100u) << c.name;
    }
    // Shifted by +50, the b counts at bin 60 land in 110.
    auto img = recordWithHistograms(10, 10, { { 50, 100 } }, { { 198, 100 } }, { { 60, 100 } });
    ProcessingPreset p;
    p.colorCorrectionAuto = true;
    analyse(img.get(), p);
    EXPECT_EQ(img->histB[110], 100u);
}

TEST(AutoSettings, HistogramShiftPilesCountsOntoTheEndBins)
{
    uint32_t hist[256] = {};
    // Shifting by -20 sends bin 10 below zero, so its 2 join the 1 already in bin 0, while 30
    // moves to 10 and 250 to 230. Shifting back by 30 does not separate them again: the 3 move
    // together to bin 30, and 230 would land at 260 but stops at 255.
    hist[0] = 1;
    hist[10] = 2;
    hist[30] = 4;
    hist[250] = 8;
    ImageProcessor::shiftHistogram(hist, -20);
    EXPECT_EQ(hist[0], 3u);
    EXPECT_EQ(hist[10], 4u);
    EXPECT_EQ(hist[230], 8u);
    ImageProcessor::shiftHistogram(hist, 30);
    EXPECT_EQ(hist[30], 3u);
    EXPECT_EQ(hist[40], 4u);
    EXPECT_EQ(hist[255], 8u);
    uint32_t total = 0;
    for (uint32_t c : hist)
        total += c;
    EXPECT_EQ(total, 15u);
}

TEST(AutoSettings, SaturationFromTheChromaExtent)
{
    // The extent is the greatest distance from bin 128 of an occupied bin in either histogram, and
    // a single pixel is enough to set it. Extents up to 60 store 61 here, 100 stores 14, and 124
    // or more stores 0.
    struct Case {
        const char* name;
        Bins histA, histB;
        bool colourToo;
        int stored;
    };
    const Case cases[] = {
        { "neutral", {}, {}, false, 61 },
        { "extent 124", { { 128 - 124, 1 }, { 128, 99 } }, {}, false, 0 },
        { "extent 125", {}, { { 128 + 125, 1 }, { 128, 99 } }, false, 0 },
        { "extent 128", { { 0, 1 }, { 128, 99 } }, {}, false, 0 },
        { "extent 100", { { 128 + 100, 1 }, { 128, 99 } }, { { 128 + 30, 100 } }, false, 14 },
        { "extent 60", { { 128 + 60, 100 } }, {}, false, 61 },
        // A cast of +80 is corrected by 50: the corrected extent 50 is measured, not 100.
        { "extent after the colour correction", { { 128 + 60, 50 }, { 128 + 100, 50 } }, {}, true, 61 },
        { "same cast uncorrected", { { 128 + 60, 50 }, { 128 + 100, 50 } }, {}, false, 14 },
    };
    for (const Case& c : cases) {
        auto img = recordWithHistograms(10, 10, { { 50, 100 } }, c.histA, c.histB);
        ProcessingPreset p;
        p.saturationAuto = true;
        // With correction on, the mean of +80 is cut to a shift of 50, so the counts at +60 and
        // +100 move to +10 and +50 before the extent is taken.
        p.colorCorrectionAuto = c.colourToo;
        analyse(img.get(), p);
        EXPECT_EQ(p.saturation, c.stored) << c.name;
        EXPECT_EQ(p.saturationSkinColors, c.stored) << c.name;
    }
}

TEST(AutoSettings, StopsBeforeAnyStepWithoutPixelsOrPlanes)
{
    // Sharpening 15 and the noise values for ISO 6400 need no pixel data, so these flags would
    // show a run that carried on past the missing image.
    ProcessingPreset all;
    all.colorCorrectionAuto = all.exposureAuto = all.contrastAuto = all.saturationAuto = true;
    all.sharpeningAuto = all.luminanceNoiseAuto = all.colorNoiseAuto = true;

    Image empty(0, 0);
    empty.allocateRgb();
    ProcessingPreset p = all;
    analyse(&empty, p, 6400);
    expectSamePreset(p, all, "no pixels");

    // Neither planes nor RGB were allocated, so there is nothing to convert, and the analysis must
    // not leave empty planes behind.
    Image noRgb(4, 4);
    p = all;
    analyse(&noRgb, p, 6400);
    expectSamePreset(p, all, "neither planes nor RGB");
    EXPECT_FALSE(noRgb.hasLabPlanes());
}

TEST(AutoSettings, MakesThePlanesFromRgbAndLeavesThemUnchanged)
{
    // 40 x 40 of mid gray: L about 53.4, no colour.
    Image img(40, 40);
    ASSERT_TRUE(img.allocateRgb());
    std::memset(img.rgba, 128, img.pixelCount() * 4);
    ProcessingPreset p;
    p.colorCorrectionAuto = p.exposureAuto = p.contrastAuto = p.saturationAuto = true;
    analyse(&img, p);
    ASSERT_TRUE(img.hasLabWithHistograms());
    // A copy is needed because the second analysis works on the same record. The comparison is
    // exact: analysis stores values in the preset but must not apply them to the plane, even when
    // the preset already holds results from the first run.
    const std::vector<float> L(img.L, img.L + img.pixelCount());
    EXPECT_EQ(p.greenMagentaShift, 0);
    EXPECT_EQ(p.blueYellowShift, 0);
    // Every pixel in bin 53: black and white points both 53, stored clamped.
    EXPECT_EQ(p.whites, 100);
    // White would be (100 - 53) * 4 = 188 and black -53 * 4 = -212, both beyond the stored range
    // of 100 either way.
    EXPECT_EQ(p.blacks, -100);
    EXPECT_EQ(p.saturation, 61);
    EXPECT_EQ(p.clarity, 10);
    analyse(&img, p);
    EXPECT_EQ(std::vector<float>(img.L, img.L + img.pixelCount()), L);
}

} // namespace
