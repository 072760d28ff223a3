// The manual adjustments panel open beside a 6000 x 4000 photo in a 1920 x 1080 final
// view: from one slider step to the photo's new preview thumbnail and to the new
// fast-preview part on screen, beside the photo's decode and the engine's bare
// processing of the thumbnail and of the visible part in the same run; and the
// GUI thread's longest stall during a one-second drag.
#include "app/AppController.h"
#include "app/UndoManager.h"
#include "documents/ImageObject.h"
#include "engine/Image.h"
#include "engine/ImageProcessor.h"
#include "graphics/BitmapFunctions.h"
#include "panels/PanelAdjustmentsManualController.h"
#include "platform/defaults/UserDefaults.h"
#include "presets/ImageSettings.h"
#include "presets/ProcessingPreset.h"
#include "views/ImageViewController.h"
#include "views/ImageViewFast.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QSlider>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <memory>

namespace {

// Drives a real panel and preview without a display and times what follows a slider step. main
// prepares a temporary photo, loads it, connects the view controller and the panel to it, and
// hands them to the benchmarks through the globals below. The slider steps change the photo's
// settings, and the engine baselines read those settings when they start, so they run with
// whatever the earlier steps left. Benchmarks that move the slider wait for the fast preview to go
// idle before they go on, since a late result would otherwise be counted against the next step.
const char* kSourcePhoto = "/usr/share/backgrounds/mate/abstract/Elephants_5640x3172.jpg";
const QSize kView(1920, 1080);

QString g_path;
ImageObjectPtr g_photo;
// This and g_panel point at locals of main, valid from their assignment there until they are reset
// at its end.
ImageViewController* g_controller = nullptr;
PanelAdjustmentsManualController* g_panel = nullptr;
int g_direction = 1;

// The cast gives null when the final view is of another class; main turns the fast preview mode on
// before any benchmark calls this.
ImageViewFast* fastView()
{
    return qobject_cast<ImageViewFast*>(g_controller->finalImageView());
}

// One step of the exposure slider as a key press makes it.
void sliderStep()
{
    QSlider* slider = g_panel->slider("exposure");
    // Turns around only at the ends: from 40 the steps go down until -40 is reached, then up
    // again, so a long run does not get stuck at a limit of the slider.
    if (slider->value() >= 40)
        g_direction = -1;
    else if (slider->value() <= -40)
        g_direction = 1;
    // Unlike setValue, triggerAction also emits actionTriggered, as real input does.
    slider->triggerAction(
        g_direction > 0 ? QAbstractSlider::SliderSingleStepAdd : QAbstractSlider::SliderSingleStepSub);
}

// Keeps the GUI thread's events running until done holds, and returns the seconds since start.
// There is no time limit, so done must be a condition that the step is sure to bring about.
template <typename Done> double waitFor(const std::chrono::steady_clock::time_point& start, Done done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// arg 0: until the new preview thumbnail; 1: until the new fast-preview part is shown.
void SliderStepTo(benchmark::State& state)
{
    ImageViewFast* view = fastView();
    for (auto _ : state) {
        // A QImage's cache key changes when its content is replaced, so comparing keys detects a
        // new picture without comparing pixels. Both keys are taken before the step, because the
        // step itself may already replace a picture.
        const qint64 thumbnail = g_photo->finalThumbnail().cacheKey();
        const qint64 part = view->shownImagePart().cacheKey();
        // Taken before the step, so work done directly in the slider's handlers counts too.
        const auto start = std::chrono::steady_clock::now();
        sliderStep();
        state.SetIterationTime(state.range(0) == 0
                ? waitFor(start, [&] { return g_photo->finalThumbnail().cacheKey() != thumbnail; })
                : waitFor(start, [&] { return view->shownImagePart().cacheKey() != part; }));
        // Both settle before the next step.
        g_controller->fastPreviewJob()->waitUntilIdle();
        // Handles what is still queued once the job is idle; left over, it could change a key
        // during the next pass and end that wait too early.
        QCoreApplication::processEvents();
    }
}

void DecodePhoto(benchmark::State& state)
{
    for (auto _ : state) {
        ImageObjectPtr photo = ImageObject::create(g_path);
        bool loaded = false;
        // The flag is read as soon as the call returns, so this relies on the block having run by
        // then, as main does for its own load.
        photo->loadImageFromDiskWorkerWithCompletionBlock([&](bool ok) { loaded = ok; });
        benchmark::DoNotOptimize(loaded);
    }
}

// The engine alone on a picture with the photo's settings at a scale.
void engineRun(benchmark::State& state, const QImage& picture, float scale)
{
    // A copy taken once, so all passes of a run use the same settings.
    const ProcessingPresetValues values = *g_photo->settingsValues()->processing;
    GLMCPP::ProcessingPreset engine = ProcessingPreset::engineRecord(values);
    std::unique_ptr<Image> source = CreateImageRecordFromCGImage(picture);
    for (auto _ : state) {
        // Destination and processor are new in each pass, so their setup is timed along with the
        // processing. The processor keeps a pointer to the destination and, declared after it, is
        // destroyed first.
        Image destination(*source, true);
        std::unique_ptr<GLMCPP::ImageProcessor> processor(
            createImageProcessor(GLMCPP::ImageProcessorTypeSIMD, source.get(), &engine, 0));
        processor->destination = &destination;
        processor->scaleFactor = scale;
        processor->process();
        benchmark::DoNotOptimize(CreateCGImageFromImageRecord(&destination));
    }
}

void EngineOnThumbnail(benchmark::State& state)
{
    const QImage thumbnail = g_photo->originalThumbnail();
    // Thumbnail width over original width: 600 pixels of 6000 would give 0.1. Dividing as integers
    // would give 0.
    engineRun(state, thumbnail, float(thumbnail.width()) / float(g_photo->originalImageSize().width()));
}

void EngineOnVisiblePart(benchmark::State& state)
{
    engineRun(state, fastView()->createShownImagePart(), float(fastView()->shownImageScale()));
}

// A drag of one second, a slider step every 16 ms: the longest time the GUI thread
// spent between two turns of its event loop.
void DragStall(benchmark::State& state)
{
    double longest = 0;
    for (auto _ : state) {
        QElapsedTimer drag;
        drag.start();
        qint64 nextStep = 0;
        auto last = std::chrono::steady_clock::now();
        while (drag.elapsed() < 1000) {
            // At most one step per turn, with missed ones caught up later: if a turn ends at 100
            // ms while nextStep is 16, the next six quick turns each make a step, until nextStep
            // is 112.
            if (drag.elapsed() >= nextStep) {
                sliderStep();
                nextStep += 16;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            const auto now = std::chrono::steady_clock::now();
            // The gap runs from the end of the previous turn, so it holds the slider step as well
            // as the events. The maximum is kept over all iterations.
            longest = std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
        }
        g_controller->fastPreviewJob()->waitUntilIdle();
        QCoreApplication::processEvents();
    }
    state.counters["longest_stall_ms"] = longest;
}

// Manual time, because the settling after each step must stay out of the result.
BENCHMARK(SliderStepTo)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(DecodePhoto)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(EngineOnThumbnail)->Unit(benchmark::kMillisecond);
BENCHMARK(EngineOnVisiblePart)->Unit(benchmark::kMillisecond);
BENCHMARK(DragStall)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // Holds the photo and the settings file. It is declared before the objects that use them, so
    // the folder is removed after they are gone.
    QTemporaryDir dir;
    const QImage source(kSourcePhoto);
    if (source.isNull() || !dir.isValid()) {
        std::fprintf(stderr, "cannot read %s\n", kSourcePhoto);
        return 1;
    }
    g_path = dir.filePath("photo24mp.jpg");
    source.scaled(6000, 4000, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(g_path, "JPEG", 90);
    // Redirected before the defaults are registered and the controller is made, so the run works
    // on its own settings file.
    UserDefaults::standard().setStorageFile(dir.filePath("defaults.ini"));
    AppController::registerDefaults();
    AppController app;
    app.setPhotoSinks([](const QList<ImageObjectPtr>&) {}, [](const QList<ImageObjectPtr>&) {});
    g_photo = ImageObject::create(g_path);
    bool loaded = false;
    g_photo->loadImageFromDiskWorkerWithCompletionBlock([&](bool ok) { loaded = ok; });
    if (!loaded)
        return 1;
    if (!g_photo->hasPreviewThumbnailImageProcessor())
        g_photo->preparePreviewThumbnailImageProcessor();
    app.setFocusImage(g_photo);
    UndoManager undo;
    ImageViewController controller(&app);
    g_controller = &controller;
    controller.setUndoManager(&undo);
    controller.awakeFromNib();
    controller.setPreviewLayout(ImageViewController::PreviewLayoutFinal);
    QWidget* widget = controller.previewWidget();
    widget->show();
    QWidget* content = widget->findChild<QWidget*>("previewContent");
    // Adds the height the widget needs around its content: a widget of 600 with a content of 560
    // is made 1080 + 40 = 1120 high.
    widget->resize(kView.width(), kView.height() + (widget->height() - content->height()));
    QCoreApplication::processEvents();
    // Repeated because the events in between may have laid the widget out anew and changed that
    // difference.
    widget->resize(kView.width(), kView.height() + (widget->height() - content->height()));
    controller.setFastPreviewMode(true);

    // Declared last and so destroyed first, while the controller, the undo manager and app it was
    // given still exist.
    PanelAdjustmentsManualController panel;
    g_panel = &panel;
    panel.setAppController(&app);
    panel.setUndoManager(&undo);
    panel.setPreviewsController(&controller);
    panel.view()->resize(300, 1000);
    panel.view()->show();
    panel.sidePanelDidAppear(&panel);
    QElapsedTimer t;
    t.start();
    // Gives the work started by showing the panel half a second of events, so that it does not run
    // into the first measurement.
    while (t.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    controller.fastPreviewJob()->waitUntilIdle();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    panel.sidePanelDidDisappear(&panel);
    g_panel = nullptr;
    g_controller = nullptr;
    return 0;
}
