// Full processing of the mate-backgrounds photos with their automatic settings, all on
// their photo queues at once, beside decoding plus encoding the same files with
// libjpeg-turbo on as many threads in the same run (the ratio is printed at the end);
// and the preview thumbnail's re-processing after one adjustment change.
#include "documents/ImageObject.h"
#include "presets/ImageSettings.h"
#include "presets/ProcessingPreset.h"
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

// The batch loaded and analysed once, every group on Auto, so each photo carries its
// automatic settings.
const std::vector<ImageObjectPtr>& loadedBatch()
{
    static const std::vector<ImageObjectPtr> batch = [] {
        std::vector<ImageObjectPtr> loaded;
        for (const QString& path : benchPhotos()) {
            auto photo = ImageObject::create(path);
            photo->settings()->processingPreset()->configureFullAuto();
            loaded.push_back(photo);
        }
        Countdown left(int(loaded.size()));
        for (auto& photo : loaded)
            photo->loadImageFromDiskCompletionBlock([&](bool) { left.done(); });
        left.wait();
        return loaded;
    }();
    return batch;
}

void BM_ProcessBatchWithAutomaticSettings(benchmark::State& state)
{
    if (benchPhotos().isEmpty()) {
        state.SkipWithError("mate-backgrounds is not installed");
        return;
    }
    const auto& batch = loadedBatch();
    int missing = 0;
    for (auto _ : state) {
        Countdown left(int(batch.size()));
        for (const auto& photo : batch)
            photo->processImageCompletionBlock([&](bool) { left.done(); });
        left.wait();
        for (const auto& photo : batch)
            missing += photo->finalImage().isNull() ? 1 : 0;
    }
    state.counters["photos"] = double(batch.size());
    state.counters["missing"] = missing;
}
BENCHMARK(BM_ProcessBatchWithAutomaticSettings)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_DecodeEncodeBatchWithLibjpegTurbo(benchmark::State& state)
{
    if (benchPhotos().isEmpty()) {
        state.SkipWithError("mate-backgrounds is not installed");
        return;
    }
    QThreadPool pool;
    pool.setMaxThreadCount(QThread::idealThreadCount());
    for (auto _ : state)
        decodeBatchWithLibjpegTurbo(pool, true);
}
BENCHMARK(BM_DecodeEncodeBatchWithLibjpegTurbo)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// One run of the kept thumbnail processor after an exposure change, as the coalescing
// timer starts it, on the largest photo of the batch.
void BM_PreviewThumbnailAfterOneChange(benchmark::State& state)
{
    if (benchPhotos().isEmpty()) {
        state.SkipWithError("mate-backgrounds is not installed");
        return;
    }
    ImageObjectPtr largest;
    for (const auto& photo : loadedBatch()) {
        const QSizeF s = photo->originalImageSize();
        if (!largest
            || s.width() * s.height()
                > largest->originalImageSize().width() * largest->originalImageSize().height())
            largest = photo;
    }
    int exposure = 0;
    for (auto _ : state) {
        exposure = exposure == 20 ? -20 : 20;
        largest->settings()->processingPreset()->setExposure(exposure);
        largest->reprocessPreviewThumbnail();
    }
    const QImage thumbnail = largest->flippedFinalThumbnail();
    state.counters["width"] = thumbnail.width();
    state.counters["height"] = thumbnail.height();
}
BENCHMARK(BM_PreviewThumbnailAfterOneChange)->Unit(benchmark::kMillisecond)->UseRealTime();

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
    const auto process = reporter.times.find("BM_ProcessBatchWithAutomaticSettings/min_time:3.000/real_time");
    const auto codec = reporter.times.find("BM_DecodeEncodeBatchWithLibjpegTurbo/min_time:3.000/real_time");
    if (process != reporter.times.end() && codec != reporter.times.end() && codec->second > 0)
        std::printf("%d photos on %d threads: full processing takes %.2f times the libjpeg-turbo decode plus "
                    "encode\n",
            int(benchPhotos().size()), QThread::idealThreadCount(), process->second / codec->second);
    benchmark::Shutdown();
    return 0;
}
