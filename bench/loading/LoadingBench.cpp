// Loading and analysing the JPEG photos of the mate-backgrounds batch on their photo
// queues, all at once, beside decoding the same files with libjpeg-turbo on as many
// threads in the same run; the ratio of the two is printed at the end.
#include "documents/ImageObject.h"
#include "graphics/BitmapFunctions.h"
#include "platform/imageio/ImageSource.h"
#include "support/BenchPhotos.h"

#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QThread>
#include <QThreadPool>
#include <benchmark/benchmark.h>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <turbojpeg.h>
#include <vector>

namespace {

void BM_LoadAndAnalyseBatch(benchmark::State& state)
{
    if (benchPhotos().isEmpty()) {
        state.SkipWithError("mate-backgrounds is not installed");
        return;
    }
    int failures = 0;
    for (auto _ : state) {
        std::vector<ImageObjectPtr> batch;
        for (const QString& path : benchPhotos())
            batch.push_back(ImageObject::create(path));
        Countdown left(int(batch.size()));
        std::atomic<int> failed { 0 };
        for (auto& photo : batch)
            photo->loadImageFromDiskCompletionBlock([&](bool ok) {
                if (!ok)
                    ++failed;
                left.done();
            });
        left.wait();
        failures += failed;
    }
    state.counters["photos"] = double(benchPhotos().size());
    state.counters["failed"] = failures;
}
BENCHMARK(BM_LoadAndAnalyseBatch)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_DecodeBatchWithLibjpegTurbo(benchmark::State& state)
{
    if (benchPhotos().isEmpty()) {
        state.SkipWithError("mate-backgrounds is not installed");
        return;
    }
    QThreadPool pool;
    pool.setMaxThreadCount(QThread::idealThreadCount());
    for (auto _ : state)
        decodeBatchWithLibjpegTurbo(pool, false);
}
BENCHMARK(BM_DecodeBatchWithLibjpegTurbo)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// The largest photo of the batch, decoded once.
const QString& largestPhoto()
{
    static const QString path = [] {
        QString best;
        qint64 bestArea = 0;
        for (const QString& p : benchPhotos()) {
            const QSize s = ImageSource(p).pixelSize();
            if (qint64(s.width()) * s.height() > bestArea) {
                bestArea = qint64(s.width()) * s.height();
                best = p;
            }
        }
        return best;
    }();
    return path;
}

// The flipped 400-pixel thumbnail as the load makes it, from the decoded original.
void BM_ThumbnailFromDecodedOriginal(benchmark::State& state)
{
    const QImage original = ImageSource(largestPhoto()).createImage(20000);
    for (auto _ : state)
        benchmark::DoNotOptimize(CreateImageScaledToMaxSide(original, 400, true));
}
BENCHMARK(BM_ThumbnailFromDecodedOriginal)->Unit(benchmark::kMillisecond);

// The same thumbnail from a DCT-scaled decode of the file (the smallest scale that keeps
// the long edge at 400 or more), to compare with decoding plus scaling.
QImage dctScaledThumbnail(const QByteArray& bytes)
{
    tjhandle tj = tjInitDecompress();
    auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    int w = 0, h = 0, sub = 0, space = 0;
    QImage thumbnail;
    if (tjDecompressHeader3(tj, data, bytes.size(), &w, &h, &sub, &space) == 0) {
        int count = 0;
        tjscalingfactor* factors = tjGetScalingFactors(&count);
        int bestW = w, bestH = h;
        for (int i = 0; i < count; ++i) {
            const int sw = TJSCALED(w, factors[i]), sh = TJSCALED(h, factors[i]);
            if (std::max(sw, sh) >= 400 && sw * sh < bestW * bestH) {
                bestW = sw;
                bestH = sh;
            }
        }
        QImage scaled(bestW, bestH, QImage::Format_RGBX8888);
        if (tjDecompress2(
                tj, data, bytes.size(), scaled.bits(), bestW, int(scaled.bytesPerLine()), bestH, TJPF_RGBX, 0)
            == 0)
            thumbnail = CreateImageScaledToMaxSide(scaled, 400, true);
    }
    tjDestroy(tj);
    return thumbnail;
}

void BM_ThumbnailByDctScaledDecode(benchmark::State& state)
{
    QFile f(largestPhoto());
    f.open(QIODevice::ReadOnly);
    const QByteArray bytes = f.readAll();
    for (auto _ : state)
        benchmark::DoNotOptimize(dctScaledThumbnail(bytes));
    // How far the two thumbnails lie apart, per channel.
    const QImage a = CreateImageScaledToMaxSide(ImageSource(largestPhoto()).createImage(20000), 400, true);
    const QImage b = dctScaledThumbnail(bytes);
    int largest = 0;
    double sum = 0;
    if (a.size() == b.size()) {
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width() * 4; ++x) {
                const int d = std::abs(int(a.constScanLine(y)[x]) - int(b.constScanLine(y)[x]));
                largest = std::max(largest, d);
                sum += d;
            }
        state.counters["meanDiff"] = sum / (double(a.width()) * a.height() * 4);
    }
    state.counters["sameSize"] = a.size() == b.size() ? 1 : 0;
    if (a.size() == b.size())
        state.counters["maxDiff"] = largest;
}
BENCHMARK(BM_ThumbnailByDctScaledDecode)->Unit(benchmark::kMillisecond);

// Keeps the real time of every run so that main can print the ratio.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto load = reporter.times.find("BM_LoadAndAnalyseBatch/min_time:3.000/real_time");
    const auto decode = reporter.times.find("BM_DecodeBatchWithLibjpegTurbo/min_time:3.000/real_time");
    if (load != reporter.times.end() && decode != reporter.times.end() && decode->second > 0)
        std::printf("%d photos on %d threads: load and analysis take %.2f times the libjpeg-turbo decode\n",
            int(benchPhotos().size()), QThread::idealThreadCount(), load->second / decode->second);
    benchmark::Shutdown();
    return 0;
}
