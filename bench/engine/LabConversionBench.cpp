// RGB <-> Lab conversion on a 24-megapixel record, per pixel, beside a plain
// copy of the same 16 bytes per pixel (4 RGBA bytes + three float planes).
#include "engine/Image.h"
#include "engine/ImageProcessor.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Times each direction of the conversion through a processor whose kind comes from the benchmark
// argument, with a memory copy as the yardstick. The conversions share one record, built on first
// use with noise in its RGBA bytes and Lab planes computed from them. All three report nanoseconds
// per pixel, so their figures compare directly.
constexpr uint32_t kWidth = 6000;
constexpr uint32_t kHeight = 4000;

Image& record()
{
    static Image* img = [] {
        auto* i = new Image(kWidth, kHeight);
        i->allocateRgb();
        uint32_t s = 12345;
        const size_t n = size_t(kWidth) * kHeight * 4;
        for (size_t k = 0; k < n; ++k) {
            // The product wraps modulo 2^32, and the top byte is taken because the low bits of
            // such a generator repeat after short periods.
            s = s * 1664525u + 1013904223u;
            i->rgba[k] = uint8_t(s >> 24);
        }
        // Fills the Lab planes up front, so the Lab to RGB benchmark has input even when a filter
        // runs it alone.
        i->convertRgbToLab(false);
        return i;
    }();
    return *img;
}

void BM_RgbToLab(benchmark::State& state)
{
    Image& img = record();
    std::unique_ptr<GLMCPP::ImageProcessor> p(createImageProcessor(int(state.range(0)), &img, nullptr, 0));
    for (auto _ : state) {
        p->convertRgbToLab();
        benchmark::DoNotOptimize(img.L);
    }
    // The inverted rate is seconds divided by billions of pixels. Ten iterations in 1.2 s give
    // 0.24 / 1.2 = 0.2, inverted to 5 ns per pixel.
    state.counters["ns_per_pixel"] = benchmark::Counter(double(state.iterations()) * kWidth * kHeight * 1e-9,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_LabToRgb(benchmark::State& state)
{
    Image& img = record();
    std::unique_ptr<GLMCPP::ImageProcessor> p(createImageProcessor(int(state.range(0)), &img, nullptr, 0));
    for (auto _ : state) {
        p->convertLabToRgb();
        benchmark::DoNotOptimize(img.rgba);
    }
    state.counters["ns_per_pixel"] = benchmark::Counter(double(state.iterations()) * kWidth * kHeight * 1e-9,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Memcpy16BytesPerPixel(benchmark::State& state)
{
    const size_t bytes = size_t(kWidth) * kHeight * 16;
    // Both vectors are filled here, so their 384,000,000 bytes each are already written once
    // before timing starts.
    std::vector<char> from(bytes, 1), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_pixel"] = benchmark::Counter(double(state.iterations()) * kWidth * kHeight * 1e-9,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

// Argument: processor kind (0 scalar, 1 vectorised).
BENCHMARK(BM_RgbToLab)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LabToRgb)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy16BytesPerPixel)->Unit(benchmark::kMillisecond);
