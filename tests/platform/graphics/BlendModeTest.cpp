// The sixteen blend modes and the opacity of a bitmap context, checked against the
// standard compositing formulas worked out here in double precision.
#include "platform/graphics/BitmapContext.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <gtest/gtest.h>

namespace {

using Rgb = std::array<double, 3>;

double lum(const Rgb& c)
{
    return 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2];
}

Rgb clip(Rgb c)
{
    const double l = lum(c);
    const double n = std::min({ c[0], c[1], c[2] });
    const double x = std::max({ c[0], c[1], c[2] });
    for (double& v : c) {
        if (n < 0)
            v = l + (v - l) * l / (l - n);
    }
    for (double& v : c) {
        if (x > 1)
            v = l + (v - l) * (1 - l) / (x - l);
    }
    return c;
}

Rgb withLum(Rgb c, double l)
{
    const double d = l - lum(c);
    return clip({ c[0] + d, c[1] + d, c[2] + d });
}

double sat(const Rgb& c)
{
    return std::max({ c[0], c[1], c[2] }) - std::min({ c[0], c[1], c[2] });
}

Rgb withSat(Rgb c, double s)
{
    const int mx = int(std::max_element(c.begin(), c.end()) - c.begin());
    const int mn = int(std::min_element(c.begin(), c.end()) - c.begin());
    const int mid = 3 - mx - mn;
    Rgb out { 0, 0, 0 };
    if (mx != mn && c[mx] > c[mn]) {
        out[mid] = (c[mid] - c[mn]) * s / (c[mx] - c[mn]);
        out[mx] = s;
    }
    return out;
}

double component(int mode, double b, double s)
{
    auto hard = [](double b, double s) { return s <= 0.5 ? b * 2 * s : 1 - (1 - b) * (1 - (2 * s - 1)); };
    switch (mode) {
    case 0:
        return s;
    case 1:
        return b * s;
    case 2:
        return 1 - (1 - b) * (1 - s);
    case 3:
        return hard(s, b);
    case 4:
        return std::min(b, s);
    case 5:
        return std::max(b, s);
    case 6:
        return b == 0 ? 0 : s == 1 ? 1 : std::min(1.0, b / (1 - s));
    case 7:
        return b == 1 ? 1 : s == 0 ? 0 : 1 - std::min(1.0, (1 - b) / s);
    case 8: {
        if (s <= 0.5)
            return b - (1 - 2 * s) * b * (1 - b);
        const double d = b <= 0.25 ? ((16 * b - 12) * b + 4) * b : std::sqrt(b);
        return b + (2 * s - 1) * (d - b);
    }
    case 9:
        return hard(b, s);
    case 10:
        return std::abs(b - s);
    default:
        return b + s - 2 * b * s;
    }
}

Rgb expected(int mode, const Rgb& b, const Rgb& s)
{
    switch (mode) {
    case 12:
        return withLum(withSat(s, sat(b)), lum(b));
    case 13:
        return withLum(withSat(b, sat(s)), lum(b));
    case 14:
        return withLum(s, lum(b));
    case 15:
        return withLum(b, lum(s));
    default:
        return { component(mode, b[0], s[0]), component(mode, b[1], s[1]), component(mode, b[2], s[2]) };
    }
}

QColor toColor(const Rgb& c)
{
    return QColor::fromRgbF(float(c[0]), float(c[1]), float(c[2]));
}

// One opaque source pixel drawn with the mode over one opaque backdrop pixel.
QRgb blended(uint32_t bitmapInfo, int mode, const Rgb& backdrop, const Rgb& source, double alpha)
{
    auto ctx = BitmapContext::create(1, 1, 8, 4, bitmapInfo);
    EXPECT_TRUE(ctx);
    ctx->fillRect(QRectF(0, 0, 1, 1), toColor(backdrop));
    QImage pixel(1, 1, QImage::Format_RGB32);
    pixel.setPixel(0, 0, toColor(source).rgb());
    ctx->setAlpha(alpha);
    ctx->setBlendMode(BlendMode(mode));
    ctx->drawImage(pixel, QRectF(0, 0, 1, 1));
    return ctx->makeImage().pixel(0, 0);
}

