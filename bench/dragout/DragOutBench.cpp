// Photos dragged out of the browser: the time from a destination's first request
// for the file list to the answer, for 1 and 10 processed photos of the real batch,
// beside the export engine's own directory export of the same photos, timed in the
// same iterations. Prints each drag's ratio to its export.
#include "app/AppController.h"
#include "app/ImagesArrayController.h"
#include "documents/ImageObject.h"
#include "export/BatchProcessor.h"
#include "export/ExportEngine.h"
#include "platform/defaults/UserDefaults.h"
#include "support/BenchPhotos.h"
#include "support/OffscreenBench.h"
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
#include <chrono>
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

// Milliseconds per iteration of the drag and of the export, by photo count.
std::map<int, std::pair<double, double>>& results()
{
    static std::map<int, std::pair<double, double>> r;
    return r;
}

Browser& browser()
{
    static Browser b;
    return b;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The time from the first request for the file list of a drag of the photos to the answer.
double dragOutSeconds(Browser& b, int n, bool* complete)
{
    std::unique_ptr<BrowserDragMimeData> data(b.controller.view()->createDragMimeData());
    const auto start = std::chrono::steady_clock::now();
    const QList<QUrl> files = data->urls();
    const double seconds = secondsSince(start);
    *complete = files.size() == n;
    if (!files.isEmpty())
        QDir(QFileInfo(files.first().toLocalFile()).path()).removeRecursively();
    return seconds;
}

// The engine's own export of the photos into a directory, until its completion handler.
double directoryExportSeconds(const QList<ImageObjectPtr>& photos, bool* complete)
{
    QTemporaryDir out;
    bool done = false;
    qsizetype written = 0;
    const auto start = std::chrono::steady_clock::now();
    ExportEngine::sharedExportEngine().exportImages(
        photos, out.path(), [&](const QMap<QString, QString>& map, const QStringList&) {
            written = map.size();
            done = true;
        });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double seconds = secondsSince(start);
    *complete = written == photos.size();
    return seconds;
}

// Each iteration times both, in turns first, so that a drifting machine load weighs on
// both alike; the reported time is the drag's, the counters hold both and their ratio.
void BM_DragOutBesideDirectoryExport(benchmark::State& state)
{
    const int n = int(state.range(0));
    Browser& b = browser();
    if (!b.ready) {
        state.SkipWithError("the photo batch is missing");
        return;
    }
    b.select(n);
    const QList<ImageObjectPtr> photos = b.photos.mid(0, n);
    double drag = 0, exported = 0;
    bool dragFirst = true;
    for (auto _ : state) {
        bool complete = true, exportComplete = true;
        double d = 0, e = 0;
        if (dragFirst) {
            d = dragOutSeconds(b, n, &complete);
            e = directoryExportSeconds(photos, &exportComplete);
        } else {
            e = directoryExportSeconds(photos, &exportComplete);
            d = dragOutSeconds(b, n, &complete);
        }
        dragFirst = !dragFirst;
        if (!complete || !exportComplete)
            state.SkipWithError("not every photo was written");
        state.SetIterationTime(d);
        drag += d;
        exported += e;
    }
    const double iterations = double(state.iterations());
    state.counters["drag_ms"] = 1000 * drag / iterations;
    state.counters["export_ms"] = 1000 * exported / iterations;
    state.counters["ratio"] = exported > 0 ? drag / exported : 0;
    results()[n] = { 1000 * drag / iterations, 1000 * exported / iterations };
}
BENCHMARK(BM_DragOutBesideDirectoryExport)
    ->Arg(1)
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_DragOutBesideDirectoryExport)
    ->Arg(kMostPhotos)
    ->Iterations(12)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

} // namespace

int main(int argc, char** argv)
{
    OffscreenBenchApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    for (const auto& [n, times] : results())
        std::printf(
            "%d photo(s): drag-out %.1f ms, directory export %.1f ms, ratio %.3f (target at most 1.1)\n", n,
            times.first, times.second, times.second > 0 ? times.first / times.second : 0.0);
    benchmark::Shutdown();
    OffscreenBenchApplication::settle();
    return 0;
}
