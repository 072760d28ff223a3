// Photo actions on a large selection: pasting copied settings onto 500 small
// photos and duplicating them, the GUI thread's time until control returns
// (the processing they cause is queued, not awaited), beside one relayout of
// the browser with those photos in the same run.
#include "app/AppController.h"
#include "app/ImagesArrayController.h"
#include "app/MainWindowController.h"
#include "dialogs/CopyImageSettingsWindowController.h"
#include "presets/ImageSettings.h"
#include "presets/ProcessingPreset.h"
#include "views/ImageBrowserView.h"
#include "views/ImageBrowserViewController.h"

#include <QApplication>
#include <QImage>
#include <QMainWindow>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// 500 loaded 48 x 32 photos.
QList<ImageObjectPtr> smallPhotos(const QTemporaryDir& dir)
{
    QImage image(48, 32, QImage::Format_RGB32);
    image.fill(QColor(120, 90, 60));
    // One file serves all 500 photos: each pass of the loop creates its own object from the same
    // path, so the folder must outlive them.
    const QString path = dir.filePath(QStringLiteral("small.jpg"));
    image.save(path, "JPEG", 90);
    QList<ImageObjectPtr> photos;
    for (int i = 0; i < 500; ++i) {
        ImageObjectPtr photo = ImageObject::create(path);
        photo->loadImageFromDiskWorkerWithCompletionBlock([](bool) {});
        photos.append(photo);
    }
    return photos;
}

// Members are destroyed in reverse order: the photos first, then the window, the controller, and
// last the folder holding their file.
struct Scene {
    QTemporaryDir dir;
    AppController app;
    MainWindowController window;
    QList<ImageObjectPtr> photos;

    Scene()
    {
        app.setPhotoSinks([](const QList<ImageObjectPtr>&) {}, [](const QList<ImageObjectPtr>&) {});
        window.setAppController(&app);
        app.setMainWindowController(&window);
        window.setTipRequester([](qint32, bool, double) {});
        window.window()->resize(1920, 1080);
        window.showWindow();
        window.setUp();
        photos = smallPhotos(dir);
        app.imagesArrayController()->addObjects(photos);
        // The clipboard: the exposure of the first photo.
        app.imagesArrayController()->setSelectedObjects({ photos.first() });
        // The copy takes its settings from the selection, so the single photo has to be selected
        // before this call.
        app.copySelectedImageSettingsForPresetCreation(false, nullptr);
        CopyImageSettingsWindowController* d = app.copyImageSettingsWindowController();
        // This goes before setFlag, so that the Exposure flag set next holds whatever checkAll did
        // to it.
        d->checkAll(nullptr);
        d->setFlag(CopySettingsRules::Exposure, true);
        // closePanel takes a sender; a bare object with tag 1 plays that part, so no real button
        // has to be clicked.
        QObject ok;
        ok.setProperty("tag", 1);
        d->closePanel(&ok);
        app.imagesArrayController()->setSelectedObjects(photos);
    }
    // The body runs before the members are destroyed, so the controller lets go of the window
    // while both still exist.
    ~Scene() { app.setMainWindowController(nullptr); }
};

void BM_PasteOnto500(benchmark::State& state)
{
    // The library may call this function several times while it settles the iteration count; each
    // call builds a new scene, outside the timed loop.
    Scene s;
    int exposure = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The value differs from the previous round's, so no paste repeats the one before: 1, 2,
        // up to 49, then 0 at the 50th round and 1 again.
        s.app.copiedImageSettings()->processingPreset()->setExposure(++exposure % 50);
        // Events left over from the previous paste are handled here, while the clock is stopped.
        QCoreApplication::processEvents();
        s.app.imagesArrayController()->setSelectedObjects(s.photos);
        state.ResumeTiming();
        s.app.pasteImageSettings(nullptr);
    }
    state.counters["photos"] = double(s.app.activeImagesForBatchAdjustment().size());
}

void BM_Duplicate500(benchmark::State& state)
{
    Scene s;
    for (auto _ : state) {
        s.app.duplicateSelectedImages(nullptr);
        state.PauseTiming();
        // Copies are whatever the model holds beyond the original photos. They are gathered in a
        // list first, so the model is not changed while it is being walked. Without their removal
        // the next round would start with more than 500 photos.
        QList<ImageObjectPtr> copies;
        for (const ImageObjectPtr& p : s.app.images())
            if (!s.photos.contains(p))
                copies.append(p);
        s.app.imagesArrayController()->removeObjects(copies);
        QCoreApplication::processEvents();
        // Duplication works on the selection, so the originals are selected again for the next
        // round.
        s.app.imagesArrayController()->setSelectedObjects(s.photos);
        state.ResumeTiming();
    }
}

// One zoom step of the browser over the 500 photos, back and forth.
void BM_BrowserRelayoutBeside(benchmark::State& state)
{
    Scene s;
    ImageBrowserView* view = s.window.browserController()->view();
    const float zoom = view->zoomFactor();
    bool up = true;
    for (auto _ : state) {
        // Successive calls alternate between zoom + 0.1 and zoom, so none asks for the factor just
        // set. The loop handles no events, so work the view leaves to the event loop is not
        // measured.
        view->setZoomFactor(up ? zoom + 0.1f : zoom);
        up = !up;
    }
    state.counters["selected"] = double(s.app.selectedImages().size());
}

} // namespace

// Wall-clock time, not the thread's processor time, is reported and decides the number of
// iterations.
BENCHMARK(BM_PasteOnto500)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Duplicate500)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BrowserRelayoutBeside)->Unit(benchmark::kMillisecond)->UseRealTime();
