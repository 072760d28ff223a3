#include "engine/Image.h"
#include "engine/ImageProcessor.h"
#include "engine/ImageProcessorSIMD.h"
#include "platform/vdsp/VectorOps.h"
#include "support/VectorForms.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using GLMCPP::ImageProcessor;

// A record with Lab planes only; L holds the given values, a and b zero.
std::unique_ptr<Image> labRecord(uint32_t w, uint32_t h, const std::vector<float>& L)
{
    auto img = std::make_unique<Image>(w, h);
    EXPECT_TRUE(img->allocateLab());
    for (size_t i = 0; i < size_t(w) * h; ++i) {
        img->L[i] = L.empty() ? 50.0f : L[i];
        img->a[i] = 0.0f;
        img->b[i] = 0.0f;
    }
    return img;
}

std::vector<float> pattern(size_t n, float base = 50.0f, float spread = 30.0f)
{
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = base + spread * std::sin(float(i) * 1.7f) * std::cos(float(i) * 0.31f);
    return v;
}

std::unique_ptr<ImageProcessor> processor(int kind, Image* img)
{
    return std::unique_ptr<ImageProcessor>(createImageProcessor(kind, img, nullptr, 0));
}

class DetailFilters : public testing::TestWithParam<int> { };

TEST_P(DetailFilters, BlurMatchesTheTentKernelInsideAndKeepsTheBorder)
{
    const uint32_t w = 11, h = 9;
    const std::vector<float> in = pattern(w * h);
    auto img = labRecord(w, h, in);
    auto proc = processor(GetParam(), img.get());
    proc->blurPlane(img->L, 2);
    const int r = 2;
    const double wt[5] = { 1, 2, 3, 2, 1 };
    std::vector<double> horiz(in.begin(), in.end());
    for (int y = r; y < int(h) - r; ++y)
        for (int x = r; x < int(w) - r; ++x) {
            double s = 0;
            for (int j = 0; j < 5; ++j)
                s += in[y * w + x - r + j] * wt[j];
            horiz[y * w + x] = s / 9.0;
        }
    for (int y = 0; y < int(h); ++y)
        for (int x = 0; x < int(w); ++x) {
            const size_t i = y * w + x;
            if (y < r || y >= int(h) - r || x < r || x >= int(w) - r) {
                EXPECT_EQ(img->L[i], in[i]) << "border pixel " << x << "," << y;
                continue;
            }
            double s = 0;
            for (int j = 0; j < 5; ++j)
                s += horiz[(y - r + j) * w + x] * wt[j];
            EXPECT_NEAR(img->L[i], s / 9.0, 1e-4) << x << "," << y;
        }
}

TEST_P(DetailFilters, BlurRadiusIsScaledAndRoundedAndNeedsAnInnerRegion)
{
    struct Case {
        uint32_t w, h;
        unsigned radius;
        float scale;
        bool changes;
    };
    const Case cases[] = {
        { 8, 8, 1, 0.4f, false }, // rounds to 0
        { 8, 8, 1, 0.5f, true }, // half rounds up to 1
        { 8, 8, 4, 1.0f, false }, // 8 is not more than 2r
        { 9, 9, 4, 1.0f, true },
        { 8, 8, UINT_MAX / 2, 1.0f, false }, // no kernel of that size is made
        { 8, 8, 3, 1e12f, false },
    };
    for (const Case& c : cases) {
        const std::vector<float> in = pattern(c.w * c.h);
        auto img = labRecord(c.w, c.h, in);
        auto proc = processor(GetParam(), img.get());
        proc->scaleFactor = c.scale;
        proc->blurPlane(img->L, c.radius);
        EXPECT_EQ(std::vector<float>(img->L, img->L + c.w * c.h) != in, c.changes)
            << c.w << "x" << c.h << " radius " << c.radius << " scale " << c.scale;
    }
}

TEST_P(DetailFilters, UniformPlaneIsUnchangedByEveryFilter)
{
    const uint32_t w = 120, h = 110;
    auto img = labRecord(w, h, std::vector<float>(w * h, 37.5f));
    auto proc = processor(GetParam(), img.get());
    proc->blurPlane(img->L, 3);
    proc->sharpenLabL(1, 0, 3.0f);
    proc->sharpenLabL(30, 0, 2.0f);
    proc->reduceNoiseInPlane(img->L, 4.0f, 0.1f);
    for (size_t i = 0; i < size_t(w) * h; ++i)
        ASSERT_NEAR(img->L[i], 37.5f, 1e-4) << i;
}

