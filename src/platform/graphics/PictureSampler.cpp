#include "platform/graphics/PictureSampler.h"

#include "engine/BandRunner.h"
#include "platform/foundation/RoundHalfUp.h"
#include "platform/vdsp/VectorOps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#ifdef GLM_VEC_AVX2
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr double kCoefficientTolerance = 1e-9;
constexpr double kOffsetTolerance = 1e-6;

bool near(double v, double target, double tol)
{
    return std::fabs(v - target) <= tol;
}

bool isUnitOrZero(double v)
{
    return near(v, 0, kCoefficientTolerance) || near(std::fabs(v), 1, kCoefficientTolerance);
}

bool isWhole(double v)
{
    return near(v, std::round(v), kOffsetTolerance);
}

int floorToInt(double v)
{
    int t = static_cast<int>(v);
    return t > v ? t - 1 : t;
}

inline uint8_t toByte(float v)
{
    if (v <= 0.0f)
        return 0;
    if (v >= 255.0f)
        return 255;
    return static_cast<uint8_t>(roundHalfUp(v));
}

// The source pixels covering each destination pixel along one axis, with
// weights that sum to 1 for a fully covered pixel.
struct Footprint {
    int first = 0;
    std::vector<float> weights;
};

// Destination pixel index d covers the source interval [(d - offset) / scale,
// (d + 1 - offset) / scale] (in either order); the part of it inside [0, size]
// counts, each source pixel by the length it shares with the interval.
std::vector<Footprint> footprints(int firstDest, int count, double scale, double offset, int size)
{
    std::vector<Footprint> result(size_t(std::max(count, 0)));
    const double magnitude = std::fabs(scale);
    for (int i = 0; i < count; ++i) {
        const double d = firstDest + i;
        double lo = (d - offset) / scale;
        double hi = (d + 1 - offset) / scale;
        if (lo > hi)
            std::swap(lo, hi);
        lo = std::max(lo, 0.0);
        hi = std::min(hi, double(size));
        Footprint& f = result[size_t(i)];
        if (!(hi > lo))
            continue;
        const int first = std::max(0, floorToInt(lo));
        const int last = std::min(size, static_cast<int>(std::ceil(hi)));
        f.first = first;
        for (int s = first; s < last; ++s) {
            const double overlap = std::min(hi, double(s + 1)) - std::max(lo, double(s));
            f.weights.push_back(float(std::max(overlap, 0.0) * magnitude));
        }
    }
    return result;
}

// The four bytes of a pixel as four floats. (The compiler's own widening of byte vectors
// converts the bytes one by one, hence the explicit unpacking.)
typedef float Floats4 __attribute__((vector_size(16)));

inline Floats4 widened(const uchar* p)
{
#ifdef __SSE2__
    int32_t word;
    __builtin_memcpy(&word, p, sizeof word);
    const __m128i zero = _mm_setzero_si128();
    const __m128i bytes = _mm_cvtsi32_si128(word);
    return Floats4(_mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero)));
#else
    return Floats4 { float(p[0]), float(p[1]), float(p[2]), float(p[3]) };
#endif
}

// The bytes of four pixels in a row, each pixel as four floats.
inline void widened4(const uchar* p, Floats4 (&px)[4])
{
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i lo = _mm_unpacklo_epi8(bytes, zero);
    const __m128i hi = _mm_unpackhi_epi8(bytes, zero);
    px[0] = Floats4(_mm_cvtepi32_ps(_mm_unpacklo_epi16(lo, zero)));
    px[1] = Floats4(_mm_cvtepi32_ps(_mm_unpackhi_epi16(lo, zero)));
    px[2] = Floats4(_mm_cvtepi32_ps(_mm_unpacklo_epi16(hi, zero)));
    px[3] = Floats4(_mm_cvtepi32_ps(_mm_unpackhi_epi16(hi, zero)));
#else
    for (int i = 0; i < 4; ++i)
        px[i] = widened(p + 4 * i);
#endif
}

