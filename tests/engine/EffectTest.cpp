/*
 * Tests the picture effects at two levels: whole renders through createEffect and run on small
 * made-up RGB records, and single steps called directly on records whose planes hold known values.
 * Source and destination are the same record throughout, so a render or step replaces its own
 * input and a second call starts from the first one's result. An effect keeps a pointer to its
 * preset, so the preset has to outlive it. Comparisons of a render with its original allow for the
 * loss of converting to Lab and back, while repeated renders of grain must match byte for byte.
 */
#include "engine/Effect.h"

#include "engine/CharcoalDrawing.h"
#include "engine/EffectPreset.h"
#include "engine/Grain.h"
#include "engine/Image.h"
#include "engine/InvertColors.h"
#include "engine/InvertLightness.h"
#include "engine/Monochrome.h"
#include "engine/MysticGlow.h"
#include "engine/Negative.h"
#include "engine/Texture.h"
#include "engine/Vignetting.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <typeinfo>
#include <vector>

namespace {

using GLMCPP::Effect;
using GLMCPP::EffectPreset;

// The parameters a new effect of the settings model starts with.
EffectPreset defaultPreset(int type)
{
    // Tests start from these values and change single fields; fields not set here keep what
    // EffectPreset gives them. The three mixer shares add up to 100, so white keeps a lightness of
    // 100.
    EffectPreset p;
    p.effectType = type;
    p.opacity = 100;
    p.blendingMode = "Normal";
    p.monoMode = "Lightness";
    p.monoChannelMixerRed = 40;
    p.monoChannelMixerGreen = 40;
    p.monoChannelMixerBlue = 20;
    p.monoDesaturateHighlights = true;
    p.monoContrast = 20;
    p.charcoalRadius = 20;
    p.charcoalSaturation = 150;
    p.charcoalContrast = 20;
    p.mysticGlowTintColor = "None";
    p.textureName = "Wet paper";
    p.textureBlendWithImage = true;
    p.grainAmount = 100;
    p.grainBlendWithImage = true;
    return p;
}

// A small photo-like record with alpha: muted colours around mid grey, so that
// inversions stay inside the sRGB gamut, and alpha bytes that vary.
std::unique_ptr<Image> photo(uint32_t w = 37, uint32_t h = 23)
{
    auto img = std::make_unique<Image>(w, h, true);
    EXPECT_TRUE(img->allocateRgb());
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = img->rgba + 4 * (size_t(y) * w + x);
            // Red runs from 90 to 149, green from 100 to 149, blue from 95 to 149, and alpha from
            // 200 to 255, which still fits its byte. Nothing is random, so a second call gives an
            // equal record that tests can use as the untouched original.
            p[0] = uint8_t(90 + (x * 7 + y * 3) % 60);
            p[1] = uint8_t(100 + (x * 5 + y * 11) % 50);
            p[2] = uint8_t(95 + (x * 13 + y * 2) % 55);
            p[3] = uint8_t(200 + (x + y) % 56);
        }
    }
    return img;
}

// Fills the Lab planes and allocates no RGB bytes, for tests that call one step of an effect and
// read L, a or b directly.
std::unique_ptr<Image> uniformLab(uint32_t w, uint32_t h, float L, float a = 0.0f, float b = 0.0f)
{
    auto img = std::make_unique<Image>(w, h);
    EXPECT_TRUE(img->allocateLab());
    for (size_t i = 0; i < img->pixelCount(); ++i) {
        img->L[i] = L;
        img->a[i] = a;
        img->b[i] = b;
    }
    return img;
}

// Returns void because ASSERT_NE needs that. On a null effect the assertion leaves only this
// helper, and the calling test goes on.
void render(const EffectPreset& p, Image* img)
{
    std::unique_ptr<Effect> effect(createEffect(&p, img, img));
    ASSERT_NE(effect, nullptr);
    effect->run();
}

