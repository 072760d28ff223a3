/*
 * Checks the vectorised processor, kind 1, against the base processor, kind 0, and against itself
 * in each vector form the machine offers. The records are made from arithmetic, so a run is
 * repeatable, and each comparison starts from fresh copies of one record because the processors
 * write into their image. Comparisons between the two kinds allow small differences, since their
 * matrices differ. Comparisons within one kind, between forms or between combined and separate
 * passes, ask for identical bits. A form is chosen by a guard object that must be alive while the
 * processor runs.
 */
#include "engine/ImageProcessorSIMD.h"

#include "engine/Image.h"
#include "engine/ImageProcessor.h"
#include "support/VectorForms.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <vector>

namespace {

using GLMCPP::ImageProcessor;
using GLMCPP::ProcessingPreset;

// A photo-like record: smooth gradients with noise and a few saturated and skin-coloured patches.
std::unique_ptr<Image> photoRecord(uint32_t w, uint32_t h, unsigned seed)
{
    auto img = std::make_unique<Image>(w, h);
    EXPECT_TRUE(img->allocateRgb());
    // The generator's state starts at the seed and is advanced in unsigned arithmetic, which wraps
    // on overflow by definition, so the same size and seed give the same pixels on each run.
    unsigned state = seed;
    auto noise = [&]() {
        state = state * 1103515245u + 12345u;
        // The remainder is 0 to 40, so the noise lies between -20 and 20. It is taken from bit 16
        // upwards because the low bits of such a generator repeat with short periods.
        return int((state >> 16) % 41) - 20;
    };
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = img->rgba + 4 * (size_t(y) * w + x);
            // Red rises and blue falls from left to right, and green rises from top to bottom. At
            // x = 150 of 300, red is 40 + 90 = 130 and blue is 200 - 75 = 125. The quotients stay
            // below 180, 120 and 150, so the unsigned subtraction for blue cannot wrap.
            const int base[3] = { int(40 + 180 * x / std::max(1u, w)), int(60 + 120 * y / std::max(1u, h)),
                int(200 - 150 * x / std::max(1u, w)) };
            for (int c = 0; c < 3; ++c)
                p[c] = uint8_t(std::clamp(base[c] + noise(), 0, 255));
            // Cells of 9 by 5 pixels form diagonal stripes; in the top row of cells the first one
            // covers x from 27 to 35. The flat colour replaces pixels whose noise has already been
            // drawn, so the patches do not shift the random sequence. Records narrower than 28
            // pixels and only a few rows high have none.
            if ((x / 9 + y / 5) % 7 == 3) { // skin
                p[0] = 224;
                p[1] = 172;
                p[2] = 140;
            }
            // Alpha varies with position so that a displaced or overwritten byte shows up. The
            // test of the conversion back recomputes this formula: in a record 131 wide, pixel 132
            // is x = 1, y = 1 and has alpha 4. Change both places together.
            p[3] = uint8_t(x * 3 + y);
        }
    }
    return img;
}

// A named change to a preset. The function sets only its own fields and leaves the rest, so
// several groups can be applied to one preset in turn.
struct Group {
    const char* name;
    std::function<void(ProcessingPreset&)> set;
};

// Built on the first call and kept for the whole run, so the returned reference and the name
// pointers stay valid. The two sharpening entries write the same field; where both are applied,
// the later one wins.
const std::vector<Group>& groups()
{
    static const std::vector<Group> table = {
        { "colour correction",
            [](auto& p) {
                p.greenMagentaShift = -14;
                p.blueYellowShift = 21;
            } },
        { "luminance noise", [](auto& p) { p.luminanceNoise = 60; } },
        { "colour noise", [](auto& p) { p.colorNoise = 80; } },
        { "exposure",
            [](auto& p) {
                p.exposure = 25;
                p.highlights = -40;
                p.shadows = 30;
                p.whites = 12;
                p.blacks = -8;
            } },
        { "contrast",
            [](auto& p) {
                p.contrast = 35;
                p.clarity = 60;
            } },
        { "saturation",
            [](auto& p) {
                // The skin value has the opposite sign to the general one, so skin-coloured pixels
                // and the others are asked to move in different directions.
                p.saturation = 40;
                p.saturationSkinColors = -20;
            } },
        { "sharpening", [](auto& p) { p.sharpening = 35; } },
        { "fine sharpening", [](auto& p) { p.sharpening = 12; } },
    };
    return table;
}

