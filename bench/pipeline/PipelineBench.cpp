// The whole pipeline on the real photo batch: every photo imported as a photo
// document, analysed and fully processed with its automatic settings on all
// cores, then exported as JPEG at quality 90 through the export worker. Run on
// the bench photos and on a batch of 64 (the bench photos repeated), each run
// followed by the parallel floor on the same photos (djpeg | cjpeg -quality 90,
// one process per core); prints both, the ratio and how busy the cores were.
// One 24 MP photo alone, all cores, beside its own decode plus encode.
// On batches of 16, 64 and 256 photos with every eighth of them enlarged to 24 MP, the
// same with the process's peak resident memory, within the budget of decoded pictures.
// Beside it, on the bench photos, the floor of decoding and encoding each photo
// one after another and ImageMagick's automatic levels and gamma at the same
// quality, with the pipeline's ratio to each.
#include "documents/ImageMemoryCache.h"
#include "documents/ImageObject.h"
#include "export/BatchProcessor.h"
#include "export/ExportEngine.h"
#include "pipeline/ParallelFloor.h"
#include "platform/defaults/UserDefaults.h"
#include "presets/ExportPreset.h"
#include "presets/ImageSettings.h"
#include "presets/ProcessingPreset.h"
#include "support/BenchPhotos.h"
#include "support/OffscreenBench.h"

#include <QApplication>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <map>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

std::map<std::string, double>& wallSeconds()
{
    static std::map<std::string, double> times;
    return times;
}

// Every measured wall time of each batch size, in run order.
struct BatchRuns {
    std::vector<double> pipeline, floor, coresBusy, kernelShare, stolen;
};
std::map<int, BatchRuns>& batchRuns()
{
    static std::map<int, BatchRuns> runs;
    return runs;
}