// Largest difference of one colour byte between two records of the same size.
int maxColourDifference(const Image& x, const Image& y)
{
    // Alpha is left out. The loop uses the pixel count of x alone, so y must not be smaller.
    int worst = 0;
    for (size_t i = 0; i < x.pixelCount(); ++i)
        for (int c = 0; c < 3; ++c)
            worst = std::max(worst, std::abs(int(x.rgba[4 * i + c]) - int(y.rgba[4 * i + c])));
    return worst;
}

// Converts a copy, so the planes of img stay as they are and the value comes from its RGB bytes,
// not from what an effect left in L. Each call converts the whole record, so it suits a few
// pixels, not a loop over all.
float lightnessAt(Image& img, size_t i)
{
    Image copy(img, false);
    copy.allocateRgb();
    std::memcpy(copy.rgba, img.rgba, img.pixelCount() * 4);
    copy.convertRgbToLab(false);
    return copy.L[i];
}

// A name's position in effectTypeNames is its type number. Another case, a trailing space, an
// empty name and null all give -1.
TEST(EffectTypeNames, LookupIsExactAndCaseSensitive)
{
    for (int t = 0; t < kEffectTypeCount; ++t)
        EXPECT_EQ(effectTypeFromName(effectTypeNames[t]), t) << effectTypeNames[t];
    EXPECT_EQ(effectTypeFromName("Vignetting"), 8);
    EXPECT_EQ(effectTypeFromName("vignetting"), -1);
    EXPECT_EQ(effectTypeFromName("Invert colors"), -1);
    EXPECT_EQ(effectTypeFromName("Grain "), -1);
    EXPECT_EQ(effectTypeFromName(""), -1);
    EXPECT_EQ(effectTypeFromName(nullptr), -1);
}

TEST(EffectFactory, MakesTheClassOfEachTypeAndNothingElse)
{
    // Ordered by type number: a new effect type needs its entry at the same position, because the
    // loop below reads up to kEffectTypeCount. These are pointers since a type_info cannot be
    // copied.
    const std::type_info* classes[] = {
        &typeid(GLMCPP::Monochrome),
        &typeid(GLMCPP::CharcoalDrawing),
        &typeid(GLMCPP::MysticGlow),
        &typeid(GLMCPP::Negative),
        &typeid(GLMCPP::InvertColors),
        &typeid(GLMCPP::InvertLightness),
        &typeid(GLMCPP::Texture),
        &typeid(GLMCPP::Grain),
        &typeid(GLMCPP::Vignetting),
    };
    auto img = photo();
    for (int t = 0; t < kEffectTypeCount; ++t) {
        const EffectPreset p = defaultPreset(t);
        std::unique_ptr<Effect> e(createEffect(&p, img.get(), img.get()));
        ASSERT_NE(e, nullptr) << t;
        // typeid of the object gives its exact class, so a class merely derived from the expected
        // one would fail.
        EXPECT_EQ(typeid(*e), *classes[t]) << t;
        EXPECT_EQ(e->scaleFactor, 1.0f);
        EXPECT_TRUE(e->needsLab);
        EXPECT_EQ(e->preset, &p);
        EXPECT_EQ(e->source, img.get());
        EXPECT_EQ(e->destination, img.get());
    }
    // One below the first type, one past the last, and the largest int: each gives null instead of
    // an effect.
    for (int t : { -1, 9, INT_MAX }) {
        const EffectPreset p = defaultPreset(t);
        EXPECT_EQ(createEffect(&p, img.get(), img.get()), nullptr) << t;
    }
}

// The record has a size but no planes, and the run must leave the pointers null. The stderr text
// is captured to keep it out of the test output and is not compared.
TEST(EffectRun, RecordWithoutPixelsIsLeftAlone)
{
    Image empty(4, 4);
    const EffectPreset p = defaultPreset(5);
    testing::internal::CaptureStderr();
    render(p, &empty);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(empty.rgba, nullptr);
    EXPECT_EQ(empty.L, nullptr);
}

// Every effect renders over the record, keeps its size and alpha, and changes the
// picture the way it should.
struct EffectCase {
    // Also becomes part of the gtest name, so it must be unique and made of letters and digits.
    const char* name;
    int type;
    std::function<void(EffectPreset&)> configure;
    // Gets an unrendered photo, the rendered one and the preset used. after is not const because a
    // check may convert it or render it again.
    std::function<void(const Image& before, Image& after, const EffectPreset&)> check;
};