// Returns nothing because the ASSERT macros need a void function. A failed one leaves only this
// helper, and the calling test goes on to its next case. Both sets of planes must exist before the
// loop reads them.
void expectSameResult(const Image& base, const Image& simd, const std::string& what)
{
    const size_t n = base.pixelCount();
    ASSERT_TRUE(base.hasLabPlanes() && simd.hasLabPlanes()) << what;
    for (size_t i = 0; i < n; ++i) {
        ASSERT_NEAR(base.L[i], simd.L[i], 1e-3) << what << " L at " << i;
        ASSERT_NEAR(base.a[i], simd.a[i], 1e-3) << what << " a at " << i;
        ASSERT_NEAR(base.b[i], simd.b[i], 1e-3) << what << " b at " << i;
    }
    // The two kinds' inverse matrices can land one step of the encoding table
    // apart; a step is at most one byte above 48 and up to 3.3 bytes in the
    // darkest range. Alpha bytes are never written.
    for (size_t i = 0; i < 4 * n; ++i) {
        // The darker of the two bytes picks the tolerance: 47 against 50 passes, while 48 against
        // 50 fails. Every fourth byte is alpha and must match exactly.
        const int lower = std::min(base.rgba[i], simd.rgba[i]);
        const int tolerance = i % 4 == 3 ? 0 : (lower >= 48 ? 1 : 3);
        ASSERT_LE(std::abs(int(base.rgba[i]) - int(simd.rgba[i])), tolerance) << what << " byte " << i;
    }
}

// Each group alone, then every group at once (the fine sharpening left out of it).
std::vector<std::pair<std::string, ProcessingPreset>> presetsOfEachGroupAndAll()
{
    std::vector<std::pair<std::string, ProcessingPreset>> presets;
    ProcessingPreset all;
    for (const Group& g : groups()) {
        ProcessingPreset one;
        g.set(one);
        presets.emplace_back(g.name, one);
        // Fine sharpening would replace the 35 of the sharpening group with 12 in the combined
        // preset.
        if (std::string(g.name) != "fine sharpening")
            g.set(all);
    }
    // Must stay the last entry: the step-by-step test takes it with back() to derive another
    // preset from it.
    presets.emplace_back("every group", all);
    return presets;
}

// Both kinds process the same Lab planes, with every group and with each group alone, in
// every vector form.
TEST(ImageProcessorSIMD, ProcessesLikeTheBaseProcessor)
{
    const std::pair<uint32_t, uint32_t> sizes[]
        = { { 1, 1 }, { 127, 1 }, { 128, 1 }, { 129, 1 }, { 300, 7 }, { 131, 117 } };
    for (auto [w, h] : sizes) {
        auto original = photoRecord(w, h, w * 31 + h);
        // Converted once, before copying, so both kinds start from identical planes and
        // differences in their forward conversion do not enter the comparison.
        ASSERT_TRUE(original->convertRgbToLab(false));
        auto presets = presetsOfEachGroupAndAll();
        for (auto& [name, preset] : presets) {
            for (const fixtures::Form f : fixtures::vectorForms()) {
                // The guard needs a name. An unnamed temporary would be destroyed at the end of
                // its own statement, before the processors run.
                const fixtures::VectorForm form(f);
                Image base(*original, true), simd(*original, true);
                std::unique_ptr<ImageProcessor> p0(createImageProcessor(0, &base, &preset, 0));
                std::unique_ptr<ImageProcessor> p1(createImageProcessor(1, &simd, &preset, 0));
                p0->process();
                p1->process();
                expectSameResult(base, simd,
                    name + " on " + std::to_string(w) + "x" + std::to_string(h) + fixtures::formName(f));
            }
        }
    }
}

// The vectorised kind running the base's process(): each of its steps on its own, one pass after another.
class StepByStep : public GLMCPP::ImageProcessorSIMD {
public:
    // The qualified call bypasses the override in ImageProcessorSIMD, while virtual steps called
    // from inside the base's process() still resolve to the vectorised ones.
    bool process() override { return ImageProcessor::process(); }
};

// Two missing planes count as equal, one missing plane does not. Comparing bytes is stricter than
// == for zeros, as 0.0 and -0.0 differ, and lets NaNs with the same bits match. Planes that exist
// must hold at least n floats.
bool samePlanes(const float* x, const float* y, size_t n)
{
    return (x == nullptr) == (y == nullptr) && (!x || std::memcmp(x, y, n * sizeof(float)) == 0);
}

