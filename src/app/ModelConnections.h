#pragma once

class BatchProcessor;
class MainWindowController;
class PresetsManager;

// The application's side of the model's announcements: the documents, the batch
// processor and the presets store never call up into windows; the application
// connects their signals here, once, when it starts.
class ModelConnections {
public:
    // All of the below over the process's batch processor and presets store.
    static void connectAll(MainWindowController* window);

    // A photo's redraw request reaches the window's browser view while the window
    // shows the browser (layouts 0 and 1). Ends with the window.
    static void connectBrowserRefresh(MainWindowController* window);
    // Half a second after a batch of full processing the customise tip page is
    // asked for (10 s after the last tip page closed), then the copy-settings one (120 s).
    static void connectProcessingTipPages(BatchProcessor* processor);
    // The presets store's request toggles the window's export presets manager.
    static void connectExportPresetsManager(PresetsManager* presets, MainWindowController* window);
    // The export engine's sheet is an export file panel on the window, over the
    // store's current export preset, which is also the preset the engine exports with.
    static void connectExportSheet(PresetsManager* presets, MainWindowController* window);
};
