#include "engine/ImageProcessorSIMD.h"

#include "engine/BandRunner.h"
#include "engine/BufferPool.h"
#include "platform/vdsp/VectorOps.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <type_traits>
#include <vector>

#ifdef GLM_VEC_AVX2
#include <immintrin.h>
#endif

namespace GLMCPP {

namespace {

constexpr size_t kBlock = ImageProcessorSIMD::kBlock;
// Fewest blocks and rows in a band of work shared with the helper threads.
constexpr size_t kBandBlocks = 64;
constexpr size_t kBandRows = 16;
// Columns of the vertical blur pass done together, so the rows of the window stay in cache.
constexpr size_t kBlurTile = 1024;

inline float clampf(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// Table entry of a truncated index, kept inside the table.
inline int tableIndex(int32_t i)
{
    return i < 0 ? 0 : (i > 1000 ? 1000 : i);
}

inline float labInverse(float t)
{
    const double v = t;
    return float(v > 6.0 / 29.0 ? v * v * v : (v - 4.0 / 29.0) * 0.12841855);
}

// out[i] = in[i] * k[0], then out[i] = in[i + j * stride] * k[j] + out[i] for each later
// tap j in order: one pass of the blur over n outputs, along a row (stride 1) or down
// the columns (stride the row length). A block of outputs stays in registers through
// all the taps rather than passing through memory once per tap. Outputs from x on in
// whole blocks of kVectors vectors V; returns where the blocks end.
template <class V, size_t kVectors>
GLM_VEC_LOOP size_t convolveTapsBlocks(const float* __restrict in, size_t stride, const float* __restrict k,
    size_t taps, float* __restrict out, size_t x, size_t n)
{
    constexpr size_t kWidth = sizeof(V) / sizeof(float);
    constexpr size_t kLanes = kWidth * kVectors;
    for (; x + kLanes <= n; x += kLanes) {
        V acc[kVectors];
#pragma GCC unroll 8
        for (size_t v = 0; v < kVectors; ++v) {
            V t;
            __builtin_memcpy(&t, in + x + kWidth * v, sizeof t);
            acc[v] = t * k[0];
        }
        for (size_t j = 1; j < taps; ++j) {
            const float* p = in + j * stride + x;
            const float kj = k[j];
#pragma GCC unroll 8
            for (size_t v = 0; v < kVectors; ++v) {
                V t;
                __builtin_memcpy(&t, p + kWidth * v, sizeof t);
                acc[v] = t * kj + acc[v];
            }
        }
#pragma GCC unroll 8
        for (size_t v = 0; v < kVectors; ++v)
            __builtin_memcpy(out + x + kWidth * v, &acc[v], sizeof acc[v]);
    }
    return x;
}

// The outputs from x on one at a time.
GLM_VEC_LOOP void convolveTapsTail(const float* __restrict in, size_t stride, const float* __restrict k,
    size_t taps, float* __restrict out, size_t x, size_t n)
{
    for (; x < n; ++x) {
        float acc = in[x] * k[0];
        for (size_t j = 1; j < taps; ++j)
            acc = in[x + j * stride] * k[j] + acc;
        out[x] = acc;
    }
}

typedef float Floats8 __attribute__((vector_size(32)));
typedef int32_t Ints8 __attribute__((vector_size(32)));
typedef float Floats16 __attribute__((vector_size(64)));
typedef int32_t Ints16 __attribute__((vector_size(64)));

GLM_VEC_LOOP void convolveTapsLoop(const float* __restrict in, size_t stride, const float* __restrict k,
    size_t taps, float* __restrict out, size_t n)
{
    const size_t x = convolveTapsBlocks<Floats8, 8>(in, stride, k, taps, out, 0, n);
    convolveTapsTail(in, stride, k, taps, out, x, n);
}

// The same outputs in vectors of 16, for AVX-512.
GLM_VEC_LOOP void convolveTapsWideLoop(const float* __restrict in, size_t stride, const float* __restrict k,
    size_t taps, float* __restrict out, size_t n)
{
    size_t x = convolveTapsBlocks<Floats16, 8>(in, stride, k, taps, out, 0, n);
    x = convolveTapsBlocks<Floats16, 1>(in, stride, k, taps, out, x, n);
    convolveTapsTail(in, stride, k, taps, out, x, n);
}
GLM_VEC_WIDE_FORMS_OF(convolveTaps, convolveTapsWideLoop)

// Values of p[0..n) outside -limit..limit, NaN included.
GLM_VEC_LOOP size_t countOutsideLoop(const float* __restrict p, size_t n, float limit)
{
    size_t outside = 0;
    for (size_t i = 0; i < n; ++i)
        outside += p[i] >= -limit && p[i] <= limit ? 0 : 1;
    return outside;
}
GLM_VEC_WIDE_FORMS(countOutside)

// The base's sharpening step for n pixels of a row that all pass its edge test: a
// pixel whose difference from the blur lies in the dead zone (-1, 1) and whose value
// lies in 0..100 keeps it; any other moves by amount times its difference (0 inside the
// dead zone), clamped to 0..100.
GLM_VEC_LOOP void sharpenRowPassingEdgeTestLoop(
    float* __restrict L, const float* __restrict B, size_t n, float amount)
{
    for (size_t i = 0; i < n; ++i) {
        const float v = L[i];
        const float difference = v - B[i];
        const bool dead = difference > -1.0f && difference < 1.0f;
        const float d = dead ? 0.0f : difference;
        const float sharpened = clampf(v + amount * d, 0.0f, 100.0f);
        L[i] = dead && v >= 0.0f && v <= 100.0f ? v : sharpened;
    }
}
GLM_VEC_WIDE_FORMS(sharpenRowPassingEdgeTest)

// A tone curve of at most eight segments as lanes of its knots and coefficients, so that
// the segment of each value is picked by a lane shuffle instead of evaluating them all.
// F is a vector of eight floats, or of sixteen whose first eight are used.
template <class F> struct CurveTables {
    F x, a, b, c, d;
    size_t segments;
};
using CurveLanes = CurveTables<Floats8>;
constexpr size_t kLaneSegments = 8;

// The lanes of table that lane picks (0..7 each): one lane permutation on AVX2 and AVX-512.
// Tools that read the engine with clang, which has no shuffle by variable lanes, get a
// lane-by-lane form.
#if defined(__clang__)
template <class F, class I> inline void pickLanesInto(const F& table, const I& lane, F& picked)
{
    constexpr int kWidth = sizeof(F) / sizeof(float);
    for (int k = 0; k < kWidth; ++k)
        picked[k] = table[lane[k] & (kWidth - 1)];
}
#define GLM_PICK_LANES(table, lane)                                                                          \
    ({                                                                                                       \
        std::remove_cv_t<__typeof__(table)> picked_;                                                         \
        pickLanesInto(table, lane, picked_);                                                                 \
        picked_;                                                                                             \
    })
#else
#define GLM_PICK_LANES(table, lane) __builtin_shuffle(table, lane)
#endif

// The values of one vector through the curves in order, each result clamped to 0..100:
// the segment is the last one whose knot is at or below the value (the first for values
// below the second knot and for NaN), evaluated with the per-pixel arithmetic.
template <class F, class I>
GLM_VEC_LOOP void applyCurveTables(F& value, const CurveTables<F>* curves, size_t count)
{
    for (size_t k = 0; k < count; ++k) {
        const CurveTables<F>& c = curves[k];
        I segment = {};
        for (size_t j = 1; j < c.segments; ++j)
            segment -= value >= c.x[j]; // true lanes are -1
        const F t = value - GLM_PICK_LANES(c.x, segment);
        const F t2 = t * t;
        const F t3 = t2 * t;
        F p = GLM_PICK_LANES(c.b, segment) * t + GLM_PICK_LANES(c.a, segment);
        p = GLM_PICK_LANES(c.c, segment) * t2 + p;
        p = GLM_PICK_LANES(c.d, segment) * t3 + p;
        value = p < 0.0f ? 0.0f : (p > 100.0f ? 100.0f : p);
    }
}

// Each of the n values (a multiple of 8) through the curves, eight at a time.
GLM_VEC_LOOP void applyCurveLanesLoop(float* __restrict v, size_t n, const CurveLanes* curves, size_t count)
{
    for (size_t i = 0; i < n; i += 8) {
        Floats8 value;
        __builtin_memcpy(&value, v + i, sizeof value);
        applyCurveTables<Floats8, Ints8>(value, curves, count);
        __builtin_memcpy(v + i, &value, sizeof value);
    }
}

// The same, sixteen values at a time for AVX-512: the segments pick lanes 0..7 of tables
// widened to sixteen lanes, a few curves at a time; each value still passes through every
// curve in order.
GLM_VEC_LOOP void applyCurveLanesWideLoop(
    float* __restrict v, size_t n, const CurveLanes* curves, size_t count)
{
    constexpr size_t kGroup = 4;
    CurveTables<Floats16> wide[kGroup];
    for (size_t first = 0; first < count; first += kGroup) {
        const size_t group = std::min(kGroup, count - first);
        for (size_t k = 0; k < group; ++k) {
            const CurveLanes& c = curves[first + k];
            const Floats8* from[5] = { &c.x, &c.a, &c.b, &c.c, &c.d };
            Floats16* to[5] = { &wide[k].x, &wide[k].a, &wide[k].b, &wide[k].c, &wide[k].d };
            for (int m = 0; m < 5; ++m) {
                *to[m] = Floats16 {};
                __builtin_memcpy(to[m], from[m], sizeof(Floats8));
            }
            wide[k].segments = c.segments;
        }
        size_t i = 0;
        for (; i + 16 <= n; i += 16) {
            Floats16 value;
            __builtin_memcpy(&value, v + i, sizeof value);
            applyCurveTables<Floats16, Ints16>(value, wide, group);
            __builtin_memcpy(v + i, &value, sizeof value);
        }
        if (i < n) {
            Floats8 value;
            __builtin_memcpy(&value, v + i, sizeof value);
            applyCurveTables<Floats8, Ints8>(value, curves + first, group);
            __builtin_memcpy(v + i, &value, sizeof value);
        }
    }
}
GLM_VEC_WIDE_FORMS_OF(applyCurveLanes, applyCurveLanesWideLoop)

// Applies block(offset) to each whole block of [0, n), in bands where allowed, and then
// pixel(i) to the remainder.
template <typename Block, typename Pixel> void forBlocks(size_t n, Block&& block, Pixel&& pixel)
{
    const size_t blocks = n / kBlock;
    BandRunner::run(blocks, kBandBlocks, [&](size_t first, size_t last) {
        for (size_t k = first; k < last; ++k)
            block(k * kBlock);
    });
    for (size_t i = blocks * kBlock; i < n; ++i)
        pixel(i);
}

// The whole blocks of the RGB to Lab conversion, in the baseline form.
// With a shift, a and b are counted as converted and then shifted as applyColorShiftToLabAB
// shifts them; a caller that drops their histograms after the shift asks for none of them.
GLM_VEC_LOOP void rgbToLabBlocksLoop(const uint8_t* src, size_t whole, float* Lp, float* ap, float* bp,
    uint32_t* histL, uint32_t* histA, uint32_t* histB, const LabTables& tables, const float* M,
    const float* shift, bool countAB)
{
    // Neighbouring pixels often fall into the same bin; counting them into four sets of
    // bins in turn keeps each increment from waiting for the one before it.
    constexpr size_t kSets = 4;
    uint32_t countsL[kSets][Image::kLBins] = {};
    uint32_t countsA[kSets][Image::kABBins] = {};
    uint32_t countsB[kSets][Image::kABBins] = {};
    const float m0 = M[0], m1 = M[1], m2 = M[2], m3 = M[3], m4 = M[4], m5 = M[5], m6 = M[6], m7 = M[7],
                m8 = M[8];
    const bool shifted = shift != nullptr;
    const float aShift = shifted ? shift[0] : 0.0f, bShift = shifted ? shift[1] : 0.0f;
    for (size_t i = 0; i < whole; i += kBlock) {
        // Each pixel's steps in the order of the separate vector operations this once was
        // (scale, scale and add, division, clip, truncation), in passes around the look-ups.
        float r[kBlock], g[kBlock], bl[kBlock], fx[kBlock], fy[kBlock], fz[kBlock];
        int32_t ix[kBlock], iy[kBlock], iz[kBlock], binL[kBlock], binA[kBlock], binB[kBlock];
        const uint8_t* px = src + 4 * i;
        for (size_t k = 0; k < kBlock; ++k) {
            r[k] = tables.D[px[4 * k]];
            g[k] = tables.D[px[4 * k + 1]];
            bl[k] = tables.D[px[4 * k + 2]];
        }
        for (size_t k = 0; k < kBlock; ++k) {
            float X = r[k] * m0;
            X = g[k] * m1 + X;
            X = bl[k] * m2 + X;
            float Y = r[k] * m3;
            Y = g[k] * m4 + Y;
            Y = bl[k] * m5 + Y;
            float Z = r[k] * m6;
            Z = g[k] * m7 + Z;
            Z = bl[k] * m8 + Z;
            const float sy = Y * 1000.0f;
            iy[k] = int32_t(sy < 0.0f ? 0.0f : (sy > 1000.0f ? 1000.0f : sy));
            const float sx = X / 0.000950456f;
            ix[k] = int32_t(sx < 0.0f ? 0.0f : (sx > 1000.0f ? 1000.0f : sx));
            const float sz = Z / 0.001088754f;
            iz[k] = int32_t(sz < 0.0f ? 0.0f : (sz > 1000.0f ? 1000.0f : sz));
        }
        for (size_t k = 0; k < kBlock; ++k) {
            fy[k] = tables.F[tableIndex(iy[k])];
            fx[k] = tables.F[tableIndex(ix[k])];
            fz[k] = tables.F[tableIndex(iz[k])];
        }
        float* __restrict L = Lp + i;
        float* __restrict a = ap + i;
        float* __restrict b = bp + i;
        for (size_t k = 0; k < kBlock; ++k) {
            float vL = fy[k] * 116.0f + -16.0f;
            vL = vL < 0.0f ? 0.0f : (vL > 100.0f ? 100.0f : vL);
            L[k] = vL;
            binL[k] = int32_t(vL);
            float va = (fx[k] - fy[k]) * 500.0f;
            va = va < -128.0f ? -128.0f : (va > 127.0f ? 127.0f : va);
            binA[k] = int32_t(va) + 128;
            a[k] = va;
            float vb = (fy[k] - fz[k]) * 200.0f;
            vb = vb < -128.0f ? -128.0f : (vb > 127.0f ? 127.0f : vb);
            binB[k] = int32_t(vb) + 128;
            b[k] = vb;
        }
        // The shift in a pass of its own over the values just stored: chosen per pixel in the
        // pass above, the compiler reads the planes before it stores them, and a plane's fresh
        // pages then cost the kernel a second fault each, with a flush of every core's TLB.
        if (shifted) {
            for (size_t k = 0; k < kBlock; ++k) {
                const float sa = a[k] + aShift;
                a[k] = sa < -128.0f ? -128.0f : (sa > 127.0f ? 127.0f : sa);
                const float sb = b[k] + bShift;
                b[k] = sb < -128.0f ? -128.0f : (sb > 127.0f ? 127.0f : sb);
            }
        }
        for (size_t k = 0; k < kBlock; k += kSets) {
            for (size_t set = 0; set < kSets; ++set)
                ++countsL[set][binL[k + set]];
        }
        if (countAB) {
            for (size_t k = 0; k < kBlock; k += kSets) {
                for (size_t set = 0; set < kSets; ++set) {
                    ++countsA[set][binA[k + set]];
                    ++countsB[set][binB[k + set]];
                }
            }
        }
    }
    for (size_t set = 0; set < kSets; ++set) {
        for (size_t k = 0; k < Image::kLBins; ++k)
            histL[k] += countsL[set][k];
        for (size_t k = 0; k < Image::kABBins; ++k) {
            histA[k] += countsA[set][k];
            histB[k] += countsB[set][k];
        }
    }
}

#ifdef GLM_VEC_AVX2
// x clamped to lo..hi as (x < lo ? lo : (x > hi ? hi : x)), NaN and signed zeros included:
// max and min give their second operand when the first does not compare greater or less.
__attribute__((target("avx2"), always_inline)) inline __m256 clampLanes(__m256 x, __m256 lo, __m256 hi)
{
    return _mm256_min_ps(hi, _mm256_max_ps(lo, x));
}

// The entries of a table at eight indices (0 or more). Loads one by one beat a gather on the
// processors measured, where a gather of eight took twice as long as eight loads and inserts;
// the indices are read back from memory, which is cheaper than taking them out of the register
// lane by lane as the compiler otherwise does.
__attribute__((target("avx2"), always_inline)) inline __m256 lookupLanes(const float* table, __m256i index)
{
    alignas(32) uint32_t i[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(i), index);
    asm("" : "+m"(i));
    return _mm256_setr_ps(table[i[0]], table[i[1]], table[i[2]], table[i[3]], table[i[4]], table[i[5]],
        table[i[6]], table[i[7]]);
}

// The entries of a table of 1001 at values already clamped to 0..1000, truncated; a NaN
// truncates to the lowest integer and reads entry 0, as tableIndex makes it.
__attribute__((target("avx2"), always_inline)) inline __m256 tableLanes(const float* table, __m256 clamped)
{
    return lookupLanes(table, _mm256_max_epi32(_mm256_cvttps_epi32(clamped), _mm256_setzero_si256()));
}

// The decoding table's entries for one channel of eight RGBA pixels.
__attribute__((target("avx2"), always_inline)) inline __m256 decodedLanes(const float* D, const uint8_t* px)
{
    return _mm256_setr_ps(
        D[px[0]], D[px[4]], D[px[8]], D[px[12]], D[px[16]], D[px[20]], D[px[24]], D[px[28]]);
}

// Counts eight pixels' bins into sets of bins: all eight at once into the given set when they
// are the same, else each into the set of its lane.
template <size_t kSets, size_t kBins>
__attribute__((target("avx2"), always_inline)) inline void countLanes(
    __m256i bins, uint32_t (&counts)[kSets][kBins], size_t set)
{
    const __m256i first = _mm256_permutevar8x32_epi32(bins, _mm256_setzero_si256());
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(bins, first)) == -1) {
        counts[set][_mm256_cvtsi256_si32(bins)] += 8;
        return;
    }
    alignas(32) int32_t bin[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(bin), bins);
#pragma GCC unroll 8
    for (size_t k = 0; k < 8; ++k)
        ++counts[k % kSets][bin[k]];
}

// rgbToLabBlocksLoop's steps on eight pixels at a time (whole is a multiple of 8), with the same operations
// in the same order, and its counts.
__attribute__((target("avx2"))) void rgbToLabBlocksAvx2(const uint8_t* src, size_t whole, float* Lp,
    float* ap, float* bp, uint32_t* histL, uint32_t* histA, uint32_t* histB, const LabTables& tables,
    const float* M, const float* shift, bool countAB)
{
    constexpr size_t kSets = 4;
    uint32_t countsL[kSets][Image::kLBins] = {};
    uint32_t countsA[kSets][Image::kABBins] = {};
    uint32_t countsB[kSets][Image::kABBins] = {};
    const __m256 m0 = _mm256_set1_ps(M[0]), m1 = _mm256_set1_ps(M[1]), m2 = _mm256_set1_ps(M[2]);
    const __m256 m3 = _mm256_set1_ps(M[3]), m4 = _mm256_set1_ps(M[4]), m5 = _mm256_set1_ps(M[5]);
    const __m256 m6 = _mm256_set1_ps(M[6]), m7 = _mm256_set1_ps(M[7]), m8 = _mm256_set1_ps(M[8]);
    const __m256 zero = _mm256_setzero_ps(), thousand = _mm256_set1_ps(1000.0f);
    const __m256 lowAB = _mm256_set1_ps(-128.0f), highAB = _mm256_set1_ps(127.0f);
    const bool shifted = shift != nullptr;
    const __m256 aShift = _mm256_set1_ps(shifted ? shift[0] : 0.0f);
    const __m256 bShift = _mm256_set1_ps(shifted ? shift[1] : 0.0f);
    for (size_t i = 0; i < whole; i += 8) {
        const uint8_t* px = src + 4 * i;
        const __m256 r = decodedLanes(tables.D, px);
        const __m256 g = decodedLanes(tables.D, px + 1);
        const __m256 bl = decodedLanes(tables.D, px + 2);
        __m256 X = _mm256_mul_ps(r, m0);
        X = _mm256_add_ps(_mm256_mul_ps(g, m1), X);
        X = _mm256_add_ps(_mm256_mul_ps(bl, m2), X);
        __m256 Y = _mm256_mul_ps(r, m3);
        Y = _mm256_add_ps(_mm256_mul_ps(g, m4), Y);
        Y = _mm256_add_ps(_mm256_mul_ps(bl, m5), Y);
        __m256 Z = _mm256_mul_ps(r, m6);
        Z = _mm256_add_ps(_mm256_mul_ps(g, m7), Z);
        Z = _mm256_add_ps(_mm256_mul_ps(bl, m8), Z);
        const __m256 fy = tableLanes(tables.F, clampLanes(_mm256_mul_ps(Y, thousand), zero, thousand));
        const __m256 fx = tableLanes(
            tables.F, clampLanes(_mm256_div_ps(X, _mm256_set1_ps(0.000950456f)), zero, thousand));
        const __m256 fz = tableLanes(
            tables.F, clampLanes(_mm256_div_ps(Z, _mm256_set1_ps(0.001088754f)), zero, thousand));
        const __m256 L
            = clampLanes(_mm256_add_ps(_mm256_mul_ps(fy, _mm256_set1_ps(116.0f)), _mm256_set1_ps(-16.0f)),
                zero, _mm256_set1_ps(100.0f));
        const __m256 a
            = clampLanes(_mm256_mul_ps(_mm256_sub_ps(fx, fy), _mm256_set1_ps(500.0f)), lowAB, highAB);
        const __m256 b
            = clampLanes(_mm256_mul_ps(_mm256_sub_ps(fy, fz), _mm256_set1_ps(200.0f)), lowAB, highAB);
        _mm256_storeu_ps(Lp + i, L);
        _mm256_storeu_ps(ap + i, shifted ? clampLanes(_mm256_add_ps(a, aShift), lowAB, highAB) : a);
        _mm256_storeu_ps(bp + i, shifted ? clampLanes(_mm256_add_ps(b, bShift), lowAB, highAB) : b);
        // The increments of one set wait for each other when neighbours share a bin, which in
        // photos they often do: eight pixels in one bin, as in smooth areas, count as one step,
        // into the sets in turn.
        const size_t set = (i / 8) % kSets;
        const __m256i offset = _mm256_set1_epi32(128);
        countLanes(_mm256_cvttps_epi32(L), countsL, set);
        if (countAB) {
            countLanes(_mm256_add_epi32(_mm256_cvttps_epi32(a), offset), countsA, set);
            countLanes(_mm256_add_epi32(_mm256_cvttps_epi32(b), offset), countsB, set);
        }
    }
    for (size_t set = 0; set < kSets; ++set) {
        for (size_t k = 0; k < Image::kLBins; ++k)
            histL[k] += countsL[set][k];
        for (size_t k = 0; k < Image::kABBins; ++k) {
            histA[k] += countsA[set][k];
            histB[k] += countsB[set][k];
        }
    }
}
#endif

// The whole blocks of the conversion in the form the processor allows.
void rgbToLabBlocks(const uint8_t* src, size_t whole, float* Lp, float* ap, float* bp, uint32_t* histL,
    uint32_t* histA, uint32_t* histB, const LabTables& tables, const float* M, const float* shift,
    bool countAB)
{
#ifdef GLM_VEC_AVX2
    if (vdsp::detail::useAvx2) {
        rgbToLabBlocksAvx2(src, whole, Lp, ap, bp, histL, histA, histB, tables, M, shift, countAB);
        return;
    }
#endif
    rgbToLabBlocksLoop(src, whole, Lp, ap, bp, histL, histA, histB, tables, M, shift, countAB);
}

// count <= kBlock pixels of the Lab to RGB conversion, in the baseline form. With a saturation
// factor, a and b are first scaled by it and clamped to -128..127 in place.
GLM_VEC_LOOP void labToRgbBlockLoop(const float* Lp, float* ap, float* bp, uint8_t* px, size_t count,
    const LabTables& tables, const float* M, const float* saturation)
{
    if (saturation) {
        vdsp::scale(ap, *saturation, ap, count);
        vdsp::clip(ap, -128.0f, 127.0f, ap, count);
        vdsp::scale(bp, *saturation, bp, count);
        vdsp::clip(bp, -128.0f, 127.0f, bp, count);
    }
    float fy[kBlock], fx[kBlock], fz[kBlock], X[kBlock], Y[kBlock], Z[kBlock], c[kBlock];
    int32_t idx[kBlock];
    vdsp::scaleAddScalar(Lp, 1.0f / 116.0f, 16.0f / 116.0f, fy, count);
    vdsp::scaleAdd(ap, 0.002f, fy, fx, count);
    vdsp::scaleAdd(bp, -0.005f, fy, fz, count);
    for (size_t k = 0; k < count; ++k) {
        X[k] = labInverse(fx[k]);
        Y[k] = labInverse(fy[k]);
        Z[k] = labInverse(fz[k]);
    }
    vdsp::scale(X, 0.950456f, X, count);
    vdsp::scale(Z, 1.088754f, Z, count);
    for (int channel = 0; channel < 3; ++channel) {
        const float* row = M + 3 * channel;
        vdsp::scale(X, row[0], c, count);
        vdsp::scaleAdd(Y, row[1], c, c, count);
        vdsp::scaleAdd(Z, row[2], c, c, count);
        vdsp::scale(c, 1000.0f, c, count);
        vdsp::clip(c, 0.0f, 1000.0f, c, count);
        vdsp::truncToInt32(c, idx, count);
        for (size_t k = 0; k < count; ++k)
            c[k] = tables.E[tableIndex(idx[k])];
        vdsp::scale(c, 255.0f, c, count);
        vdsp::truncToUInt8(c, px + channel, 4, count);
    }
}
#ifdef GLM_VEC_AVX2
// labInverse of four values, in double as it makes them.
__attribute__((target("avx2"), always_inline)) inline __m128 labInverseHalf(__m128 t)
{
    const __m256d v = _mm256_cvtps_pd(t);
    const __m256d cube = _mm256_mul_pd(_mm256_mul_pd(v, v), v);
    const __m256d line
        = _mm256_mul_pd(_mm256_sub_pd(v, _mm256_set1_pd(4.0 / 29.0)), _mm256_set1_pd(0.12841855));
    return _mm256_cvtpd_ps(
        _mm256_blendv_pd(line, cube, _mm256_cmp_pd(v, _mm256_set1_pd(6.0 / 29.0), _CMP_GT_OQ)));
}

__attribute__((target("avx2"), always_inline)) inline __m256 labInverseLanes(__m256 t)
{
    return _mm256_set_m128(
        labInverseHalf(_mm256_extractf128_ps(t, 1)), labInverseHalf(_mm256_castps256_ps128(t)));
}

// One channel's byte of eight pixels from their XYZ, as labToRgbBlockLoop makes it.
__attribute__((target("avx2"), always_inline)) inline __m256i encodedLanes(
    __m256 X, __m256 Y, __m256 Z, const float* row, const float* E)
{
    const __m256 thousand = _mm256_set1_ps(1000.0f);
    __m256 c = _mm256_mul_ps(X, _mm256_set1_ps(row[0]));
    c = _mm256_add_ps(_mm256_mul_ps(Y, _mm256_set1_ps(row[1])), c);
    c = _mm256_add_ps(_mm256_mul_ps(Z, _mm256_set1_ps(row[2])), c);
    c = clampLanes(_mm256_mul_ps(c, thousand), _mm256_setzero_ps(), thousand);
    return _mm256_cvttps_epi32(_mm256_mul_ps(tableLanes(E, c), _mm256_set1_ps(255.0f)));
}

// The f values of eight pixels' L, a and b, with the saturation first where there is one.
struct CompandedLanes {
    __m256 fx, fy, fz;
};

__attribute__((target("avx2"), always_inline)) inline CompandedLanes companded(
    const float* Lp, float* ap, float* bp, const float* saturation)
{
    __m256 a = _mm256_loadu_ps(ap), b = _mm256_loadu_ps(bp);
    if (saturation) {
        const __m256 factor = _mm256_set1_ps(*saturation);
        const __m256 low = _mm256_set1_ps(-128.0f), high = _mm256_set1_ps(127.0f);
        a = clampLanes(_mm256_mul_ps(a, factor), low, high);
        b = clampLanes(_mm256_mul_ps(b, factor), low, high);
        _mm256_storeu_ps(ap, a);
        _mm256_storeu_ps(bp, b);
    }
    const __m256 fy = _mm256_add_ps(
        _mm256_mul_ps(_mm256_loadu_ps(Lp), _mm256_set1_ps(1.0f / 116.0f)), _mm256_set1_ps(16.0f / 116.0f));
    const __m256 fx = _mm256_add_ps(_mm256_mul_ps(a, _mm256_set1_ps(0.002f)), fy);
    const __m256 fz = _mm256_add_ps(_mm256_mul_ps(b, _mm256_set1_ps(-0.005f)), fy);
    return { fx, fy, fz };
}

// Eight pixels' bytes from their labInverse values, their alpha bytes kept.
__attribute__((target("avx2"), always_inline)) inline void storeEncoded(
    __m256 x, __m256 y, __m256 z, uint8_t* px, const LabTables& tables, const float* M)
{
    const __m256 X = _mm256_mul_ps(x, _mm256_set1_ps(0.950456f));
    const __m256 Z = _mm256_mul_ps(z, _mm256_set1_ps(1.088754f));
    const __m256i red = encodedLanes(X, y, Z, M, tables.E);
    const __m256i green = encodedLanes(X, y, Z, M + 3, tables.E);
    const __m256i blue = encodedLanes(X, y, Z, M + 6, tables.E);
    __m256i* out = reinterpret_cast<__m256i*>(px);
    const __m256i alpha = _mm256_and_si256(_mm256_loadu_si256(out), _mm256_set1_epi32(int32_t(0xff000000u)));
    const __m256i rgb
        = _mm256_or_si256(_mm256_or_si256(red, _mm256_slli_epi32(green, 8)), _mm256_slli_epi32(blue, 16));
    _mm256_storeu_si256(out, _mm256_or_si256(rgb, alpha));
}

// labToRgbBlockLoop's steps on eight pixels.
__attribute__((target("avx2"), always_inline)) inline void labToRgbLanes(const float* Lp, float* ap,
    float* bp, uint8_t* px, const LabTables& tables, const float* M, const float* saturation)
{
    const CompandedLanes f = companded(Lp, ap, bp, saturation);
    storeEncoded(labInverseLanes(f.fx), labInverseLanes(f.fy), labInverseLanes(f.fz), px, tables, M);
}

// The pixels after the last eight of a block, copied into lanes of eight and back.
struct PaddedPixels {
    float L[8] = {}, a[8] = {}, b[8] = {};
    uint8_t bytes[32] = {};

