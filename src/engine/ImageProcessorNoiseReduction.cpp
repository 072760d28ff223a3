// The wavelet noise reduction of one plane: five levels of the a trous hat filter
// streamed row by row, a noise estimate per brightness band, soft thresholds.
#include "engine/BandRunner.h"
#include "engine/BufferPool.h"
#include "engine/ImageProcessor.h"
#include "platform/vdsp/VectorOps.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace GLMCPP {

namespace {

// Mirrors an index into 0..n-1 without repeating the edge sample; reflects again
// when a step is longer than the line, so short lines stay inside their buffer.
inline int mirrorIndex(int k, int n)
{
    if (n <= 1)
        return 0;
    while (k < 0 || k >= n) {
        if (k < 0)
            k = -k;
        if (k >= n)
            k = 2 * n - 2 - k;
    }
    return k;
}

constexpr int kNoiseLevels = 5;
// Fewest rows in a band of the noise reduction; each band also streams the rows around it.
constexpr size_t kNoiseStripRows = 256;

// out[i] = 2 in[i] + in[i - step] + in[i + step] for i in [0, n), where every
// neighbour lies inside the line.
GLM_VEC_LOOP void hatFilterInsideLoop(float* __restrict out, const float* __restrict in, size_t n, int step)
{
    const float* before = in - step;
    const float* after = in + step;
    for (size_t i = 0; i < n; ++i)
        out[i] = 2.0f * in[i] + before[i] + after[i];
}
GLM_VEC_FORMS(hatFilterInside)

// One output row of the column pass: the hat filter of three rows filtered
// along the row but not yet scaled. Both passes' factors of 0.25 are applied
// at once; scaling by a power of two is exact, so this equals scaling each
// pass's output.
GLM_VEC_LOOP void filterColumnsStepLoop(const float* __restrict up, const float* __restrict mid,
    const float* __restrict down, float* __restrict out, size_t n)
{
    for (size_t k = 0; k < n; ++k)
        out[k] = (2.0f * mid[k] + up[k] + down[k]) * 0.0625f;
}
GLM_VEC_FORMS(filterColumnsStep)

// Sums, per brightness band of lp, the squares of the details src - lp within
// the threshold (in double) and counts them; adds both to sum and count.
GLM_VEC_LOOP void estimateNoiseChunkLoop(const float* __restrict src, const float* __restrict lp, size_t n,
    float thold, double* sum, uint64_t* count)
{
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0, s4 = 0;
    uint32_t c0 = 0, c1 = 0, c2 = 0, c3 = 0, c4 = 0;
#pragma omp simd reduction(+ : s0, s1, s2, s3, s4, c0, c1, c2, c3, c4)
    for (size_t i = 0; i < n; ++i) {
        const float d = src[i] - lp[i];
        const bool small = -thold < d && d < thold;
        const float square = small ? d * d : 0.0f;
        // The band of lp[i] as five exclusive 0/1 weights in float, so each
        // band's share is an exact float product widened only for the sum.
        const float v = lp[i];
        const float g1 = v > 0.2f ? 1.0f : 0.0f, g2 = v > 0.4f ? 1.0f : 0.0f;
        const float g3 = v > 0.6f ? 1.0f : 0.0f, g4 = v > 0.8f ? 1.0f : 0.0f;
        const float w0 = 1.0f - g1, w1 = g1 - g2, w2 = g2 - g3, w3 = g3 - g4, w4 = g4;
        s0 += double(square * w0);
        s1 += double(square * w1);
        s2 += double(square * w2);
        s3 += double(square * w3);
        s4 += double(square * w4);
        const uint32_t one = small ? 1u : 0u;
        c0 += w0 != 0.0f ? one : 0u;
        c1 += w1 != 0.0f ? one : 0u;
        c2 += w2 != 0.0f ? one : 0u;
        c3 += w3 != 0.0f ? one : 0u;
        c4 += w4 != 0.0f ? one : 0u;
    }
    sum[0] += s0, sum[1] += s1, sum[2] += s2, sum[3] += s3, sum[4] += s4;
    count[0] += c0, count[1] += c1, count[2] += c2, count[3] += c3, count[4] += c4;
}
GLM_VEC_FORMS(estimateNoiseChunk)

// Adds, per brightness band of lp, the squares of the details src - lp within
// the threshold (in double) and their count.
void estimateNoise(const float* src, const float* lp, size_t n, float thold, double* sum, uint64_t* count)
{
    // Chunks keep the 32-bit counts of the vector loop from overflowing.
    constexpr size_t kChunk = size_t(1) << 30;
    for (size_t i = 0; i < n; i += kChunk)
        estimateNoiseChunk(src + i, lp + i, std::min(kChunk, n - i), thold, sum, count);
}

// Soft threshold of every detail src - lp by its band's noise level t (shrink
// = t - t K); details within the threshold keep the fraction K. The results
// are stored into out, or added to it.
GLM_VEC_LOOP void thresholdDetailsLoop(const float* __restrict src, const float* __restrict lp, size_t n,
    const float* t, const float* shrink, float keptFraction, float* __restrict out, bool accumulate)
{
    const float t0 = t[0], t1 = t[1], t2 = t[2], t3 = t[3], t4 = t[4];
    const float c0 = shrink[0], c1 = shrink[1], c2 = shrink[2], c3 = shrink[3], c4 = shrink[4];
#define GLM_SOFT_THRESHOLD(i)                                                                                \
    const float v = lp[i];                                                                                   \
    float tb = t0, cb = c0;                                                                                  \
    tb = v > 0.2f ? t1 : tb;                                                                                 \
    cb = v > 0.2f ? c1 : cb;                                                                                 \
    tb = v > 0.4f ? t2 : tb;                                                                                 \
    cb = v > 0.4f ? c2 : cb;                                                                                 \
    tb = v > 0.6f ? t3 : tb;                                                                                 \
    cb = v > 0.6f ? c3 : cb;                                                                                 \
    tb = v > 0.8f ? t4 : tb;                                                                                 \
    cb = v > 0.8f ? c4 : cb;                                                                                 \
    const float d = src[i] - lp[i];                                                                          \
    float r = d * keptFraction;                                                                              \
    r = d > tb ? d - cb : r;                                                                                 \
    r = d < -tb ? d + cb : r;
    if (accumulate) {
        for (size_t i = 0; i < n; ++i) {
            GLM_SOFT_THRESHOLD(i)
            out[i] += r;
        }
    } else {
        for (size_t i = 0; i < n; ++i) {
            GLM_SOFT_THRESHOLD(i)
            out[i] = r;
        }
    }
#undef GLM_SOFT_THRESHOLD
}
GLM_VEC_WIDE_FORMS(thresholdDetails)

} // namespace

