#include "engine/BandRunner.h"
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
#include <string>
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
    using Kind::estimateNoiseRowPart;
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

                // The same sums again in parts of whole blocks (of 8, then 16, 24, ...), with the
                // row's lanes carried from part to part, as tiles of columns add them; in each kind.
                auto inParts = [&](auto& kind, double* partSum, uint64_t* partCount) {
                    GLMCPP::NoiseLanes lanes {};
                    std::vector<float> low(n + 1, -1.0f);
                    size_t at = 0;
                    for (size_t part = 8; at + part < n; at += part, part += 8)
                        kind.estimateNoiseRowPart(up.data() + at, mid.data() + at, down.data() + at,
                            low.data() + at, src.data() + offset + at, part, 0.06f, lanes, nullptr, nullptr);
                    kind.estimateNoiseRowPart(up.data() + at, mid.data() + at, down.data() + at,
                        low.data() + at, src.data() + offset + at, n - at, 0.06f, lanes, partSum, partCount);
                    EXPECT_EQ(std::memcmp(wantLow.data(), low.data(), (n + 1) * sizeof(float)), 0) << n;
                };
                for (const bool vectorised : { false, true }) {
                    double parts[5] = { 0.0, 0.0, 1e-12, 0.0, 0.0 }, whole[5] = { 0.0, 0.0, 1e-12, 0.0, 0.0 };
                    uint64_t partCount[5] = { 3, 0, 0, 0, 0 }, wholeCount[5] = { 3, 0, 0, 0, 0 };
                    base.estimateNoiseRowOfLowPass(up.data(), mid.data(), down.data(), wantLow.data(),
                        src.data() + offset, n, 0.06f, whole, wholeCount);
                    if (vectorised)
                        inParts(simd, parts, partCount);
                    else
                        inParts(base, parts, partCount);
                    const std::string which
                        = std::string(vectorised ? " vectorised" : " base") + fixtures::formName(f);
                    EXPECT_EQ(std::memcmp(whole, parts, sizeof whole), 0) << n << which;
                    EXPECT_EQ(std::memcmp(wholeCount, partCount, sizeof wholeCount), 0) << n << which;
                }
            }
        }
    }
}

// The vectorised kind streaming its noise reduction in tiles of the given own columns.
class NoiseTiles : public GLMCPP::ImageProcessorSIMD {
public:
    explicit NoiseTiles(size_t columns)
        : m_columns(columns)
    {
    }
    size_t noiseTileColumns(size_t) const override { return m_columns; }

private:
    size_t m_columns;
};

// Tiles of columns give every pixel the bits of the base's whole rows, in either form, in
// one stream written in place and in bands written beside the plane: tiles and a remainder
// that is no whole block, a last tile of a few columns, planes narrower than two halos, a
// plane of one tile, and tiles of a width that fits a processor's cache.
TEST(NoiseEstimate, TilesOfColumnsGiveTheBitsOfWholeRows)
{
    struct Case {
        uint32_t w, h;
        size_t columns;
    };
    const Case cases[] = { { 213, 70, 64 }, { 69, 40, 64 }, { 45, 30, 32 }, { 40, 12, 32 }, { 20, 9, 32 },
        { 2100, 36, 1024 } };
    for (const Case& c : cases) {
        std::vector<float> L(size_t(c.w) * c.h);
        unsigned state = c.w * 13 + c.h;
        for (size_t y = 0; y < c.h; ++y) {
            for (size_t x = 0; x < c.w; ++x) {
                state = state * 1103515245u + 12345u;
                // Brightness across every band of the estimate, with noise on it.
                L[y * c.w + x] = 4.0f + 92.0f * float(x + 2 * y) / float(c.w + 2 * c.h)
                    + float((state >> 16) % 601) * 0.01f - 3.0f;
            }
        }
        for (const bool banded : { false, true }) {
            // Bands need two of their least rows.
            const uint32_t h = banded ? std::max(c.h, 600u) : c.h;
            std::vector<float> plane(size_t(c.w) * h);
            for (size_t i = 0; i < plane.size(); ++i)
                plane[i] = L[i % L.size()];
            auto whole = labRecord(c.w, h, plane);
            auto inTiles = labRecord(c.w, h, plane);
            ImageProcessor base;
            base.source = base.destination = whole.get();
            ASSERT_TRUE(base.reduceNoiseInPlane(whole->L, 4.0f, 0.1f));
            for (const fixtures::Form f : fixtures::vectorForms()) {
                const fixtures::VectorForm form(f);
                std::memcpy(inTiles->L, plane.data(), plane.size() * sizeof(float));
                NoiseTiles tiles(c.columns);
                tiles.source = tiles.destination = inTiles.get();
                {
                    std::unique_ptr<GLMCPP::BandRunner::Scope> scope;
                    if (banded)
                        scope = std::make_unique<GLMCPP::BandRunner::Scope>();
                    ASSERT_TRUE(tiles.reduceNoiseInPlane(inTiles->L, 4.0f, 0.1f));
                }
                EXPECT_EQ(std::memcmp(whole->L, inTiles->L, plane.size() * sizeof(float)), 0)
                    << c.w << "x" << h << " in tiles of " << c.columns << (banded ? ", in bands" : "")
                    << fixtures::formName(f);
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
