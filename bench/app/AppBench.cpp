// The document model and the main window: importing 500 paths, the longest
// time the GUI thread is kept from its events while 500 photos load and
// process, and one frame of the side-panel slide in a 1920 x 1080 window.
#include "app/AppController.h"
#include "app/ImagesArrayController.h"
#include "app/MainWindowController.h"
#include "app/ModelConnections.h"
#include "export/BatchProcessor.h"
#include "panels/SidePanel.h"
#include "platform/appkit/AlertPresenter.h"
#include "platform/defaults/UserDefaults.h"
#include "support/BenchPhotos.h"
#include "support/OffscreenBench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <memory>
#include <time.h>

namespace {

qint64 threadCpuNanoseconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Every limit alert is answered "Add more images".
class AddMore : public AlertPresenter {
public:
    AlertResponse runModal(const Alert&) override { return AlertResponse { 1, false }; }
};

QTemporaryDir& benchDir()
{
    static QTemporaryDir dir;
    return dir;
}

// 500 files of the given long edge, made from the bench photos in turn.
QStringList makePhotos(const QString& folder, int longEdge)
{
    QDir().mkpath(benchDir().filePath(folder));
    QList<QImage> sources;
    for (const QString& path : benchPhotos())
        sources << QImage(path).scaled(longEdge, longEdge, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QStringList paths;
    for (int i = 0; i < 500; ++i) {
        const QString path
            = benchDir().filePath(QStringLiteral("%1/photo-%2.jpg").arg(folder).arg(i, 3, 10, QChar('0')));
        sources[i % sources.size()].save(path, "JPEG", 90);
        paths << path;
    }
    return paths;
}

// The import itself: the walk, the file tests, the documents and their
// settings files; the photos are not loaded.
void BM_Import500Paths(benchmark::State& state)
{
    static const QStringList paths = makePhotos(QStringLiteral("small"), 64);
    AddMore answers;
    AlertPresenter* previous = AlertPresenter::install(&answers);
    AppController app;
    app.setPhotoSinks([](const QList<ImageObjectPtr>&) {}, [](const QList<ImageObjectPtr>&) {});
    for (auto _ : state) {
        app.scanImagesAtPaths(paths);
        state.PauseTiming();
        if (app.images().size() != 500)
            state.SkipWithError("not every path was imported");
        app.imagesArrayController()->removeAllObjects();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    AlertPresenter::install(previous);
    state.SetItemsProcessed(state.iterations() * paths.size());
}
BENCHMARK(BM_Import500Paths)->Unit(benchmark::kMillisecond)->UseRealTime();

// The longest gap between two turns of the GUI thread's event loop after the
// import of 500 photos (1280 px long edge) until they are loaded and
// processed, with the main window shown. Reported as max_stall_ms, with the
// number of gaps over 16 ms and the most processor time the GUI thread itself
// spent within one gap (max_busy_ms: the rest of a gap is waiting for a
// processor); the time is the whole batch.
void BM_LongestStallWhile500PhotosLoad(benchmark::State& state)
{
    static const QStringList paths = makePhotos(QStringLiteral("large"), 1280);
    AddMore answers;
    AlertPresenter* previous = AlertPresenter::install(&answers);
    double longest = 0;
    double longestBusy = 0;
    int overFrame = 0;
    for (auto _ : state) {
        AppController app;
        MainWindowController window;
        window.setAppController(&app);
        app.setMainWindowController(&window);
        ModelConnections::connectBrowserRefresh(&window);
        BatchProcessor::sharedBatchProcessor()->setStatusManager(window.statusManager());
        window.window()->resize(1920, 1080);
        window.showWindow();
        window.setUp();

        QElapsedTimer clock;
        qint64 last = 0;
        qint64 lastCpu = threadCpuNanoseconds();
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, double(now - last) / 1e6);
            if (now - last > 16000000)
                ++overFrame;
            const qint64 cpu = threadCpuNanoseconds();
            longestBusy = std::max(longestBusy, double(cpu - lastCpu) / 1e6);
            lastCpu = cpu;
            last = now;
        });
        // The import's own time is the benchmark above; the stalls are
        // counted from its end.
        app.scanImagesAtPaths(paths);
        clock.start();
        lastCpu = threadCpuNanoseconds();
        tick.start(1);
        bool processing = true;
        while (processing) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            processing = BatchProcessor::sharedBatchProcessor()->isProcessing();
        }
        tick.stop();
        BatchProcessor::sharedBatchProcessor()->setStatusManager(nullptr);
        app.setMainWindowController(nullptr);
    }
    AlertPresenter::install(previous);
    state.counters["max_stall_ms"] = longest;
    state.counters["stalls_over_16ms"] = overFrame;
    state.counters["max_busy_ms"] = longestBusy;
}
BENCHMARK(BM_LongestStallWhile500PhotosLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// One frame of the slide: the main area takes the next width of the 0.1 s
// animation and the window is painted, at 1920 x 1080.
void BM_PanelSlideFrame(benchmark::State& state)
{
    AppController app;
    MainWindowController window;
    window.setAppController(&app);
    app.setMainWindowController(&window);
    window.window()->resize(1920, 1080);
    window.showWindow();
    window.setUp();
    QCoreApplication::processEvents();
    QWidget* container = window.mainViewsContainer();
    const QRect full = container->geometry();
    const int panelWidth = window.panelPresetsController()->view()->width();
    int step = 0;
    for (auto _ : state) {
        // Six frames of 16 ms cover the 100 ms slide, there and back.
        const int frame = step++ % 12;
        const int phase = frame < 6 ? frame : 11 - frame;
        QRect r = full;
        r.setWidth(full.width() - panelWidth * phase / 5);
        container->setGeometry(r);
        window.window()->repaint();
    }
    container->setGeometry(full);
    app.setMainWindowController(nullptr);
}
BENCHMARK(BM_PanelSlideFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    OffscreenBenchApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    OffscreenBenchApplication::settle();
    return 0;
}