// The loss of converting a record to Lab and back twice, which any effect run twice carries.
int twoRoundTripsLoss(const Image& before)
{
    Image copy(before, false);
    copy.allocateRgb();
    std::memcpy(copy.rgba, before.rgba, before.pixelCount() * 4);
    // The second round starts from the bytes the first one rounded, as a second render does.
    for (int k = 0; k < 2; ++k) {
        copy.convertRgbToLab(false);
        copy.convertLabToRgb(false);
    }
    return maxColourDifference(before, copy);
}

// after has been rendered once already, so this second render should undo the first. The allowance
// is what the conversions alone lose, plus one: with a loss of 2, a byte may be off by 3.
void expectRendersTwiceBack(const Image& before, Image& after, const EffectPreset& p)
{
    render(p, &after);
    EXPECT_LE(maxColourDifference(before, after), twoRoundTripsLoss(before) + 1);
}

// Converts the rendered bytes anew, so it judges the picture and not what the effect left in a and
// b. Both are near 0 for a grey, and the margin of 1 takes up the rounding to bytes.
void expectGrey(const Image&, Image& after, const EffectPreset&)
{
    ASSERT_TRUE(after.convertRgbToLab(false));
    for (size_t i = 0; i < after.pixelCount(); ++i) {
        ASSERT_NEAR(after.a[i], 0.0f, 1.0f) << i;
        ASSERT_NEAR(after.b[i], 0.0f, 1.0f) << i;
    }
}

// Asks for more than 3 because the tests of renders that should change nothing accept differences
// up to 3.
void expectChanged(const Image& before, Image& after, const EffectPreset&)
{
    EXPECT_GT(maxColourDifference(before, after), 3);
}

// Each type from 0 to 8 has at least one entry. An empty configure lambda means the default preset
// of that type.
const EffectCase kEffectCases[] = {
    { "Monochrome", 0, [](EffectPreset&) {}, expectGrey },
    { "MonochromeKeepsLightnessWithoutAdjustments", 0, [](EffectPreset& p) { p.monoContrast = 0; },
        [](const Image& before, Image& after, const EffectPreset& p) {
            // The cast only satisfies the parameter type of lightnessAt, which converts a copy.
            Image& b = const_cast<Image&>(before);
            for (size_t i : { size_t(0), after.pixelCount() / 2, after.pixelCount() - 1 })
                EXPECT_NEAR(lightnessAt(after, i), lightnessAt(b, i), 1.0f) << i;
            expectGrey(before, after, p);
        } },
    { "MonochromeChannelMixerInverted", 0,
        [](EffectPreset& p) {
            p.monoMode = "Channel Mixer";
            p.monoInvertLightness = true;
        },
        expectGrey },
    { "CharcoalDrawing", 1, [](EffectPreset&) {}, expectChanged },
    { "MysticGlow", 2, [](EffectPreset&) {}, expectChanged },
    { "MysticGlowSepia", 2, [](EffectPreset& p) { p.mysticGlowTintColor = "Sepia"; }, expectChanged },
    { "Negative", 3, [](EffectPreset&) {}, expectRendersTwiceBack },
    { "InvertColors", 4, [](EffectPreset&) {}, expectRendersTwiceBack },
    { "InvertLightness", 5, [](EffectPreset&) {}, expectRendersTwiceBack },
    { "TextureWetPaper", 6, [](EffectPreset&) {}, expectChanged },
    { "TextureCurtainIntense", 6,
        [](EffectPreset& p) {
            p.textureName = "Curtain";
            p.textureIntense = true;
        },
        expectChanged },
    { "TextureReplacing", 6, [](EffectPreset& p) { p.textureBlendWithImage = false; }, expectGrey },
    { "Grain", 7, [](EffectPreset&) {},
        [](const Image& before, Image& after, const EffectPreset& p) {
            expectChanged(before, after, p);
            // A fresh photo has the same size and pixels, so equal bytes mean that the grain
            // repeats from render to render.
            auto again = photo();
            render(p, again.get());
            EXPECT_EQ(std::memcmp(again->rgba, after.rgba, after.pixelCount() * 4), 0);
        } },
    { "GrainReplacing", 7, [](EffectPreset& p) { p.grainBlendWithImage = false; }, expectGrey },
    { "Vignetting", 8, [](EffectPreset&) {},
        [](const Image& before, Image& after, const EffectPreset&) {
            Image& b = const_cast<Image&>(before);
            // For 37 by 23 pixels this is 11 * 37 + 18 = 425, the exact middle. It must keep its
            // lightness while the corner loses more than 20.
            const size_t centre = size_t(after.height / 2) * after.width + after.width / 2;
            const size_t corner = 0;
            EXPECT_NEAR(lightnessAt(after, centre), lightnessAt(b, centre), 1.0f);
            EXPECT_LT(lightnessAt(after, corner), lightnessAt(b, corner) - 20.0f);
        } },
    { "VignettingBright", 8, [](EffectPreset& p) { p.vignettingBright = true; },
        [](const Image& before, Image& after, const EffectPreset&) {
            Image& b = const_cast<Image&>(before);
            // The last pixel, so this case looks at the corner opposite to the one used for dark
            // vignetting.
            const size_t corner = after.pixelCount() - 1;
            EXPECT_GT(lightnessAt(after, corner), lightnessAt(b, corner) + 20.0f);
        } },
};

