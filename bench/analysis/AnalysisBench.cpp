// Automatic analysis of a 24-megapixel photo on one thread, beside the time it
// takes to decode that photo and encode it again as JPEG in the same run.
#include "engine/Image.h"
#include "engine/ImageProcessor.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

const char* const kSourcePhoto = "/usr/share/backgrounds/mate/abstract/Elephants_5640x3172.jpg";

// The largest photo at hand scaled up to 24 megapixels (aspect kept) and stored as a JPEG once.
const QString& photoPath()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        QImage source(QString::fromUtf8(kSourcePhoto));
        if (source.isNull())
            return QString();
        const QImage big = source.scaled(6530, 3674, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QString p = dir.filePath(QStringLiteral("photo24mp.jpg"));
        QImageWriter writer(p, "jpeg");
        writer.setQuality(90);
        return writer.write(big) ? p : QString();
    }();
    return path;
}

QImage decode()
{
    QImageReader reader(photoPath());
    return reader.read();
}

// The decoded photo as an engine record with RGB only, as the documents make it.
Image& record()
{
    static Image* img = [] {
        const QImage rgba = decode().convertToFormat(QImage::Format_RGBA8888);
        auto* r = new Image(uint32_t(rgba.width()), uint32_t(rgba.height()));
        r->allocateRgb();
        for (int y = 0; y < rgba.height(); ++y)
            std::memcpy(
                r->rgba + size_t(y) * rgba.width() * 4, rgba.constScanLine(y), size_t(rgba.width()) * 4);
        return r;
    }();
    return *img;
}

void analyseAllGroups(Image& img)
{
    GLMCPP::ProcessingPreset preset;
    preset.colorCorrectionAuto = preset.exposureAuto = preset.contrastAuto = preset.saturationAuto = true;
    preset.sharpeningAuto = preset.luminanceNoiseAuto = preset.colorNoiseAuto = true;
    std::unique_ptr<GLMCPP::ImageProcessor> p(createImageProcessor(1, &img, &preset, 800));
    p->computeAutoSettings();
    benchmark::DoNotOptimize(preset.exposure);
}

void BM_DecodePlusEncodeJpeg(benchmark::State& state)
{
    if (photoPath().isEmpty()) {
        state.SkipWithError("no photo");
        return;
    }
    for (auto _ : state) {
        const QImage img = decode();
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        QImageWriter writer(&out, "jpeg");
        writer.setQuality(90);
        writer.write(img);
        benchmark::DoNotOptimize(out.data().size());
    }
}

// What a document's analysis costs: the Lab planes made from RGB, then every step.
void BM_AnalysisFromRgb(benchmark::State& state)
{
    if (photoPath().isEmpty()) {
        state.SkipWithError("no photo");
        return;
    }
    Image& img = record();
    for (auto _ : state) {
        img.freeLab();
        analyseAllGroups(img);
    }
    state.counters["megapixels"] = double(img.pixelCount()) * 1e-6;
}

// The analysis steps alone, on planes and histograms already made.
void BM_AnalysisStepsOnly(benchmark::State& state)
{
    if (photoPath().isEmpty()) {
        state.SkipWithError("no photo");
        return;
    }
    Image& img = record();
    img.freeLab();
    img.convertRgbToLab(false);
    // The colour step shifts the a/b histograms in place; each run starts from the counted ones.
    uint32_t histA[256], histB[256];
    std::memcpy(histA, img.histA, sizeof(histA));
    std::memcpy(histB, img.histB, sizeof(histB));
    for (auto _ : state) {
        std::memcpy(img.histA, histA, sizeof(histA));
        std::memcpy(img.histB, histB, sizeof(histB));
        analyseAllGroups(img);
    }
}

} // namespace

BENCHMARK(BM_DecodePlusEncodeJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalysisFromRgb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalysisStepsOnly)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    qputenv(
        "QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