// s += pixel k's bytes times wt[k], for k = 4 i .. 4 i + 3 in order.
inline void addFour(Floats4& s, const uchar* p, const float* wt, size_t k)
{
    Floats4 px[4];
    widened4(p + 4 * k, px);
    s += px[0] * wt[k];
    s += px[1] * wt[k + 1];
    s += px[2] * wt[k + 2];
    s += px[3] * wt[k + 3];
}

// s += pixel k's bytes times wt[k], for k = from .. n - 1 in order.
inline void addRest(Floats4& s, const uchar* p, const float* wt, size_t from, size_t n)
{
    size_t k = from;
    for (; k + 4 <= n; k += 4)
        addFour(s, p, wt, k);
    for (; k < n; ++k)
        s += widened(p + 4 * k) * wt[k];
}

// One source row averaged along x: four floats per destination pixel, out[4 x + c] the
// sum over column x's footprint of byte c times its weight, added in footprint order, so
// the sums are those of a channel-by-channel scalar loop. Four destination pixels are
// summed side by side, over the length their footprints share, so that the additions of
// one need not wait for those of another.
GLM_VEC_LOOP void filterSourceRowLoop(const uchar* row, const Footprint* columns, int w, float* out)
{
    constexpr int kSide = 4;
    int x = 0;
    for (; x + kSide <= w; x += kSide) {
        const Footprint* f = columns + x;
        size_t shared = f[0].weights.size();
        for (int g = 1; g < kSide; ++g)
            shared = std::min(shared, f[g].weights.size());
        const uchar* p[kSide];
        const float* wt[kSide];
        Floats4 s[kSide];
        for (int g = 0; g < kSide; ++g) {
            p[g] = row + qsizetype(f[g].first) * 4;
            wt[g] = f[g].weights.data();
            s[g] = Floats4 {};
        }
        size_t k = 0;
        for (; k + 4 <= shared; k += 4) {
#pragma GCC unroll 4
            for (int g = 0; g < kSide; ++g)
                addFour(s[g], p[g], wt[g], k);
        }
        for (; k < shared; ++k) {
#pragma GCC unroll 4
            for (int g = 0; g < kSide; ++g)
                s[g] += widened(p[g] + 4 * k) * wt[g][k];
        }
        for (int g = 0; g < kSide; ++g) {
            addRest(s[g], p[g], wt[g], k, f[g].weights.size());
            __builtin_memcpy(out + size_t(x + g) * 4, &s[g], sizeof s[g]);
        }
    }
    for (; x < w; ++x) {
        const Footprint& f = columns[x];
        Floats4 s = {};
        addRest(s, row + qsizetype(f.first) * 4, f.weights.data(), 0, f.weights.size());
        __builtin_memcpy(out + size_t(x) * 4, &s, sizeof s);
    }
}