class EveryEffect : public testing::TestWithParam<EffectCase> { };

TEST_P(EveryEffect, RendersKeepingSizeAndAlpha)
{
    const EffectCase& c = GetParam();
    EffectPreset p = defaultPreset(c.type);
    c.configure(p);
    // Two equal photos: one is rendered and the other stays as the reference.
    const auto before = photo();
    auto img = photo();
    render(p, img.get());
    ASSERT_EQ(img->width, before->width);
    ASSERT_EQ(img->height, before->height);
    ASSERT_NE(img->rgba, nullptr);
    for (size_t i = 0; i < img->pixelCount(); ++i)
        ASSERT_EQ(img->rgba[4 * i + 3], before->rgba[4 * i + 3]) << i;
    // Comes last because a check may convert or render img again, while the size and alpha tests
    // above are meant for the first render.
    c.check(*before, *img, p);
}

INSTANTIATE_TEST_SUITE_P(Effects, EveryEffect, testing::ValuesIn(kEffectCases),
    [](const testing::TestParamInfo<EffectCase>& info) { return info.param.name; });

TEST(EffectBlends, OverlayAndSoftLightValues)
{
    struct Case {
        // overlay and softLight are the expected results, and -1 skips soft light. Overlay doubles
        // the product below 50 and mirrors that above: 25 with 100 gives 2 * 25 * 100 / 100 = 50,
        // and 70 with 0 gives 100 - 2 * 30 * 100 / 100 = 40. A layer of 50 changes nothing.
        float L, layer, overlay, softLight;
    };
    const Case cases[] = {
        { 30, 50, 30, -1 },
        { 70, 50, 70, -1 },
        { 0, 50, 0, 0 },
        { 100, 50, 100, 100 },
        { 30, 0, 0, -1 },
        { 70, 0, 40, -1 },
        { 25, 100, 50, 50 },
    };
    for (const Case& c : cases) {
        auto img = uniformLab(3, 1, c.L);
        const EffectPreset p = defaultPreset(5);
        // The class only serves to reach the blends; its own run is not called.
        GLMCPP::InvertLightness e(&p, img.get(), img.get());
        const std::vector<float> layer(3, c.layer);
        e.overlayBlend(layer.data());
        EXPECT_NEAR(img->L[2], c.overlay, 1e-4) << c.L << " over " << c.layer;
        if (c.softLight >= 0) {
            // The overlay has already replaced this value, so it is set back before the second
            // blend.
            img->L[2] = c.L;
            e.softLightBlend(layer.data());
            EXPECT_NEAR(img->L[2], c.softLight, 1e-4) << c.L << " soft " << c.layer;
        }
    }
}

