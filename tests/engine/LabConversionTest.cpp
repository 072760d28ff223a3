/*
 * Checks the conversion between RGB bytes and Lab floats, together with the lookup tables behind
 * it and the factory that makes processors. roundTrip sends one pixel to Lab and back through the
 * base processor, and the tests compare the result with values worked out by hand from the table
 * entries. The table steps lose a little precision, so exact recovery of the input bytes is not
 * expected.
 */
#include "engine/Image.h"
#include "engine/ImageProcessor.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {

using GLMCPP::ImageProcessor;

struct Pixel {
    uint8_t r, g, b;
};

// Converts one pixel with the base processor (kind 0), returns its Lab and the bytes it converts back to.
struct Result {
    float L, a, b;
    uint8_t R, G, B, A;
};

Result roundTrip(Pixel p, uint8_t alpha = 77)
{
    Image img(1, 1);
    EXPECT_TRUE(img.allocateRgb());
    img.rgba[0] = p.r;
    img.rgba[1] = p.g;
    img.rgba[2] = p.b;
    img.rgba[3] = alpha;
    std::unique_ptr<ImageProcessor> proc(createImageProcessor(0, &img, nullptr, 0));
    proc->convertRgbToLab();
    EXPECT_TRUE(img.hasLabWithHistograms());
    // Lab is read before converting back, and everything is copied out because the image dies with
    // this call.
    Result r { img.L[0], img.a[0], img.b[0], 0, 0, 0, 0 };
    proc->convertLabToRgb();
    r.R = img.rgba[0];
    r.G = img.rgba[1];
    r.B = img.rgba[2];
    r.A = img.rgba[3];
    return r;
}

TEST(LabConversion, TablesHoldTheirEdgeEntries)
{
    const auto& t = GLMCPP::labTables();
    EXPECT_EQ(t.D[0], 0.0f);
    EXPECT_EQ(t.D[255], 1.0f);
    // This is 16/116, which makes L = 116 * F - 16 come out as 0 for black.
    EXPECT_NEAR(t.F[0], 0.137931f, 5e-6);
    EXPECT_EQ(t.F[1000], 0.999997f);
    EXPECT_EQ(t.E[1000], 0.999996f);
    EXPECT_EQ(t.E[0], 0.0f);
    EXPECT_NEAR(t.D[128], 0.215861f, 5e-6);
    EXPECT_NEAR(t.F[500], 0.793701f, 5e-6);
    EXPECT_NEAR(t.E[500], 0.735357f, 5e-6);
}

TEST(LabConversion, HandWorkedValuesWithTheBaseMatrix)
{
    // White: Y = 0.9999996 -> F[999]; X/Xn*1000 = 1000.01 -> F[1000]; Z -> F[1000].
    const Result white = roundTrip({ 255, 255, 255 });
    // The index is cut, not rounded, so 999.9996 reads entry 999 and white gets L of about 99.96,
    // a of about 0.165 and b of about -0.066.
    const float f999 = std::cbrt(0.999f);
    EXPECT_NEAR(white.L, 116.0f * f999 - 16.0f, 1e-3);
    EXPECT_NEAR(white.a, 500.0f * (0.999997f - f999), 1e-3);
    EXPECT_NEAR(white.b, 200.0f * (f999 - 0.999997f), 1e-3);
    // Bytes are truncated as well: even the top entry gives 0.999996 * 255 = 254.999, which
    // becomes 254.
    EXPECT_EQ(white.R, 254);
    EXPECT_EQ(white.G, 254);
    EXPECT_EQ(white.B, 254);

    const Result black = roundTrip({ 0, 0, 0 });
    EXPECT_EQ(black.L, 0.0f);
    EXPECT_EQ(black.a, 0.0f);
    EXPECT_EQ(black.b, 0.0f);
    EXPECT_EQ(black.R, 0);
    EXPECT_EQ(black.G, 0);
    EXPECT_EQ(black.B, 0);

    // Gray 128: linear 0.215861, Y*1000 = 215.86 -> F[215] = cbrt(0.215).
    const Result gray = roundTrip({ 128, 128, 128 });
    // About 53.49; rounding the index up to 216 would give 53.6 and fail both checks.
    EXPECT_NEAR(gray.L, 116.0f * std::cbrt(0.215f) - 16.0f, 1e-3);
    EXPECT_NEAR(gray.L, 53.4, 0.1);
    EXPECT_LE(gray.R, 128);
    EXPECT_GE(gray.R, 126);
    EXPECT_EQ(gray.R, gray.G);
}

TEST(LabConversion, SaturatedPrimariesStayInRangeAndAlphaIsUntouched)
{
    const Pixel primaries[] = { { 0, 0, 255 }, { 255, 0, 0 }, { 0, 255, 0 }, { 255, 0, 255 } };
    for (Pixel p : primaries) {
        const Result r = roundTrip(p, 13);
        EXPECT_GE(r.a, -128.0f);
        EXPECT_LE(r.a, 127.0f);
        EXPECT_GE(r.b, -128.0f);
        EXPECT_LE(r.b, 127.0f);
        EXPECT_EQ(r.A, 13);
    }
    const Result blue = roundTrip({ 0, 0, 255 });
    // The range checks above would still pass with a wrong matrix; this fixed value would not.
    EXPECT_NEAR(blue.b, -107.87f, 0.05f);
}

TEST(LabConversion, FactoryKinds)
{
    Image img(1, 1);
    // An unknown kind falls back to the base processor, working in place with source and
    // destination on the same image.
    std::unique_ptr<ImageProcessor> p7(createImageProcessor(7, &img, nullptr, 400));
    EXPECT_EQ(p7->processorType(), 0);
    EXPECT_EQ(p7->source, &img);
    EXPECT_EQ(p7->destination, &img);
    EXPECT_EQ(p7->isoSpeed, 400.0f);
    EXPECT_EQ(p7->scaleFactor, 1.0f);
}

TEST(LabConversion, MismatchedSizesConvertNothing)
{
    Image src(2, 2);
    ASSERT_TRUE(src.allocateRgb());
    Image dst(1, 1);
    std::unique_ptr<ImageProcessor> p(createImageProcessor(0, &src, nullptr, 0));
    p->destination = &dst;
    p->convertRgbToLab();
    EXPECT_EQ(dst.L, nullptr);
}

} // namespace