// Rows 0 and 2 at 50; the middle row has bumps of 1.2 at x = 1 and 1.6 at x = 3,
// whose differences from their blur are 0.9 and 1.2.
TEST_P(DetailFilters, SharpeningMovesOnlyDifferencesOfAtLeastOne)
{
    std::vector<float> in(15, 50.0f);
    in[5 + 1] = 51.2f;
    in[5 + 3] = 51.6f;
    auto img = labRecord(5, 3, in);
    auto proc = processor(GetParam(), img.get());
    proc->sharpenLabL(1, 0, 2.0f);
    for (size_t i = 0; i < 15; ++i) {
        if (i == 8)
            EXPECT_NEAR(img->L[i], 51.6f + 2.0f * 1.2f, 1e-4);
        else
            EXPECT_EQ(img->L[i], in[i]) << i;
    }
    // Their gradients are 0: a threshold of 4 leaves the plane as it was.
    auto flat = labRecord(5, 3, in);
    proc->destination = proc->source = flat.get();
    proc->sharpenLabL(1, 4, 2.0f);
    EXPECT_EQ(std::vector<float>(flat->L, flat->L + 15), in);
}

TEST_P(DetailFilters, NoiseReductionSmoothsNoiseAndAtStrengthZeroKeepsThePlane)
{
    const uint32_t w = 64, h = 48;
    std::vector<float> noisy(w * h);
    for (size_t i = 0; i < noisy.size(); ++i)
        noisy[i] = 40.0f + float((i * 7919) % 13) * 0.1f - 0.6f;
    auto kept = labRecord(w, h, noisy);
    auto proc = processor(GetParam(), kept.get());
    proc->reduceNoiseInPlane(kept->L, 0.0f, 0.1f);
    for (size_t i = 0; i < noisy.size(); ++i)
        ASSERT_NEAR(kept->L[i], noisy[i], 1e-4) << i;

    auto reduced = labRecord(w, h, noisy);
    proc->destination = proc->source = reduced.get();
    proc->reduceNoiseInPlane(reduced->L, 4.0f, 0.1f);
    double before = 0, after = 0;
    for (size_t i = 0; i < noisy.size(); ++i) {
        before += std::pow(noisy[i] - 40.0, 2);
        after += std::pow(reduced->L[i] - 40.0, 2);
    }
    EXPECT_LT(after, before * 0.5);
}

