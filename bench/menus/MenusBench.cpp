// The main window's menu state with 500 photos of which 250 are selected:
// the toolbar's refresh and the export menus' validation, beside one browser
// relayout of the same window; and the share menus built from this machine's
// desktop entries.
#include "app/ActionRouter.h"
#include "app/AppController.h"
#include "app/ImagesArrayController.h"
#include "app/MainWindowController.h"
#include "documents/ImageObject.h"
#include "platform/appkit/SharingServiceRegistry.h"
#include "platform/defaults/UserDefaults.h"
#include "support/OffscreenBench.h"
#include "views/ImageBrowserView.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMenu>
#include <QTemporaryDir>
#include <QWindow>
#include <benchmark/benchmark.h>

namespace {

// Times four pieces of interface work on one shared window. The first benchmark that asks for the
// window has it built, shown and filled; later ones get the same object, so no setup falls inside
// a timed loop and whatever one benchmark leaves changed is what the next one sees. The
// application object has to exist before that first request, which is why main makes it before
// running anything. The relayout therefore puts the zoom back when it ends, and the share menus go
// into throwaway menus of their own.
struct Window {
    Window()
    {
        app.setPhotoSinks([](const QList<ImageObjectPtr>&) {}, [](const QList<ImageObjectPtr>&) {});
        controller.setAppController(&app);
        app.setMainWindowController(&controller);
        controller.setTipRequester([](qint32, bool, double) {});
        controller.window()->resize(1920, 1080);
        controller.showWindow();
        QElapsedTimer shown;
        shown.start();
        // The native handle is null until the window is created, hence the test before isExposed.
        // After 2 seconds the wait gives up and setup goes on without exposure, so a platform that
        // never exposes the window cannot hang the run.
        while (!(controller.window()->windowHandle() && controller.window()->windowHandle()->isExposed())
            && shown.elapsed() < 2000)
            QApplication::processEvents();
        controller.setUp();
        QList<ImageObjectPtr> photos;
        for (int i = 0; i < 500; ++i)
            photos.append(ImageObject::create(QStringLiteral("/bench/photo-%1.jpg").arg(i)));
        app.imagesArrayController()->addObjects(photos);
        QList<qint64> selection;
        // Takes the even indexes 0, 2, ... 498: 250 photos, no two of them neighbours.
        for (qint64 i = 0; i < 500; i += 2)
            selection.append(i);
        app.imagesArrayController()->setSelectionIndexes(selection);
        // Runs the events queued by the insertion and the selection now, outside the first timed
        // pass.
        QApplication::processEvents();
    }
    // Members are destroyed in reverse order, controller before app, so app must drop its pointer
    // to the controller first.
    ~Window() { app.setMainWindowController(nullptr); }
    AppController app;
    MainWindowController controller;
};

Window& window()
{
    // Made once and never destroyed: its widgets must not outlive the application object.
    static auto* w = new Window;
    return *w;
}

// Flattens the menu depth first and in order: an action that opens a submenu is replaced by that
// submenu's own leaves, and separators are dropped.
QList<QAction*> leaves(QMenu* menu)
{
    QList<QAction*> out;
    for (QAction* a : menu->actions()) {
        if (a->menu())
            out += leaves(a->menu());
        else if (!a->isSeparator())
            out.append(a);
    }
    return out;
}

void BM_RefreshBrowserControls(benchmark::State& state)
{
    Window& w = window();
    for (auto _ : state)
        w.controller.refreshBrowserControls();
}

void BM_ExportMenuValidation(benchmark::State& state)
{
    Window& w = window();
    const QList<QAction*> items
        = leaves(w.controller.menuExportSelectedImages()) + leaves(w.controller.menuExportAllShownImages());
    for (auto _ : state) {
        for (QAction* item : items)
            benchmark::DoNotOptimize(w.controller.actionRouter()->validate(item));
    }
    state.counters["items"] = double(items.size());
}

void BM_BrowserRelayout(benchmark::State& state)
{
    Window& w = window();
    ImageBrowserView* view = w.controller.browserController()->view();
    const float zoom = view->zoomFactor();
    bool up = true;
    for (auto _ : state) {
        // Alternates between the two zooms, for example 1.0 to 1.1 and back, so that no pass asks
        // for the zoom already requested.
        view->setZoomFactor(up ? zoom + 0.1f : zoom);
        up = !up;
    }
    // An odd number of passes ends on the raised zoom.
    view->setZoomFactor(zoom);
}

void BM_GenerateShareMenus(benchmark::State& state)
{
    Window& w = window();
    qsizetype count = 0;
    for (auto _ : state) {
        // New menus in each pass keep entries from piling up; their destruction is part of the
        // measured time.
        QMenu share;
        QMenu software;
        const SharingServiceRegistry& registry = SharingServiceRegistry::shared();
        const QList<SharingService> libraries = registry.photoLibraryServices();
        for (const SharingService& s : libraries)
            w.controller.addSharingService(s, &software, 1);
        const QList<SharingService> services = registry.shareServices();
        for (const SharingService& s : services)
            w.controller.addSharingService(s, &share, 2);
        count = services.size() + libraries.size();
    }
    state.counters["services"] = double(count);
}

} // namespace

BENCHMARK(BM_RefreshBrowserControls)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportMenuValidation)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BrowserRelayout)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GenerateShareMenus)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    OffscreenBenchApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
