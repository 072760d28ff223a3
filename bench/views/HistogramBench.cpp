// The histogram view on a 6000 x 4000 photo (a photo of the batch enlarged): the RGB
// histograms of the full-size picture and of its 400-pixel thumbnail, each with the
// view's update and paint, beside decoding the same JPEG with libjpeg-turbo in the
// same run; the ratios are printed at the end.
#include "engine/Image.h"
#include "graphics/BitmapFunctions.h"
#include "platform/imageio/ImageSource.h"
#include "support/BenchPhotos.h"
#include "views/HistogramView.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPixmap>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <turbojpeg.h>

namespace {

// The first photo of the batch enlarged to 6000 x 4000 and encoded at quality 90, made once.
const QByteArray& enlargedJpeg()
{
    static const QByteArray bytes = [] {
        QByteArray out;
        if (benchPhotos().isEmpty())
            return out;
        const QImage photo = ImageSource(benchPhotos().first()).createImage(20000);
        const QImage enlarged = photo.scaled(6000, 4000, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                    .convertToFormat(QImage::Format_RGB32);
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        enlarged.save(&buffer, "JPEG", 90);
        return out;
    }();
    return bytes;
}

QImage decodeWithLibjpegTurbo(const QByteArray& bytes)
{
    tjhandle tj = tjInitDecompress();
    auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    int w = 0, h = 0, sub = 0, space = 0;
    QImage image;
    if (tjDecompressHeader3(tj, data, bytes.size(), &w, &h, &sub, &space) == 0) {
        image = QImage(w, h, QImage::Format_RGBX8888);
        if (tjDecompress2(tj, data, bytes.size(), image.bits(), w, int(image.bytesPerLine()), h, TJPF_RGBX, 0)
            != 0)
            image = QImage();
    }
    tjDestroy(tj);
    return image;
}

const QImage& fullSize()
{
    static const QImage image = decodeWithLibjpegTurbo(enlargedJpeg());
    return image;
}

// The histograms of a picture counted into a record, then shown: handed to the
// view, which is updated and painted.
void histogramAndPaint(const QImage& picture, HistogramView& view, QPixmap& canvas)
{
    view.setImage(HistogramView::histogramRecordOf(picture));
    view.update();
    view.render(&canvas);
}

void BM_DecodeEnlargedJpeg(benchmark::State& state)
{
    if (enlargedJpeg().isEmpty()) {
        state.SkipWithError("mate-backgrounds is not installed");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(decodeWithLibjpegTurbo(enlargedJpeg()));
}
BENCHMARK(BM_DecodeEnlargedJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HistogramOfFullSizeResult(benchmark::State& state)
{
    if (fullSize().isNull()) {
        state.SkipWithError("no picture");
        return;
    }
    HistogramView view;
    view.resize(256, 100);
    QPixmap canvas(view.size());
    for (auto _ : state)
        histogramAndPaint(fullSize(), view, canvas);
}
BENCHMARK(BM_HistogramOfFullSizeResult)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HistogramOfThumbnail(benchmark::State& state)
{
    if (fullSize().isNull()) {
        state.SkipWithError("no picture");
        return;
    }
    const QImage thumbnail = CreateImageScaledToMaxSide(fullSize(), 400, false);
    HistogramView view;
    view.resize(256, 100);
    QPixmap canvas(view.size());
    for (auto _ : state)
        histogramAndPaint(thumbnail, view, canvas);
}
BENCHMARK(BM_HistogramOfThumbnail)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Only the view's update and paint of a record that already has its histograms, as
// the manual adjustments panel shows a photo's processed thumbnail.
// The histograms as the engine record computes them for the same full-size picture
// (the record made from the picture first), for comparison.
void BM_HistogramOfFullSizeThroughEngineRecord(benchmark::State& state)
{
    if (fullSize().isNull()) {
        state.SkipWithError("no picture");
        return;
    }
    for (auto _ : state) {
        std::unique_ptr<Image> record = CreateImageRecordFromCGImage(fullSize());
        record->computeRgbHistograms();
        benchmark::DoNotOptimize(record->histRed);
    }
}
BENCHMARK(BM_HistogramOfFullSizeThroughEngineRecord)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HistogramViewPaint(benchmark::State& state)
{
    if (fullSize().isNull()) {
        state.SkipWithError("no picture");
        return;
    }
    std::shared_ptr<Image> record
        = CreateImageRecordFromCGImage(CreateImageScaledToMaxSide(fullSize(), 400, false));
    record->computeRgbHistograms();
    HistogramView view;
    view.resize(256, 100);
    view.setImage(record);
    QPixmap canvas(view.size());
    for (auto _ : state) {
        view.update();
        view.render(&canvas);
    }
}
BENCHMARK(BM_HistogramViewPaint)->Unit(benchmark::kMicrosecond)->UseRealTime();

class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            times[run.benchmark_name()] = run.GetAdjustedRealTime()
                * (run.time_unit == benchmark::kMicrosecond ? 1e-3 : 1.0); // in ms
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto decode = reporter.times.find("BM_DecodeEnlargedJpeg/real_time");
    const auto full = reporter.times.find("BM_HistogramOfFullSizeResult/real_time");
    const auto thumb = reporter.times.find("BM_HistogramOfThumbnail/real_time");
    if (decode != reporter.times.end() && full != reporter.times.end() && decode->second > 0)
        std::printf("6000 x 4000: histogram and paint take %.3f of the decode (%.1f ms of %.1f ms)\n",
            full->second / decode->second, full->second, decode->second);
    if (thumb != reporter.times.end())
        std::printf("400 px thumbnail: histogram and paint take %.3f ms\n", thumb->second);
    benchmark::Shutdown();
    return 0;
}
