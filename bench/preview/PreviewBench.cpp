// The preview on a 24-megapixel photo in a 1920 x 1080 final view: the time from one
// adjustment change to the re-processed visible part on screen, at the fit and at
// actual pixels, beside the engine's own processing of that part in the same run;
// repaints while zooming and panning with the zoomed cache built and pending; and the
// cache's rebuild.
#include "app/AppController.h"
#include "documents/ImageObject.h"
#include "engine/Image.h"
#include "engine/ImageProcessor.h"
#include "graphics/BitmapFunctions.h"
#include "platform/defaults/UserDefaults.h"
#include "presets/ImageSettings.h"
#include "presets/ProcessingPreset.h"
#include "views/ImageView.h"
#include "views/ImageViewController.h"
#include "views/ImageViewFast.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <memory>

namespace {

const char* kSourcePhoto = "/usr/share/backgrounds/mate/abstract/Elephants_5640x3172.jpg";
const QSize kView(1920, 1080);

ImageObjectPtr g_photo;
AppController* g_app = nullptr;
ImageViewController* g_controller = nullptr;
int g_exposure = 0;

void setZoom(double zoom)
{
    g_controller->setZoomFactor(zoom);
    // Let the part of the new zoom be built and shown before measuring.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 400)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    g_controller->fastPreviewJob()->waitUntilIdle();
    QCoreApplication::processEvents();
}

ImageViewFast* fastView()
{
    return qobject_cast<ImageViewFast*>(g_controller->finalImageView());
}

// From one exposure change to the processed part of that change on the view.
void FastPreviewLatency(benchmark::State& state)
{
    setZoom(double(state.range(0)));
    ImageViewFast* view = fastView();
    for (auto _ : state) {
        const qint64 before = view->shownImagePart().cacheKey();
        const auto start = std::chrono::steady_clock::now();
        {
            std::lock_guard lock(g_photo->mutex());
            g_photo->settingsObject()->processingPreset()->setExposure(Decimal((++g_exposure % 40) - 20));
        }
        g_photo->updateImageFromSettingsRefreshingAuto(false);
        while (view->shownImagePart().cacheKey() == before)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["part_px"] = double(view->shownImagePart().width()) * view->shownImagePart().height();
}

// The engine alone on the same visible part with the same settings.
void EngineOnVisiblePart(benchmark::State& state)
{
    setZoom(double(state.range(0)));
    ImageViewFast* view = fastView();
    const QImage part = view->createShownImagePart();
    const ProcessingPresetValues values = *g_photo->settingsValues()->processing;
    GLMCPP::ProcessingPreset engine = ProcessingPreset::engineRecord(values);
    std::unique_ptr<Image> source = CreateImageRecordFromCGImage(part);
    for (auto _ : state) {
        Image destination(*source, true);
        std::unique_ptr<GLMCPP::ImageProcessor> processor(
            createImageProcessor(GLMCPP::ImageProcessorTypeSIMD, source.get(), &engine, 0));
        processor->destination = &destination;
        processor->scaleFactor = float(view->shownImageScale());
        processor->process();
        benchmark::DoNotOptimize(CreateCGImageFromImageRecord(&destination));
    }
}

// A plain preview view of the photo, for the repaint figures.
struct RepaintView {
    RepaintView()
    {
        view.resize(kView);
        view.setImage(g_photo->originalImage());
        view.show();
        canvas = QImage(kView, QImage::Format_RGB32);
    }
    void paint() { view.render(&canvas); }
    ImageView view;
    QImage canvas;
};

// arg 0: zoom in hundredths; arg 1: 1 with the cache built, 0 while it is pending.
void ZoomRepaint(benchmark::State& state)
{
    RepaintView r;
    const double zoom = state.range(0) / 100.0;
    const bool built = state.range(1) != 0;
    int step = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A zoom step, then (when asked) the rest after which the cache is built.
        r.view.setZoomFactor(zoom + ((++step % 2) ? 0.01 : 0.0));
        if (built)
            r.view.rebuildZoomedCache();
        state.ResumeTiming();
        r.paint();
    }
}

void PanRepaint(benchmark::State& state)
{
    RepaintView r;
    r.view.setZoomFactor(state.range(0) / 100.0);
    r.view.rebuildZoomedCache();
    const bool built = state.range(1) != 0;
    int step = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Within the cache's margin it stays built; a long pan leaves it pending.
        r.view.moveImageByDelta((++step % 2) ? (built ? 20 : 1500) : (built ? -20 : -1500), 0);
        state.ResumeTiming();
        r.paint();
    }
}

void ZoomedCacheRebuild(benchmark::State& state)
{
    RepaintView r;
    r.view.setZoomFactor(state.range(0) / 100.0);
    for (auto _ : state)
        r.view.rebuildZoomedCache();
}

BENCHMARK(FastPreviewLatency)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(EngineOnVisiblePart)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ZoomRepaint)->Args({ 0, 1 })->Args({ 50, 1 })->Args({ 50, 0 })->Unit(benchmark::kMillisecond);
BENCHMARK(PanRepaint)
    ->Args({ 50, 1 })
    ->Args({ 50, 0 })
    ->Args({ 100, 1 })
    ->Args({ 100, 0 })
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ZoomedCacheRebuild)->Arg(0)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTemporaryDir dir;
    const QImage source(kSourcePhoto);
    if (source.isNull() || !dir.isValid()) {
        std::fprintf(stderr, "cannot read %s\n", kSourcePhoto);
        return 1;
    }
    // A 6000 x 4000 photo made from a real one, so the engine meets real content.
    const QString path = dir.filePath("photo24mp.jpg");
    source.scaled(6000, 4000, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(path, "JPEG", 90);
    UserDefaults::standard().setStorageFile(dir.filePath("defaults.ini"));
    AppController::registerDefaults();
    AppController app;
    app.setPhotoSinks([](const QList<ImageObjectPtr>&) {}, [](const QList<ImageObjectPtr>&) {});
    g_app = &app;
    g_photo = ImageObject::create(path);
    bool loaded = false;
    g_photo->loadImageFromDiskWorkerWithCompletionBlock([&](bool ok) { loaded = ok; });
    if (!loaded)
        return 1;
    app.setFocusImage(g_photo);
    ImageViewController controller(&app);
    g_controller = &controller;
    controller.awakeFromNib();
    controller.setPreviewLayout(ImageViewController::PreviewLayoutFinal);
    QWidget* widget = controller.previewWidget();
    widget->show();
    QWidget* content = widget->findChild<QWidget*>("previewContent");
    widget->resize(kView.width(), kView.height() + (widget->height() - content->height()));
    QCoreApplication::processEvents();
    widget->resize(kView.width(), kView.height() + (widget->height() - content->height()));
    controller.setFastPreviewMode(true);
    setZoom(0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_controller = nullptr;
    return 0;
}