void ImageProcessor::estimateNoiseRow(
    const float* src, const float* lp, size_t n, float thold, double* sum, uint64_t* count)
{
    estimateNoise(src, lp, n, thold, sum, count);
}

void ImageProcessor::estimateNoiseRowOfLowPass(const float* up, const float* mid, const float* down,
    float* lp, const float* src, size_t n, float thold, double* sum, uint64_t* count)
{
    filterColumnsStep(up, mid, down, lp, n);
    estimateNoiseRow(src, lp, n, thold, sum, count);
}

void ImageProcessor::filterRowATrous(float* out, const float* in, int stride, int size, int step)
{
    if (!out || !in || size <= 0)
        return;
    const ptrdiff_t s = stride;
    auto at = [&](int k) { return in[ptrdiff_t(mirrorIndex(k, size)) * s]; };
    const int head = std::min(step, size);
    const int tail = std::max(head, size - step);
    for (int i = 0; i < head; ++i)
        out[i] = 2.0f * in[ptrdiff_t(i) * s] + at(i - step) + at(i + step);
    if (s == 1) {
        hatFilterInside(out + head, in + head, size_t(tail - head), step);
    } else {
        for (int i = head; i < tail; ++i)
            out[i] = 2.0f * in[ptrdiff_t(i) * s] + in[ptrdiff_t(i - step) * s] + in[ptrdiff_t(i + step) * s];
    }
    for (int i = tail; i < size; ++i)
        out[i] = 2.0f * in[ptrdiff_t(i) * s] + at(i - step) + at(i + step);
}

