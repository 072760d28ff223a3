#include "engine/Image.h"
#include "engine/ImageProcessor.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

using GLMCPP::ImageProcessor;
using GLMCPP::ProcessingPreset;

// Reads a binary PPM (P6, 8 bits) into a record with opaque RGBA; null when unreadable.
std::unique_ptr<Image> readPpm(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return nullptr;
    unsigned width = 0, height = 0, maxValue = 0;
    std::unique_ptr<Image> img;
    if (std::fscanf(f, "P6 %u %u %u", &width, &height, &maxValue) == 3 && maxValue == 255
        && std::fgetc(f) != EOF && width > 0 && height > 0) {
        img = std::make_unique<Image>(width, height);
        if (!img->allocateRgb())
            img.reset();
        for (size_t i = 0; img && i < img->pixelCount(); ++i) {
            if (std::fread(img->rgba + 4 * i, 1, 3, f) != 3)
                img.reset();
            else
                img->rgba[4 * i + 3] = 255;
        }
    }
    std::fclose(f);
    return img;
}

double meanL(const Image& img)
{
    double sum = 0;
    for (size_t i = 0; i < img.pixelCount(); ++i)
        sum += img.L[i];
    return sum / double(img.pixelCount());
}

// A dark, slightly blue photo is analysed into automatic values and enhanced by processing
// them, the way a document treats every imported photo.
TEST(AutoEnhance, DarkPhotoIsAnalysedAndBrightened)
{
    std::unique_ptr<Image> original = readPpm(GLM_TEST_PHOTOS_DIR "/storm-96x64.ppm");
    ASSERT_TRUE(original);
    const size_t n = original->pixelCount();

    // Analysis on the photo itself, with every group on Auto and a photo taken at ISO 800.
    ProcessingPreset automatic;
    automatic.colorCorrectionAuto = automatic.exposureAuto = automatic.contrastAuto = true;
    automatic.saturationAuto = automatic.sharpeningAuto = true;
    automatic.luminanceNoiseAuto = automatic.colorNoiseAuto = true;
    std::unique_ptr<ImageProcessor> analysis(createImageProcessor(1, original.get(), &automatic, 800));
    analysis->computeAutoSettings();
    analysis.reset();
    ASSERT_TRUE(original->hasLabPlanes());
    const double lightnessBefore = meanL(*original);

    EXPECT_GT(automatic.exposure, 0) << "a dark photo is brightened";
    EXPECT_GT(automatic.shadows, 0);
    EXPECT_LE(automatic.highlights, -automatic.exposure);
    EXPECT_TRUE(automatic.contrast == 40 || automatic.contrast == 80);
    EXPECT_EQ(automatic.clarity, 10);
    EXPECT_GT(automatic.saturation, 0);
    EXPECT_EQ(automatic.saturationSkinColors, automatic.saturation);
    EXPECT_EQ(automatic.sharpening, 15);
    EXPECT_EQ(automatic.luminanceNoise, 15 + 10 + 10);
    EXPECT_EQ(automatic.colorNoise, automatic.luminanceNoise);

    // Processing into a separate record leaves the original untouched.
    Image enhanced(*original, false);
    enhanced.copyRgbFrom(*original);
    std::unique_ptr<ImageProcessor> processing(createImageProcessor(1, original.get(), &automatic, 800));
    processing->source = original.get();
    processing->destination = &enhanced;
    const std::string rgbBefore(reinterpret_cast<const char*>(original->rgba), n * 4);
    processing->process();

    ASSERT_TRUE(enhanced.hasLabPlanes());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(original->rgba), n * 4), rgbBefore);
    EXPECT_GT(meanL(enhanced), lightnessBefore + 5.0);
    size_t changed = 0;
    for (size_t i = 0; i < n * 4; ++i)
        changed += enhanced.rgba[i] != original->rgba[i];
    EXPECT_GT(changed, n);
    for (size_t i = 0; i < n; ++i)
        ASSERT_EQ(enhanced.rgba[4 * i + 3], 255);
}

// A mostly white photo with a darker band: its darkest tenth of a percent lies at L 75, so the
// levels put the black point at its upper limit 25 (and the white point at 97), the picture
// counts as all highlights, and exposure -20, highlights -50 and contrast 40 are chosen. The
// curves run before the levels, so the white point found on the original no longer reaches the
// lowered highlights: the photo comes out darker (L 97 -> 68.47, L 75 -> 45.82).
TEST(AutoEnhance, BrightPhotoIsDarkenedByItsAutomaticValues)
{
    // 100 x 100: the clipped share is 10 pixels; 100 wide keeps clarity out of the pipeline.
    constexpr uint32_t side = 100;
    Image photo(side, side);
    ASSERT_TRUE(photo.allocateLab());
    for (size_t i = 0; i < photo.pixelCount(); ++i) {
        photo.L[i] = i < 90 * side ? 97.0f : 75.0f; // 90 rows near white, 10 darker rows
        photo.a[i] = 0.0f;
        photo.b[i] = 0.0f;
    }

    ProcessingPreset automatic;
    automatic.colorCorrectionAuto = automatic.exposureAuto = automatic.contrastAuto = true;
    automatic.saturationAuto = automatic.sharpeningAuto = true;
    automatic.luminanceNoiseAuto = automatic.colorNoiseAuto = true;
    std::unique_ptr<ImageProcessor> processor(createImageProcessor(1, &photo, &automatic, 0));
    processor->computeAutoSettings();

    // Levels: black bin 75 stores -300 clamped to -100 (point 25); white bin 97 stores 12.
    // Distribution with range 0.72: lows below bin 46, mids 46..74, highs from 75: 0, 0, 100 %.
    struct Value {
        const char* name;
        int actual;
        int expected;
    };
    const Value values[] = {
        { "greenMagentaShift", automatic.greenMagentaShift, 0 },
        { "blueYellowShift", automatic.blueYellowShift, 0 },
        { "whites", automatic.whites, 12 },
        { "blacks", automatic.blacks, -100 },
        { "exposure", automatic.exposure, -20 },
        { "highlights", automatic.highlights, -50 },
        { "shadows", automatic.shadows, 0 },
        { "contrast", automatic.contrast, 40 },
        { "clarity", automatic.clarity, 10 },
        { "saturation", automatic.saturation, 61 },
        { "sharpening", automatic.sharpening, 15 },
        { "luminanceNoise", automatic.luminanceNoise, 0 },
        { "colorNoise", automatic.colorNoise, 0 },
    };
    for (const Value& v : values)
        EXPECT_EQ(v.actual, v.expected) << v.name;

    processor->process();

    // Exposure: 97 -> 77.6, 75 -> 60. Highlights spline through (0, 0), (60, 57), (90, 86),
    // (100, 100): 77.6 -> 72.2920, 60 -> 57. Contrast spline through (0, 0), (12, 8.4),
    // (25, 21), (50, 50), (75, 77), (100, 100): 72.2920 -> 74.2948, 57 -> 57.9871.
    // Levels (L - 25) * 100 / 72: 68.4651 and 45.8154. Rows away from the band's edge are flat,
    // so sharpening leaves them alone.
    EXPECT_NEAR(photo.L[0], 68.4651f, 2e-3f);
    EXPECT_NEAR(photo.L[photo.pixelCount() - 1], 45.8154f, 2e-3f);
    // Gray bytes: L 68.4651 gives 166 and L 45.8154 gives 108 (L 97 and 75 would give 246 and 184).
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(photo.rgba[c], 166) << c;
        EXPECT_EQ(photo.rgba[4 * (photo.pixelCount() - 1) + c], 108) << c;
    }
}

} // namespace
