// The processing pipeline on a 24-megapixel record made from a real photo:
// every group at once and each group alone, for the base and the vectorised
// kinds, on one thread, beside the time to decode and encode the same photo as
// a JPEG of quality 90 measured in the same run, and the vectorised kind again with
// bands on the engine's helpers. The counter "x_codec" is each run's time divided by
// the decode-plus-encode time.
#include "engine/BandRunner.h"
#include "engine/Image.h"
#include "engine/ImageProcessor.h"
#include "engine/ImageProcessorSIMD.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <turbojpeg.h>
#include <vector>

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
const char* const kPhoto = "/usr/share/backgrounds/mate/abstract/Elephants_5640x3172.jpg";

struct Photo {
    std::vector<uint8_t> rgba; // kWidth x kHeight
    std::vector<unsigned char> jpeg; // the same pixels as a quality-90 JPEG
};

// The photo decoded, scaled bilinearly to 24 megapixels and encoded again once.
const Photo& photo()
{
    static const Photo p = [] {
        Photo out;
        std::vector<unsigned char> file;
        if (FILE* f = std::fopen(kPhoto, "rb")) {
            unsigned char buf[1 << 16];
            size_t got;
            while ((got = std::fread(buf, 1, sizeof buf, f)) > 0)
                file.insert(file.end(), buf, buf + got);
            std::fclose(f);
        }
        int sw = 0, sh = 0, subsamp = 0, colorspace = 0;
        std::vector<uint8_t> src;
        tjhandle dec = tjInitDecompress();
        if (!file.empty()
            && tjDecompressHeader3(dec, file.data(), file.size(), &sw, &sh, &subsamp, &colorspace) == 0) {
            src.resize(size_t(sw) * sh * 4);
            if (tjDecompress2(dec, file.data(), file.size(), src.data(), sw, 0, sh, TJPF_RGBA, 0) != 0)
                src.clear();
        }
        tjDestroy(dec);
        if (src.empty()) {
            std::fprintf(stderr, "WARNING: %s not readable; using a synthetic picture\n", kPhoto);
            sw = 256;
            sh = 256;
            src.resize(size_t(sw) * sh * 4);
            for (int i = 0; i < sw * sh; ++i) {
                src[4 * i] = uint8_t(i % sw);
                src[4 * i + 1] = uint8_t(i / sw);
                src[4 * i + 2] = uint8_t((i % sw) ^ (i / sw));
                src[4 * i + 3] = 255;
            }
        }
        out.rgba.resize(size_t(kWidth) * kHeight * 4);
        for (int y = 0; y < kHeight; ++y) {
            const float fy = std::max(0.0f, (y + 0.5f) * sh / kHeight - 0.5f);
            const int y0 = std::min(int(fy), sh - 1), y1 = std::min(y0 + 1, sh - 1);
            const float wy = fy - y0;
            for (int x = 0; x < kWidth; ++x) {
                const float fx = std::max(0.0f, (x + 0.5f) * sw / kWidth - 0.5f);
                const int x0 = std::min(int(fx), sw - 1), x1 = std::min(x0 + 1, sw - 1);
                const float wx = fx - x0;
                for (int c = 0; c < 4; ++c) {
                    auto at = [&](int xx, int yy) { return float(src[(size_t(yy) * sw + xx) * 4 + c]); };
                    const float top = at(x0, y0) * (1 - wx) + at(x1, y0) * wx;
                    const float bottom = at(x0, y1) * (1 - wx) + at(x1, y1) * wx;
                    out.rgba[(size_t(y) * kWidth + x) * 4 + c] = uint8_t(top * (1 - wy) + bottom * wy + 0.5f);
                }
            }
        }
        tjhandle enc = tjInitCompress();
        unsigned char* jpeg = nullptr;
        unsigned long size = 0;
        tjCompress2(enc, out.rgba.data(), kWidth, 0, kHeight, TJPF_RGBA, &jpeg, &size, TJSAMP_420, 90, 0);
        out.jpeg.assign(jpeg, jpeg + size);
        tjFree(jpeg);
        tjDestroy(enc);
        return out;
    }();
    return p;
}

double g_codecSeconds = 0.0;

struct Group {
    const char* name;
    std::function<void(GLMCPP::ProcessingPreset&)> set;
};

// Values a user would set; "every group" sets them all.
const std::vector<Group>& groups()
{
    static const std::vector<Group> table = {
        { "every group", nullptr },
        { "colour correction",
            [](auto& p) {
                p.greenMagentaShift = -10;
                p.blueYellowShift = 14;
            } },
        { "luminance noise", [](auto& p) { p.luminanceNoise = 40; } },
        { "colour noise", [](auto& p) { p.colorNoise = 50; } },
        { "exposure",
            [](auto& p) {
                p.exposure = 20;
                p.highlights = -30;
                p.shadows = 25;
                p.whites = 10;
                p.blacks = -6;
            } },
        { "contrast and clarity",
            [](auto& p) {
                p.contrast = 30;
                p.clarity = 40;
            } },
        { "saturation",
            [](auto& p) {
                p.saturation = 30;
                p.saturationSkinColors = -10;
            } },
        { "sharpening", [](auto& p) { p.sharpening = 30; } },
    };
    return table;
}