#ifdef GLM_VEC_AVX2
// filterSourceRowLoop with eight destination pixels side by side, two to a vector (the
// first of a pair in the low four lanes, the second in the high four), which takes half
// the vector operations per source pixel.
__attribute__((target("avx2"))) void filterSourceRowAvx2(
    const uchar* row, const Footprint* columns, int w, float* out)
{
    constexpr int kPairs = 4;
    // Byte c of pixel i of each half into lane c of that half, as a whole number.
    alignas(32) static constexpr int8_t kPick[4][32] = {
#define GLM_PICK(i)                                                                                          \
    4 * (i), -1, -1, -1, 4 * (i) + 1, -1, -1, -1, 4 * (i) + 2, -1, -1, -1, 4 * (i) + 3, -1, -1, -1
        { GLM_PICK(0), GLM_PICK(0) },
        { GLM_PICK(1), GLM_PICK(1) },
        { GLM_PICK(2), GLM_PICK(2) },
        { GLM_PICK(3), GLM_PICK(3) },
#undef GLM_PICK
    };
    const __m256i pick0 = _mm256_load_si256(reinterpret_cast<const __m256i*>(kPick[0]));
    const __m256i pick1 = _mm256_load_si256(reinterpret_cast<const __m256i*>(kPick[1]));
    const __m256i pick2 = _mm256_load_si256(reinterpret_cast<const __m256i*>(kPick[2]));
    const __m256i pick3 = _mm256_load_si256(reinterpret_cast<const __m256i*>(kPick[3]));
    int x = 0;
    for (; x + 2 * kPairs <= w; x += 2 * kPairs) {
        const Footprint* f = columns + x;
        size_t shared = f[0].weights.size();
        for (int g = 1; g < 2 * kPairs; ++g)
            shared = std::min(shared, f[g].weights.size());
        const uchar* p[2 * kPairs];
        const float* wt[2 * kPairs];
        for (int g = 0; g < 2 * kPairs; ++g) {
            p[g] = row + qsizetype(f[g].first) * 4;
            wt[g] = f[g].weights.data();
        }
        __m256 s[kPairs];
        for (int q = 0; q < kPairs; ++q)
            s[q] = _mm256_setzero_ps();
        size_t k = 0;
        for (; k + 4 <= shared; k += 4) {
#pragma GCC unroll 4
            for (int q = 0; q < kPairs; ++q) {
                const uchar* a = p[2 * q] + 4 * k;
                const uchar* b = p[2 * q + 1] + 4 * k;
                const __m256i bytes = _mm256_inserti128_si256(
                    _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a))),
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)), 1);
                const __m256 weights = _mm256_insertf128_ps(
                    _mm256_castps128_ps256(_mm_loadu_ps(wt[2 * q] + k)), _mm_loadu_ps(wt[2 * q + 1] + k), 1);
                s[q] = _mm256_add_ps(s[q],
                    _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_shuffle_epi8(bytes, pick0)),
                        _mm256_permute_ps(weights, 0x00)));
                s[q] = _mm256_add_ps(s[q],
                    _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_shuffle_epi8(bytes, pick1)),
                        _mm256_permute_ps(weights, 0x55)));
                s[q] = _mm256_add_ps(s[q],
                    _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_shuffle_epi8(bytes, pick2)),
                        _mm256_permute_ps(weights, 0xAA)));
                s[q] = _mm256_add_ps(s[q],
                    _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_shuffle_epi8(bytes, pick3)),
                        _mm256_permute_ps(weights, 0xFF)));
            }
        }
        for (; k < shared; ++k) {
#pragma GCC unroll 4
            for (int q = 0; q < kPairs; ++q) {
                int32_t a, b;
                __builtin_memcpy(&a, p[2 * q] + 4 * k, sizeof a);
                __builtin_memcpy(&b, p[2 * q + 1] + 4 * k, sizeof b);
                const __m256i bytes = _mm256_inserti128_si256(
                    _mm256_castsi128_si256(_mm_cvtsi32_si128(a)), _mm_cvtsi32_si128(b), 1);
                const __m256 weights = _mm256_insertf128_ps(
                    _mm256_castps128_ps256(_mm_set1_ps(wt[2 * q][k])), _mm_set1_ps(wt[2 * q + 1][k]), 1);
                s[q] = _mm256_add_ps(
                    s[q], _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_shuffle_epi8(bytes, pick0)), weights));
            }
        }
        for (int q = 0; q < kPairs; ++q) {
            Floats4 half[2]
                = { Floats4(_mm256_castps256_ps128(s[q])), Floats4(_mm256_extractf128_ps(s[q], 1)) };
            for (int h = 0; h < 2; ++h) {
                const int g = 2 * q + h;
                addRest(half[h], p[g], wt[g], k, f[g].weights.size());
                __builtin_memcpy(out + size_t(x + g) * 4, &half[h], sizeof half[h]);
            }
        }
    }
    filterSourceRowLoop(row, columns + x, w - x, out + size_t(x) * 4);
}
#endif

