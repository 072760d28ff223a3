#pragma once

#include "views/ImageBrowserViewController.h"

#include <QObject>
#include <QPointer>

// The main window's controller: its current layout (0 browser only, 1 preview above the
// browser, 2 preview only, -1 before the first layout is set) and the controller of
// its thumbnail browser.
class MainWindowController : public QObject {
    Q_OBJECT

public:
    explicit MainWindowController(QObject* parent = nullptr);

    qint32 currentLayout() const { return m_currentLayout; }
    void setCurrentLayout(qint32 layout) { m_currentLayout = layout; }

    // The browser's controller (non-owning; null while the browser does not exist).
    ImageBrowserViewController* browserController() const { return m_browserController; }
    void setBrowserController(ImageBrowserViewController* controller) { m_browserController = controller; }

    // Whether the open side panel shows its changes through the fast preview,
    // so that full processing of photos waits until it closes.
    bool layoutRequiresFastPreview() const { return false; }

    // Opens the export presets manager window, or closes it when it is open.
    // The window follows exportPresetsManagerToggleRequested.
    void toggleShowExportPresetsManager(QObject* sender);

signals:
    void exportPresetsManagerToggleRequested();

private:
    qint32 m_currentLayout = -1;
    QPointer<ImageBrowserViewController> m_browserController;
};