    PaddedPixels(const float* Lp, const float* ap, const float* bp, const uint8_t* px, size_t count)
    {
        std::memcpy(L, Lp, count * sizeof(float));
        std::memcpy(a, ap, count * sizeof(float));
        std::memcpy(b, bp, count * sizeof(float));
        std::memcpy(bytes, px, 4 * count);
    }
    void copyBack(float* ap, float* bp, uint8_t* px, size_t count, bool saturated) const
    {
        std::memcpy(px, bytes, 4 * count);
        if (saturated) {
            std::memcpy(ap, a, count * sizeof(float));
            std::memcpy(bp, b, count * sizeof(float));
        }
    }
};

__attribute__((target("avx2"))) void labToRgbBlockAvx2(const float* Lp, float* ap, float* bp, uint8_t* px,
    size_t count, const LabTables& tables, const float* M, const float* saturation)
{
    size_t k = 0;
    for (; k + 8 <= count; k += 8)
        labToRgbLanes(Lp + k, ap + k, bp + k, px + 4 * k, tables, M, saturation);
    if (k < count) {
        PaddedPixels rest(Lp + k, ap + k, bp + k, px + 4 * k, count - k);
        labToRgbLanes(rest.L, rest.a, rest.b, rest.bytes, tables, M, saturation);
        rest.copyBack(ap + k, bp + k, px + 4 * k, count - k, saturation != nullptr);
    }
}

// labInverse of eight values in one 512-bit vector of doubles, as labInverseLanes makes them
// in two halves: the double steps are most of the conversion back.
__attribute__((target("avx2,avx512f"), always_inline)) inline __m256 labInverseWide(__m256 t)
{
    // The zero-masked conversions with every lane set are the plain ones; GCC 12's plain ones
    // warn of their own undefined start values.
    const __mmask8 all = 0xff;
    const __m512d v = _mm512_maskz_cvtps_pd(all, t);
    const __m512d cube = _mm512_mul_pd(_mm512_mul_pd(v, v), v);
    const __m512d line
        = _mm512_mul_pd(_mm512_sub_pd(v, _mm512_set1_pd(4.0 / 29.0)), _mm512_set1_pd(0.12841855));
    const __mmask8 above = _mm512_cmp_pd_mask(v, _mm512_set1_pd(6.0 / 29.0), _CMP_GT_OQ);
    return _mm512_maskz_cvtpd_ps(all, _mm512_mask_blend_pd(above, line, cube));
}

__attribute__((target("avx2,avx512f"), always_inline)) inline void labToRgbLanesWide(const float* Lp,
    float* ap, float* bp, uint8_t* px, const LabTables& tables, const float* M, const float* saturation)
{
    const CompandedLanes f = companded(Lp, ap, bp, saturation);
    storeEncoded(labInverseWide(f.fx), labInverseWide(f.fy), labInverseWide(f.fz), px, tables, M);
}

__attribute__((target("avx2,avx512f"))) void labToRgbBlockAvx512(const float* Lp, float* ap, float* bp,
    uint8_t* px, size_t count, const LabTables& tables, const float* M, const float* saturation)
{
    size_t k = 0;
    for (; k + 8 <= count; k += 8)
        labToRgbLanesWide(Lp + k, ap + k, bp + k, px + 4 * k, tables, M, saturation);
    if (k < count) {
        PaddedPixels rest(Lp + k, ap + k, bp + k, px + 4 * k, count - k);
        labToRgbLanesWide(rest.L, rest.a, rest.b, rest.bytes, tables, M, saturation);
        rest.copyBack(ap + k, bp + k, px + 4 * k, count - k, saturation != nullptr);
    }
}
#endif

// count <= kBlock pixels of the conversion in the form the processor allows.
void labToRgbBlock(const float* Lp, float* ap, float* bp, uint8_t* px, size_t count, const LabTables& tables,
    const float* M, const float* saturation)
{
#ifdef GLM_VEC_AVX2
    if (vdsp::detail::useAvx512) {
        labToRgbBlockAvx512(Lp, ap, bp, px, count, tables, M, saturation);
        return;
    }
    if (vdsp::detail::useAvx2) {
        labToRgbBlockAvx2(Lp, ap, bp, px, count, tables, M, saturation);
        return;
    }
#endif
    labToRgbBlockLoop(Lp, ap, bp, px, count, tables, M, saturation);
}

#ifdef GLM_VEC_AVX2
// The noise sums of the base kind, whose loop adds them in the lanes of the compiler's own
// reduction: 8 lanes in the AVX2 form and 4 in the baseline one. Here the same lanes are
// explicit registers. Lane j adds, in order, the squares of pixels j, j + lanes, ... of the
// whole blocks of lanes pixels; the pixels after the last whole block add to lane 0 in
// order; then the lanes are added up in lane order. Adding 0 changes no sum (none is ever
// -0), so a band's lanes may skip the pixels of other bands, which the base adds as 0.
// A low pass rarely crosses a band edge inside a block, so a block whose pixels all lie in
// one band adds to that band's lanes alone.

// The pixels [whole, n) after the whole blocks, added to lane 0 of their band in order.
inline void estimateNoiseTail(
    const float* src, const float* lp, size_t whole, size_t n, float thold, double* lane0, uint64_t* counted)
{
    for (size_t i = whole; i < n; ++i) {
        const float d = src[i] - lp[i];
        if (!(-thold < d && d < thold))
            continue;
        const float v = lp[i];
        const int k = v > 0.8f ? 4 : (v > 0.6f ? 3 : (v > 0.4f ? 2 : (v > 0.2f ? 1 : 0)));
        lane0[k] += double(d * d);
        ++counted[k];
    }
}

// The blocks from i on while all their pixels lie in band K (above edge K - 1, not above
// edge K; a NaN lies in band 0), added to that band's lanes: one dependent add per half of
// the lanes and block. Returns where the run ends.
// The rows filtered along that the low pass of a row is made from, when the noise estimate
// makes it as it goes.
struct LowPassRows {
    const float* up;
    const float* mid;
    const float* down;
};

// Block i of the low pass: read from lp, or made as filterColumnsStep makes it and stored there.
template <bool kMake>
__attribute__((target("avx2,popcnt"), always_inline)) inline __m256 lowPassBlock(
    const LowPassRows& rows, float* lp, size_t i)
{
    if (!kMake)
        return _mm256_loadu_ps(lp + i);
    __m256 v = _mm256_mul_ps(_mm256_set1_ps(2.0f), _mm256_loadu_ps(rows.mid + i));
    v = _mm256_add_ps(v, _mm256_loadu_ps(rows.up + i));
    v = _mm256_add_ps(v, _mm256_loadu_ps(rows.down + i));
    v = _mm256_mul_ps(v, _mm256_set1_ps(0.0625f));
    _mm256_storeu_ps(lp + i, v);
    return v;
}

template <int K, bool kMake>
__attribute__((target("avx2,popcnt"), always_inline)) inline size_t estimateNoiseBandRun(const float* src,
    const LowPassRows& rows, float* lp, size_t i, size_t whole, float thold, __m256d& lo, __m256d& hi,
    uint64_t& counted)
{
    // Band K's edges; band 0 has no lower one and band 4 no upper one.
    static constexpr float kLower[5] = { 0.0f, 0.2f, 0.4f, 0.6f, 0.8f };
    static constexpr float kUpper[5] = { 0.2f, 0.4f, 0.6f, 0.8f, 1.0f };
    const __m256 above = _mm256_set1_ps(-thold), below = _mm256_set1_ps(thold);
    const __m256 lower = _mm256_set1_ps(kLower[K]), upper = _mm256_set1_ps(kUpper[K]);
    __m256d l = lo, h = hi;
    uint64_t c = 0;
    for (; i < whole; i += 8) {
        const __m256 v = lowPassBlock<kMake>(rows, lp, i);
        const int inside = K == 0 ? 0xff : _mm256_movemask_ps(_mm256_cmp_ps(v, lower, _CMP_GT_OQ));
        const int beyond = K == 4 ? 0 : _mm256_movemask_ps(_mm256_cmp_ps(v, upper, _CMP_GT_OQ));
        if (inside != 0xff || beyond != 0)
            break;
        const __m256 d = _mm256_sub_ps(_mm256_loadu_ps(src + i), v);
        const __m256 small
            = _mm256_and_ps(_mm256_cmp_ps(above, d, _CMP_LT_OQ), _mm256_cmp_ps(d, below, _CMP_LT_OQ));
        const __m256 square = _mm256_and_ps(_mm256_mul_ps(d, d), small);
        l = _mm256_add_pd(l, _mm256_cvtps_pd(_mm256_castps256_ps128(square)));
        h = _mm256_add_pd(h, _mm256_cvtps_pd(_mm256_extractf128_ps(square, 1)));
        c += unsigned(__builtin_popcount(_mm256_movemask_ps(small)));
    }
    lo = l;
    hi = h;
    counted += c;
    return i;
}

template <bool kMake>
__attribute__((target("avx2,popcnt"))) void estimateNoiseLanes8(
    const float* src, const LowPassRows& rows, float* lp, size_t n, float thold, double* sum, uint64_t* count)
{
    __m256d lo0 = _mm256_setzero_pd(), lo1 = lo0, lo2 = lo0, lo3 = lo0, lo4 = lo0;
    __m256d hi0 = lo0, hi1 = lo0, hi2 = lo0, hi3 = lo0, hi4 = lo0;
    uint64_t counted[5] = {};
    const __m256 above = _mm256_set1_ps(-thold), below = _mm256_set1_ps(thold);
    const __m256 e1 = _mm256_set1_ps(0.2f), e2 = _mm256_set1_ps(0.4f), e3 = _mm256_set1_ps(0.6f),
                 e4 = _mm256_set1_ps(0.8f);
    const size_t whole = n - n % 8;
    for (size_t i = 0; i < whole;) {
        const __m256 x = _mm256_loadu_ps(src + i);
        const __m256 v = lowPassBlock<kMake>(rows, lp, i);
        const __m256 g1 = _mm256_cmp_ps(v, e1, _CMP_GT_OQ), g2 = _mm256_cmp_ps(v, e2, _CMP_GT_OQ);
        const __m256 g3 = _mm256_cmp_ps(v, e3, _CMP_GT_OQ), g4 = _mm256_cmp_ps(v, e4, _CMP_GT_OQ);
        const unsigned code = unsigned(_mm256_movemask_ps(g1)) | unsigned(_mm256_movemask_ps(g2)) << 8
            | unsigned(_mm256_movemask_ps(g3)) << 16 | unsigned(_mm256_movemask_ps(g4)) << 24;
        switch (code) {
        case 0:
            i = estimateNoiseBandRun<0, kMake>(src, rows, lp, i, whole, thold, lo0, hi0, counted[0]);
            continue;
        case 0xff:
            i = estimateNoiseBandRun<1, kMake>(src, rows, lp, i, whole, thold, lo1, hi1, counted[1]);
            continue;
        case 0xffff:
            i = estimateNoiseBandRun<2, kMake>(src, rows, lp, i, whole, thold, lo2, hi2, counted[2]);
            continue;
        case 0xffffff:
            i = estimateNoiseBandRun<3, kMake>(src, rows, lp, i, whole, thold, lo3, hi3, counted[3]);
            continue;
        case 0xffffffff:
            i = estimateNoiseBandRun<4, kMake>(src, rows, lp, i, whole, thold, lo4, hi4, counted[4]);
            continue;
        default:
            break;
        }
        // A block across band edges adds to the lanes of each band it has, 0 where a pixel lies
        // in another band; the bands it lacks would add 0 to every lane.
        const __m256 d = _mm256_sub_ps(x, v);
        const __m256 small
            = _mm256_and_ps(_mm256_cmp_ps(above, d, _CMP_LT_OQ), _mm256_cmp_ps(d, below, _CMP_LT_OQ));
        const __m256 square = _mm256_and_ps(_mm256_mul_ps(d, d), small);
        const unsigned m1 = code & 0xff, m2 = code >> 8 & 0xff, m3 = code >> 16 & 0xff, m4 = code >> 24;
        const unsigned bits = unsigned(_mm256_movemask_ps(small));
#define GLM_ADD_BAND(k, lanes, share)                                                                        \
    if (lanes) {                                                                                             \
        const __m256 s = share;                                                                              \
        lo##k = _mm256_add_pd(lo##k, _mm256_cvtps_pd(_mm256_castps256_ps128(s)));                            \
        hi##k = _mm256_add_pd(hi##k, _mm256_cvtps_pd(_mm256_extractf128_ps(s, 1)));                          \
        counted[k] += unsigned(__builtin_popcount(bits & (lanes)));                                          \
    }
        GLM_ADD_BAND(0, ~m1 & 0xff, _mm256_andnot_ps(g1, square))
        GLM_ADD_BAND(1, m1 & ~m2, _mm256_andnot_ps(g2, _mm256_and_ps(g1, square)))
        GLM_ADD_BAND(2, m2 & ~m3, _mm256_andnot_ps(g3, _mm256_and_ps(g2, square)))
        GLM_ADD_BAND(3, m3 & ~m4, _mm256_andnot_ps(g4, _mm256_and_ps(g3, square)))
        GLM_ADD_BAND(4, m4, _mm256_and_ps(g4, square))
#undef GLM_ADD_BAND
        i += 8;
    }
    alignas(32) double lanes[5][8];
    const __m256d lows[5] = { lo0, lo1, lo2, lo3, lo4 }, highs[5] = { hi0, hi1, hi2, hi3, hi4 };
    for (int k = 0; k < 5; ++k) {
        _mm256_store_pd(lanes[k], lows[k]);
        _mm256_store_pd(lanes[k] + 4, highs[k]);
    }
    double lane0[5] = { lanes[0][0], lanes[1][0], lanes[2][0], lanes[3][0], lanes[4][0] };
    if (kMake) {
        for (size_t k = whole; k < n; ++k)
            lp[k] = (2.0f * rows.mid[k] + rows.up[k] + rows.down[k]) * 0.0625f;
    }
    estimateNoiseTail(src, lp, whole, n, thold, lane0, counted);
    for (int k = 0; k < 5; ++k) {
        double total = 0.0;
        total += lane0[k];
        for (int j = 1; j < 8; ++j)
            total += lanes[k][j];
        sum[k] += total;
        count[k] += counted[k];
    }
}

void estimateNoiseLanes4(
    const float* src, const float* lp, size_t n, float thold, double* sum, uint64_t* count)
{
    static constexpr uint8_t kBits[16] = { 0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4 };
    __m128d lo0 = _mm_setzero_pd(), lo1 = lo0, lo2 = lo0, lo3 = lo0, lo4 = lo0;
    __m128d hi0 = lo0, hi1 = lo0, hi2 = lo0, hi3 = lo0, hi4 = lo0;
    uint64_t counted[5] = {};
    const __m128 above = _mm_set1_ps(-thold), below = _mm_set1_ps(thold);
    const __m128 e1 = _mm_set1_ps(0.2f), e2 = _mm_set1_ps(0.4f), e3 = _mm_set1_ps(0.6f),
                 e4 = _mm_set1_ps(0.8f);
    const size_t whole = n - n % 4;
    for (size_t i = 0; i < whole; i += 4) {
        const __m128 x = _mm_loadu_ps(src + i);
        const __m128 v = _mm_loadu_ps(lp + i);
        const __m128 d = _mm_sub_ps(x, v);
        const __m128 small = _mm_and_ps(_mm_cmplt_ps(above, d), _mm_cmplt_ps(d, below));
        const __m128 square = _mm_and_ps(_mm_mul_ps(d, d), small);
        const __m128 g1 = _mm_cmpgt_ps(v, e1), g2 = _mm_cmpgt_ps(v, e2);
        const __m128 g3 = _mm_cmpgt_ps(v, e3), g4 = _mm_cmpgt_ps(v, e4);
        const unsigned m1 = unsigned(_mm_movemask_ps(g1)), m2 = unsigned(_mm_movemask_ps(g2));
        const unsigned m3 = unsigned(_mm_movemask_ps(g3)), m4 = unsigned(_mm_movemask_ps(g4));
        const unsigned bits = unsigned(_mm_movemask_ps(small));
#define GLM_ADD_BAND(k, share)                                                                               \
    lo##k = _mm_add_pd(lo##k, _mm_cvtps_pd(share));                                                          \
    hi##k = _mm_add_pd(hi##k, _mm_cvtps_pd(_mm_movehl_ps(share, share)));
        const __m128 b0 = _mm_andnot_ps(g1, square), b1 = _mm_andnot_ps(g2, _mm_and_ps(g1, square));
        const __m128 b2 = _mm_andnot_ps(g3, _mm_and_ps(g2, square));
        const __m128 b3 = _mm_andnot_ps(g4, _mm_and_ps(g3, square)), b4 = _mm_and_ps(g4, square);
        GLM_ADD_BAND(0, b0)
        GLM_ADD_BAND(1, b1)
        GLM_ADD_BAND(2, b2)
        GLM_ADD_BAND(3, b3)
        GLM_ADD_BAND(4, b4)
#undef GLM_ADD_BAND
        counted[0] += kBits[bits & ~m1 & 15];
        counted[1] += kBits[bits & m1 & ~m2];
        counted[2] += kBits[bits & m2 & ~m3];
        counted[3] += kBits[bits & m3 & ~m4];
        counted[4] += kBits[bits & m4];
    }
    alignas(16) double lanes[5][4];
    const __m128d lows[5] = { lo0, lo1, lo2, lo3, lo4 }, highs[5] = { hi0, hi1, hi2, hi3, hi4 };
    for (int k = 0; k < 5; ++k) {
        _mm_store_pd(lanes[k], lows[k]);
        _mm_store_pd(lanes[k] + 2, highs[k]);
    }
    double lane0[5] = { lanes[0][0], lanes[1][0], lanes[2][0], lanes[3][0], lanes[4][0] };
    estimateNoiseTail(src, lp, whole, n, thold, lane0, counted);
    for (int k = 0; k < 5; ++k) {
        double total = 0.0;
        total += lane0[k];
        for (int j = 1; j < 4; ++j)
            total += lanes[k][j];
        sum[k] += total;
        count[k] += counted[k];
    }
}
#endif

} // namespace

