// The JPEG export encode of one 24 MP picture (a bench photo enlarged to 6000 x 4000, as
// processed pictures are: RGBX), with its metadata and alone: on the calling thread alone,
// and with the free processors taking its strips.
#include "engine/BandRunner.h"
#include "platform/imageio/ImageEncoder.h"
#include "platform/imageio/ImagePropertyKeys.h"
#include "support/BenchPhotos.h"
#include "support/OffscreenBench.h"

#include <QImage>
#include <benchmark/benchmark.h>
#include <optional>

namespace IP = ImageProperty;

namespace {

const QImage& picture24MP()
{
    static const QImage image = benchPhotos().isEmpty()
        ? QImage()
        : QImage(benchPhotos().first())
              .scaled(6000, 4000, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
              .convertToFormat(QImage::Format_RGBX8888);
    return image;
}

// Argument 0: 0 the calling thread alone, 1 bands allowed; argument 1: 0 the whole file
// with its metadata, 1 the encode alone.
void BM_EncodeJpeg24MP(benchmark::State& state)
{
    const QImage& image = picture24MP();
    if (image.isNull()) {
        state.SkipWithError("no bench photos");
        return;
    }
    const QVariantMap properties = { { IP::LossyCompressionQuality, 0.9 }, { IP::DpiWidth, 300.0 },
        { IP::DpiHeight, 300.0 }, { IP::Orientation, 1 } };
    std::optional<GLMCPP::BandRunner::Scope> bands;
    if (state.range(0))
        bands.emplace();
    qint64 size = 0;
    for (auto _ : state) {
        const QByteArray bytes = (state.range(1) ? ImageEncoder::encode : ImageEncoder::encodeWithProperties)(
            image, QStringLiteral("image/jpeg"), properties);
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.constData());
    }
    state.counters["bytes"] = double(size);
}
BENCHMARK(BM_EncodeJpeg24MP)
    ->ArgsProduct({ { 0, 1 }, { 0, 1 } })
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    OffscreenBenchApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