// Its process() makes some passes as one (the colour shift with the conversion, the levels
// with the curves, the saturation with the conversion back): the same bits as the steps one
// by one, from RGB and from Lab planes already there, on sizes with and without whole blocks.
TEST(ImageProcessorSIMD, ProcessGivesTheBitsOfItsStepsOneByOne)
{
    std::vector<std::pair<std::string, ProcessingPreset>> presets = presetsOfEachGroupAndAll();
    ProcessingPreset plain = presets.back().second;
    // Both saturation values are now 40, in place of 40 and -20, which covers the case where skin
    // colours get no setting of their own.
    plain.saturationSkinColors = plain.saturation;
    presets.emplace_back("every group, plain saturation", plain);
    ProcessingPreset curvesAlone;
    curvesAlone.exposure = -20;
    presets.emplace_back("curves without levels", curvesAlone);
    const std::pair<uint32_t, uint32_t> sizes[] = { { 1, 1 }, { 129, 1 }, { 300, 7 }, { 131, 117 } };
    for (auto [w, h] : sizes) {
        auto original = photoRecord(w, h, w + h);
        for (const bool fromLab : { false, true }) {
            for (auto& [name, preset] : presets) {
                for (const fixtures::Form f : fixtures::vectorForms()) {
                    const fixtures::VectorForm form(f);
                    const std::string what = name + (fromLab ? " from Lab" : " from RGB") + " on "
                        + std::to_string(w) + "x" + std::to_string(h) + fixtures::formName(f);
                    Image fused(*original, true), steps(*original, true);
                    // Without this step the copies carry RGB only, and process() has to make the
                    // Lab planes itself.
                    if (fromLab) {
                        ASSERT_TRUE(fused.convertRgbToLab(false));
                        ASSERT_TRUE(steps.convertRgbToLab(false));
                    }
                    // Each processor gets its own preset, so nothing one run might write there can
                    // reach the other.
                    ProcessingPreset p0 = preset, p1 = preset;
                    std::unique_ptr<ImageProcessor> one(createImageProcessor(1, &fused, &p0, 0));
                    StepByStep byStep;
                    // This object does not come from the factory, so its images and preset are
                    // assigned by hand before process() is called.
                    byStep.source = byStep.destination = &steps;
                    byStep.preset = &p1;
                    EXPECT_EQ(one->process(), byStep.process()) << what;
                    const size_t n = fused.pixelCount();
                    EXPECT_TRUE(samePlanes(fused.L, steps.L, n)) << what;
                    EXPECT_TRUE(samePlanes(fused.a, steps.a, n)) << what;
                    EXPECT_TRUE(samePlanes(fused.b, steps.b, n)) << what;
                    EXPECT_EQ(std::memcmp(fused.rgba, steps.rgba, 4 * n), 0) << what;
                    // Stops here on a mismatch, because the block below reads both histograms
                    // after testing only one. For a and b, just the presence of the histograms is
                    // compared, not their counts.
                    ASSERT_EQ(fused.histL != nullptr, steps.histL != nullptr) << what;
                    if (fused.histL) {
                        EXPECT_EQ(std::memcmp(fused.histL, steps.histL, Image::kLBins * 4), 0) << what;
                    }
                    EXPECT_EQ(fused.histA != nullptr, steps.histA != nullptr) << what;
                    EXPECT_EQ(fused.histB != nullptr, steps.histB != nullptr) << what;
                }
            }
        }
    }
}

