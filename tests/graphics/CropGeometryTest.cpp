/*
 * Checks the arithmetic behind cropping: the largest crop inside a turned picture, the fit test,
 * cutting to an aspect ratio, comparing at a number of decimals, edge hits and clock conversion.
 * Known rectangles pin exact values, and a sweep over sizes, angles and ratios plays the crop and
 * fit functions against each other. Angles here are in degrees, and ratio 0 means a free shape.
 */
#include "graphics/CropGeometry.h"

#include <chrono>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// The tolerance matches the tables, whose expected values are rounded to three decimals.
void expectRect(const QRectF& r, double x, double y, double w, double h, const char* what)
{
    EXPECT_NEAR(r.x(), x, 1e-3) << what;
    EXPECT_NEAR(r.y(), y, 1e-3) << what;
    EXPECT_NEAR(r.width(), w, 1e-3) << what;
    EXPECT_NEAR(r.height(), h, 1e-3) << what;
}

TEST(MaxCropRectForAngle, KnownRectangles)
{
    const QRectF b(0, 0, 4000, 3000);
    struct Case {
        double ratio, angle;
        double x, y, w, h;
        const char* what;
    };
    // At ratio 1.5 the height is 4000 / 1.5 = 2666.667 and the rest is split, so y = 166.667.
    // Ratio 0.75 is turned to suit the landscape picture and keeps all of it.
    const Case cases[] = {
        { 0, 0, 0, 0, 4000, 3000, "free, level" },
        { 1, 0, 500, 0, 3000, 3000, "square, level" },
        { 1.5, 0, 0, 166.667, 4000, 2666.667, "3:2, level" },
        { 0.75, 0, 0, 0, 4000, 3000, "3:4 turned to 4:3" },
        { 0, 5, 202.089, 151.567, 3595.821, 2696.866, "free, 5 degrees" },
        { 0, -5, 202.089, 151.567, 3595.821, 2696.866, "free, -5 degrees" },
        { 1, 10, 705.173, 205.173, 2589.654, 2589.654, "square, 10 degrees" },
    };
    for (const Case& c : cases)
        expectRect(MaxCropRectForAngle(b, c.ratio, c.angle), c.x, c.y, c.w, c.h, c.what);
}

// The largest crop touches the turned picture's edges, so it must fit exactly
// and no larger rectangle may.
TEST(MaxCropRectForAngle, LargestCropFitsAndIsTight)
{
    for (const QRectF b : { QRectF(0, 0, 4000, 3000), QRectF(0, 0, 3000, 4000), QRectF(0, 0, 6000, 6000) })
        for (double angle : { 5.0, 10.0, 30.0, -10.0 })
            for (double ratio : { 0.0, 1.0, 1.5 }) {
                const QRectF r = MaxCropRectForAngle(b, ratio, angle);
                EXPECT_TRUE(CropRectFitsInImage(r, b.width(), b.height(), angle))
                    << b.width() << "x" << b.height() << " angle " << angle << " ratio " << ratio;
                // Each side moves out by a ten-thousandth of the crop's size, enough to exceed the
                // fit test's tolerance.
                const QRectF grown
                    = r.adjusted(-r.width() * 1e-4, -r.height() * 1e-4, r.width() * 1e-4, r.height() * 1e-4);
                EXPECT_FALSE(CropRectFitsInImage(grown, b.width(), b.height(), angle))
                    << b.width() << "x" << b.height() << " angle " << angle << " ratio " << ratio;
            }
}

TEST(CropRectFitsInImage, WholePictureFitsOnlyWhenLevel)
{
    EXPECT_TRUE(CropRectFitsInImage(QRectF(0, 0, 4000, 3000), 4000, 3000, 0));
    EXPECT_FALSE(CropRectFitsInImage(QRectF(0, 0, 4000, 3000), 4000, 3000, 1));
    EXPECT_FALSE(CropRectFitsInImage(QRectF(-1, 0, 10, 10), 4000, 3000, 0));
}

TEST(RectWithAspectRatio, CutsTheLongerSideAroundTheCentre)
{
    const QRectF portrait(0, 0, 3000, 4000);
    // Matching turns the ratio to the portrait shape: 4000 / 1.5 = 2666.667 wide. Unmatched, it
    // stays width over height: 3000 / 1.5 = 2000 high.
    expectRect(RectWithAspectRatio(portrait, true, 1.5), 166.667, 0, 2666.667, 4000, "matched");
    expectRect(RectWithAspectRatio(portrait, false, 1.5), 0, 1000, 3000, 2000, "unmatched");
    expectRect(RectWithAspectRatio(portrait, false, 0.75), 0, 0, 3000, 4000, "same ratio");
}

TEST(CompareWithPrecision, TruncatesAtTheDecimals)
{
    struct Case {
        int digits;
        double a, b;
        int result;
    };
    // Digits past the given count are cut, not rounded: 1.3399 and 1.3333 both become 133, while
    // 0.6699 becomes 66 against 67. NaN sorts below a number.
    const Case cases[] = {
        { 2, 1.5, 1.499, 1 },
        { 2, 1.3333, 1.3399, 0 },
        { 2, 0.6699, 0.67, -1 },
        { 2, 4.0 / 3.0, 1.33, 0 },
        { 0, 1.0, 1.0, 0 },
        { 0, 2.0, 1.0, 1 },
        { 0, NAN, 1.0, -1 },
        // Beyond 32 bits once multiplied.
        { 2, 3.0e7 + 0.5, 3.0e7, 1 },
        { 3, -5.0e6, 5.0e6, -1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompareWithPrecision(c.digits, c.a, c.b), c.result) << c.digits << " " << c.a << " " << c.b;
}

TEST(IsPointInRect, EdgesCountAsInside)
{
    const QRectF r(10, 20, 30, 40);
    // The far corner is (10 + 30, 20 + 40) and belongs to the rectangle.
    EXPECT_TRUE(IsPointInRect(QPointF(40, 60), r));
    EXPECT_TRUE(IsPointInRect(QPointF(10, 20), r));
    EXPECT_FALSE(IsPointInRect(QPointF(40.001, 30), r));
}

TEST(MachTimeToNanoseconds, ConvertsClockReadings)
{
    // One second is expressed in the clock's own ticks, so the test holds for any tick length.
    const auto second
        = std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::seconds(1));
    EXPECT_EQ(MachTimeToNanoseconds(uint64_t(second.count())), 1000000000u);
}

} // namespace