// filterSourceRowLoop in the form the CPU allows.
inline void filterSourceRow(const uchar* row, const Footprint* columns, int w, float* out)
{
#ifdef GLM_VEC_AVX2
    if (vdsp::detail::useAvx2) {
        filterSourceRowAvx2(row, columns, w, out);
        return;
    }
#endif
    filterSourceRowLoop(row, columns, w, out);
}

// out[i] = toByte(in[i]). In the baseline form alone, which the compiler vectorises; it
// leaves the AVX2 form of this loop scalar.
inline void toBytes(const float* __restrict in, uchar* __restrict out, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        out[i] = toByte(in[i]);
}

} // namespace

bool PictureSampler::isAxisAligned(const QTransform& m)
{
    return m.isAffine() && near(m.m12(), 0, kCoefficientTolerance) && near(m.m21(), 0, kCoefficientTolerance);
}

bool PictureSampler::isPixelPermutation(const QTransform& m)
{
    if (!m.isAffine())
        return false;
    if (!isUnitOrZero(m.m11()) || !isUnitOrZero(m.m12()) || !isUnitOrZero(m.m21()) || !isUnitOrZero(m.m22()))
        return false;
    const bool straight = !near(m.m11(), 0, kCoefficientTolerance) && !near(m.m22(), 0, kCoefficientTolerance)
        && near(m.m12(), 0, kCoefficientTolerance) && near(m.m21(), 0, kCoefficientTolerance);
    const bool swapped = near(m.m11(), 0, kCoefficientTolerance) && near(m.m22(), 0, kCoefficientTolerance)
        && !near(m.m12(), 0, kCoefficientTolerance) && !near(m.m21(), 0, kCoefficientTolerance);
    return (straight || swapped) && isWhole(m.dx()) && isWhole(m.dy());
}

void PictureSampler::permute(
    const QImage& source, const QTransform& toDevice, const QRect& area, const RowSink& sink)
{
    const QTransform inv = toDevice.inverted();
    // Source pixel of destination pixel (X, Y): u = cu + au X + bu Y, v = cv + av X + bv Y.
    const QPointF c = inv.map(QPointF(area.x() + 0.5, area.y() + 0.5));
    const int cu = static_cast<int>(std::lround(c.x() - 0.5));
    const int cv = static_cast<int>(std::lround(c.y() - 0.5));
    const int au = static_cast<int>(std::lround(inv.m11()));
    const int bu = static_cast<int>(std::lround(inv.m21()));
    const int av = static_cast<int>(std::lround(inv.m12()));
    const int bv = static_cast<int>(std::lround(inv.m22()));
    const int sw = source.width();
    const int sh = source.height();
    const qsizetype sbpl = source.bytesPerLine();
    const uchar* sbits = source.constBits();
    const int w = area.width();
    const int h = area.height();

    // Bands of rows filled tile by tile; when the turn makes source rows into
    // destination columns a tile is filled column by column, so that reads follow
    // source rows either way.
    constexpr int kBand = 64;
    constexpr int kTile = 64;
    std::vector<uint32_t> band(size_t(w) * kBand);
    auto at = [&](int u, int v) { return reinterpret_cast<const uint32_t*>(sbits + v * sbpl)[u]; };
    for (int y0 = 0; y0 < h; y0 += kBand) {
        const int rows = std::min(kBand, h - y0);
        std::fill(band.begin(), band.begin() + qsizetype(w) * rows, 0u);
        if (au == 0) {
            for (int x0 = 0; x0 < w; x0 += kTile) {
                const int xEnd = std::min(w, x0 + kTile);
                for (int x = x0; x < xEnd; ++x) {
                    int u = cu + bu * y0;
                    const int v = cv + av * x + bv * y0;
                    if (v < 0 || v >= sh)
                        continue;
                    for (int r = 0; r < rows; ++r, u += bu)
                        if (u >= 0 && u < sw)
                            band[size_t(r) * w + x] = at(u, v);
                }
            }
        } else {
            for (int r = 0; r < rows; ++r) {
                const int y = y0 + r;
                int u = cu + bu * y;
                const int v = cv + bv * y;
                uint32_t* out = &band[size_t(r) * w];
                if (v < 0 || v >= sh)
                    continue;
                if (au == 1 && u >= 0 && u + w <= sw) {
                    std::memcpy(out, sbits + v * sbpl + qsizetype(u) * 4, size_t(w) * 4);
                    continue;
                }
                for (int x = 0; x < w; ++x, u += au)
                    if (u >= 0 && u < sw)
                        out[x] = at(u, v);
            }
        }
        for (int r = 0; r < rows; ++r)
            sink(y0 + r, &band[size_t(r) * w]);
    }
}

