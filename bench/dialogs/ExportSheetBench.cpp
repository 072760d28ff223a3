// The export sheet on the main window: its first opening in the process, a
// later opening (of the kept sheet, and of a new one after an export), a switch
// between its normal and advanced views, and one relayout of the main window
// beside them; each until the window is painted.
#include "app/AppController.h"
#include "app/MainWindowController.h"
#include "dialogs/ExportFilePanel.h"
#include "platform/defaults/UserDefaults.h"
#include "presets/PresetsManager.h"
#include "support/OffscreenBench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

struct Host {
    AppController app;
    MainWindowController window;
    Host()
    {
        window.setAppController(&app);
        app.setMainWindowController(&window);
        window.window()->resize(1920, 1080);
        window.showWindow();
        window.setUp();
        // The store is made at start-up, long before the first export.
        PresetsManager::sharedPresetsManager();
        QCoreApplication::processEvents();
    }
    ~Host() { app.setMainWindowController(nullptr); }
};

Host& host()
{
    static Host h;
    return h;
}

QTemporaryDir& exportDir()
{
    static QTemporaryDir dir;
    return dir;
}

std::unique_ptr<ExportFilePanel> openSheet()
{
    auto sheet
        = std::make_unique<ExportFilePanel>(host().window.window(), PresetsManager::sharedPresetsManager());
    sheet->setExportDirectory(exportDir().path());
    sheet->begin([](int) {});
    sheet->repaint();
    return sheet;
}

void closeSheet(ExportFilePanel& sheet)
{
    sheet.closePanel(sheet.cancelButton());
    QCoreApplication::processEvents();
}

// The first sheet of the process: building the window, the editor and the
// help text, then showing it. One iteration: only the first is first.
void BM_ExportSheetFirstOpening(benchmark::State& state)
{
    host();
    for (auto _ : state) {
        auto sheet = openSheet();
        state.PauseTiming();
        closeSheet(*sheet);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ExportSheetFirstOpening)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// A new sheet, as after a finished export, in a process that has shown one.
void BM_ExportSheetLaterOpeningNew(benchmark::State& state)
{
    for (auto _ : state) {
        auto sheet = openSheet();
        state.PauseTiming();
        closeSheet(*sheet);
        sheet.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ExportSheetLaterOpeningNew)->Unit(benchmark::kMillisecond)->UseRealTime();

// The kept sheet begun again, as after a cancelled one.
void BM_ExportSheetLaterOpeningKept(benchmark::State& state)
{
    auto sheet = openSheet();
    closeSheet(*sheet);
    for (auto _ : state) {
        sheet->setExportDirectory(exportDir().path());
        sheet->begin([](int) {});
        sheet->repaint();
        state.PauseTiming();
        closeSheet(*sheet);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ExportSheetLaterOpeningKept)->Unit(benchmark::kMillisecond)->UseRealTime();

// Normal to advanced and back, each painted.
void BM_ExportSheetModeSwitch(benchmark::State& state)
{
    auto sheet = openSheet();
    int lowest = sheet->height();
    int highest = lowest;
    for (auto _ : state) {
        sheet->toggleAdvancedOptions();
        sheet->repaint();
        lowest = std::min(lowest, sheet->height());
        highest = std::max(highest, sheet->height());
    }
    // The advanced view really was laid out and shown.
    state.counters["advanced_extra_px"] = highest - lowest;
    closeSheet(*sheet);
    if (ExportFilePanel::isAdvancedMode())
        sheet->toggleAdvancedOptions();
}
BENCHMARK(BM_ExportSheetModeSwitch)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: the main window laid out at another width and painted.
void BM_MainWindowRelayout(benchmark::State& state)
{
    QMainWindow* window = host().window.window();
    int step = 0;
    for (auto _ : state) {
        window->resize(step++ % 2 ? 1920 : 1600, 1080);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        window->repaint();
    }
    window->resize(1920, 1080);
}
BENCHMARK(BM_MainWindowRelayout)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    OffscreenBenchApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