namespace {

// The base's edge pass in its order writes a pixel's sharpened value where the pixel may
// change and passes the edge test, which reads the left and upper neighbours as the pass
// left them and the others as they were. A neighbour was either written with its own
// sharpened value or kept its old one, so each pixel has four possible edge tests, known
// from the old plane alone. The pass is thus done as: the four tests of every pixel in
// vector code; which pixels the pass writes, one bit each, in order along the rows (the
// only sequential step, 64 pixels at a time); the writes, in vector code again.

inline float sharpenedValue(float v, float blur, float amount)
{
    const float difference = v - blur;
    const float d = difference > -1.0f && difference < 1.0f ? 0.0f : difference;
    return clampf(v + amount * d, 0.0f, 100.0f);
}

// flags[x] for pixels 1..w-2 of a row: bit 2l+u set where the pixel may change and passes
// the edge test with its left neighbour written (l) or not and the upper one written (u)
// or not. The rows above and below and their blurs are given by pointers to column 0.
GLM_VEC_LOOP void edgeTestsLoop(const float* __restrict above, const float* __restrict aboveBlur,
    const float* __restrict row, const float* __restrict blur, const float* __restrict below, size_t w,
    float limit, float amount, uint8_t* __restrict flags)
{
    for (size_t x = 1; x + 1 < w; ++x) {
        const float v = row[x];
        const float difference = v - blur[x];
        const bool dead = difference > -1.0f && difference < 1.0f;
        const bool kept = dead && v >= 0.0f && v <= 100.0f;
        const float left = row[x - 1];
        const float right = row[x + 1];
        const float up = above[x];
        const float down = below[x];
        const float gx0 = left - right;
        const float gx1 = sharpenedValue(left, blur[x - 1], amount) - right;
        const float gy0 = up - down;
        const float gy1 = sharpenedValue(up, aboveBlur[x], amount) - down;
        // Kept as float selects, which vectorise with the rest.
        const float e00 = gx0 * gx0 + gy0 * gy0 >= limit ? 1.0f : 0.0f;
        const float e01 = gx0 * gx0 + gy1 * gy1 >= limit ? 2.0f : 0.0f;
        const float e10 = gx1 * gx1 + gy0 * gy0 >= limit ? 4.0f : 0.0f;
        const float e11 = gx1 * gx1 + gy1 * gy1 >= limit ? 8.0f : 0.0f;
        flags[x] = uint8_t(kept ? 0.0f : (e00 + e01) + (e10 + e11));
    }
}
GLM_VEC_WIDE_FORMS(edgeTests)

// L[x] = its sharpened value where written[x] is set, for n pixels.
GLM_VEC_LOOP void writeSharpenedLoop(
    float* __restrict L, const float* __restrict B, const uint8_t* __restrict written, size_t n, float amount)
{
    for (size_t x = 0; x < n; ++x) {
        const float v = L[x];
        const float sharpened = sharpenedValue(v, B[x], amount);
        L[x] = written[x] ? sharpened : v;
    }
}
GLM_VEC_WIDE_FORMS(writeSharpened)

// Bit j of the result is bit c of bytes[j], for 64 bytes.
inline uint64_t gatherBits(const uint8_t* bytes, unsigned c)
{
    uint64_t bits = 0;
    for (unsigned j = 0; j < 8; ++j) {
        uint64_t eight;
        std::memcpy(&eight, bytes + 8 * j, sizeof eight);
        // Bit 0 of byte i lands on bit 56 + i.
        bits |= ((((eight >> c) & 0x0101010101010101ull) * 0x0102040810204080ull) >> 56) << (8 * j);
    }
    return bits;
}

// Byte i of kSpreadBits[b] is bit i of b.
constexpr auto kSpreadBits = [] {
    std::array<uint64_t, 256> table {};
    for (unsigned b = 0; b < 256; ++b)
        for (unsigned i = 0; i < 8; ++i)
            table[b] |= uint64_t((b >> i) & 1) << (8 * i);
    return table;
}();

// The pixels the pass writes along one row, 64 at a time: tests holds the four edge
// tests of each word's pixels (as gatherBits of edgeTests' bits 0..3), above the row
// above's written bits.
void writtenAlongRow(const uint64_t* tests, const uint64_t* above, uint64_t* written, size_t words)
{
    uint64_t carry = 0;
    for (size_t k = 0; k < words; ++k, tests += 4) {
        const uint64_t up = above[k];
        // Whether each pixel is written if its left neighbour is kept, and if it is written.
        const uint64_t ifKept = (tests[0] & ~up) | (tests[1] & up);
        const uint64_t ifWritten = (tests[2] & ~up) | (tests[3] & up);
        // written[x] = ifKept[x] ^ (flip[x] & written[x-1]): the prefix of this
        // recurrence, doubling the span each pixel's bit accounts for in each step.
        const uint64_t flip = ifKept ^ ifWritten;
        uint64_t bits = ifKept ^ (flip & carry);
        uint64_t through = flip;
        for (unsigned shift = 1; shift < 64; shift *= 2) {
            bits ^= through & (bits << shift);
            through &= through << shift;
        }
        written[k] = bits;
        carry = bits >> 63;
    }
}

// Row y's four edge tests (4 words per 64 pixels, as gatherBits of edgeTests' bits 0..3)
// from the old values of rows y-1..y+1. flags holds 64 bytes per word, 0 at pixels 0 and
// w-1 and past the row's end, which are never written.
void edgeTestsOfRow(const float* L, const float* B, size_t w, size_t y, float limit, float amount,
    uint8_t* flags, uint64_t* tests)
{
    const float* row = L + y * w;
    edgeTests(row - w, B + (y - 1) * w, row, B + y * w, row + w, w, limit, amount, flags);
    for (size_t k = 0; k < (w + 63) / 64; ++k)
        for (unsigned c = 0; c < 4; ++c)
            tests[4 * k + c] = gatherBits(flags + 64 * k, c);
}

// The writes of the pass to row y, whose written pixels are set in written. flags holds
// 64 bytes per word.
void writeRow(
    float* L, const float* B, size_t w, size_t y, const uint64_t* written, float amount, uint8_t* flags)
{
    for (size_t x = 0; x < w; x += 8) {
        const uint64_t eight = kSpreadBits[(written[x / 64] >> (x % 64)) & 255];
        std::memcpy(flags + x, &eight, sizeof eight);
    }
    writeSharpened(L + y * w, B + y * w, flags, w, amount);
}

// The base's edge pass over rows 1..h-2 of L with the blur B, in its order, on the calling
// thread, row by row while the rows are in cache: each row's writes wait for the next
// row's tests, which read the row's old values.
void sharpenInOrderByRows(float* L, const float* B, size_t w, size_t h, float limit, float amount)
{
    const size_t words = (w + 63) / 64;
    std::vector<uint8_t> flags(64 * words, 0), spread(64 * words);
    std::vector<uint64_t> tests(4 * words);
    std::vector<uint64_t> above(words, 0), written(words);
    for (size_t y = 1; y + 1 < h; ++y) {
        edgeTestsOfRow(L, B, w, y, limit, amount, flags.data(), tests.data());
        writtenAlongRow(tests.data(), above.data(), written.data(), words);
        if (y > 1)
            writeRow(L, B, w, y - 1, above.data(), amount, spread.data());
        above.swap(written);
    }
    writeRow(L, B, w, h - 2, above.data(), amount, spread.data());
}

// The same pass in bands where the thread allows them and another processor is free: every
// row's tests, then the written pixels row after row on this thread, then the writes. With
// every processor taken (photos side by side), or without room for the tests of every row,
// it goes row by row, in cache.
void sharpenInOrder(float* L, const float* B, size_t w, size_t h, float limit, float amount)
{
    const size_t words = (w + 63) / 64;
    if (BandRunner::bandCount(h - 2, kBandRows) < 2 || !BandRunner::isProcessorFree()) {
        sharpenInOrderByRows(L, B, w, h, limit, amount);
        return;
    }
    PooledBuffer<uint64_t> tests(4 * words * h);
    PooledBuffer<uint64_t> written(words * h);
    if (!tests || !written) {
        sharpenInOrderByRows(L, B, w, h, limit, amount);
        return;
    }
    BandRunner::run(h - 2, kBandRows, [&](size_t first, size_t last) {
        std::vector<uint8_t> flags(64 * words, 0);
        for (size_t y = 1 + first; y < 1 + last; ++y)
            edgeTestsOfRow(L, B, w, y, limit, amount, flags.data(), tests.data() + 4 * words * y);
    });
    // Row 0 is never written.
    std::fill(written.data(), written.data() + words, uint64_t(0));
    for (size_t y = 1; y + 1 < h; ++y)
        writtenAlongRow(tests.data() + 4 * words * y, written.data() + (y - 1) * words,
            written.data() + y * words, words);
    BandRunner::run(h - 2, kBandRows, [&](size_t first, size_t last) {
        std::vector<uint8_t> flags(64 * words);
        for (size_t y = 1 + first; y < 1 + last; ++y)
            writeRow(L, B, w, y, written.data() + y * words, amount, flags.data());
    });
}

} // namespace