void PictureSampler::areaAverage(
    const QImage& source, const QTransform& toDevice, const QRect& area, const RowSink& sink)
{
    const int sw = source.width();
    const int sh = source.height();
    const std::vector<Footprint> columns
        = footprints(area.x(), area.width(), toDevice.m11(), toDevice.dx(), sw);
    const std::vector<Footprint> rows
        = footprints(area.y(), area.height(), toDevice.m22(), toDevice.dy(), sh);
    const int w = area.width();
    // Each destination row is made from its own source rows alone, so bands of rows go to
    // the engine's helpers where the thread allows it; a band covers some 32 source rows
    // at the least.
    const size_t minBand = std::max<size_t>(1, size_t(32.0 * std::fabs(toDevice.m22())));
    GLMCPP::BandRunner::run(size_t(area.height()), minBand, [&](size_t first, size_t last) {
        std::vector<float> acc(size_t(w) * 4);
        std::vector<float> filtered(size_t(w) * 4);
        std::vector<uint32_t> out(static_cast<size_t>(w));
        int filteredRow = -1;

        auto filterRow = [&](int j) {
            filterSourceRow(source.constScanLine(j), columns.data(), w, filtered.data());
            filteredRow = j;
        };

        for (int y = int(first); y < int(last); ++y) {
            const Footprint& f = rows[size_t(y)];
            // The first source row's products are the sums (0 + v is v), and each later one
            // is added in order (filtered * wt + acc is acc + filtered * wt).
            if (f.weights.empty())
                std::fill(acc.begin(), acc.end(), 0.0f);
            for (size_t k = 0; k < f.weights.size(); ++k) {
                const int j = f.first + int(k);
                if (j != filteredRow)
                    filterRow(j);
                const float wt = f.weights[k];
                if (k == 0)
                    vdsp::scale(filtered.data(), wt, acc.data(), acc.size());
                else
                    vdsp::scaleAdd(filtered.data(), wt, acc.data(), acc.data(), acc.size());
            }
            toBytes(acc.data(), reinterpret_cast<uchar*>(out.data()), acc.size());
            sink(y, out.data());
        }
    });
}

namespace {

// Mixes two pixels, four 8-bit lanes at a time: a (256 - t) + b t, t in 0..256.
inline uint32_t mix(uint32_t a, uint32_t b, uint32_t t)
{
    const uint32_t it = 256 - t;
    const uint32_t rb = (((a & 0x00FF00FFu) * it + (b & 0x00FF00FFu) * t) >> 8) & 0x00FF00FFu;
    const uint32_t ag = ((((a >> 8) & 0x00FF00FFu) * it + ((b >> 8) & 0x00FF00FFu) * t) >> 8) & 0x00FF00FFu;
    return rb | (ag << 8);
}

// Scales the four lanes by c / 256.
inline uint32_t scaled(uint32_t p, uint32_t c)
{
    const uint32_t rb = (((p & 0x00FF00FFu) * c) >> 8) & 0x00FF00FFu;
    const uint32_t ag = ((((p >> 8) & 0x00FF00FFu) * c) >> 8) & 0x00FF00FFu;
    return rb | (ag << 8);
}

} // namespace