TEST(Monochrome, ChannelMixerAndFadingTint)
{
    // Pure red, white, and mid grey; 40/40/20 of the bytes gives L.
    Image img(131, 1); // 131 = one block of 128 and three more pixels
    ASSERT_TRUE(img.allocateRgb());
    ASSERT_TRUE(img.allocateLab());
    // All 131 pixels become white, then the first one red. White gives 40 + 40 + 20 = 100, and red
    // only its own share of 40.
    std::memset(img.rgba, 255, 131 * 4);
    img.rgba[0] = 255;
    img.rgba[1] = 0;
    img.rgba[2] = 0;
    EffectPreset p = defaultPreset(0);
    p.monoMode = "Channel Mixer";
    p.monoTintColor = { 50.0f, 12.0f, -6.0f };
    GLMCPP::Monochrome mono(&p, &img, &img);
    mono.applyChannelMixer();
    EXPECT_NEAR(img.L[0], 40.0f, 1e-4);
    EXPECT_NEAR(img.L[130], 100.0f, 1e-4);

    // L decides how much of the tint is left. The expected values fit a factor of 1 - L / 120: the
    // full 12 at 0, half of it at 60, and 12 / 6 = 2 at 100.
    img.L[0] = 0.0f;
    img.L[1] = 60.0f;
    img.L[130] = 100.0f;
    mono.applyTint();
    EXPECT_NEAR(img.a[0], 12.0f, 1e-5);
    EXPECT_NEAR(img.a[1], 6.0f, 1e-5);
    EXPECT_NEAR(img.b[1], -3.0f, 1e-5);
    EXPECT_NEAR(img.a[130], 2.0f, 1e-5);

    // mono sees this change through its preset pointer. Now the tint is whole even at 100, and it
    // replaces a instead of adding to it: 12, not 2 + 12.
    p.monoDesaturateHighlights = false;
    mono.applyTint();
    EXPECT_EQ(img.a[130], 12.0f);
    EXPECT_EQ(img.b[130], -6.0f);
}

TEST(CharcoalDrawing, UniformPictureStretchesToBlack)
{
    auto img = uniformLab(10, 4, 37.0f, 5.0f, -5.0f);
    const EffectPreset p = defaultPreset(1);
    GLMCPP::CharcoalDrawing e(&p, img.get(), img.get());
    // With 37 everywhere, the darkest and lightest values coincide and leave no range to stretch.
    // Expecting exactly 0 also rules out a NaN.
    e.applySketch();
    for (size_t i = 0; i < img->pixelCount(); ++i) {
        ASSERT_EQ(img->L[i], 0.0f);
        ASSERT_EQ(img->a[i], 5.0f); // colour comes back only through the adjustments
    }
}

TEST(CharcoalDrawing, RadiusOutsideItsRangeRendersLikeTheNearestEnd)
{
    // Hides the file's render helper within this test. The bytes are copied out because the record
    // is freed on return.
    auto render = [](int radius) {
        auto img = photo(210, 205);
        EffectPreset p = defaultPreset(1);
        p.charcoalRadius = radius;
        GLMCPP::CharcoalDrawing e(&p, img.get(), img.get());
        e.run();
        return std::vector<uint8_t>(img->rgba, img->rgba + img->pixelCount() * 4);
    };
    EXPECT_EQ(render(INT_MAX), render(GLMCPP::CharcoalDrawing::kMaxRadius));
    EXPECT_EQ(render(-40), render(0));
}

TEST(MysticGlow, RadiusFollowsSizeUpToItsCap)
{
    // The expected values fit the pixel count divided by 192000, rounded down and held between 2
    // and 40: 1000000 gives 5.2 and so 5, 3000000 gives 15.6 and so 15. 383999 would give 1 but is
    // raised to 2, and 12000000 would give 62 but is cut to 40.
    EXPECT_EQ(GLMCPP::MysticGlow::glowRadius(640 * 480), 2u);
    EXPECT_EQ(GLMCPP::MysticGlow::glowRadius(1000 * 1000), 5u);
    EXPECT_EQ(GLMCPP::MysticGlow::glowRadius(2000 * 1500), 15u);
    EXPECT_EQ(GLMCPP::MysticGlow::glowRadius(4000 * 3000), 40u);
    EXPECT_EQ(GLMCPP::MysticGlow::glowRadius(7871999), 40u);
    EXPECT_EQ(GLMCPP::MysticGlow::glowRadius(383999), 2u);
}