int ImageProcessorSIMD::processorType() const
{
    return ImageProcessorTypeSIMD;
}

bool ImageProcessorSIMD::process()
{
    if (!destination || !preset || !preset->isAnyAdjustmentActive())
        return ImageProcessor::process();
    ProcessingPreset& p = *preset;
    bool ok = true;
    const float shift[2] = { p.getGreenMagentaShift(), p.getBlueYellowShift() };
    bool shifted = false;
    if (p.isColorCorrectionActive() && !destination->hasLabPlanes() && prepareRgbToLab()) {
        convertRgbToLabShifted(shift);
        shifted = true;
    }
    if (!ensureLabPlanes())
        return false;
    if (p.isColorCorrectionActive() && !shifted)
        ok = applyColorShiftToLabAB(shift[0], shift[1]) && ok;
    ok = reduceNoiseOfActivePlanes() && ok;

    if (p.isExposureActive() || p.isContrastActive()) {
        const bool levels = !(p.getWhitePoint() == 100.0f && p.getBlackPoint() == 0.0f);
        const CurveList curves = toneCurves();
        if (!curves.empty())
            ok = applyCurvesAndLevelsToLabL(curves, levels) && ok;
        else if (levels)
            ok = applyLevelsToLabL() && ok;
        if (p.getClarity() > 0.0f && destination->width >= 101 && destination->height >= 101)
            ok = sharpenLabL(30, 0, p.getClarity()) && ok;
    }

    float factors[2];
    if (p.isSaturationActive())
        saturationFactors(&factors[0], &factors[1]);
    ok = sharpenAsPreset() && ok;
    return convertLabToRgbSaturated(p.isSaturationActive() ? factors : nullptr) && ok;
}

