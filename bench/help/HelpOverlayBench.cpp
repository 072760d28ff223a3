// One repaint of a 1920 x 1080 main window with 500 photos, with a tip page
// half-way through its fade-in over it (what lies under the veil repaints
// each frame) and without it, in the same run.
#include "app/AppController.h"
#include "app/ImagesArrayController.h"
#include "app/MainWindowController.h"
#include "documents/ImageObject.h"
#include "help/HelpOverlayView.h"
#include "help/TipPage.h"
#include "platform/defaults/UserDefaults.h"
#include "support/OffscreenBench.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void BM_MainWindowRepaint(benchmark::State& state)
{
    const bool withTip = state.range(0) != 0;
    AppController app;
    app.setPhotoSinks([](const QList<ImageObjectPtr>&) {}, [](const QList<ImageObjectPtr>&) {});
    MainWindowController window;
    window.setAppController(&app);
    app.setMainWindowController(&window);
    HelpOverlayView::setMainWindowControllerSource([&window] { return &window; });
    window.window()->resize(1920, 1080);
    window.showWindow();
    window.setUp();
    QList<ImageObjectPtr> photos;
    for (int i = 0; i < 500; ++i)
        photos << ImageObject::create(QStringLiteral("/bench/photo-%1.jpg").arg(i));
    app.imagesArrayController()->addObjects(photos);
    wait(200);
    TipPage::resetSession();
    if (withTip) {
        if (!TipPage::showPage(TipPageCustomize, true, 0))
            state.SkipWithError("no tip page");
        wait(500); // half-way through the fade-in
    }
    for (auto _ : state)
        window.window()->repaint();
    TipPage::resetSession();
    wait(1100);
    app.setMainWindowController(nullptr);
}
BENCHMARK(BM_MainWindowRepaint)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("tipFadingIn")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    OffscreenBenchApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