TEST(MysticGlow, NamedTintsAndColourStep)
{
    EXPECT_EQ(GLMCPP::MysticGlow::tintForName("Bright Sepia").labB, 31.0f);
    EXPECT_EQ(GLMCPP::MysticGlow::tintForName("Cyan").labA, -14.0f);
    // The lookup minds case, and a name it does not know gives a zero tint, as None does.
    EXPECT_EQ(GLMCPP::MysticGlow::tintForName("sepia").labB, 0.0f);
    EXPECT_EQ(GLMCPP::MysticGlow::tintForName("None").labA, 0.0f);

    auto img = uniformLab(3, 3, 40.0f);
    const EffectPreset p = defaultPreset(2);
    GLMCPP::MysticGlow e(&p, img.get(), img.get());
    e.applyGlow(false, 0.0f, 0.0f);
    EXPECT_NEAR(img->a[4], 0.498f, 1e-3); // 1 - 2 (127/255)^2, back on the a axis
    // Soft light of 40 with its (uniform) blur: 2 b s + b^2 (1 - 2 s) with b = s = 0.4.
    EXPECT_NEAR(img->L[4], 35.2f, 1e-3);

    // Needs a new record, since the first applyGlow has already changed img.
    auto sepia = uniformLab(3, 3, 40.0f);
    GLMCPP::MysticGlow s(&p, sepia.get(), sepia.get());
    const LABColor t = GLMCPP::MysticGlow::tintForName("Sepia");
    s.applyGlow(true, t.labA, t.labB);
    EXPECT_NEAR(sepia->b[4], 16.44f, 0.01f);
}

TEST(Texture, NoiseRowSamples)
{
    uint16_t identity[256];
    // Maps each value to itself, so the raw samples can be compared.
    for (int i = 0; i < 256; ++i)
        identity[i] = uint16_t(i);
    std::vector<uint16_t> out(19 * 16);
    GLMCPP::Texture::noiseRow(0xFFFFFF, 0xFFFFFF, 32768, 0, 0, 0, uint16_t(out.size()), identity, out.data());
    const uint16_t first[] = { 128, 127, 126, 126, 125, 124, 124, 123, 123, 122, 122, 121 };
    for (size_t i = 0; i < std::size(first); ++i)
        EXPECT_EQ(out[i], first[i]) << i;
    // Taken from the same row at steps of 16: the 19 values reach index 288 of its 304 samples.
    const uint16_t every16th[]
        = { 128, 118, 112, 110, 113, 118, 124, 129, 128, 128, 134, 142, 149, 152, 149, 141, 127, 110, 92 };
    for (size_t i = 0; i < std::size(every16th); ++i)
        EXPECT_EQ(out[16 * i], every16th[i]) << i;

    // A row step too small to reach the fraction bits takes the general path and
    // must give the same samples, for runs of every length through cell borders.
    for (uint64_t step : { uint64_t(0), uint64_t(32768), uint64_t(1) << 22, (uint64_t(1) << 22) + 12345,
             uint64_t(3) << 30, ~uint64_t(0) }) {
        std::vector<uint16_t> fast(400), slow(400);
        // The two calls differ only in the fourth argument, 0 and then 1, which selects the path
        // while the expected samples stay the same.
        GLMCPP::Texture::noiseRow(0xFFFFFF, 777u << 14, step, 0, 0, 0, 400, identity, fast.data());
        GLMCPP::Texture::noiseRow(0xFFFFFF, 777u << 14, step, 1, 0, 0, 400, identity, slow.data());
        EXPECT_EQ(fast, slow) << step;
    }
}

