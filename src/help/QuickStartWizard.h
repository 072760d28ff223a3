#pragma once

#include "help/HelpOverlayView.h"

#include <QRectF>
#include <QtGlobal>

// The quick-start guide: a two-page help overlay. Page 1, "Basic workflow",
// numbers the four steps of the workflow over the browser, the preview, the
// side toolbar and the export buttons; page 2, "Main window overview", names
// the groups of controls. A bar at the bottom shows the page and the buttons
// "<  Back", "Next  >" and "Finish"; the arrow keys turn the pages; Escape or
// a click outside the buttons closes the guide. The guide shows the window
// in the browser-and-preview layout with no side panel and puts back what it
// changed when it closes. Every close sets the user default
// "showQuickStartGuide" to false, so that the guide is no longer offered at
// launch. GUI thread only.
class QuickStartWizard : public HelpOverlayView {
    Q_OBJECT

public:
    // Opens the guide. Not forced (the offer at launch): nothing while
    // "showQuickStartGuide" is false or another overlay is open. Forced (the
    // help menu): replaces any open overlay. Returns the guide or nullptr.
    static QuickStartWizard* showWizardForced(bool forced);
    // The open guide, or nullptr.
    static QuickStartWizard* openWizard();

    void closeOverlay() override;

    quint64 currentPage() const { return m_currentPage; }
    void setCurrentPage(quint64 page) { m_currentPage = page; }
    quint64 totalPages() const { return m_totalPages; }
    void setTotalPages(quint64 pages) { m_totalPages = pages; }
    // Turns one page forwards or backwards; false (and nothing changes) at the ends.
    bool changePageToNext(bool next);

    // The bar's buttons as last drawn; null while there is none.
    QRectF nextButtonRect() const { return m_nextButtonRect; }
    QRectF backButtonRect() const { return m_backButtonRect; }
    // The title of a page ("Basic workflow"...), empty for any other.
    static QString pageTitle(quint64 page);

protected:
    void drawPage(QPainter& painter) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyDown(QKeyEvent* event) override;

private:
    friend class HelpOverlayView;
    QuickStartWizard();

    void drawPageWorkflow(QPainter& painter);
    void drawCustomizationOptionsHelp(QPainter& painter);
    void drawExportHelp(QPainter& painter);
    void drawPageMainWindow(QPainter& painter);
    void drawNavigationBar(QPainter& painter);
    // Closes an open side panel a moment later (never while painting); true
    // while one is open, and the page waits for it.
    bool closeSidePanelFirst();
    // The main toolbar's three layout buttons.
    QRectF layoutButtonsRect() const;
    // Measures a text in the guide's font.
    QSizeF textSize(const QString& text) const;

    QRectF m_nextButtonRect;
    QRectF m_backButtonRect;
    quint64 m_currentPage = 1;
    quint64 m_totalPages = 2;
    bool m_panelClosePending = false;
};