namespace {

// The five low passes of the wavelet noise reduction, made row by row in one
// stream: each level keeps in small rings only the rows its filters still
// need, so a plane passes through the cache once per run instead of several
// times per level. Level k's row y is ready once level k - 1 (or the scaled
// plane) has delivered its rows up to y + 2^k; mirrored rows at the ends lie
// inside that window, and on planes lower than a step every row is kept.
class NoiseCascade {
public:
    static constexpr int kLevels = kNoiseLevels;

    NoiseCascade(ImageProcessor& processor, size_t width, size_t height)
        : m_processor(processor)
        , m_width(width)
        , m_height(height)
    {
        m_sourceSize[0] = 4;
        for (int k = 0; k < kLevels; ++k) {
            const size_t step = size_t(1) << k;
            m_filteredSize[k] = 2 * step + 2;
            if (k + 1 < kLevels)
                m_sourceSize[k + 1] = 2 * (step << 1) + 2;
        }
        m_lastSize = 2;
        size_t rows = m_sourceSize[0] + m_lastSize;
        for (int k = 0; k < kLevels; ++k)
            rows += m_filteredSize[k] + (k + 1 < kLevels ? m_sourceSize[k + 1] : 0);
        m_bytes = rows * width * sizeof(float);
        m_storage = static_cast<float*>(BufferPool::take(m_bytes));
        if (!m_storage)
            return;
        float* next = m_storage;
        for (int k = 0; k < kLevels; ++k) {
            m_source[k] = next;
            next += m_sourceSize[k] * width;
            m_filtered[k] = next;
            next += m_filteredSize[k] * width;
        }
        m_last = next;
    }
    ~NoiseCascade() { BufferPool::give(m_storage, m_bytes); }
    NoiseCascade(const NoiseCascade&) = delete;
    NoiseCascade& operator=(const NoiseCascade&) = delete;

    bool valid() const { return m_storage != nullptr; }

    // Streams the plane (scaled by 1/100) through the levels. detail(level, y,
    // source row, low-pass row, up, mid, down) is called for every row of every
    // level, level by level for each row, and makes the low-pass row from the rows
    // filtered along (filterColumnsStep(up, mid, down, low pass)) before any other
    // use of it; last(y, row of the last low pass) once level 4 has made row y.
    template <typename Detail, typename Last> void run(const float* plane, Detail&& detail, Last&& last)
    {
        size_t delivered[kLevels] = {}; // source rows delivered to each level
        size_t made[kLevels] = {}; // low-pass rows made by each level
        for (size_t y = 0; y < m_height; ++y) {
            float* row = sourceRow(0, y);
            vdsp::divideScalar(plane + y * m_width, 100.0f, row, m_width);
            deliver(0, y, delivered);
            // The deepest level that can go on makes one row, then the search
            // starts again from the deepest: no level runs ahead of what the
            // next one still has to read from its rings.
            for (bool progress = true; progress;) {
                progress = false;
                for (int k = kLevels - 1; k >= 0 && !progress; --k) {
                    const size_t step = size_t(1) << k;
                    if (made[k] >= m_height || delivered[k] < std::min(m_height, made[k] + step + 1))
                        continue;
                    progress = true;
                    const size_t out = made[k]++;
                    float* lp
                        = k + 1 < kLevels ? sourceRow(k + 1, out) : m_last + (out % m_lastSize) * m_width;
                    const int h = int(m_height);
                    detail(k, out, sourceRow(k, out), lp,
                        filteredRow(k, size_t(mirrorIndex(int(out) - int(step), h))), filteredRow(k, out),
                        filteredRow(k, size_t(mirrorIndex(int(out + step), h))));
                    if (k + 1 < kLevels)
                        deliver(k + 1, out, delivered);
                    else
                        last(out, lp);
                }
            }
        }
    }

private:
    float* sourceRow(int k, size_t y) { return m_source[k] + (y % m_sourceSize[k]) * m_width; }
    float* filteredRow(int k, size_t y) { return m_filtered[k] + (y % m_filteredSize[k]) * m_width; }

