/*
 * Runs whole presets through the processing pipeline and checks the resulting Lab values, RGB
 * bytes, histograms and return values. A test sets a few preset fields, builds a small record with
 * flatRecord, lets a processor work on it and compares pixels with hand-computed numbers. The
 * parameterised tests repeat this for processor kinds 0 and 1, which must agree within the same
 * tolerances. Detail steps are observed through a spy instead, and the spline behind the tone
 * curves is tested directly.
 */
#include "engine/Image.h"
#include "engine/ImageProcessor.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using GLMCPP::ImageProcessor;
using GLMCPP::ProcessingPreset;

// Pixels 0..127 go through the vectorised kind's block path, 128..129 through its remainder.
constexpr uint32_t kRecordWidth = 130;

// A record whose L plane holds one value everywhere, with a, b at 0 and RGB bytes.
std::unique_ptr<Image> flatRecord(
    float L, float a = 0.0f, float b = 0.0f, uint32_t w = kRecordWidth, uint32_t h = 1)
{
    // No histograms are made here; a test that depends on them has to compute them itself.
    auto img = std::make_unique<Image>(w, h);
    EXPECT_TRUE(img->allocateRgb());
    std::memset(img->rgba, 0, img->pixelCount() * 4);
    EXPECT_TRUE(img->allocateLab());
    for (size_t i = 0; i < img->pixelCount(); ++i) {
        img->L[i] = L;
        img->a[i] = a;
        img->b[i] = b;
    }
    return img;
}

// Works in place, so the caller finds the result in the image it passed and needs a fresh record
// for each run.
void process(int kind, Image* img, ProcessingPreset& preset)
{
    std::unique_ptr<ImageProcessor> proc(createImageProcessor(kind, img, &preset, 0));
    proc->process();
}

// The parameter is the processor kind handed to the factory.
class Pipeline : public testing::TestWithParam<int> { };

TEST_P(Pipeline, ToneCurvesAndLevelsMapLightness)
{
    struct Case {
        const char* name;
        std::function<void(ProcessingPreset&)> set;
        float in, want, tolerance;
    };
    const GLMCPP::Curve brighten = ImageProcessor::exposureCurve(40.0f);
    // The first segment's cubic evaluated half a unit left of its knot, with t = -0.5, t squared =
    // 0.25 and t cubed = -0.125. Lightness below the first knot continues that segment instead of
    // stopping at the knot's value.
    const float belowFirstKnot
        = brighten[0].a + brighten[0].b * -0.5f + brighten[0].c * 0.25f + brighten[0].d * -0.125f;
    // Several expectations can be checked by hand. Exposure -20 scales by 0.8, so 50 gives 40.
    // Contrast -100 pulls towards 50 with slope 0.375: 50 - 20 * 0.375 = 42.5. With the white
    // point at 95, 47.5 * 100 / 95 = 50, and with the black point at 10, (55 - 10) * 100 / 90 =
    // 50. Inputs beyond either point must clamp exactly, hence the zero tolerance.
    const Case cases[] = {
        { "exposure -20", [](auto& p) { p.exposure = -20; }, 100.0f, 80.0f, 1e-4f },
        { "exposure -20", [](auto& p) { p.exposure = -20; }, 50.0f, 40.0f, 1e-4f },
        { "exposure +40", [](auto& p) { p.exposure = 40; }, 0.0f, 10.0f, 1e-4f },
        { "exposure +40", [](auto& p) { p.exposure = 40; }, 50.0f, 69.87f, 0.01f },
        { "exposure +40", [](auto& p) { p.exposure = 40; }, 80.0f, 88.91f, 0.01f },
        { "exposure +40 below the first knot", [](auto& p) { p.exposure = 40; }, -0.5f, belowFirstKnot,
            1e-4f },
        { "contrast +100", [](auto& p) { p.contrast = 100; }, 20.0f, 9.39f, 0.01f },
        { "contrast +100", [](auto& p) { p.contrast = 100; }, 60.0f, 63.29f, 0.01f },
        { "contrast -100", [](auto& p) { p.contrast = -100; }, 30.0f, 42.5f, 1e-3f },
        { "contrast -100", [](auto& p) { p.contrast = -100; }, 70.0f, 57.5f, 1e-3f },
        { "shadows +100", [](auto& p) { p.shadows = 100; }, 2.0f, 12.0f, 1e-4f },
        { "shadows +100", [](auto& p) { p.shadows = 100; }, 10.0f, 30.0f, 1e-4f },
        { "shadows +100", [](auto& p) { p.shadows = 100; }, 70.0f, 70.0f, 1e-4f },
        { "shadows +100", [](auto& p) { p.shadows = 100; }, 100.0f, 100.0f, 1e-4f },
        { "white point 95", [](auto& p) { p.whites = 20; }, 95.0f, 100.0f, 1e-4f },
        { "white point 95", [](auto& p) { p.whites = 20; }, 98.0f, 100.0f, 0.0f },
        { "white point 95", [](auto& p) { p.whites = 20; }, 47.5f, 50.0f, 1e-4f },
        { "black point 10", [](auto& p) { p.blacks = -40; }, 5.0f, 0.0f, 0.0f },
        { "black point 10", [](auto& p) { p.blacks = -40; }, 55.0f, 50.0f, 1e-4f },
    };
    // The curve is 10 at its first knot, so this makes sure the case above can tell extending the
    // curve from clamping to that knot.
    EXPECT_LT(belowFirstKnot, 10.0f);
    for (const Case& c : cases) {
        ProcessingPreset preset;
        c.set(preset);
        auto img = flatRecord(c.in);
        process(GetParam(), img.get(), preset);
        // All pixels hold the same input, so a failing index tells whether the block path or the
        // remainder is wrong.
        for (size_t i = 0; i < img->pixelCount(); ++i)
            ASSERT_NEAR(img->L[i], c.want, c.tolerance) << c.name << " of " << c.in << " at pixel " << i;
    }
}