// The 512-bit form of the loops gives the AVX2 form's bits in both kinds, with every group
// and with each group alone, on sizes whose rows end inside and outside whole vectors.
TEST(ImageProcessorSIMD, WideFormGivesTheAvx2FormsBits)
{
    const std::vector<fixtures::Form> forms = fixtures::vectorForms();
    // The guard for the wide form may only be used where the list offers it, so the test is
    // skipped before any record is made.
    if (std::find(forms.begin(), forms.end(), fixtures::Form::Avx512) == forms.end())
        GTEST_SKIP() << "no AVX-512 on this processor";
    const std::pair<uint32_t, uint32_t> sizes[] = { { 1, 1 }, { 129, 3 }, { 300, 7 }, { 157, 131 } };
    for (auto [w, h] : sizes) {
        auto original = photoRecord(w, h, w * 7 + h);
        for (auto& [name, preset] : presetsOfEachGroupAndAll()) {
            for (const int kind : { 0, 1 }) {
                const std::string what = name + " kind " + std::to_string(kind) + " on " + std::to_string(w)
                    + "x" + std::to_string(h);
                Image avx2(*original, true), wide(*original, true);
                ProcessingPreset p0 = preset, p1 = preset;
                {
                    const fixtures::VectorForm form(fixtures::Form::Avx2);
                    // The processor is a temporary that is made, run and destroyed in this one
                    // statement, all within the life of the guard. The braces end this guard
                    // before the next one begins.
                    std::unique_ptr<ImageProcessor>(createImageProcessor(kind, &avx2, &p0, 0))->process();
                }
                {
                    const fixtures::VectorForm form(fixtures::Form::Avx512);
                    std::unique_ptr<ImageProcessor>(createImageProcessor(kind, &wide, &p1, 0))->process();
                }
                const size_t n = avx2.pixelCount();
                ASSERT_TRUE(avx2.hasLabPlanes() && wide.hasLabPlanes()) << what;
                EXPECT_TRUE(samePlanes(avx2.L, wide.L, n)) << what;
                EXPECT_TRUE(samePlanes(avx2.a, wide.a, n)) << what;
                EXPECT_TRUE(samePlanes(avx2.b, wide.b, n)) << what;
                EXPECT_EQ(std::memcmp(avx2.rgba, wide.rgba, 4 * n), 0) << what;
            }
        }
    }
}

TEST(ImageProcessorSIMD, BlurOfTheClarityRadiusMatchesTheBase)
{
    auto original = photoRecord(150, 90, 5);
    ASSERT_TRUE(original->convertRgbToLab(false));
    Image base(*original, true), simd(*original, true);
    std::unique_ptr<ImageProcessor> p0(createImageProcessor(0, &base, nullptr, 0));
    std::unique_ptr<ImageProcessor> p1(createImageProcessor(1, &simd, nullptr, 0));
    // Each processor blurs its own copy in place, once with a large radius on L and once with a
    // small one on a. The b planes are not touched or compared.
    for (ImageProcessor* p : { p0.get(), p1.get() }) {
        p->blurPlane(p->destination->L, 30);
        p->blurPlane(p->destination->a, 2);
    }
    for (size_t i = 0; i < base.pixelCount(); ++i) {
        ASSERT_NEAR(base.L[i], simd.L[i], 1e-3) << i;
        ASSERT_NEAR(base.a[i], simd.a[i], 1e-3) << i;
    }
}

// Exposes the per-pixel conversion so that blocks can be checked against it.
class ScalarConversion : public ImageProcessor {
public:
    // Uses the vectorised kind's matrices on the one-pixel path, so that an exact comparison is
    // possible. prepareRgbToLab() must have succeeded first.
    void convert() { convertRgbToLabRange(GLMCPP::kSIMDMatrices, 0, destination->pixelCount()); }
    using ImageProcessor::prepareRgbToLab;
};

// Black, white, the primaries and their mixes, and every grey, each in a run of nine pixels:
// the decoding and companding tables' end entries and whole groups of pixels in one bin.
std::unique_ptr<Image> extremesRecord()
{
    std::vector<std::array<uint8_t, 3>> colours;
    // The three bits of mix switch red, green and blue: 5 gives red and blue, which is magenta.
    // Black and white come from 0 and 7, so the greys below run only from 1 to 254.
    for (int mix = 0; mix < 8; ++mix)
        colours.push_back(
            { uint8_t(mix & 1 ? 255 : 0), uint8_t(mix & 2 ? 255 : 0), uint8_t(mix & 4 ? 255 : 0) });
    for (int grey = 1; grey < 255; ++grey)
        colours.push_back({ uint8_t(grey), uint8_t(grey), uint8_t(grey) });
    // There are 8 + 254 = 262 colours, hence 2358 pixels, and i / 9 below never passes the last
    // colour. As nine is one more than eight, each run starts one place later within groups of
    // eight than the run before.
    auto img = std::make_unique<Image>(uint32_t(9 * colours.size()), 1);
    EXPECT_TRUE(img->allocateRgb());
    for (size_t i = 0; i < img->pixelCount(); ++i) {
        std::memcpy(img->rgba + 4 * i, colours[i / 9].data(), 3);
        img->rgba[4 * i + 3] = uint8_t(i);
    }
    return img;
}