bool ImageProcessorSIMD::applyCurvesToLabL(const CurveList& curves)
{
    return applyCurvesAndLevelsToLabL(curves, false);
}

bool ImageProcessorSIMD::applyCurvesAndLevelsToLabL(const CurveList& curves, bool levels)
{
    if (!ensureLabPlanes() || (levels && !preset))
        return false;
    std::vector<CurveLanes> lanes;
    for (const Curve& curve : curves) {
        if (curve.empty())
            continue;
        if (curve.size() > kLaneSegments) {
            const bool ok = ImageProcessor::applyCurvesToLabL(curves);
            return (!levels || applyLevelsToLabL()) && ok;
        }
        CurveLanes c {};
        c.segments = curve.size();
        for (size_t j = 0; j < curve.size(); ++j) {
            c.x[j] = curve[j].x;
            c.a[j] = curve[j].a;
            c.b[j] = curve[j].b;
            c.c[j] = curve[j].c;
            c.d[j] = curve[j].d;
        }
        lanes.push_back(c);
    }
    // The levels as applyLevelsToLabL sets them, on each block or pixel just after its curves.
    const float white = levels ? preset->getWhitePoint() : 100.0f;
    const float black = levels ? preset->getBlackPoint() : 0.0f;
    const float factor = white == black ? 100.0f : 100.0f / (white - black);
    const float offset = -factor * black;
    float* L = destination->L;
    forBlocks(
        destination->pixelCount(),
        [&](size_t i) {
            applyCurveLanes(L + i, kBlock, lanes.data(), lanes.size());
            if (levels) {
                vdsp::scaleAddScalar(L + i, factor, offset, L + i, kBlock);
                vdsp::clip(L + i, 0.0f, 100.0f, L + i, kBlock);
            }
        },
        [&](size_t i) {
            float v = L[i];
            for (const Curve& curve : curves) {
                if (curve.empty())
                    continue;
                const SplineSegment& s = curve[curveSegmentIndex(curve, v)];
                const float t = v - s.x;
                const float t2 = t * t;
                const float t3 = t2 * t;
                float r = s.b * t + s.a;
                r = s.c * t2 + r;
                r = s.d * t3 + r;
                v = clampf(r, 0.0f, 100.0f);
            }
            L[i] = levels ? clampf((v - black) * factor, 0.0f, 100.0f) : v;
        });
    return true;
}