// Colours on 8-bit steps, so the drawn pixels hold exactly the values the formulas get.
Rgb bytes(int r, int g, int b)
{
    return { r / 255.0, g / 255.0, b / 255.0 };
}

TEST(BlendMode, EveryModeFollowsItsFormulaInBothByteOrders)
{
    // Pairs whose components fall on both sides of one half, so that every branch of
    // the piecewise modes is taken; the third pair has a gray backdrop.
    const std::array<std::pair<Rgb, Rgb>, 3> pairs = { {
        { bytes(200, 60, 30), bytes(40, 180, 220) },
        { bytes(30, 120, 240), bytes(250, 100, 10) },
        { bytes(128, 128, 128), bytes(10, 200, 90) },
    } };
    const uint32_t layouts[] = { BitmapLayout::AlphaPremultipliedLast,
        BitmapLayout::AlphaPremultipliedFirst | BitmapLayout::kByteOrder32Little,
        BitmapLayout::AlphaNoneSkipLast };
    for (uint32_t layout : layouts) {
        for (int mode = 0; mode < 16; ++mode) {
            for (const auto& [backdrop, source] : pairs) {
                const Rgb want = expected(mode, backdrop, source);
                const QRgb got = blended(layout, mode, backdrop, source, 1.0);
                SCOPED_TRACE(testing::Message() << "layout " << layout << " mode " << mode);
                EXPECT_NEAR(qRed(got), want[0] * 255, 1.0);
                EXPECT_NEAR(qGreen(got), want[1] * 255, 1.0);
                EXPECT_NEAR(qBlue(got), want[2] * 255, 1.0);
                EXPECT_EQ(qAlpha(got), 255);
            }
        }
    }
}

TEST(BlendMode, OpacityMixesTheBlendWithTheBackdrop)
{
    const Rgb backdrop = bytes(200, 60, 30);
    const Rgb source = bytes(40, 180, 220);
    const uint32_t rgba = BitmapLayout::AlphaPremultipliedLast;
    // Half opacity in Normal mode is the average.
    const QRgb half = blended(rgba, 0, backdrop, source, 0.5);
    EXPECT_NEAR(qRed(half), 120, 1.0);
    EXPECT_NEAR(qGreen(half), 120, 1.0);
    EXPECT_NEAR(qBlue(half), 125, 1.0);
    // In another mode the blended colour takes the opacity's share.
    const QRgb multiplied = blended(rgba, 1, backdrop, source, 0.25);
    EXPECT_NEAR(qRed(multiplied), 0.75 * 200 + 0.25 * (200.0 * 40 / 255), 1.0);
    // Opacity 0, and an opacity that is not a number, leave the canvas as it was.
    for (double alpha : { 0.0, std::nan("") })
        EXPECT_EQ(blended(rgba, 1, backdrop, source, alpha), qRgb(200, 60, 30));
}

TEST(BlendMode, UncoveredCanvasTakesTheSourceAsItIs)
{
    // Over transparent canvas pixels any mode shows the source (premultiplied by its opacity).
    for (int mode : { 1, 7, 12, 15 }) {
        auto ctx = BitmapContext::create(1, 1, 8, 4, BitmapLayout::AlphaPremultipliedLast);
        QImage pixel(1, 1, QImage::Format_RGB32);
        pixel.setPixel(0, 0, qRgb(40, 180, 220));
        ctx->setBlendMode(BlendMode(mode));
        ctx->drawImage(pixel, QRectF(0, 0, 1, 1));
        EXPECT_EQ(ctx->makeImage().pixel(0, 0), qRgb(40, 180, 220)) << mode;
    }
}

} // namespace
