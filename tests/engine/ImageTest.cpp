/*
 * Exercises how an image record allocates, copies, swaps and frees its RGBA bytes, Lab planes and
 * histograms. Tests that need pixels start from rgbRecord, which gives a record with RGB only;
 * they then add histograms or Lab through the record's own calls and inspect its public pointers,
 * where null means the buffer is absent. Histograms are held to the pixels they were counted from:
 * when those are replaced or freed, the histograms must go too.
 */
#include "engine/Image.h"

#include "engine/ImageProcessor.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>

namespace {

std::unique_ptr<Image> rgbRecord(uint32_t w, uint32_t h, uint8_t value)
{
    auto img = std::make_unique<Image>(w, h);
    EXPECT_TRUE(img->allocateRgb());
    std::memset(img->rgba, value, size_t(w) * h * 4);
    return img;
}

TEST(Image, CopyFromAnotherSizeChangesNothing)
{
    auto dst = rgbRecord(2, 2, 10);
    auto src = rgbRecord(3, 2, 99);
    // With Lab planes in the source, a refused Lab copy can only come from the width of 3 against
    // 2, not from missing data.
    ASSERT_TRUE(src->convertRgbToLab(false));
    uint8_t* before = dst->rgba;
    EXPECT_FALSE(dst->copyRgbFrom(*src));
    EXPECT_FALSE(dst->copyLabFrom(*src));
    EXPECT_EQ(dst->rgba, before);
    EXPECT_EQ(dst->rgba[0], 10);
    EXPECT_EQ(dst->L, nullptr);
}

TEST(Image, CopyWithoutHistogramsDropsOwnHistograms)
{
    auto dst = rgbRecord(2, 2, 10);
    // These counts describe value 10. The source has no histograms to replace them, so keeping
    // them after the copy would describe pixels that are gone.
    ASSERT_TRUE(dst->computeRgbHistograms());
    auto src = rgbRecord(2, 2, 77);
    dst->copyRgbFrom(*src);
    ASSERT_NE(dst->rgba, nullptr);
    EXPECT_EQ(dst->rgba[5], 77);
    EXPECT_EQ(dst->histRed, nullptr);
    EXPECT_EQ(dst->histGreen, nullptr);
    EXPECT_EQ(dst->histBlue, nullptr);
}

TEST(Image, CopyConstructorCopiesEveryBuffer)
{
    auto src = rgbRecord(3, 1, 200);
    ASSERT_TRUE(src->computeRgbHistograms());
    ASSERT_TRUE(src->convertRgbToLab(false));
    Image copy(*src, true);
    ASSERT_TRUE(copy.hasLabWithHistograms());
    ASSERT_NE(copy.histRed, nullptr);
    // 12 bytes is three RGBA pixels here, and three 4-byte floats in the L comparison below.
    EXPECT_EQ(std::memcmp(copy.rgba, src->rgba, 12), 0);
    EXPECT_EQ(std::memcmp(copy.L, src->L, 12), 0);
    EXPECT_EQ(copy.histL[Image::binL(src->L[0])], 3u);
    Image empty(*src, false);
    EXPECT_EQ(empty.width, 3u);
    EXPECT_EQ(empty.rgba, nullptr);
    EXPECT_EQ(empty.L, nullptr);
}

TEST(Image, LabHistogramBinsAtTheEdges)
{
    struct Case {
        float L, a, b;
        size_t binL, binA, binB;
    };
    // Bins for a and b truncate toward zero before adding 128: -0.5 becomes 0 and lands in 128,
    // where rounding down would give 127, and -127.9 becomes -127 and lands in 1.
    const Case cases[] = {
        { 100.0f, 127.0f, -128.0f, 100, 255, 0 },
        { 0.0f, -0.5f, 0.5f, 0, 128, 128 },
        { 99.99f, -127.9f, 126.9f, 99, 1, 254 },
        // Out-of-range values (noise reduction does not clamp) stay inside the bins.
        { 100.5f, 131.0f, -140.0f, 100, 255, 0 },
        { -3.0f, 1e9f, -1e9f, 0, 255, 0 },
    };
    for (const Case& c : cases) {
        Image img(1, 1);
        ASSERT_TRUE(img.allocateLab());
        img.L[0] = c.L;
        img.a[0] = c.a;
        img.b[0] = c.b;
        ASSERT_TRUE(img.computeLabHistograms());
        EXPECT_EQ(img.histL[c.binL], 1u) << c.L;
        EXPECT_EQ(img.histA[c.binA], 1u) << c.a;
        EXPECT_EQ(img.histB[c.binB], 1u) << c.b;
    }
}

TEST(Image, ComputeLabHistogramsWithoutPlanesFails)
{
    Image img(2, 2);
    EXPECT_FALSE(img.computeLabHistograms());
    EXPECT_FALSE(img.hasLabWithHistograms());
    EXPECT_FALSE(img.swapAB());
}

TEST(Image, SwapABTwiceRestores)
{
    auto img = rgbRecord(2, 1, 0);
    img->rgba[0] = 255; // red pixel: a and b differ
    ASSERT_TRUE(img->convertRgbToLab(false));
    // The swap exchanges pointers, not samples, so comparing addresses is enough; each histogram
    // has to move along with its plane.
    float* a = img->a;
    float* b = img->b;
    uint32_t* ha = img->histA;
    ASSERT_TRUE(img->swapAB());
    EXPECT_EQ(img->a, b);
    EXPECT_EQ(img->histB, ha);
    ASSERT_TRUE(img->swapAB());
    EXPECT_EQ(img->a, a);
    EXPECT_EQ(img->b, b);
    EXPECT_EQ(img->histA, ha);
}

TEST(Image, ConversionWrappers)
{
    auto img = rgbRecord(2, 2, 128);
    EXPECT_TRUE(img->convertRgbToLab(false));
    float* L = img->L;
    // A marker no conversion of gray 128 would yield, so a needless second conversion would
    // overwrite it and show.
    img->L[0] = 42.0f;
    // Planes present: onlyIfMissing converts nothing.
    EXPECT_FALSE(img->convertRgbToLab(true));
    EXPECT_EQ(img->L, L);
    EXPECT_EQ(img->L[0], 42.0f);
    EXPECT_FALSE(img->convertLabToRgb(true));

    Image noRgb(2, 2);
    EXPECT_FALSE(noRgb.convertRgbToLab(false));
    EXPECT_FALSE(noRgb.convertLabToRgb(false));
}

TEST(Image, FreedBuffersReadAsAbsent)
{
    auto img = rgbRecord(4, 4, 1);
    ASSERT_TRUE(img->computeRgbHistograms());
    ASSERT_TRUE(img->convertRgbToLab(false));
    img->freeLHistogram();
    EXPECT_EQ(img->histL, nullptr);
    EXPECT_NE(img->histA, nullptr);
    img->freeLab();
    EXPECT_EQ(img->L, nullptr);
    EXPECT_EQ(img->histA, nullptr);
    img->freeRgb();
    EXPECT_EQ(img->rgba, nullptr);
    EXPECT_EQ(img->histRed, nullptr);
}

} // namespace