    // Source row y of level k has arrived: filter it along the row.
    void deliver(int k, size_t y, size_t* delivered)
    {
        m_processor.filterRowATrous(filteredRow(k, y), sourceRow(k, y), 1, int(m_width), 1 << k);
        delivered[k] = y + 1;
    }

    ImageProcessor& m_processor;
    size_t m_width, m_height;
    float* m_storage = nullptr;
    size_t m_bytes = 0;
    float* m_source[kLevels] = {};
    float* m_filtered[kLevels] = {};
    float* m_last = nullptr;
    size_t m_sourceSize[kLevels] = {};
    size_t m_filteredSize[kLevels] = {};
    size_t m_lastSize = 0;
};

} // namespace

bool ImageProcessor::reduceNoiseInPlane(float* plane, float threshold, float keptFraction)
{
    if (!hasPlane(plane))
        return false;
    const size_t w = destination->width;
    const size_t h = destination->height;
    const size_t n = destination->pixelCount();
    // An empty plane has nothing to filter; one too large to count is refused.
    if (n == 0)
        return w == 0 || h == 0;
    if (w > size_t(std::numeric_limits<int>::max()) || h > size_t(std::numeric_limits<int>::max()))
        return false;
    // Rows of the summed thresholded details, from level 0's row y until level 4 makes it.
    constexpr size_t kSumRows = 34;
    float thold[kNoiseLevels];
    for (int level = 0; level < kNoiseLevels; ++level)
        thold[level]
            = float(std::exp(-2.6 * std::sqrt(double(level) + 1.0)) * 0.078125 * 0.8002 / std::exp(-2.6));

    // Streams rows [top, top + rows) of the plane through a cascade of their own and hands
    // the details of the rows in [first, last) to estimate(level, row, source, low pass).
    auto estimateRows = [&](size_t top, size_t rows, size_t first, size_t last, auto&& estimate) {
        NoiseCascade cascade(*this, w, rows);
        if (!cascade.valid())
            return false;
        cascade.run(
            plane + top * w,
            [&](int level, size_t y, const float* source, float* lp, const float* up, const float* mid,
                const float* down) {
                if (top + y >= first && top + y < last)
                    estimate(level, top + y, source, lp, up, mid, down);
                else
                    filterColumnsStep(up, mid, down, lp, w);
            },
            [](size_t, const float*) {});
        return true;
    };
    float t[kNoiseLevels][5], shrink[kNoiseLevels][5];
    // The same for the second pass: the thresholded details of every level and the last low
    // pass of the rows in [first, last), added up in level order, scaled back into out.
    auto thresholdRows = [&](size_t top, size_t rows, size_t first, size_t last, float* out) {
        NoiseCascade cascade(*this, w, rows);
        float* sums = static_cast<float*>(BufferPool::take(kSumRows * w * sizeof(float)));
        if (!cascade.valid() || !sums) {
            BufferPool::give(sums, kSumRows * w * sizeof(float));
            return false;
        }
        cascade.run(
            plane + top * w,
            [&](int level, size_t y, const float* source, float* lp, const float* up, const float* mid,
                const float* down) {
                filterColumnsStep(up, mid, down, lp, w);
                if (top + y < first || top + y >= last)
                    return;
                float* rowSum = sums + (y % kSumRows) * w;
                thresholdDetails(source, lp, w, t[level], shrink[level], keptFraction, rowSum, level != 0);
            },
            [&](size_t y, const float* lp) {
                if (top + y < first || top + y >= last)
                    return;
                float* rowSum = sums + (y % kSumRows) * w;
                vdsp::add(rowSum, lp, rowSum, w);
                vdsp::scale(rowSum, 100.0f, out + (top + y) * w, w);
            });
        BufferPool::give(sums, kSumRows * w * sizeof(float));
        return true;
    };
    auto computeThresholds = [&](const double(*sum)[5], const uint64_t(*count)[5]) {
        for (int level = 0; level < kNoiseLevels; ++level) {
            for (int band = 0; band < 5; ++band) {
                t[level][band]
                    = float(std::sqrt(sum[level][band] / double(count[level][band] + 1)) * threshold);
                shrink[level][band] = t[level][band] - t[level][band] * keptFraction;
            }
        }
    };

    double sum[kNoiseLevels][5] = {};
    uint64_t count[kNoiseLevels][5] = {};
    // Rows of the plane that a row's low passes and details read above and below it, through all levels.
    constexpr size_t kReach = (size_t(1) << kNoiseLevels) - 1;
    // Bands stream kReach rows around each of theirs again, which only pays when other
    // processors share them: with every processor taken (photos side by side), or too few
    // rows for two bands, each pass streams the whole plane once.
    const bool mayBand = BandRunner::bandCount(h, kNoiseStripRows) >= 2;
    if (!mayBand || !BandRunner::isProcessorFree()) {
        if (!estimateRows(0, h, 0, h,
                [&](int level, size_t, const float* source, float* lp, const float* up, const float* mid,
                    const float* down) {
                    estimateNoiseRowOfLowPass(
                        up, mid, down, lp, source, w, thold[level], sum[level], count[level]);
                }))
            return false;
    } else {
        // In bands of rows: each band streams its rows with kReach rows around them, as a
        // plane of its own. The rows it keeps get the values of one stream over the whole
        // plane: only the rows around them see the band's ends mirrored. Each row's sums are
        // kept apart and added up in row order afterwards, as one stream adds them.
        std::vector<double> rowSums(h * kNoiseLevels * 5, 0.0);
        std::vector<uint64_t> rowCounts(h * kNoiseLevels * 5, 0);
        std::atomic<bool> failed { false };
        BandRunner::run(h, kNoiseStripRows, [&](size_t first, size_t last) {
            const size_t top = first > kReach ? first - kReach : 0;
            const size_t bottom = std::min(h, last + kReach);
            if (!estimateRows(top, bottom - top, first, last,
                    [&](int level, size_t row, const float* source, float* lp, const float* up,
                        const float* mid, const float* down) {
                        const size_t at = (row * kNoiseLevels + size_t(level)) * 5;
                        estimateNoiseRowOfLowPass(
                            up, mid, down, lp, source, w, thold[level], &rowSums[at], &rowCounts[at]);
                    }))
                failed = true;
        });
        if (failed)
            return false;
        for (size_t row = 0; row < h; ++row) {
            for (int level = 0; level < kNoiseLevels; ++level) {
                const size_t at = (row * kNoiseLevels + size_t(level)) * 5;
                for (int band = 0; band < 5; ++band) {
                    sum[level][band] += rowSums[at + band];
                    count[level][band] += rowCounts[at + band];
                }
            }
        }
    }
    computeThresholds(sum, count);
    if (!mayBand || !BandRunner::isProcessorFree())
        return thresholdRows(0, h, 0, h, plane);
    std::atomic<bool> failed { false };
    // The bands read the plane while others write their results, so results go to a plane of their own.
    float* result = static_cast<float*>(BufferPool::take(n * sizeof(float)));
    if (result) {
        BandRunner::run(h, kNoiseStripRows, [&](size_t first, size_t last) {
            const size_t top = first > kReach ? first - kReach : 0;
            const size_t bottom = std::min(h, last + kReach);
            if (!thresholdRows(top, bottom - top, first, last, result))
                failed = true;
        });
        if (!failed) {
            BandRunner::run(h, kNoiseStripRows, [&](size_t first, size_t last) {
                std::memcpy(plane + first * w, result + first * w, (last - first) * w * sizeof(float));
            });
        }
        BufferPool::give(result, n * sizeof(float));
        if (!failed)
            return true;
    }
    // Without room for the results beside the plane, one stream writes them in place.
    return thresholdRows(0, h, 0, h, plane);
}

} // namespace GLMCPP