bool ImageProcessorSIMD::applyLevelsToLabL()
{
    if (!preset || !ensureLabPlanes())
        return false;
    const float white = preset->getWhitePoint();
    const float black = preset->getBlackPoint();
    const float factor = white == black ? 100.0f : 100.0f / (white - black);
    const float offset = -factor * black;
    float* L = destination->L;
    forBlocks(
        destination->pixelCount(),
        [&](size_t i) {
            vdsp::scaleAddScalar(L + i, factor, offset, L + i, kBlock);
            vdsp::clip(L + i, 0.0f, 100.0f, L + i, kBlock);
        },
        [&](size_t i) { L[i] = clampf((L[i] - black) * factor, 0.0f, 100.0f); });
    return true;
}

bool ImageProcessorSIMD::applyColorShiftToLabAB(float aShift, float bShift)
{
    if (!ensureLabPlanes())
        return false;
    float* a = destination->a;
    float* b = destination->b;
    forBlocks(
        destination->pixelCount(),
        [&](size_t i) {
            vdsp::addScalar(a + i, aShift, a + i, kBlock);
            vdsp::clip(a + i, -128.0f, 127.0f, a + i, kBlock);
            vdsp::addScalar(b + i, bShift, b + i, kBlock);
            vdsp::clip(b + i, -128.0f, 127.0f, b + i, kBlock);
        },
        [&](size_t i) {
            a[i] = clampf(a[i] + aShift, -128.0f, 127.0f);
            b[i] = clampf(b[i] + bShift, -128.0f, 127.0f);
        });
    destination->freeABHistograms();
    return true;
}