TEST_P(DetailFilters, NoiseReductionOfPlanesShorterThanItsStepsStaysInside)
{
    for (auto [w, h] : { std::pair { 1u, 1u }, { 3u, 2u }, { 31u, 5u }, { 2u, 40u } }) {
        const std::vector<float> in = pattern(w * h);
        auto img = labRecord(w, h, in);
        auto proc = processor(GetParam(), img.get());
        proc->reduceNoiseInPlane(img->L, 2.0f, 0.1f);
        for (size_t i = 0; i < size_t(w) * h; ++i)
            ASSERT_TRUE(std::isfinite(img->L[i]) && img->L[i] > -50 && img->L[i] < 150) << w << "x" << h;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, DetailFilters, testing::Values(0, 1));

// Exposes a kind's noise sums of one row.
template <class Kind> class NoiseRows : public Kind {
public:
    using Kind::estimateNoiseRow;
    using Kind::estimateNoiseRowOfLowPass;
};

// The vectorised kind's noise sums are the base's bit for bit, in either form: one bit of
// them moves the thresholds and every pixel after. Rows of every length around the blocks,
// details inside and outside the threshold, brightness on and next to the band edges, NaN.
TEST(NoiseEstimate, VectorisedSumsAreTheBasesBitForBit)
{
    const std::vector<fixtures::Form> forms = fixtures::vectorForms();
    const float edges[] = { 0.2f, 0.4f, 0.6f, 0.8f };
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 40; ++n)
        lengths.push_back(n);
    lengths.insert(lengths.end(), { 1001, 6000, 6007 });
    const size_t longest = 6007;
    std::vector<float> src(longest), lp(longest);
    unsigned state = 17;
    auto next = [&]() {
        state = state * 1103515245u + 12345u;
        return float((state >> 8) & 0xffff) / 65536.0f;
    };
    for (size_t i = 0; i < longest; ++i) {
        const float r = next();
        // Runs of a smooth low pass, whose blocks mostly lie in one band, between runs of
        // scattered values and values on and just above the band edges.
        if (i / 96 % 2 == 0)
            lp[i] = 0.45f + 0.6f * std::sin(float(i) * 0.004f);
        else
            lp[i] = i % 11 == 3 ? edges[i % 4]
                                : (i % 13 == 5 ? std::nextafter(edges[i % 4], 1.0f) : r * 1.4f - 0.2f);
        // Details beyond the threshold and within it over so many magnitudes that the
        // double sums round, so that adding in another order gives other bits.
        const float detail = (next() - 0.5f) * 0.2f * std::ldexp(1.0f, -int(i % 37));
        src[i] = lp[i] + detail;
    }
    src[9] = NAN;
    lp[23] = NAN;
    for (const fixtures::Form f : forms) {
        const fixtures::VectorForm form(f);
        NoiseRows<ImageProcessor> base;
        NoiseRows<GLMCPP::ImageProcessorSIMD> simd;
        for (const size_t n : lengths) {
            for (const size_t offset : { size_t(0), size_t(1) }) {
                if (offset + n > longest)
                    continue;
                // Sums are added to what is there; one far smaller than theirs keeps their bits.
                double want[5] = { 0.0, 0.0, 1e-12, 0.0, 0.0 }, got[5] = { 0.0, 0.0, 1e-12, 0.0, 0.0 };
                uint64_t wantCount[5] = { 3, 0, 0, 0, 0 }, gotCount[5] = { 3, 0, 0, 0, 0 };
                base.estimateNoiseRow(src.data() + offset, lp.data() + offset, n, 0.06f, want, wantCount);
                simd.estimateNoiseRow(src.data() + offset, lp.data() + offset, n, 0.06f, got, gotCount);
                EXPECT_EQ(std::memcmp(want, got, sizeof want), 0) << n << fixtures::formName(f);
                EXPECT_EQ(std::memcmp(wantCount, gotCount, sizeof wantCount), 0) << n;

                // The same sums with the low pass made from three rows filtered along as they go.
                std::vector<float> up(n), mid(n), down(n), wantLow(n + 1, -1.0f), gotLow(n + 1, -1.0f);
                for (size_t i = 0; i < n; ++i) {
                    mid[i] = lp[offset + i] * 4.0f;
                    up[i] = mid[i] + (src[i] - lp[i]) * 3.0f;
                    down[i] = mid[i] - (src[(i + 1) % longest] - lp[(i + 1) % longest]);
                }
                base.estimateNoiseRowOfLowPass(up.data(), mid.data(), down.data(), wantLow.data(),
                    src.data() + offset, n, 0.06f, want, wantCount);
                simd.estimateNoiseRowOfLowPass(up.data(), mid.data(), down.data(), gotLow.data(),
                    src.data() + offset, n, 0.06f, got, gotCount);
                EXPECT_EQ(std::memcmp(wantLow.data(), gotLow.data(), (n + 1) * sizeof(float)), 0) << n;
                EXPECT_EQ(std::memcmp(want, got, sizeof want), 0) << n << fixtures::formName(f);
                EXPECT_EQ(std::memcmp(wantCount, gotCount, sizeof wantCount), 0) << n;
            }
        }
    }
}

TEST(FilterRowATrous, MirrorsAtBothEndsWithoutRepeatingTheEdge)
{
    struct Case {
        std::vector<float> line;
        int step;
        std::vector<float> want;
    };
    const Case cases[] = {
        { { 1, 2, 3, 4, 5 }, 1, { 2 + 2 + 2, 4 + 1 + 3, 6 + 2 + 4, 8 + 3 + 5, 10 + 4 + 4 } },
        { { 1, 2, 3, 4, 5 }, 2, { 2 + 3 + 3, 4 + 2 + 4, 6 + 1 + 5, 8 + 2 + 4, 10 + 3 + 3 } },
        // A step longer than the line reflects again and stays inside it.
        { { 1, 2, 3 }, 4, { 2 + 1 + 1, 4 + 2 + 2, 6 + 3 + 3 } },
        { { 7 }, 16, { 28 } },
    };
    ImageProcessor proc;
    for (const Case& c : cases) {
        std::vector<float> out(c.line.size() + 1, -1.0f);
        proc.filterRowATrous(out.data(), c.line.data(), 1, int(c.line.size()), c.step);
        EXPECT_EQ(std::vector<float>(out.begin(), out.end() - 1), c.want) << "step " << c.step;
        EXPECT_EQ(out.back(), -1.0f);
        // The same line as a column with stride 3 gives the same values.
        std::vector<float> column(c.line.size() * 3, 99.0f);
        for (size_t i = 0; i < c.line.size(); ++i)
            column[i * 3] = c.line[i];
        proc.filterRowATrous(out.data(), column.data(), 3, int(c.line.size()), c.step);
        EXPECT_EQ(std::vector<float>(out.begin(), out.end() - 1), c.want) << "column, step " << c.step;
    }
}

} // namespace
