/*
 * Signals from model objects are joined here to the window or to a delayed action, and connectAll
 * does this for the shared instances. The first three functions make connections that end with
 * their context object, which is the window or the batch processor itself. The export engine gets
 * two callbacks instead, which it calls when it needs a preset or a sheet. Connections are not
 * unique, so connecting twice would make one signal act twice.
 */
#include "app/ModelConnections.h"

#include "app/MainWindowController.h"
#include "dialogs/ExportFilePanel.h"
#include "documents/ImageRefreshNotifier.h"
#include "export/BatchProcessor.h"
#include "export/ExportEngine.h"
#include "help/TipPage.h"
#include "platform/dispatch/MainQueue.h"
#include "presets/PresetsManager.h"
#include "views/ImageBrowserView.h"
#include "views/ImageBrowserViewController.h"

#include <QMainWindow>
#include <QObject>
#include <QPointer>

using namespace std::chrono_literals;

void ModelConnections::connectAll(MainWindowController* window)
{
    connectBrowserRefresh(window);
    connectProcessingTipPages(BatchProcessor::sharedBatchProcessor());
    connectExportPresetsManager(PresetsManager::sharedPresetsManager(), window);
    connectExportSheet(PresetsManager::sharedPresetsManager(), window);
}

void ModelConnections::connectBrowserRefresh(MainWindowController* window)
{
    if (!window)
        return;
    QObject::connect(ImageRefreshNotifier::shared(), &ImageRefreshNotifier::refreshImageRequested, window,
        [window](const ImageObjectPtr& image) {
            // The layout is read at each request, not when connecting, so a switch counts from the
            // next request on. In layout 2 the request is dropped, not kept for later.
            const qint32 layout = window->currentLayout();
            if (layout != 0 && layout != 1)
                return;
            ImageBrowserViewController* browser = window->browserController();
            if (ImageBrowserView* view = browser ? browser->view() : nullptr)
                view->refreshImage(image);
        });
}

void ModelConnections::connectProcessingTipPages(BatchProcessor* processor)
{
    if (!processor)
        return;
    QObject::connect(processor, &BatchProcessor::processingBatchFinished, processor, [] {
        // The delayed lambda captures nothing, so it stays valid even if the processor is
        // destroyed within the half second.
        MainQueue::asyncAfter(500ms, [] {
            TipPage::showPage(TipPageCustomize, false, 10.0);
            TipPage::showPage(TipPageCopySettings, false, 120.0);
        });
    });
}

void ModelConnections::connectExportPresetsManager(PresetsManager* presets, MainWindowController* window)
{
    if (!presets || !window)
        return;
    QObject::connect(presets, &PresetsManager::exportPresetsManagerToggleRequested, window,
        &MainWindowController::toggleShowExportPresetsManager);
}

void ModelConnections::connectExportSheet(PresetsManager* presets, MainWindowController* window)
{
    ExportEngine& engine = ExportEngine::sharedExportEngine();
    // Weak pointers let the callbacks outlive both objects: without the store the provider returns
    // null, and without the window the panel is built with no parent.
    const QPointer<PresetsManager> store = presets;
    const QPointer<MainWindowController> main = window;
    engine.setCurrentExportPresetProvider([store] { return store ? store->currentExportPreset() : nullptr; });
    engine.setExportSheetFactory([store, main]() -> std::unique_ptr<ExportSheet> {
        return std::make_unique<ExportFilePanel>(main ? main->window() : nullptr, store);
    });
}