GLMCPP::ProcessingPreset presetFor(size_t group)
{
    GLMCPP::ProcessingPreset p;
    if (groups()[group].set) {
        groups()[group].set(p);
    } else {
        for (const Group& g : groups())
            if (g.set)
                g.set(p);
    }
    return p;
}

// Decoding the photo's JPEG from memory and compressing the pixels again at quality 90.
void BM_DecodeEncodeJpeg(benchmark::State& state)
{
    const Photo& p = photo();
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
    tjhandle dec = tjInitDecompress();
    tjhandle enc = tjInitCompress();
    double total = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        tjDecompress2(dec, p.jpeg.data(), p.jpeg.size(), pixels.data(), kWidth, 0, kHeight, TJPF_RGBA, 0);
        unsigned char* jpeg = nullptr;
        unsigned long size = 0;
        tjCompress2(enc, pixels.data(), kWidth, 0, kHeight, TJPF_RGBA, &jpeg, &size, TJSAMP_420, 90, 0);
        benchmark::DoNotOptimize(jpeg);
        tjFree(jpeg);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(s);
        total += s;
    }
    tjDestroy(dec);
    tjDestroy(enc);
    g_codecSeconds = total / double(state.iterations());
}

// process() from the record's RGB: the conversion to Lab, the groups and the conversion back.
void BM_Process(benchmark::State& state)
{
    const int kind = int(state.range(0));
    const size_t group = size_t(state.range(1));
    const Photo& p = photo();
    GLMCPP::ProcessingPreset preset = presetFor(group);
    Image img(kWidth, kHeight);
    img.allocateRgb();
    std::unique_ptr<GLMCPP::ImageProcessor> proc(createImageProcessor(kind, &img, &preset, 200));
    double total = 0.0;
    for (auto _ : state) {
        img.freeLab();
        std::memcpy(img.rgba, p.rgba.data(), p.rgba.size());
        const auto start = std::chrono::steady_clock::now();
        proc->process();
        benchmark::DoNotOptimize(img.rgba);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(s);
        total += s;
    }
    state.SetLabel(std::string(kind == 1 ? "vectorised, " : "base, ") + groups()[group].name);
    if (g_codecSeconds > 0.0)
        state.counters["x_codec"] = total / double(state.iterations()) / g_codecSeconds;
}

// process() of the vectorised kind with bands allowed, as for a photo that runs alone: the
// helpers take its bands on every free processor.
void BM_ProcessInBands(benchmark::State& state)
{
    GLMCPP::BandRunner::Scope bands;
    BM_Process(state);
}

// The vectorised sharpening alone on the photo's lightness, as the preset's strong
// (range 0) and fine (range 1) sharpening run it, on one thread (range 1 = 0) or in bands.
void BM_SharpenLightness(benchmark::State& state)
{
    const bool fine = state.range(0) != 0;
    const Photo& p = photo();
    Image original(kWidth, kHeight);
    original.allocateRgb();
    std::memcpy(original.rgba, p.rgba.data(), p.rgba.size());
    original.convertRgbToLab(false);
    Image img(original, true);
    GLMCPP::ImageProcessorSIMD proc;
    proc.source = proc.destination = &img;
    const size_t bytes = img.pixelCount() * sizeof(float);
    std::unique_ptr<GLMCPP::BandRunner::Scope> bands;
    if (state.range(1))
        bands = std::make_unique<GLMCPP::BandRunner::Scope>();
    for (auto _ : state) {
        std::memcpy(img.L, original.L, bytes);
        const auto start = std::chrono::steady_clock::now();
        proc.sharpenLabL(fine ? 1 : 2, fine ? 4 : 2, fine ? 1.2f : 3.0f);
        benchmark::DoNotOptimize(img.L);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetLabel(std::string(fine ? "fine" : "strong") + (state.range(1) ? ", in bands" : ", one thread"));
}

void processArgs(benchmark::internal::Benchmark* b)
{
    for (int kind : { 1, 0 })
        for (int g = 0; g < int(groups().size()); ++g)
            b->Args({ kind, g });
}

void vectorisedArgs(benchmark::internal::Benchmark* b)
{
    for (int g = 0; g < int(groups().size()); ++g)
        b->Args({ 1, g });
}

} // namespace

BENCHMARK(BM_DecodeEncodeJpeg)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(1.0);
BENCHMARK(BM_Process)->Apply(processArgs)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_SharpenLightness)
    ->ArgsProduct({ { 0, 1 }, { 0, 1 } })
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(0.5);
BENCHMARK(BM_ProcessInBands)
    ->Apply(vectorisedArgs)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
