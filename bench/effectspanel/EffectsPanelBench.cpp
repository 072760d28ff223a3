// The effects panel's nine thumbnails of a 6000 x 4000 focus photo, built off the
// GUI thread: from the refresh until all nine are delivered, with the longest gap
// the GUI thread's event loop saw meanwhile; beside one plain processing of the
// photo's 400 px preview thumbnail in the same run.
#include "app/AppController.h"
#include "app/ImagesArrayController.h"
#include "documents/ImageObject.h"
#include "panels/PanelEffectsController.h"
#include "platform/dispatch/SerialQueue.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

// Times the refresh of the effects panel against one reprocessing of the same photo's preview.
// Both benchmarks take their photo from a function-local static: the first call draws the picture,
// saves it as a JPEG and loads it back, and later calls return the same object. If loading fails
// the pointer stays null, and each benchmark checks it and skips with an error. The first
// benchmark spins a nested event loop until the panel's signal arrives, while the second waits
// synchronously on the photo's own serial queue.
ImageObjectPtr& benchPhoto()
{
    // Declared before the photo, so it is destroyed after it and the JPEG stays on disk as long as
    // the photo exists.
    static QTemporaryDir dir;
    static ImageObjectPtr photo = [] {
        QImage image(6000, 4000, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, 6000, 4000);
        gradient.setColorAt(0, QColor(30, 60, 140));
        gradient.setColorAt(0.5, QColor(200, 160, 90));
        gradient.setColorAt(1, QColor(40, 120, 60));
        painter.fillRect(image.rect(), gradient);
        for (int i = 0; i < 40; ++i)
            painter.fillRect(i * 150, (i * 97) % 3600, 120, 400, QColor::fromHsv((i * 37) % 360, 180, 220));
        painter.end();
        const QString path = dir.filePath(QStringLiteral("big.jpg"));
        image.save(path, "JPEG", 90);
        ImageObjectPtr p = ImageObject::create(path);
        bool loaded = false;
        // The flag is read right after this call, so the completion must have run by the time it
        // returns; otherwise the photo counts as not loaded.
        p->loadImageFromDiskWorkerWithCompletionBlock([&](bool ok) { loaded = ok; });
        return loaded ? p : nullptr;
    }();
    return photo;
}

void BM_NineEffectThumbnailsOfTheFocusPhoto(benchmark::State& state)
{
    const ImageObjectPtr photo = benchPhoto();
    if (!photo || photo->originalThumbnail().isNull()) {
        state.SkipWithError("no photo");
        return;
    }
    AppController app;
    app.imagesArrayController()->addObject(photo);
    PanelEffectsController panel;
    panel.setAppController(&app);
    app.setFocusImage(photo);
    double worstStall = 0;
    for (auto _ : state) {
        QEventLoop loop;
        // The loop is the receiver and lives for one iteration, so the connection goes with it and
        // a later signal cannot reach an old loop.
        QObject::connect(&panel, &PanelEffectsController::thumbnailsDelivered, &loop, &QEventLoop::quit);
        // A 1 ms ticker: the longest gap between its ticks is the GUI thread's longest stall.
        QElapsedTimer sinceTick;
        double stall = 0;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            stall = std::max(stall, sinceTick.nsecsElapsed() / 1e6);
            sinceTick.restart();
        });
        ticker.start(1);
        // Started before the refresh, because the ticker cannot fire until the loop runs. If
        // refreshPanel() itself blocks for 12 ms, the first tick records a gap of at least 12 ms.
        sinceTick.start();
        panel.refreshPanel();
        loop.exec();
        // Counts the stretch from the last tick to the loop's exit, which no tick has measured.
        stall = std::max(stall, sinceTick.nsecsElapsed() / 1e6);
        ticker.stop();
        worstStall = std::max(worstStall, stall);
    }
    // The maximum over the iterations of this run, not an average, so one slow refresh sets it.
    state.counters["gui_stall_max_ms"] = worstStall;
}
BENCHMARK(BM_NineEffectThumbnailsOfTheFocusPhoto)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainProcessingOfThePreviewThumbnail(benchmark::State& state)
{
    const ImageObjectPtr photo = benchPhoto();
    if (!photo || !photo->processingSerialQueue()) {
        state.SkipWithError("no photo");
        return;
    }
    // Preparation runs once, outside the timed loop, and sync() has finished it before the first
    // reprocessing starts.
    photo->processingSerialQueue()->sync([&] { photo->preparePreviewThumbnailImageProcessor(); });
    for (auto _ : state)
        photo->processingSerialQueue()->sync([&] { photo->reprocessPreviewThumbnail(); });
}
// Wall-clock time, since CPU time of the calling thread would leave out work done on other
// threads.
BENCHMARK(BM_PlainProcessingOfThePreviewThumbnail)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