void PictureSampler::bilinear(
    const QImage& source, const QTransform& toDevice, const QRect& area, const RowSink& sink)
{
    bool invertible = false;
    const QTransform inv = toDevice.inverted(&invertible);
    const int w = area.width();
    std::vector<uint32_t> out(static_cast<size_t>(w));
    if (!invertible) {
        for (int y = 0; y < area.height(); ++y)
            sink(y, out.data());
        return;
    }
    const int sw = source.width();
    const int sh = source.height();
    const qsizetype sbpl = source.bytesPerLine();
    const uchar* sbits = source.constBits();
    const double ax = inv.m11(), ay = inv.m12();
    const double cx = inv.m21(), cy = inv.m22();
    // Half the extent of one destination pixel along each source axis: a pixel is
    // covered by the picture in proportion to how much of that footprint lies on it,
    // which gives the picture antialiased edges without darkening its border pixels.
    const double halfU = (std::fabs(ax) + std::fabs(cx)) / 2;
    const double halfV = (std::fabs(ay) + std::fabs(cy)) / 2;
    auto coverage = [](double centre, double half, double size) {
        const double lo = std::max(centre - half, 0.0);
        const double hi = std::min(centre + half, size);
        return hi <= lo ? 0.0 : std::min(1.0, (hi - lo) / (2 * half));
    };
    auto at = [&](int i, int j) { return reinterpret_cast<const uint32_t*>(sbits + j * sbpl)[i]; };

    // Bands of rows filled tile by tile, so that a turned picture is read from a
    // small patch of source rows at a time.
    constexpr int kBand = 64;
    constexpr int kTile = 64;
    const int h = area.height();
    std::vector<uint32_t> band(size_t(w) * kBand);
    for (int y0 = 0; y0 < h; y0 += kBand) {
        const int rows = std::min(kBand, h - y0);
        for (int x0 = 0; x0 < w; x0 += kTile) {
            const int xEnd = std::min(w, x0 + kTile);
            for (int r = 0; r < rows; ++r) {
                const double dy = area.y() + y0 + r + 0.5;
                // Measured from source pixel centres.
                const double rowU = cx * dy + inv.dx() - 0.5;
                const double rowV = cy * dy + inv.dy() - 0.5;
                uint32_t* out = &band[size_t(r) * w];
                // The stretch of the row whose pixels lie wholly inside the picture with all
                // four neighbours present, found from the linear bounds and kept a pixel
                // short at each end; the pixels outside it take the careful path.
                const double uLo = std::max(0.0, halfU - 0.5), uHi = std::min(sw - 1.0, sw - 0.5 - halfU);
                const double vLo = std::max(0.0, halfV - 0.5), vHi = std::min(sh - 1.0, sh - 0.5 - halfV);
                double first = x0, last = xEnd - 1;
                auto limit = [&](double slope, double base, double lo, double hi) {
                    // base + slope * (area.x() + x + 0.5) within [lo, hi), for x in [first, last].
                    const double o = area.x() + 0.5;
                    if (slope == 0) {
                        if (!(base >= lo && base < hi))
                            last = first - 1;
                        return;
                    }
                    double a = (lo - base) / slope - o, b = (hi - base) / slope - o;
                    if (a > b)
                        std::swap(a, b);
                    first = std::max(first, std::ceil(a) + 1);
                    last = std::min(last, std::floor(b) - 1);
                };
                limit(ax, rowU, uLo, uHi);
                limit(ay, rowV, vLo, vHi);
                const int inFirst = first <= last ? int(first) : xEnd;
                const int inLast = first <= last ? int(last) : xEnd - 1;
                if (inFirst <= inLast) {
                    // Stepped in 32.32 fixed point: the drift over a tile stays far below
                    // the 1/256 pixel that the weights resolve.
                    constexpr double kOne = 4294967296.0;
                    const double dx = area.x() + inFirst + 0.5;
                    int64_t U = static_cast<int64_t>((ax * dx + rowU) * kOne);
                    int64_t V = static_cast<int64_t>((ay * dx + rowV) * kOne);
                    const int64_t dU = static_cast<int64_t>(ax * kOne);
                    const int64_t dV = static_cast<int64_t>(ay * kOne);
                    for (int x = inFirst; x <= inLast; ++x, U += dU, V += dV) {
                        const int i0 = static_cast<int>(U >> 32);
                        const int j0 = static_cast<int>(V >> 32);
                        const uint32_t wx = static_cast<uint32_t>(((U & 0xFFFFFFFF) + (1 << 23)) >> 24);
                        const uint32_t wy = static_cast<uint32_t>(((V & 0xFFFFFFFF) + (1 << 23)) >> 24);
                        const uint32_t* r0 = reinterpret_cast<const uint32_t*>(sbits + j0 * sbpl) + i0;
                        const uint32_t* r1
                            = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uchar*>(r0) + sbpl);
                        // The next destination row reads about one source row further on.
                        __builtin_prefetch(reinterpret_cast<const uchar*>(r1) + sbpl + 64);
                        out[x] = mix(mix(r0[0], r0[1], wx), mix(r1[0], r1[1], wx), wy);
                    }
                }
                for (int x = x0; x < xEnd; ++x) {
                    if (x == inFirst && inLast >= inFirst) {
                        x = inLast;
                        continue;
                    }
                    const double dx = area.x() + x + 0.5;
                    const double su = ax * dx + rowU;
                    const double sv = ay * dx + rowV;
                    // Inside: all four neighbours exist and the pixel lies wholly on the picture.
                    if (su >= 0 && sv >= 0 && su < sw - 1 && sv < sh - 1 && su + 0.5 - halfU >= 0
                        && sv + 0.5 - halfV >= 0 && su + 0.5 + halfU <= sw && sv + 0.5 + halfV <= sh) {
                        const int i0 = static_cast<int>(su);
                        const int j0 = static_cast<int>(sv);
                        const uint32_t wx = roundHalfUp((su - i0) * 256.0);
                        const uint32_t wy = roundHalfUp((sv - j0) * 256.0);
                        const uint32_t* r0 = reinterpret_cast<const uint32_t*>(sbits + j0 * sbpl) + i0;
                        const uint32_t* r1
                            = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uchar*>(r0) + sbpl);
                        out[x] = mix(mix(r0[0], r0[1], wx), mix(r1[0], r1[1], wx), wy);
                        continue;
                    }
                    const double c = coverage(su + 0.5, halfU, sw) * coverage(sv + 0.5, halfV, sh);
                    if (!(c > 0)) {
                        out[x] = 0;
                        continue;
                    }
                    // Near the border: held at the border pixels, then weighted by coverage.
                    const double cu = std::clamp(su, 0.0, double(sw - 1));
                    const double cv = std::clamp(sv, 0.0, double(sh - 1));
                    const int i0 = std::min(static_cast<int>(cu), sw - 1);
                    const int j0 = std::min(static_cast<int>(cv), sh - 1);
                    const int i1 = std::min(i0 + 1, sw - 1);
                    const int j1 = std::min(j0 + 1, sh - 1);
                    const uint32_t wx = roundHalfUp((cu - i0) * 256.0);
                    const uint32_t wy = roundHalfUp((cv - j0) * 256.0);
                    const uint32_t p
                        = mix(mix(at(i0, j0), at(i1, j0), wx), mix(at(i0, j1), at(i1, j1), wx), wy);
                    out[x] = scaled(p, roundHalfUp(c * 256));
                }
            }
        }
        for (int r = 0; r < rows; ++r)
            sink(y0 + r, &band[size_t(r) * w]);
    }
}