TEST_P(Pipeline, GrayPointBecomesTheColourShiftThatNeutralisesIt)
{
    auto img = flatRecord(50.0f, 0.0f, 0.0f, 4, 3);
    // Index 8 is row 2, column 0 of a 4 by 3 image, the pixel that (-7, 99) clamps to.
    img->a[8] = 10.3f; // bottom-left pixel
    img->b[8] = -4.6f;
    ProcessingPreset preset;
    preset.colorCorrectionAuto = true;
    std::unique_ptr<ImageProcessor> proc(createImageProcessor(GetParam(), img.get(), &preset, 0));
    proc->setGrayPoint(-7, 99); // outside: the nearest edge pixel
    EXPECT_FALSE(preset.colorCorrectionAuto);
    // A shift unit moves a plane by half a unit, so the shift is minus twice the sample, cut to an
    // integer: -20.6 becomes -20 and 9.2 becomes 9. That leaves 10.3 - 10 = 0.3 and -4.6 + 4.5 =
    // -0.1.
    EXPECT_EQ(preset.greenMagentaShift, -20);
    EXPECT_EQ(preset.blueYellowShift, 9);
    // Gives the run histograms to invalidate: shifting a and b makes their two stale, while L is
    // not changed and its histogram stays.
    ASSERT_TRUE(img->computeLabHistograms());
    proc->process();
    EXPECT_NEAR(img->a[8], 0.3f, 1e-5);
    EXPECT_NEAR(img->b[8], -0.1f, 1e-5);
    EXPECT_NEAR(img->a[0], -10.0f, 1e-5);
    EXPECT_EQ(img->histA, nullptr);
    EXPECT_EQ(img->histB, nullptr);
    EXPECT_NE(img->histL, nullptr);
}

TEST_P(Pipeline, SaturationProtectsSkinTones)
{
    struct Case {
        const char* name;
        std::function<void(ProcessingPreset&)> set;
        float a, b, wantA, wantB;
    };
    const auto autoPreserving = [](ProcessingPreset& p) {
        p.saturationAuto = true;
        p.autoSaturationPreserveSkinColors = true;
        p.saturation = 50;
    };
    const auto manual = [](ProcessingPreset& p) {
        p.saturation = 50;
        p.saturationSkinColors = -50;
    };
    // The skin factor applies up to distance 45 from (46, 22) and the general one from 50 on.
    // Between them the mix is linear in squared distance: 45 * 45 = 2025, 50 * 50 = 2500, and
    // their difference is the 475 used here.
    const double t = (2256.25 - 2025.0) / 475.0; // distance 47.5 from the skin centre: about 0.4868
    // Saturation -50 means a factor of 0.5 and +50 a factor of 1.5, so the mix is about 0.987 and
    // 93.5 becomes about 92.3.
    const float blend = float((1.0 - t) * 0.5 + t * 1.5);
    // In the last case 100 * 1.5 = 150 and -110 * 1.5 = -165 both leave the Lab range and are
    // clamped.
    const Case cases[] = {
        { "auto, skin centre", autoPreserving, 46.0f, 22.0f, 46.0f, 22.0f },
        { "auto, blue", autoPreserving, 0.0f, -60.0f, 0.0f, -90.0f },
        { "auto without preserving",
            [](auto& p) {
                p.saturationAuto = true;
                p.saturation = 50;
            },
            46.0f, 22.0f, 69.0f, 33.0f },
        { "manual, skin centre", manual, 46.0f, 22.0f, 23.0f, 11.0f },
        { "manual, distance 47.5", manual, 46.0f + 47.5f, 22.0f, 93.5f * blend, 22.0f * blend },
        { "manual, clamped", manual, 100.0f, -110.0f, 127.0f, -128.0f },
    };
    for (const Case& c : cases) {
        ProcessingPreset preset;
        c.set(preset);
        auto img = flatRecord(50.0f, c.a, c.b);
        process(GetParam(), img.get(), preset);
        for (size_t i = 0; i < img->pixelCount(); ++i) {
            ASSERT_NEAR(img->a[i], c.wantA, 2e-3) << c.name;
            ASSERT_NEAR(img->b[i], c.wantB, 2e-3) << c.name;
        }
    }
}