TEST(ImageProcessorSIMD, BlocksConvertLikeSinglePixelsWithItsOwnMatrix)
{
    std::vector<std::pair<std::string, std::unique_ptr<Image>>> records;
    for (uint32_t w : { 127u, 128u, 129u, 300u })
        records.emplace_back(std::to_string(w) + "x2", photoRecord(w, 2, w));
    records.emplace_back("extremes", extremesRecord());
    for (const fixtures::Form form : fixtures::vectorForms())
        for (const auto& [name, original] : records) {
            const fixtures::VectorForm use(form);
            const std::string what = name + fixtures::formName(form);
            Image img(*original, true), scalar(*original, true);
            std::unique_ptr<ImageProcessor> simd(createImageProcessor(1, &img, nullptr, 0));
            simd->convertRgbToLab();
            ScalarConversion ref;
            ref.source = ref.destination = &scalar;
            ASSERT_TRUE(ref.prepareRgbToLab());
            ref.convert();
            const size_t n = img.pixelCount();
            for (size_t i = 0; i < n; ++i) {
                // Exact equality, not a tolerance: both sides use the same matrices, so a block
                // must give what its pixels give singly.
                ASSERT_EQ(img.L[i], scalar.L[i]) << what << " pixel " << i;
                ASSERT_EQ(img.a[i], scalar.a[i]) << what << " pixel " << i;
                ASSERT_EQ(img.b[i], scalar.b[i]) << what << " pixel " << i;
            }
            EXPECT_EQ(std::memcmp(img.histL, scalar.histL, Image::kLBins * 4), 0) << what;
            EXPECT_EQ(std::memcmp(img.histA, scalar.histA, Image::kABBins * 4), 0) << what;
            EXPECT_EQ(std::memcmp(img.histB, scalar.histB, Image::kABBins * 4), 0) << what;
        }
    // Gray converts to L about 53.49 and back to 127 with this kind's matrices.
    Image gray(1, 1);
    ASSERT_TRUE(gray.allocateRgb());
    // Sets alpha to 128 along with the colours. Gray loses one step on the round trip, while alpha
    // must come back unchanged.
    std::memset(gray.rgba, 128, 4);
    ASSERT_TRUE(gray.convertRgbToLab(false));
    EXPECT_NEAR(gray.L[0], 53.49f, 0.01f);
    ASSERT_TRUE(gray.convertLabToRgb(false));
    EXPECT_EQ(gray.rgba[0], 127);
    EXPECT_EQ(gray.rgba[3], 128);
}

TEST(ImageProcessorSIMD, ConversionBackMakesAnOpaqueRgbBufferWhenThereIsNone)
{
    auto original = photoRecord(131, 3, 9);
    ASSERT_TRUE(original->convertRgbToLab(false));
    Image noRgb(*original, true);
    noRgb.freeRgb();
    Image base(noRgb, true);

    std::unique_ptr<ImageProcessor> p0(createImageProcessor(0, &base, nullptr, 0));
    p0->convertLabToRgb();
    // The base kind does not create a missing RGB buffer; it leaves the pointer null. The
    // vectorised kind below does create one.
    EXPECT_EQ(base.rgba, nullptr);

    const size_t n = noRgb.pixelCount();
    std::vector<uint8_t> firstForm;
    for (const fixtures::Form f : fixtures::vectorForms()) {
        const fixtures::VectorForm use(f);
        const std::string form = fixtures::formName(f);
        Image fresh(noRgb, true), withRgb(*original, true);
        std::unique_ptr<ImageProcessor> p1(createImageProcessor(1, &fresh, nullptr, 0));
        p1->convertLabToRgb();
        ASSERT_NE(fresh.rgba, nullptr) << form;
        // The new buffer comes with its three colour histograms allocated but zeroed; the
        // conversion does not count pixels into them.
        for (uint32_t* hist : { fresh.histRed, fresh.histGreen, fresh.histBlue }) {
            ASSERT_NE(hist, nullptr) << form;
            for (size_t k = 0; k < Image::kRgbBins; ++k)
                ASSERT_EQ(hist[k], 0u) << form;
        }
        // The same processor is pointed at a copy that still has its RGB buffer, so the colours
        // written to a new and to an existing buffer can be compared.
        p1->destination = &withRgb;
        p1->convertLabToRgb();
        for (size_t i = 0; i < n; ++i) {
            ASSERT_EQ(fresh.rgba[4 * i + 3], 255) << i << form;
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(fresh.rgba[4 * i + c], withRgb.rgba[4 * i + c]) << i << form;
            // An existing buffer keeps its alpha bytes.
            ASSERT_EQ(withRgb.rgba[4 * i + 3], uint8_t((i % 131) * 3 + i / 131)) << i << form;
        }
        // The first form's bytes become the reference for the later ones, so with a single form
        // available this comparison does not run.
        if (firstForm.empty())
            firstForm.assign(fresh.rgba, fresh.rgba + 4 * n);
        else
            EXPECT_EQ(std::memcmp(firstForm.data(), fresh.rgba, 4 * n), 0) << form;
    }
}