bool ImageProcessorSIMD::applySaturationToLabAB(float factor)
{
    if (!hasLabPlanes())
        return false;
    float* a = destination->a;
    float* b = destination->b;
    forBlocks(
        destination->pixelCount(),
        [&](size_t i) {
            vdsp::scale(a + i, factor, a + i, kBlock);
            vdsp::clip(a + i, -128.0f, 127.0f, a + i, kBlock);
            vdsp::scale(b + i, factor, b + i, kBlock);
            vdsp::clip(b + i, -128.0f, 127.0f, b + i, kBlock);
        },
        [&](size_t i) {
            a[i] = clampf(a[i] * factor, -128.0f, 127.0f);
            b[i] = clampf(b[i] * factor, -128.0f, 127.0f);
        });
    return true;
}

bool ImageProcessorSIMD::blurPlane(float* plane, unsigned radius)
{
    return blurPlaneInto(plane, plane, radius);
}

bool ImageProcessorSIMD::blurPlaneInto(const float* plane, float* out, unsigned radius)
{
    if (!hasPlane(plane) || !out)
        return false;
    const size_t r = scaledRadius(radius);
    const size_t w = destination->width;
    const size_t h = destination->height;
    // Without an inner region nothing changes, so no kernel is made.
    if (r == 0 || w <= 2 * r || h <= 2 * r) {
        if (out != plane) {
            BandRunner::run(h, kBandRows, [&](size_t first, size_t last) {
                std::memcpy(out + first * w, plane + first * w, (last - first) * w * sizeof(float));
            });
        }
        return true;
    }
    const size_t taps = 2 * r + 1;
    std::vector<float> kernel(taps);
    for (size_t j = 0; j < taps; ++j)
        kernel[j] = float(r + 1 - (j > r ? j - r : r - j));
    vdsp::divideScalar(kernel.data(), float((r + 1) * (r + 1)), kernel.data(), taps);
    float* T = static_cast<float*>(BufferPool::take(w * h * sizeof(float)));
    if (!T)
        return false;
    // The column pass reads only the inner columns of T: of the top and bottom r rows
    // as the plane has them, of the others as the row pass leaves them.
    std::memcpy(T, plane, r * w * sizeof(float));
    std::memcpy(T + (h - r) * w, plane + (h - r) * w, r * w * sizeof(float));

    // Each output is the sum over the taps in tap order, as a dot product with
    // the kernel would add them. Every output row depends only on the pass's
    // input, so bands of rows may run side by side.
    const size_t inner = w - 2 * r;
    BandRunner::run(h - 2 * r, kBandRows, [&](size_t first, size_t last) {
        for (size_t y = r + first; y < r + last; ++y) {
            convolveTaps(plane + y * w, 1, kernel.data(), taps, T + y * w + r, inner);
        }
    });
    BandRunner::run(h - 2 * r, kBandRows, [&](size_t first, size_t last) {
        for (size_t x0 = r; x0 < w - r; x0 += kBlurTile) {
            const size_t tw = std::min(kBlurTile, w - r - x0);
            for (size_t y = r + first; y < r + last; ++y) {
                convolveTaps(T + (y - r) * w + x0, w, kernel.data(), taps, out + y * w + x0, tw);
            }
        }
        // Into another plane, the border the blur leaves as it is.
        if (out != plane) {
            for (size_t y = r + first; y < r + last; ++y) {
                std::memcpy(out + y * w, plane + y * w, r * sizeof(float));
                std::memcpy(out + y * w + w - r, plane + y * w + w - r, r * sizeof(float));
            }
        }
    });
    if (out != plane) {
        std::memcpy(out, plane, r * w * sizeof(float));
        std::memcpy(out + (h - r) * w, plane + (h - r) * w, r * w * sizeof(float));
    }
    BufferPool::give(T, w * h * sizeof(float));
    return true;
}