TEST_P(Pipeline, InactivePresetCopiesOrKeepsTheRgb)
{
    ProcessingPreset preset;
    auto src = flatRecord(50.0f);
    for (size_t i = 0; i < src->pixelCount() * 4; ++i)
        src->rgba[i] = uint8_t(i * 7);
    // Present in the source so that the copy can be seen to bring the histograms along with the
    // bytes.
    ASSERT_TRUE(src->computeRgbHistograms());
    // Takes only the size, so whatever the destination holds afterwards came from the run.
    Image dst(*src, false);
    std::unique_ptr<ImageProcessor> proc(createImageProcessor(GetParam(), src.get(), &preset, 0));
    proc->destination = &dst;
    proc->process();
    ASSERT_NE(dst.rgba, nullptr);
    EXPECT_EQ(std::memcmp(dst.rgba, src->rgba, src->pixelCount() * 4), 0);
    EXPECT_NE(dst.histRed, nullptr);
    EXPECT_EQ(dst.L, nullptr);

    const std::vector<uint8_t> before(src->rgba, src->rgba + src->pixelCount() * 4);
    const std::vector<float> lBefore(src->L, src->L + src->pixelCount());
    // Now in place. The byte pattern does not match the flat L of 50, so rebuilding RGB from Lab
    // would alter it and be noticed.
    process(GetParam(), src.get(), preset);
    EXPECT_EQ(std::vector<uint8_t>(src->rgba, src->rgba + src->pixelCount() * 4), before);
    EXPECT_EQ(std::vector<float>(src->L, src->L + src->pixelCount()), lBefore);
}

