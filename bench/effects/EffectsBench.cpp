// Each creative effect rendered over a photo of 24 megapixels (and Mystic Glow
// also at 6), one thread, beside the decode-plus-encode time of the same photo
// as a JPEG file measured in the same run. The photo is a real picture from the
// system's backgrounds scaled to the size.
#include "engine/Effect.h"
#include "engine/EffectPreset.h"
#include "engine/Image.h"
#include "platform/imageio/ImageSource.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <turbojpeg.h>

namespace {

const char* const kPhotoCandidates[] = {
    "/usr/share/backgrounds/mate/abstract/Elephants_5640x3172.jpg",
    "/usr/share/backgrounds/mate/nature/Storm.jpg",
};

QTemporaryDir& workDir()
{
    static QTemporaryDir dir;
    return dir;
}

// The photo scaled to width x height, written once as a JPEG file of quality 90.
QString photoFile(int width, int height)
{
    static std::map<std::pair<int, int>, QString> files;
    auto& path = files[{ width, height }];
    if (!path.isEmpty())
        return path;
    QImage source;
    for (const char* candidate : kPhotoCandidates) {
        if (source.load(QString::fromUtf8(candidate)))
            break;
    }
    if (source.isNull()) {
        source = QImage(width, height, QImage::Format_RGB888);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                source.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, (x ^ y) & 255));
    }
    const QImage scaled = source.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    path = workDir().filePath(QStringLiteral("photo_%1x%2.jpg").arg(width).arg(height));
    scaled.save(path, "JPEG", 90);
    return path;
}

// Decoded pixels of the photo as an engine record's RGBA bytes.
const std::vector<uint8_t>& photoPixels(int width, int height)
{
    static std::map<std::pair<int, int>, std::vector<uint8_t>> pixels;
    auto& bytes = pixels[{ width, height }];
    if (bytes.empty()) {
        const QImage img = ImageSource(photoFile(width, height))
                               .createImage(20000)
                               .convertToFormat(QImage::Format_RGBA8888);
        bytes.resize(size_t(width) * height * 4);
        for (int y = 0; y < height; ++y)
            std::memcpy(bytes.data() + size_t(y) * width * 4, img.constScanLine(y), size_t(width) * 4);
    }
    return bytes;
}

// The parameters a new effect of the settings model starts with.
GLMCPP::EffectPreset defaultPreset(int type)
{
    GLMCPP::EffectPreset p;
    p.effectType = type;
    p.opacity = 100;
    p.blendingMode = "Normal";
    p.monoMode = "Lightness";
    p.monoChannelMixerRed = 40;
    p.monoChannelMixerGreen = 40;
    p.monoChannelMixerBlue = 20;
    p.monoDesaturateHighlights = true;
    p.monoContrast = 20;
    p.charcoalRadius = 20;
    p.charcoalSaturation = 150;
    p.charcoalContrast = 20;
    p.mysticGlowTintColor = "None";
    p.textureName = "Wet paper";
    p.textureBlendWithImage = true;
    p.grainAmount = 100;
    p.grainBlendWithImage = true;
    return p;
}

void setMegapixels(benchmark::State& state, int width, int height)
{
    state.counters["megapixels"] = double(width) * height / 1e6;
    state.counters["ns_per_pixel"] = benchmark::Counter(double(state.iterations()) * width * height * 1e-9,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Argument: effect type; the photo is 6000 x 4000 unless the range gives a width.
void BM_Effect(benchmark::State& state)
{
    const int type = int(state.range(0));
    const int width = state.range(1) ? int(state.range(1)) : 6000;
    const int height = width * 2 / 3;
    const std::vector<uint8_t>& pixels = photoPixels(width, height);
    const GLMCPP::EffectPreset preset = defaultPreset(type);
    Image img { uint32_t(width), uint32_t(height) };
    img.allocateRgb();
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(img.rgba, pixels.data(), pixels.size());
        state.ResumeTiming();
        std::unique_ptr<GLMCPP::Effect> effect(createEffect(&preset, &img, &img));
        effect->run();
        benchmark::DoNotOptimize(img.rgba);
    }
    state.SetLabel(effectTypeNames[type]);
    setMegapixels(state, width, height);
}

// The effect's own work alone: the Lab planes are made once and restored before
// each render, and the pixels are not rebuilt.
void BM_EffectApply(benchmark::State& state)
{
    const int type = int(state.range(0));
    const int width = state.range(1) ? int(state.range(1)) : 6000;
    const int height = width * 2 / 3;
    const std::vector<uint8_t>& pixels = photoPixels(width, height);
    const GLMCPP::EffectPreset preset = defaultPreset(type);
    Image img { uint32_t(width), uint32_t(height) };
    img.allocateRgb();
    std::memcpy(img.rgba, pixels.data(), pixels.size());
    img.convertRgbToLab(false);
    Image saved(img, true);
    const size_t bytes = img.pixelCount() * sizeof(float);
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(img.L, saved.L, bytes);
        std::memcpy(img.a, saved.a, bytes);
        std::memcpy(img.b, saved.b, bytes);
        state.ResumeTiming();
        std::unique_ptr<GLMCPP::Effect> effect(createEffect(&preset, &img, &img));
        effect->needsLab = false;
        effect->run();
        benchmark::DoNotOptimize(img.L);
    }
    state.SetLabel(effectTypeNames[type]);
    setMegapixels(state, width, height);
}

// Reading the photo's file with the application's decoder, then compressing it
// again as a JPEG of quality 90 in memory.
void BM_DecodeEncodeJpeg(benchmark::State& state)
{
    const int width = state.range(0) ? int(state.range(0)) : 6000;
    const int height = width * 2 / 3;
    const QString path = photoFile(width, height);
    tjhandle encoder = tjInitCompress();
    for (auto _ : state) {
        const QImage img = ImageSource(path).createImage(20000);
        unsigned char* jpeg = nullptr;
        unsigned long size = 0;
        tjCompress2(encoder, img.constBits(), img.width(), int(img.bytesPerLine()), img.height(), TJPF_RGBX,
            &jpeg, &size, TJSAMP_420, 90, 0);
        benchmark::DoNotOptimize(jpeg);
        tjFree(jpeg);
    }
    tjDestroy(encoder);
    setMegapixels(state, width, height);
}

} // namespace

BENCHMARK(BM_DecodeEncodeJpeg)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Effect)
    ->ArgsProduct({ { 0, 1, 2, 3, 4, 5, 6, 7, 8 }, { 0 } })
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
// Mystic Glow's blur radius stops growing at 40; beyond that its cost per pixel stays flat.
BENCHMARK(BM_DecodeEncodeJpeg)->Arg(3000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Effect)->Args({ 2, 3000 })->Unit(benchmark::kMillisecond)->Iterations(6)->UseRealTime();
// Restoring the planes between renders is not timed, so the iterations are fixed:
// an effect that takes no time would otherwise repeat the restore without end.
BENCHMARK(BM_EffectApply)
    ->ArgsProduct({ { 0, 1, 2, 3, 4, 5, 6, 7, 8 }, { 0 } })
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4)
    ->UseRealTime();
BENCHMARK(BM_EffectApply)->Args({ 2, 3000 })->Unit(benchmark::kMillisecond)->Iterations(8)->UseRealTime();
BENCHMARK(BM_EffectApply)->Args({ 2, 4800 })->Unit(benchmark::kMillisecond)->Iterations(6)->UseRealTime();

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
