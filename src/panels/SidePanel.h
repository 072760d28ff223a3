#pragma once

class QWidget;

// A side panel of the main window, slid in at the window's right edge. The
// main window opens, switches and closes panels only through its setPanel;
// a panel learns that it was shown or hidden only through the two calls
// below, made while the slide is still running. The panel object outlives
// its view's use by the window (panels live as long as the main window).
class SidePanel {
public:
    virtual ~SidePanel() = default;

    // The panel's view; all panels of a window share one width.
    virtual QWidget* view() const = 0;
    // The panel (passed as itself) has become the open panel.
    virtual void sidePanelDidAppear(SidePanel* panel) = 0;
    // The panel (passed as itself) is no longer the open panel.
    virtual void sidePanelDidDisappear(SidePanel* panel) = 0;
};
