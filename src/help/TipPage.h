#pragma once

#include <QObject>
#include <QtGlobal>

// The bit of one tip page; the seven side panels are identified by the bits
// of their own pages (2 to 128).
enum TipPageFlag : qint32 {
    TipPageCustomize = 1,
    TipPagePresets = 2,
    TipPageAdjustments = 4,
    TipPageAdjustmentsManual = 8,
    TipPageEffects = 16,
    TipPageEffectsManual = 32,
    TipPageMetadata = 64,
    TipPageCropping = 128,
    TipPageDetailGroup = 256,
    TipPageCopySettings = 512,
    TipPageFastPreview = 1024,
};

// A tip page: a help overlay that explains one part of the main window the
// first times the user meets it. showPage decides whether a requested page
// opens: at most once per run, never after the user hid it with "Don't
// remind again" (the user default "tipPagesToHide"), not sooner than a delay
// after the last tip page closed, and not over another open page, unless the
// request is forced. GUI thread only.
//
// The page records that it is open until closeOverlay(); drawing it over the
// main window comes with the help overlay views.
class TipPage : public QObject {
    Q_OBJECT

public:
    // Opens the page unless the rules above hold it back; returns the open
    // page or nullptr. A forced request replaces an open page.
    static TipPage* showPage(qint32 page, bool forced, double minDelay);
    // The open tip page, or nullptr.
    static TipPage* openPage();
    // Mask of the pages shown since launch.
    static quint64 pagesShownInSession();
    // Forgets the pages shown and the last close, as at launch; closes an open page.
    static void resetSession();

    qint32 page() const { return m_page; }
    void setPage(qint32 page) { m_page = page; }

    // Closes the page and records the time, from which the next page's delay counts.
    void closeOverlay();

private:
    TipPage() = default;

    qint32 m_page = 0;
};
