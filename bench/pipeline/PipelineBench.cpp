// The whole pipeline on the real photo batch: every photo imported as a photo
// document, analysed and fully processed with its automatic settings on all
// cores, then exported as JPEG at quality 90 through the export worker. Beside
// it, in the same run and on the same photos, the floor of decoding and
// encoding each photo one after another (djpeg | cjpeg -quality 90) and
// ImageMagick's automatic levels and gamma at the same quality. Prints the
// three wall times and the pipeline's ratio to each.
#include "documents/ImageObject.h"
#include "export/BatchProcessor.h"
#include "export/ExportEngine.h"
#include "platform/defaults/UserDefaults.h"
#include "presets/ExportPreset.h"
#include "presets/ImageSettings.h"
#include "presets/ProcessingPreset.h"
#include "support/BenchPhotos.h"

#include <QApplication>
#include <QDirIterator>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <map>

namespace {

std::map<std::string, double>& wallSeconds()
{
    static std::map<std::string, double> times;
    return times;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool run(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

void BM_Pipeline(benchmark::State& state)
{
    ExportEngine& engine = ExportEngine::sharedExportEngine();
    BatchProcessor* processor = BatchProcessor::sharedBatchProcessor();
    UserDefaults::standard().setValue("numberUsedProcessorCores", qint64(QThread::idealThreadCount()));
    UserDefaults::standard().setValue("exportPreserveOriginalFileCreationDate", false);
    ExportPresetPtr preset = ExportEngine::defaultExportConfiguration();
    preset->setJpegQuality(Decimal(90));
    QTimer wake; // wakes the waiting loop below, whose condition worker threads change
    wake.start(1);
    qint64 written = 0;
    for (auto _ : state) {
        QTemporaryDir out;
        const auto start = std::chrono::steady_clock::now();
        QList<ImageObjectPtr> images;
        for (const QString& path : benchPhotos()) {
            images << ImageObject::create(path);
            // Every group on Auto: the analysis of the load decides the whole processing.
            if (const auto settings = images.last()->settings(); settings && settings->processingPreset())
                settings->processingPreset()->configureFullAuto();
        }
        processor->loadOriginalImages(QList<BatchImagePtr>(images.begin(), images.end()));
        engine.processUnfinishedImages(images);
        engine.exportImages(
            images, out.path(), std::nullopt, preset, FileOverwriteGenerateUnique | FileOverwriteDontAsk);
        // Also noted: when every photo had its final image, which splits the time
        // into import and processing, and the export worker's writing.
        double ready = 0;
        while (engine.isExportInProgress()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (ready == 0 && ExportEngine::unfinishedImagesWithinImages(images).isEmpty())
                ready = secondsSince(start);
        }
        wallSeconds()["pipeline"] = secondsSince(start);
        wallSeconds()["processed"] = ready;
        written = engine.outputFileMap().size();
        images.clear();
    }
    state.counters["photos"] = double(benchPhotos().size());
    state.counters["written"] = double(written);
}
BENCHMARK(BM_Pipeline)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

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
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    UserDefaults::standard().setStorageFile(dir.filePath("defaults.conf"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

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
    // Let the batch processor's last delayed passes report before the application goes.
    QEventLoop settle;
    QTimer::singleShot(1000, &settle, &QEventLoop::quit);
    settle.exec();
    return 0;
}