// What a caller learns from a run: false exactly when the records could not take it, and
// then the destination's pixels stay as they were.
TEST_P(Pipeline, RunsReportWhetherTheRecordsCouldTakeThem)
{
    ProcessingPreset active;
    active.exposure = 30;
    ProcessingPreset inactive;
    struct Case {
        const char* what;
        // Receives a ready processor plus a record one pixel wider, and may change the processor's
        // fields before running it.
        std::function<bool(ImageProcessor&, Image& other)> run;
        bool ok;
    };
    const Case cases[] = {
        { "processing without a preset",
            [](ImageProcessor& p, Image&) {
                p.preset = nullptr;
                return p.process();
            },
            false },
        { "processing a destination without planes from a source of another size",
            [&](ImageProcessor& p, Image& other) {
                p.preset = &active;
                p.source = &other;
                // With its own planes gone, the destination would need Lab made from the source,
                // which the differing width rules out.
                p.destination->freeLab();
                return p.process();
            },
            false },
        { "copying the RGB of a source of another size",
            [&](ImageProcessor& p, Image& other) {
                // An inactive preset leads to the plain RGB copy, so this reaches the size check
                // of that path rather than of the conversion.
                p.preset = &inactive;
                p.source = &other;
                return p.process();
            },
            false },
        { "blurring no plane", [](ImageProcessor& p, Image&) { return p.blurPlane(nullptr, 3); }, false },
        { "saturating without planes",
            [](ImageProcessor& p, Image&) {
                p.destination->freeLab();
                return p.applySaturationToLabAB(2.0f);
            },
            false },
        { "converting back without planes",
            [](ImageProcessor& p, Image&) {
                p.destination->freeLab();
                return p.convertLabToRgb();
            },
            false },
        { "a blur of radius 0, which has nothing to change",
            [](ImageProcessor& p, Image&) { return p.blurPlane(p.destination->L, 0); }, true },
        { "processing",
            [&](ImageProcessor& p, Image&) {
                p.preset = &active;
                return p.process();
            },
            true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both records are rebuilt for each case because the cases free planes and redirect the
        // processor.
        auto img = flatRecord(50.0f);
        for (size_t i = 0; i < img->pixelCount() * 4; ++i)
            img->rgba[i] = uint8_t(i * 5);
        auto other = flatRecord(50.0f, 0.0f, 0.0f, kRecordWidth + 1);
        const std::vector<uint8_t> before(img->rgba, img->rgba + img->pixelCount() * 4);
        std::unique_ptr<ImageProcessor> proc(createImageProcessor(GetParam(), img.get(), &active, 0));
        EXPECT_EQ(c.run(*proc, *other), c.ok);
        // A successful run may rewrite the RGB, so the bytes are compared only after a refusal.
        if (!c.ok) {
            EXPECT_EQ(std::vector<uint8_t>(img->rgba, img->rgba + img->pixelCount() * 4), before);
        }
    }
}

// The parameterised tests run only for the kinds listed here; another kind has to be added to be
// covered.
INSTANTIATE_TEST_SUITE_P(Kinds, Pipeline, testing::Values(0, 1));

// Records the detail calls the pipeline makes, doing nothing else.
class DetailSpy : public ImageProcessor {
public:
    // One entry per call, in call order: radius, threshold, amount.
    std::vector<std::vector<float>> calls;
    // Reporting success lets the pipeline carry on to its next detail step.
    bool sharpenLabL(unsigned radius, unsigned threshold, float amount) override
    {
        calls.push_back({ float(radius), float(threshold), amount });
        return true;
    }
};

TEST(Pipeline, SharpeningAndClarityChooseTheirRadiusAndThreshold)
{
    struct Case {
        int sharpening, clarity;
        uint32_t w, h;
        std::vector<std::vector<float>> want;
    };
    // Sharpening up to 20 uses radius 1 and threshold 4, above that 2 and 2, with an amount of a
    // tenth of the setting. Clarity uses radius 30, threshold 0 and a fiftieth of the setting, so
    // 25 gives 0.5, and it needs both sides above 100 pixels. When both are set, clarity comes
    // first.
    const Case cases[] = {
        { 20, 0, 4, 4, { { 1, 4, 2.0f } } },
        { 21, 0, 4, 4, { { 2, 2, 2.1f } } },
        { 0, 50, 101, 101, { { 30, 0, 1.0f } } },
        { 0, 100, 100, 200, {} }, // too narrow for clarity
        { 0, 100, 200, 100, {} },
        { 5, 25, 101, 101, { { 30, 0, 0.5f }, { 1, 4, 0.5f } } },
    };
    for (const Case& c : cases) {
        ProcessingPreset preset;
        preset.sharpening = c.sharpening;
        preset.clarity = c.clarity;
        auto img = flatRecord(50.0f, 0.0f, 0.0f, c.w, c.h);
        DetailSpy spy;
        // The spy does not come from the factory, so the test has to connect the image and preset
        // itself.
        spy.source = spy.destination = img.get();
        spy.preset = &preset;
        spy.process();
        // Must stop the test on a mismatch, since the loop below indexes the calls by the expected
        // count.
        ASSERT_EQ(spy.calls.size(), c.want.size()) << c.sharpening << "/" << c.clarity;
        for (size_t k = 0; k < c.want.size(); ++k)
            for (size_t j = 0; j < 3; ++j)
                EXPECT_NEAR(spy.calls[k][j], c.want[k][j], 1e-6) << c.sharpening << "/" << c.clarity;
    }
}

TEST(CubicSpline, TwoPointsMakeAStraightLineAndEndsAreNatural)
{
    const GLMCPP::Curve line = GLMCPP::cubicSpline({ 0.0f, 100.0f }, { 0.0f, 80.0f });
    // Each segment spans two neighbouring points, so two points give one and the five segments
    // further down come from six knots.
    ASSERT_EQ(line.size(), 1u);
    EXPECT_FLOAT_EQ(line[0].b, 0.8f);
    EXPECT_EQ(line[0].c, 0.0f);
    EXPECT_EQ(line[0].d, 0.0f);
    const GLMCPP::Curve curve = ImageProcessor::contrastCurve(100.0f);
    ASSERT_EQ(curve.size(), 5u);
    EXPECT_EQ(curve[0].c, 0.0f); // zero second derivative at the start
    const auto& last = curve.back();
    // Segments are evaluated relative to their own start x, so the end of the curve at 100 lies
    // this far into the last one. The second derivative there is 2c + 6dt.
    const float t = 100.0f - last.x;
    EXPECT_NEAR(2 * last.c + 6 * last.d * t, 0.0f, 1e-4); // and at the end
    EXPECT_NEAR(last.a + last.b * t + last.c * t * t + last.d * t * t * t, 100.0f, 1e-3);
    // The mismatched sizes abort the process, so the call runs in a child process. The message is
    // matched as a regular expression, hence the escaped parentheses.
    EXPECT_DEATH(
        GLMCPP::cubicSpline({ 0.0f, 1.0f }, { 0.0f }), "x.size\\(\\) > 0 && x.size\\(\\) == y.size\\(\\)");
}

} // namespace