bool ImageProcessorSIMD::sharpenLabL(unsigned radius, unsigned threshold, float amount)
{
    // With threshold 0 the edge test gx^2 + gy^2 >= 0 fails only for a NaN gradient. With
    // a finite amount and every value of the plane and of its blur within +-1e30, no step
    // of the pass makes or reads a NaN (new values are clamped to 0..100), so every pixel
    // passes the test: its result then depends on its own value and blur alone, and rows
    // run side by side as vector code. Otherwise each pixel's result follows the pass in
    // order (see sharpenInOrder).
    const bool mayBeIndependent = threshold == 0 && std::isfinite(amount);
    if (!ensureLabPlanes())
        return false;
    const size_t w = destination->width;
    const size_t h = destination->height;
    if (h < 3 || w <= 2)
        return true;
    float* L = destination->L;
    const size_t bytes = w * h * sizeof(float);
    float* B = static_cast<float*>(BufferPool::take(bytes));
    if (!B)
        return false;
    // Without its blurred copy the mask would sharpen by the plane's own values.
    if (!blurPlaneInto(L, B, radius)) {
        BufferPool::give(B, bytes);
        return false;
    }
    std::atomic<bool> outside { !mayBeIndependent };
    if (mayBeIndependent) {
        BandRunner::run(h, kBandRows, [&](size_t first, size_t last) {
            const size_t count = (last - first) * w;
            if (countOutside(L + first * w, count, 1e30f) || countOutside(B + first * w, count, 1e30f))
                outside = true;
        });
    }
    if (!outside) {
        BandRunner::run(h - 2, kBandRows, [&](size_t first, size_t last) {
            for (size_t y = 1 + first; y < 1 + last; ++y)
                sharpenRowPassingEdgeTest(L + y * w + 1, B + y * w + 1, w - 2, amount);
        });
    } else {
        sharpenInOrder(L, B, w, h, float(threshold), amount);
    }
    BufferPool::give(B, bytes);
    return true;
}

bool ImageProcessorSIMD::convertRgbToLab()
{
    if (!prepareRgbToLab())
        return false;
    convertRgbToLabShifted(nullptr);
    return true;
}

void ImageProcessorSIMD::convertRgbToLabShifted(const float* shift)
{
    const LabTables& tables = labTables();
    const float* M = kSIMDMatrices.toXYZ;
    const uint8_t* src = source->rgba;
    float* Lp = destination->L;
    float* ap = destination->a;
    float* bp = destination->b;
    uint32_t* histL = destination->histL;
    uint32_t* histA = destination->histA;
    uint32_t* histB = destination->histB;
    const size_t n = destination->pixelCount();
    const size_t blocks = n / kBlock;
    const size_t whole = blocks * kBlock;
    const bool countAB = !shift;
    std::mutex histogramsMutex;
    BandRunner::run(blocks, kBandBlocks, [&](size_t first, size_t last) {
        if (first == 0 && last == blocks) {
            rgbToLabBlocks(src, whole, Lp, ap, bp, histL, histA, histB, tables, M, shift, countAB);
            return;
        }
        // Each band counts into its own histograms; counts add up the same in any order.
        uint32_t counts[Image::kLBins + 2 * Image::kABBins] = {};
        uint32_t* bandL = counts;
        uint32_t* bandA = counts + Image::kLBins;
        uint32_t* bandB = bandA + Image::kABBins;
        const size_t begin = first * kBlock;
        rgbToLabBlocks(src + 4 * begin, (last - first) * kBlock, Lp + begin, ap + begin, bp + begin, bandL,
            bandA, bandB, tables, M, shift, countAB);
        std::lock_guard lock(histogramsMutex);
        for (size_t k = 0; k < Image::kLBins; ++k)
            histL[k] += bandL[k];
        for (size_t k = 0; k < Image::kABBins; ++k) {
            histA[k] += bandA[k];
            histB[k] += bandB[k];
        }
    });
    convertRgbToLabRange(kSIMDMatrices, whole, n);
    if (shift) {
        for (size_t i = whole; i < n; ++i) {
            ap[i] = clampf(ap[i] + shift[0], -128.0f, 127.0f);
            bp[i] = clampf(bp[i] + shift[1], -128.0f, 127.0f);
        }
        destination->freeABHistograms();
    }
}

bool ImageProcessorSIMD::convertLabToRgb()
{
    return convertLabToRgbSaturated(nullptr);
}

bool ImageProcessorSIMD::convertLabToRgbSaturated(const float* factors)
{
    if (!hasLabPlanes())
        return false;
    if (!destination->rgba) {
        if (!destination->allocateRgb() || !destination->allocateRgbHistograms())
            return false;
        // A new buffer has no alpha yet: make it opaque rather than leave it undefined.
        const size_t n = destination->pixelCount();
        for (size_t i = 0; i < n; ++i)
            destination->rgba[4 * i + 3] = 255;
    }
    const size_t n = destination->pixelCount();
    const size_t blocks = n / kBlock;
    const size_t whole = blocks * kBlock;
    // The saturation as applySaturation makes it, on each block just before it is converted:
    // a plain factor in the conversion's own pass.
    const bool plain = factors && factors[0] == factors[1];
    const float* factor = plain ? factors : nullptr;
    auto saturate = [&](size_t begin, size_t count) {
        if (factors && !plain)
            saturateRangeProtectingSkin(
                destination->a + begin, destination->b + begin, count, factors[0], factors[1]);
    };
    BandRunner::run(blocks, kBandBlocks, [&](size_t first, size_t last) {
        for (size_t k = first; k < last; ++k) {
            saturate(k * kBlock, kBlock);
            convertLabToRgbBlock(k * kBlock, kBlock, factor);
        }
    });
    if (whole < n) {
        saturate(whole, n - whole);
        convertLabToRgbBlock(whole, n - whole, factor);
    }
    if (factors)
        destination->freeABHistograms();
    return true;
}

// Converts count <= kBlock pixels from begin. Whole blocks and the remainder use
// the same element-wise steps, so every pixel gets the same formula.
void ImageProcessorSIMD::convertLabToRgbBlock(size_t begin, size_t count, const float* saturation)
{
    labToRgbBlock(destination->L + begin, destination->a + begin, destination->b + begin,
        destination->rgba + 4 * begin, count, labTables(), kSIMDMatrices.toRGB, saturation);
}

void ImageProcessorSIMD::estimateNoiseRow(
    const float* src, const float* lp, size_t n, float thold, double* sum, uint64_t* count)
{
#ifdef GLM_VEC_AVX2
    // In the base's chunks, each with lanes of its own.
    constexpr size_t kChunk = size_t(1) << 30;
    for (size_t i = 0; i < n; i += kChunk) {
        if (vdsp::detail::useAvx2)
            estimateNoiseLanes8<false>(src + i, LowPassRows {}, const_cast<float*>(lp + i),
                std::min(kChunk, n - i), thold, sum, count);
        else
            estimateNoiseLanes4(src + i, lp + i, std::min(kChunk, n - i), thold, sum, count);
    }
#else
    ImageProcessor::estimateNoiseRow(src, lp, n, thold, sum, count);
#endif
}

void ImageProcessorSIMD::estimateNoiseRowOfLowPass(const float* up, const float* mid, const float* down,
    float* lp, const float* src, size_t n, float thold, double* sum, uint64_t* count)
{
#ifdef GLM_VEC_AVX2
    // The low pass made block by block as the sums go, while its block is at hand.
    constexpr size_t kChunk = size_t(1) << 30;
    if (vdsp::detail::useAvx2 && n <= kChunk) {
        estimateNoiseLanes8<true>(src, LowPassRows { up, mid, down }, lp, n, thold, sum, count);
        return;
    }
#endif
    ImageProcessor::estimateNoiseRowOfLowPass(up, mid, down, lp, src, n, thold, sum, count);
}

bool ImageProcessorSIMD::smoothPlane3x3(float* plane)
{
    if (!hasPlane(plane))
        return false;
    const size_t w = destination->width;
    const size_t h = destination->height;
    if (w < 3 || h < 3)
        return true;
    float* copy = static_cast<float*>(BufferPool::take(w * h * sizeof(float)));
    if (!copy)
        return false;
    std::memcpy(copy, plane, w * h * sizeof(float));
    const float k[9] = { 0.1f, 0.1f, 0.1f, 0.1f, 0.2f, 0.1f, 0.1f, 0.1f, 0.1f };
    vdsp::filter3x3(copy, h, w, k, plane);
    BufferPool::give(copy, w * h * sizeof(float));
    return true;
}

} // namespace GLMCPP