TEST(Texture, WavesRunAlongOneAxis)
{
    auto img = uniformLab(300, 40, 50.0f);
    const EffectPreset p = defaultPreset(6);
    GLMCPP::Texture e(&p, img.get(), img.get());
    // The first layer changes along x only, so each row equals row 0; the second changes along y
    // only, so each row holds a single value. Both belong to the caller and are freed below.
    float* vertical = e.noiseTexture(0, 0, 32768, false);
    float* horizontal = e.noiseTexture(15, 1, 0, false);
    ASSERT_NE(vertical, nullptr);
    ASSERT_NE(horizontal, nullptr);
    // Without this, a completely flat layer would pass the checks on horizontal too.
    bool varies = false;
    for (uint32_t y = 1; y < 40; ++y) {
        ASSERT_EQ(std::memcmp(vertical, vertical + y * 300, 300 * sizeof(float)), 0) << y;
        for (uint32_t x = 1; x < 300; ++x)
            ASSERT_EQ(horizontal[y * 300 + x], horizontal[y * 300]) << y;
        varies |= horizontal[y * 300] != horizontal[0];
    }
    EXPECT_TRUE(varies);
    for (size_t i = 0; i < 300 * 40; ++i) {
        ASSERT_GE(vertical[i], 0.0f);
        ASSERT_LE(vertical[i], 99.61f);
    }
    std::free(vertical);
    std::free(horizontal);
}

TEST(Texture, ReplacingGivesTheLayerInGrey)
{
    for (const char* name : { "Wet paper", "Tapestry", "Wood curls", "Crazy curls" }) {
        auto img = uniformLab(64, 9, 50.0f, 20.0f, 20.0f);
        EffectPreset p = defaultPreset(6);
        p.textureName = name;
        p.textureBlendWithImage = false;
        GLMCPP::Texture e(&p, img.get(), img.get());
        e.apply();
        // They start at opposite ends so that the pixels pull them into place. L began flat at 50,
        // so lo below hi shows that the layer has replaced it.
        float lo = 100, hi = 0;
        for (size_t i = 0; i < img->pixelCount(); ++i) {
            ASSERT_EQ(img->a[i], 0.0f);
            ASSERT_EQ(img->b[i], 0.0f);
            lo = std::min(lo, img->L[i]);
            hi = std::max(hi, img->L[i]);
        }
        EXPECT_GE(lo, 0.0f) << name;
        EXPECT_LE(hi, 100.0f) << name;
        EXPECT_LT(lo, hi) << name;
    }
}

TEST(Texture, EmbossKeepsTheTwoOuterColumns)
{
    for (uint32_t w : { 4u, 5u, 9u }) {
        auto img = uniformLab(w, 2, 50.0f);
        const EffectPreset p = defaultPreset(6);
        GLMCPP::Texture e(&p, img.get(), img.get());
        std::vector<float> layer(w * 2);
        for (uint32_t i = 0; i < w * 2; ++i)
            layer[i] = float(i % w) * 10.0f; // rises by 10 a column
        e.embossBlend(layer.data(), 0.5f);
        for (uint32_t y = 0; y < 2; ++y) {
            for (uint32_t x = 0; x < w; ++x) {
                // Two columns on each side stay at 50: none is inner at width 4, only column 2 at
                // width 5, and columns 2 to 6 at width 9. The expected 70 is 50 + 0.5 * 40, where
                // 40 is the layer's rise from x - 2 to x + 2.
                const bool inner = w >= 5 && x >= 2 && x + 2 < w;
                EXPECT_EQ(img->L[y * w + x], inner ? 70.0f : 50.0f) << w << " " << x;
            }
        }
    }
}

TEST(Texture, UnknownNameIsReportedAndChangesNothing)
{
    auto img = photo();
    const auto before = photo();
    EffectPreset p = defaultPreset(6);
    // Differs from the known name only in its first letter's case, which is enough for the lookup
    // to fail.
    p.textureName = "wet paper";
    testing::internal::CaptureStderr();
    render(p, img.get());
    EXPECT_EQ(
        testing::internal::GetCapturedStderr(), "ERROR: trying to apply an unknown texture \"wet paper\"\n");
    EXPECT_LE(maxColourDifference(*before, *img), 3);
}