// Lab values no step of the processor makes (NaN, infinities, signed zeros, values far out of
// range or at the companding knee) give the same bytes in every form, whole blocks and the
// pixels after them alike, and leave alpha alone.
TEST(ImageProcessorSIMD, OutOfRangeLabConvertsAlikeInEveryForm)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // The knee expression works out as 24 - 16 = 8, apart from rounding. The last value is too
    // small for a normal float and is stored as a subnormal, unless the mode in force flushes it
    // to zero.
    const float values[] = { nan, -nan, inf, -inf, 0.0f, -0.0f, 1e30f, -1e30f, 100.0f, 150.0f, -16.0f, -40.0f,
        127.0f, -128.0f, 400.0f, -400.0f, 6.0f / 29.0f * 116.0f - 16.0f, 1e-40f };
    constexpr size_t kCount = sizeof values / sizeof values[0];
    // With 18 values this makes 324 + 11 = 335 pixels. The count is odd, so pixels are left over
    // after the last whole block for any even block size.
    Image lab(uint32_t(kCount * kCount) + 11, 1);
    ASSERT_TRUE(lab.allocateRgb() && lab.allocateLab());
    const size_t n = lab.pixelCount();
    for (size_t i = 0; i < n; ++i) {
        // L changes with each pixel and a every 18 pixels, so the first 324 pixels hold every pair
        // of the two. The step of 7 shares no factor with 18, so b also takes every value, though
        // each L entry always meets the same b entry: entry 0 goes with entry 3.
        lab.L[i] = values[i % kCount];
        lab.a[i] = values[(i / kCount) % kCount];
        lab.b[i] = values[(i * 7 + 3) % kCount];
        std::memset(lab.rgba + 4 * i, 0x5a, 4);
    }
    std::vector<uint8_t> first;
    for (const fixtures::Form form : fixtures::vectorForms()) {
        const fixtures::VectorForm use(form);
        const std::string what = "Lab to RGB" + fixtures::formName(form);
        Image img(lab, true);
        std::unique_ptr<ImageProcessor> p(createImageProcessor(1, &img, nullptr, 0));
        ASSERT_TRUE(p->convertLabToRgb()) << what;
        for (size_t i = 0; i < n; ++i)
            ASSERT_EQ(img.rgba[4 * i + 3], 0x5a) << what << " pixel " << i;
        if (first.empty())
            first.assign(img.rgba, img.rgba + 4 * n);
        else
            EXPECT_EQ(std::memcmp(first.data(), img.rgba, 4 * n), 0) << what;
    }
}

TEST(ImageProcessorSIMD, SmoothPlaneAveragesTheInsideAndKeepsTheBorder)
{
    Image img(4, 3);
    ASSERT_TRUE(img.allocateLab());
    // In a 4 by 3 plane only pixels 5 and 6 have all eight neighbours; the other ten are border
    // and must keep their exact values.
    const float in[12] = { 0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110 };
    std::memcpy(img.L, in, sizeof in);
    GLMCPP::ImageProcessorSIMD proc;
    proc.source = proc.destination = &img;
    proc.smoothPlane3x3(img.L);
    for (int i : { 0, 1, 2, 3, 4, 7, 8, 9, 10, 11 })
        EXPECT_EQ(img.L[i], in[i]) << i;
    // 0.1 * (0 + 10 + 20 + 40 + 60 + 80 + 90 + 100) + 0.2 * 50
    EXPECT_NEAR(img.L[5], 50.0f, 1e-4);
    // 0.1 * (10 + 20 + 30 + 50 + 70 + 90 + 100 + 110) + 0.2 * 60 = 48 + 12. The weights add up to
    // 1, so an even ramp keeps its inner values.
    EXPECT_NEAR(img.L[6], 60.0f, 1e-4);
    EXPECT_EQ(proc.processorType(), 1);
}

} // namespace