double cpuSeconds(const timeval& t)
{
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Seconds the machine's processors have spent so far running other guests of the host
// (the steal column of /proc/stat): on a virtual machine they are time that no process
// here could have used. Zero where the kernel does not count it.
double stolenSeconds()
{
    QFile stat(QStringLiteral("/proc/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // cpu  user nice system idle iowait irq softirq steal ...
    const QList<QByteArray> fields = stat.readLine().simplified().split(' ');
    if (fields.size() < 9 || fields.at(0) != "cpu")
        return 0;
    const long ticks = sysconf(_SC_CLK_TCK);
    return ticks > 0 ? double(fields.at(8).toLongLong()) / double(ticks) : 0;
}

bool run(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

// One pipeline run over photos: its wall seconds, and when every photo had its
// final image (which splits the time into import and processing, and the export
// worker's writing).
// With limitKilobytes the export keeps each file within that many kilobytes.
double runPipeline(const QStringList& photos, double& ready, qint64& written, int limitKilobytes = 0)
{
    ExportEngine& engine = ExportEngine::sharedExportEngine();
    BatchProcessor* processor = BatchProcessor::sharedBatchProcessor();
    UserDefaults::standard().setValue("numberUsedProcessorCores", qint64(QThread::idealThreadCount()));
    UserDefaults::standard().setValue("exportPreserveOriginalFileCreationDate", false);
    ExportPresetPtr preset = ExportEngine::defaultExportConfiguration();
    preset->setJpegQuality(Decimal(90));
    if (limitKilobytes > 0) {
        preset->setConstrainImageSize(true);
        preset->setConstrainType(QStringLiteral("file size"));
        preset->setDimensionUnit(QStringLiteral("kilobyte"));
        preset->setDimension2(Decimal(limitKilobytes));
    }
    QTimer wake; // wakes the waiting loop below, whose condition worker threads change
    wake.start(1);
    QTemporaryDir out;
    const auto start = std::chrono::steady_clock::now();
    QList<ImageObjectPtr> images;
    for (const QString& path : photos) {
        images << ImageObject::create(path);
        // Every group on Auto: the analysis of the load decides the whole processing.
        if (const auto settings = images.last()->settings(); settings && settings->processingPreset())
            settings->processingPreset()->configureFullAuto();
    }
    processor->loadOriginalImages(QList<BatchImagePtr>(images.begin(), images.end()));
    engine.processUnfinishedImages(images);
    engine.exportImages(
        images, out.path(), std::nullopt, preset, FileOverwriteGenerateUnique | FileOverwriteDontAsk);
    ready = 0;
    while (engine.isExportInProgress()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (ready == 0 && ExportEngine::unfinishedImagesWithinImages(images).isEmpty())
            ready = secondsSince(start);
    }
    const double wall = secondsSince(start);
    written = engine.outputFileMap().size();
    // The export engine keeps the run's photos until the next export, which would free their
    // pictures on the GUI thread while the next run's first loads finish and wait for it to
    // be counted: they leave memory here, outside the runs (the working buffers among them
    // go back to their pool, as when photos are closed).
    for (const ImageObjectPtr& image : images)
        image->releaseImageData();
    return wall;
}

// A copy of a bench photo enlarged to 6000 x 4000 (24 MP) in folder, made once.
QString enlargedPhoto(const QString& source, const QString& folder)
{
    const QString large = QStringLiteral("%1/24mp-%2.jpg").arg(folder, QFileInfo(source).completeBaseName());
    if (!QFile::exists(large))
        QImage(source)
            .scaled(6000, 4000, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .save(large, "JPEG", 90);
    return large;
}

// One run of the pipeline over photos and then of the floor on the same photos
// (floorProcesses pipelines at once, one per core when 0), noted in runs. Cores busy
// is the process's user plus system time over the wall time and the cores; kernel
// share is the system part of that time. Returns the pipeline's wall seconds and
// sets ready to when every photo had its final image.
double measurePipeline(benchmark::State& state, const QStringList& photos, BatchRuns& runs, qint64& written,
    double& ready, int floorProcesses = 0)
{
    rusage before {}, after {};
    getrusage(RUSAGE_SELF, &before);
    const double stolenBefore = stolenSeconds();
    const double wall = runPipeline(photos, ready, written);
    const double stolen = stolenSeconds() - stolenBefore;
    getrusage(RUSAGE_SELF, &after);
    const double user = cpuSeconds(after.ru_utime) - cpuSeconds(before.ru_utime);
    const double sys = cpuSeconds(after.ru_stime) - cpuSeconds(before.ru_stime);
    QTemporaryDir floorOut;
    bool failed = false;
    const double floor = parallelDecodeEncodeFloor(photos, floorOut.path(), failed, floorProcesses);
    if (failed)
        state.SkipWithError("djpeg | cjpeg failed");
    if (written != photos.size())
        state.SkipWithError("not every photo was written");
    runs.pipeline.push_back(wall);
    runs.floor.push_back(floor);
    runs.coresBusy.push_back((user + sys) / wall / QThread::idealThreadCount());
    runs.kernelShare.push_back(user + sys > 0 ? sys / (user + sys) : 0);
    runs.stolen.push_back(stolen / wall / QThread::idealThreadCount());
    state.SetIterationTime(wall);
    state.counters["floor_s"] = floor;
    state.counters["ratio"] = wall / floor;
    state.counters["cores_busy"] = runs.coresBusy.back();
    state.counters["kernel_share"] = runs.kernelShare.back();
    state.counters["stolen"] = runs.stolen.back();
    return wall;
}

// The pipeline on a batch of argument 0 photos, then the parallel floor on the
// same photos. The time reported is the pipeline's alone.
void BM_Pipeline(benchmark::State& state)
{
    const int count = int(state.range(0));
    static QTemporaryDir copies;
    const QStringList photos = benchBatch(count, copies.path());
    qint64 written = 0;
    for (auto _ : state) {
        double ready = 0;
        const double wall = measurePipeline(state, photos, batchRuns()[count], written, ready);
        state.counters["export_s"] = wall - ready; // after the last final image
        if (count == benchPhotos().size()) {
            wallSeconds()["pipeline"] = wall;
            wallSeconds()["processed"] = ready;
        }
    }
    state.counters["photos"] = double(photos.size());
    state.counters["written"] = double(written);
}
BENCHMARK(BM_Pipeline)
    ->Arg(int(benchPhotos().size()))
    ->Arg(64)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

BatchRuns& onePhotoRuns()
{
    static BatchRuns runs;
    return runs;
}

// One 24 MP photo alone through the pipeline on all cores (a bench photo enlarged to
// 6000 x 4000, as in the memory runs), then its own decode plus encode
// (djpeg | cjpeg -quality 90, one pipeline).
void BM_PipelineOnePhoto(benchmark::State& state)
{
    static QTemporaryDir copies;
    if (benchPhotos().isEmpty()) {
        state.SkipWithError("no bench photos");
        return;
    }
    const QStringList photos { enlargedPhoto(benchPhotos().first(), copies.path()) };
    qint64 written = 0;
    for (auto _ : state) {
        double ready = 0;
        measurePipeline(state, photos, onePhotoRuns(), written, ready, 1);
        state.counters["export_s"] = onePhotoRuns().pipeline.back() - ready;
    }
}
BENCHMARK(BM_PipelineOnePhoto)->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kSecond);

// A batch for the memory runs: the bench photos repeated, every eighth of them a copy
// enlarged to 6000 x 4000 (24 MP). The enlarged pictures are made once per bench photo.
QStringList memoryBatch(int count, const QString& folder)
{
    const QStringList& photos = benchPhotos();
    QStringList batch;
    for (int i = 0; i < count && !photos.isEmpty(); ++i) {
        const QString& source = photos.at(i % photos.size());
        const QString name = QFileInfo(source).completeBaseName();
        const QString target = QStringLiteral("%1/%2-%3.jpg").arg(folder).arg(i, 3, 10, QChar('0')).arg(name);
        if (!QFile::exists(target)) {
            if (i % 8 == 7) {
                QFile::copy(enlargedPhoto(source, folder), target);
            } else {
                QFile::copy(source, target);
            }
        }
        batch << target;
    }
    return batch;
}

// The process's peak resident memory since the last reset, in megabytes.
double peakResidentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

void resetPeakResident()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

struct MemoryRun {
    int photos = 0;
    double wall = 0, floor = 0, peakMB = 0, cachePeakMB = 0;
};
std::vector<MemoryRun>& memoryRuns()
{
    static std::vector<MemoryRun> runs;
    return runs;
}

// The pipeline on a batch of argument 0 photos with some of 24 MP, within the memory
// budget of pictures: its wall time and the process's peak resident memory, then the
// parallel floor on the same photos.
void BM_PipelineMemory(benchmark::State& state)
{
    const int count = int(state.range(0));
    static QTemporaryDir copies;
    const QStringList photos = memoryBatch(count, copies.path());
    for (auto _ : state) {
        resetPeakResident();
        ImageMemoryCache::shared().resetPeak();
        double ready = 0;
        qint64 written = 0;
        const double wall = runPipeline(photos, ready, written);
        const double peak = peakResidentMegabytes();
        const double cachePeak = double(ImageMemoryCache::shared().peakResidentBytes()) / double(1 << 20);
        QTemporaryDir floorOut;
        bool failed = false;
        const double floor = parallelDecodeEncodeFloor(photos, floorOut.path(), failed);
        if (failed || written != photos.size())
            state.SkipWithError("not every photo was written");
        memoryRuns().push_back({ count, wall, floor, peak, cachePeak });
        state.SetIterationTime(wall);
        state.counters["peak_rss_MB"] = peak;
        state.counters["floor_s"] = floor;
        state.counters["s_per_photo"] = wall / count;
    }
}
BENCHMARK(BM_PipelineMemory)
    ->Arg(16)
    ->Arg(64)
    ->Arg(256)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// The pipeline on argument 0 photos (the bench photos repeated) exporting with a
// file-size limit of argument 1 kilobytes (0: none), where every photo's size is
// searched by trial encodes.
void BM_PipelineWithFileSizeLimit(benchmark::State& state)
{
    static QTemporaryDir copies;
    const QStringList photos = benchBatch(int(state.range(0)), copies.path());
    qint64 written = 0;
    for (auto _ : state) {
        double ready = 0;
        const double wall = runPipeline(photos, ready, written, int(state.range(1)));
        state.SetIterationTime(wall);
        state.counters["export_s"] = wall - ready; // after the last final image
    }
    state.counters["written"] = double(written);
}
BENCHMARK(BM_PipelineWithFileSizeLimit)
    ->Args({ 40, 0 })
    ->Args({ 40, 200 })
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

void BM_DecodeEncodeFloor(benchmark::State& state)
{
    for (auto _ : state) {
        QTemporaryDir out;
        const auto start = std::chrono::steady_clock::now();
        int n = 0;
        for (const QString& path : benchPhotos()) {
            const QString target = out.filePath(QStringLiteral("%1.jpg").arg(n++));
            if (!run("/bin/sh", { "-c", "djpeg \"$1\" | cjpeg -quality 90 > \"$2\"", "sh", path, target }))
                state.SkipWithError("djpeg | cjpeg failed");
        }
        wallSeconds()["floor"] = secondsSince(start);
    }
}
BENCHMARK(BM_DecodeEncodeFloor)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

void BM_ImageMagickAutoLevelGamma(benchmark::State& state)
{
    for (auto _ : state) {
        QTemporaryDir out;
        const auto start = std::chrono::steady_clock::now();
        int n = 0;
        for (const QString& path : benchPhotos()) {
            const QString target = out.filePath(QStringLiteral("%1.jpg").arg(n++));
            if (!run("/usr/bin/convert", { path, "-auto-level", "-auto-gamma", "-quality", "90", target }))
                state.SkipWithError("convert failed");
        }
        wallSeconds()["imagemagick"] = secondsSince(start);
    }
}
BENCHMARK(BM_ImageMagickAutoLevelGamma)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    OffscreenBenchApplication app(argc, argv);
    // The budget of pictures may be given in megabytes (on a shared machine, for example).
    if (const int mb = qEnvironmentVariableIntValue("GLM_BENCH_IMAGE_MEMORY_MB"); mb > 0)
        ImageMemoryCache::shared().setCapacity(uint64_t(mb) << 20);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Minimum and median of each figure of a batch's runs.
    struct Figures {
        std::pair<double, double> pipeline, floor, ratio, coresBusy, kernelShare, stolen;
    };
    auto figures = [](const BatchRuns& runs) {
        auto minMedian = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            return std::pair { v.front(), v[v.size() / 2] };
        };
        std::vector<double> ratios;
        for (size_t i = 0; i < runs.pipeline.size(); ++i)
            ratios.push_back(runs.pipeline[i] / runs.floor[i]);
        return Figures { minMedian(runs.pipeline), minMedian(runs.floor), minMedian(ratios),
            minMedian(runs.coresBusy), minMedian(runs.kernelShare), minMedian(runs.stolen) };
    };
    for (const auto& [count, runs] : batchRuns()) {
        const Figures f = figures(runs);
        std::printf("%d photos, min / median of %zu runs: pipeline %.2f / %.2f s, parallel floor "
                    "(djpeg | cjpeg -quality 90, %d processes at once) %.2f / %.2f s\n",
            count, runs.pipeline.size(), f.pipeline.first, f.pipeline.second, QThread::idealThreadCount(),
            f.floor.first, f.floor.second);
        std::printf(
            "  pipeline / parallel floor: %.2f / %.2f (target at most 2.0); cores busy %.0f / %.0f %% "
            "(target at least 90); kernel share %.1f / %.1f %% (target under 5); taken by the host's "
            "other guests %.0f / %.0f %% of the cores\n",
            f.ratio.first, f.ratio.second, 100 * f.coresBusy.first, 100 * f.coresBusy.second,
            100 * f.kernelShare.first, 100 * f.kernelShare.second, 100 * f.stolen.first,
            100 * f.stolen.second);
    }
    if (const BatchRuns& runs = onePhotoRuns(); !runs.pipeline.empty()) {
        const Figures f = figures(runs);
        std::printf(
            "one 24 MP photo alone, min / median of %zu runs: pipeline %.2f / %.2f s, its decode plus "
            "encode (djpeg | cjpeg -quality 90) %.2f / %.2f s\n",
            runs.pipeline.size(), f.pipeline.first, f.pipeline.second, f.floor.first, f.floor.second);
        std::printf(
            "  pipeline / decode plus encode: %.2f / %.2f (target at most 3.0); cores busy %.0f / %.0f "
            "%%; kernel share %.1f / %.1f %%\n",
            f.ratio.first, f.ratio.second, 100 * f.coresBusy.first, 100 * f.coresBusy.second,
            100 * f.kernelShare.first, 100 * f.kernelShare.second);
    }
    if (!memoryRuns().empty()) {
        std::printf("memory budget of pictures %.0f MB, %d workers; every eighth photo 24 MP:\n",
            double(ImageMemoryCache::shared().capacity()) / double(1 << 20), QThread::idealThreadCount());
        for (const MemoryRun& r : memoryRuns())
            std::printf("  %d photos: pipeline %.2f s (%.3f s per photo), parallel floor %.2f s, ratio %.2f, "
                        "peak resident %.0f MB (of it decoded pictures %.0f MB)\n",
                r.photos, r.wall, r.wall / r.photos, r.floor, r.wall / r.floor, r.peakMB, r.cachePeakMB);
    }
    const auto& t = wallSeconds();
    if (t.count("pipeline") && t.count("floor") && t.count("imagemagick")) {
        std::printf("pipeline %.2f s, djpeg | cjpeg %.2f s, ImageMagick %.2f s (%lld photos)\n",
            t.at("pipeline"), t.at("floor"), t.at("imagemagick"),
            static_cast<long long>(benchPhotos().size()));
        std::printf(
            "  of which import, analysis and processing until the last final image %.2f s, export %.2f s\n",
            t.at("processed"), t.at("pipeline") - t.at("processed"));
        std::printf("pipeline / decode-plus-encode floor: %.2f (target at most 1.5)\n",
            t.at("pipeline") / t.at("floor"));
        std::printf(
            "pipeline / ImageMagick: %.2f (target at most 0.25)\n", t.at("pipeline") / t.at("imagemagick"));
    }
    OffscreenBenchApplication::settle();
    return 0;
}
