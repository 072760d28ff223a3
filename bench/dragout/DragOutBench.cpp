// Photos dragged out of the browser: the time from a destination's first request
// for the file list to the answer, for 1 and 10 processed photos of the real batch,
// beside the export engine's own directory export of the same photos in the same
// run. Prints each drag's ratio to its export.
#include "app/AppController.h"
#include "app/ImagesArrayController.h"
#include "documents/ImageObject.h"
#include "export/BatchProcessor.h"
#include "export/ExportEngine.h"
#include "platform/defaults/UserDefaults.h"
#include "support/BenchPhotos.h"
#include "views/BrowserDragMimeData.h"
#include "views/ImageBrowserView.h"
#include "views/ImageBrowserViewController.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>

namespace {

constexpr int kMostPhotos = 10;

// The browser of an application controller showing the first photos of the batch,
// all processed once.
struct Browser {
    AppController app;
    ImageBrowserViewController controller;
    QList<ImageObjectPtr> photos;
    bool ready = false;

    Browser()
    {
        AppController::registerDefaults();
        UserDefaults::standard().setValue("numberUsedProcessorCores", qint64(QThread::idealThreadCount()));
        UserDefaults::standard().setValue("exportPreserveOriginalFileCreationDate", false);
        for (const QString& path : benchPhotos().mid(0, kMostPhotos))
            photos << ImageObject::create(path);
        if (photos.size() < kMostPhotos)
            return;
        app.setPhotoSinks([](const QList<ImageObjectPtr>&) {}, [](const QList<ImageObjectPtr>&) {});
        app.imagesArrayController()->addObjects(photos);
        controller.setAppController(&app);
        controller.view()->setImages(photos);
        BatchProcessor::sharedBatchProcessor()->loadOriginalImages(
            QList<BatchImagePtr>(photos.begin(), photos.end()));
        ExportEngine::sharedExportEngine().processUnfinishedImages(photos);
        QTimer wake; // the condition below changes on worker threads
        wake.start(5);
        while (!ExportEngine::unfinishedImagesWithinImages(photos).isEmpty())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        ready = true;
    }
    void select(int count)
    {
        BrowserIndexSet indexes;
        for (int i = 0; i < count; ++i)
            indexes.insert(i);
        controller.view()->selectIndexesExtend(indexes, false);
    }
};

Browser& browser()
{
    static Browser b;
    return b;
}

void BM_DragOutFileList(benchmark::State& state)
{
    const int n = int(state.range(0));
    Browser& b = browser();
    if (!b.ready) {
        state.SkipWithError("the photo batch is missing");
        return;
    }
    b.select(n);
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<BrowserDragMimeData> data(b.controller.view()->createDragMimeData());
        state.ResumeTiming();
        const QList<QUrl> files = data->urls();
        state.PauseTiming();
        if (files.size() != n)
            state.SkipWithError("not every photo was written");
        if (!files.isEmpty())
            QDir(QFileInfo(files.first().toLocalFile()).path()).removeRecursively();
        state.ResumeTiming();
    }
    state.counters["photos"] = n;
}
BENCHMARK(BM_DragOutFileList)->Arg(1)->Iterations(30)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DragOutFileList)->Arg(kMostPhotos)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EngineDirectoryExport(benchmark::State& state)
{
    const int n = int(state.range(0));
    Browser& b = browser();
    if (!b.ready) {
        state.SkipWithError("the photo batch is missing");
        return;
    }
    const QList<ImageObjectPtr> photos = b.photos.mid(0, n);
    ExportEngine& engine = ExportEngine::sharedExportEngine();
    for (auto _ : state) {
        state.PauseTiming();
        auto out = std::make_unique<QTemporaryDir>();
        bool done = false;
        qsizetype written = 0;
        state.ResumeTiming();
        engine.exportImages(photos, out->path(), [&](const QMap<QString, QString>& map, const QStringList&) {
            written = map.size();
            done = true;
        });
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.PauseTiming();
        if (written != n)
            state.SkipWithError("not every photo was written");
        out.reset();
        state.ResumeTiming();
    }
    state.counters["photos"] = n;
}
BENCHMARK(BM_EngineDirectoryExport)->Arg(1)->Iterations(30)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EngineDirectoryExport)
    ->Arg(kMostPhotos)
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

class RecordingReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> times; // milliseconds of real time per iteration, by name and count
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            times[run.run_name.function_name + "/" + run.run_name.args] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    UserDefaults::standard().setStorageFile(dir.filePath("defaults.conf"));
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const int n : { 1, kMostPhotos }) {
        const std::string suffix = "/" + std::to_string(n);
        const auto drag = reporter.times.find("BM_DragOutFileList" + suffix);
        const auto engine = reporter.times.find("BM_EngineDirectoryExport" + suffix);
        if (drag != reporter.times.end() && engine != reporter.times.end() && engine->second > 0)
            std::printf(
                "%d photo(s): drag-out %.1f ms, directory export %.1f ms, ratio %.3f (target at most 1.1)\n",
                n, drag->second, engine->second, drag->second / engine->second);
    }
    benchmark::Shutdown();
    QEventLoop settle;
    QTimer::singleShot(1000, &settle, &QEventLoop::quit);
    settle.exec();
    return 0;
}
