#pragma once

#include "help/HelpOverlayView.h"

#include <QObject>
#include <QtGlobal>
#include <functional>
#include <memory>

class QTextDocument;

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
// after the last tip page closed, and not over another open overlay, unless
// the request is forced. The page veils the window but for the part it
// explains, shows its text from the resources in a black box beside a light
// bulb, and offers "Remind again later" and "Don't remind again". GUI thread only.
class TipPage : public HelpOverlayView {
    Q_OBJECT

public:
    // Opens the page unless the rules above hold it back; returns the open
    // page or nullptr. A forced request replaces any open overlay.
    static TipPage* showPage(qint32 page, bool forced, double minDelay);
    ~TipPage() override;
    // The open tip page, or nullptr.
    static TipPage* openPage();
    // Mask of the pages shown since launch.
    static quint64 pagesShownInSession();
    // Forgets the pages shown and the last close, as at launch; closes an open overlay.
    static void resetSession();
    // The monotonic clock of the delays, in seconds (tests set their own;
    // nullptr goes back to the steady clock).
    static void setClock(std::function<double()> clock);

    qint32 page() const { return m_page; }
    void setPage(qint32 page) { m_page = page; }
    // The box's height for a page (400 for an unknown one), and its text resource.
    static int messageBoxHeight(qint32 page);
    static QString textResource(qint32 page);

    // Records the time, from which the next page's delay counts, and closes.
    void closeOverlay() override;

    // Places the box and everything on it; a negative x centres the box.
    void computeGeometryWithMessageBoxX(double x);
    QRectF messageBoxRect() const { return m_messageBoxRect; }
    QRectF lightBulbRect() const { return m_lightBulbRect; }
    QRectF remindLaterButtonRect() const { return m_remindLaterButtonRect; }
    QRectF dontRemindButtonRect() const { return m_dontRemindButtonRect; }

protected:
    void drawPage(QPainter& painter) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    friend class HelpOverlayView;
    TipPage();

    void drawMessageBoxWithText(QPainter& painter, const QString& resource);
    void drawHelpForSidePanel(QPainter& painter, SidePanel* panel, const QString& resource);
    void drawPageCustomize(QPainter& painter);
    void drawPageCopySettings(QPainter& painter);
    void drawLightBulbInRect(QPainter& painter, const QRectF& rect) const;

    qint32 m_page = 0;
    QRectF m_messageBoxRect;
    QRectF m_lightBulbRect;
    QRectF m_remindLaterButtonRect;
    QRectF m_dontRemindButtonRect;
    bool m_panelRequestPending = false;
    QString m_documentResource;
    std::unique_ptr<QTextDocument> m_document;
};