TEST(Grain, LayerIsTheSeededSequence)
{
    auto img = uniformLab(17, 9, 50.0f);
    const EffectPreset p = defaultPreset(7);
    GLMCPP::Grain e(&p, img.get(), img.get());
    float* layer = e.noiseLayer(100);
    ASSERT_NE(layer, nullptr);
    // The reference draws one number per pixel in row order from seed 100. v lies between 50 and
    // 100, and an even r is mirrored below 50: r = 1073741824 gives v = 75 and so 25.
    srandom(100);
    for (size_t i = 0; i < img->pixelCount(); ++i) {
        const long r = random();
        const double v = 50.0 + 50.0 * (double(r) / 2147483647.0);
        ASSERT_NEAR(layer[i], (r % 2 == 0) ? 100.0 - v : v, 1e-4) << i;
    }
    std::free(layer);

    // With an amount of 0 the layer is 50 throughout, the value at which overlay leaves L as it
    // is.
    float* flat = e.noiseLayer(0);
    for (size_t i = 0; i < img->pixelCount(); ++i)
        ASSERT_EQ(flat[i], 50.0f);
    std::free(flat);
}

TEST(Grain, WithoutAmountBlendingChangesNothing)
{
    auto img = photo();
    const auto before = photo();
    EffectPreset p = defaultPreset(7);
    p.grainAmount = 0;
    p.grainIntense = true;
    render(p, img.get());
    EXPECT_LE(maxColourDifference(*before, *img), 3);
}

TEST(Grain, RendersOnSeveralThreadsGetTheSameGrain)
{
    const EffectPreset p = defaultPreset(7);
    auto reference = photo(64, 64);
    render(p, reference.get());
    std::vector<std::unique_ptr<Image>> images;
    for (int i = 0; i < 4; ++i)
        images.push_back(photo(64, 64));
    std::vector<std::thread> threads;
    // raw is copied into each thread, while the unique_ptrs in images keep the records alive until
    // after the joins.
    for (auto& img : images)
        threads.emplace_back([&p, raw = img.get()] {
            for (int k = 0; k < 3; ++k) {
                // render works in place, so each round first puts the original pixels back;
                // otherwise grain would be laid over grain.
                std::memcpy(raw->rgba, photo(64, 64)->rgba, 64 * 64 * 4);
                render(p, raw);
                random(); // another user of the process-wide generator
            }
        });
    for (auto& t : threads)
        t.join();
    for (auto& img : images)
        EXPECT_EQ(std::memcmp(img->rgba, reference->rgba, 64 * 64 * 4), 0);
}

TEST(Vignetting, MaskAndDarkOverlay)
{
    auto img = uniformLab(40, 20, 70.0f);
    const EffectPreset p = defaultPreset(8);
    GLMCPP::Vignetting e(&p, img.get(), img.get());
    // Each axis adds up to 4 to r2 although the record is twice as wide as high, so the falloff
    // follows the picture's shape. The drop of 28.5714 at r2 = 4 is 50 * 4 / 7; at that rate the
    // corner would fall by 57.14, more than the 50 available, and so it is 0.
    float* mask = e.radialMask(2.5f, 0.25f, 0.0f);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask[10 * 40 + 20], 50.0f); // centre
    EXPECT_NEAR(mask[10 * 40 + 0], 50.0f - 28.5714f, 1e-3); // middle of the left edge: r2 = 4
    EXPECT_EQ(mask[0], 0.0f); // corner: r2 = 8
    // Each blend works on the L left by the one before: the corner goes from 70 to 40 to 0, while
    // the mask's 50 keeps the centre at 70.
    e.overlayBlend(mask);
    EXPECT_NEAR(img->L[10 * 40 + 20], 70.0f, 1e-4);
    EXPECT_NEAR(img->L[0], 2 * 70.0f - 100.0f, 1e-4);
    e.overlayBlend(mask);
    EXPECT_NEAR(img->L[0], 0.0f, 1e-4); // 40 < 50: overlay with 0 is black
    std::free(mask);
}

} // namespace
