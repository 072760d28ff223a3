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

} // namespace
