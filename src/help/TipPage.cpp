/*
 * Decides whether a help tip may appear and paints it as a box of HTML text joined by a line or
 * curve to the controls it explains. An unforced request has to pass a stored mask of hidden
 * pages, a mask of pages shown in this session and a delay since the last close. Painting places
 * the box and its two buttons; a mouse release tests those rectangles and updates the stored mask
 * before the base handles the click. Page numbers serve directly as bits in both masks, so each
 * page needs a bit of its own. The session mask and the close time are globals that outlive the
 * single overlay.
 */
#include "help/TipPage.h"

#include "app/MainWindowController.h"
#include "panels/SidePanel.h"
#include "platform/defaults/UserDefaults.h"

#include <QFile>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <chrono>

namespace {

// A mask of page bits, not a count.
quint64 g_tipPagesShownInSession = 0;
double g_lastTipPageCloseTime = 0.0; // 0 until the first close

constexpr double kBoxWidth = 550;
constexpr int kPanelRequestMilliseconds = 10;

// The static inside the function is built on first use, so a clock can be set at any point of
// start-up. While it is empty, secondsNow reads the steady clock.
std::function<double()>& clockFunction()
{
    static std::function<double()> clock;
    return clock;
}

// Seconds on a clock that never goes back; 0 is reserved for "no close yet".
double secondsNow()
{
    if (clockFunction())
        return clockFunction()();
    using namespace std::chrono;
    // The added second keeps the result above zero even if the steady clock starts at 0.
    return 1.0 + duration<double>(steady_clock::now().time_since_epoch()).count();
}

struct PageDescription {
    // resource is a bare name that textResource completes; height is that of the message box.
    qint32 page;
    const char* resource;
    int height;
};

// A new page needs a row here and a case in drawPage. Without the row it gets the default height
// of 400 and an empty resource name.
const PageDescription kPages[] = {
    { TipPageCustomize, "TipPage-Customize", 470 },
    { TipPagePresets, "TipPage-Presets", 490 },
    { TipPageAdjustments, "TipPage-Adjustments", 400 },
    { TipPageAdjustmentsManual, "TipPage-AdjustmentsManual", 360 },
    { TipPageEffects, "TipPage-Effects", 450 },
    { TipPageEffectsManual, "TipPage-EffectsManual", 290 },
    { TipPageMetadata, "TipPage-Metadata", 400 },
    { TipPageCropping, "TipPage-Cropping", 470 },
    { TipPageDetailGroup, "TipPage-DetailGroup", 310 },
    { TipPageCopySettings, "TipPage-CopySettings", 380 },
    { TipPageFastPreview, "TipPage-FastPreview", 470 },
};

// The result points into the constant table, so it stays valid; an unknown page gives nullptr.
const PageDescription* describe(qint32 page)
{
    for (const PageDescription& d : kPages) {
        if (d.page == page)
            return &d;
    }
    return nullptr;
}

QRectF unite(const QRectF& a, const QRectF& b)
{
    return a.isEmpty() ? b : b.isEmpty() ? a : a.united(b);
}

} // namespace

TipPage::TipPage() = default;

TipPage::~TipPage() = default;

void TipPage::setClock(std::function<double()> clock)
{
    // Passing an empty function brings the steady clock back. Times from two clocks do not
    // compare, so a close time recorded before the switch is meaningless until resetSession clears
    // it.
    clockFunction() = std::move(clock);
}

int TipPage::messageBoxHeight(qint32 page)
{
    const PageDescription* d = describe(page);
    return d ? d->height : 400;
}

QString TipPage::textResource(qint32 page)
{
    const PageDescription* d = describe(page);
    return d ? QStringLiteral(":/help/%1.html").arg(QString::fromLatin1(d->resource)) : QString();
}

TipPage* TipPage::showPage(qint32 page, bool forced, double minDelay)
{
    const qint64 tipPagesToHide = UserDefaults::standard().integerValue(QStringLiteral("tipPagesToHide"));
    // Example: with the last close at 100 and a minDelay of 60, a request at 130 is refused and
    // one at 160 passes. Before the first close the delay always counts as met.
    const bool delaySatisfied
        = g_lastTipPageCloseTime == 0.0 || minDelay <= secondsNow() - g_lastTipPageCloseTime;
    // Going through quint32 keeps a negative page number from spreading its sign into the upper 32
    // bits.
    const quint64 bit = quint64(quint32(page));
    if (!forced && ((quint64(tipPagesToHide) & bit) || (g_tipPagesShownInSession & bit) || !delaySatisfied))
        return nullptr;

    TipPage* opened = showOverlayReplacingIfOpen<TipPage>(forced);
    if (!opened)
        return nullptr;
    // The page is set only after the overlay has opened, hence the repaint.
    opened->setPage(page);
    opened->update();
    // Marked only once the overlay is open, so a refused request can be made again. Forced pages
    // are marked too and then count as shown for later unforced requests.
    g_tipPagesShownInSession |= bit;
    return opened;
}

TipPage* TipPage::openPage()
{
    // Also nullptr while the open overlay is the quick-start guide.
    return qobject_cast<TipPage*>(currentHelpOverlay());
}

quint64 TipPage::pagesShownInSession()
{
    return g_tipPagesShownInSession;
}

void TipPage::resetSession()
{
    // The close has to come first: closing a tip page records a close time, which would otherwise
    // survive the reset.
    if (HelpOverlayView* open = currentHelpOverlay())
        open->closeOverlay();
    g_tipPagesShownInSession = 0;
    g_lastTipPageCloseTime = 0.0;
}

void TipPage::closeOverlay()
{
    // Keeps the time of the first close; a second call during the fade would restart the delay.
    if (isClosing())
        return;
    g_lastTipPageCloseTime = secondsNow();
    HelpOverlayView::closeOverlay();
}

// Has to run before the box is drawn, as it sets the rectangles that drawing and clicks use. Any
// negative x centres the box. Example: in a 1400 x 900 overlay, a page 470 high gets x 425 and y
// 215, and its buttons span 635 to 665, with the box ending at 685.
void TipPage::computeGeometryWithMessageBoxX(double x)
{
    const double h = messageBoxHeight(m_page);
    if (x < 0)
        x = (width() - kBoxWidth) / 2;
    const double y = (height() - h) / 2;
    m_messageBoxRect = QRectF(x, y, kBoxWidth, h);
    // y grows downwards: the bulb's top 20 below the box's top, the buttons 20
    // above its lower edge.
    m_lightBulbRect = QRectF(x + 30, y + 20, 75, 112);
    m_dontRemindButtonRect = QRectF(x + 350, y + h - 50, 180, 30);
    m_remindLaterButtonRect = QRectF(x + 130, y + h - 50, 180, 30);
}

void TipPage::drawPage(QPainter& painter)
{
    MainWindowController* mwc = mainWindowController();
    switch (m_page) {
    case TipPageCustomize:
        drawPageCustomize(painter);
        break;
    case TipPageCopySettings:
        drawPageCopySettings(painter);
        break;
    case TipPagePresets:
    case TipPageAdjustments:
    case TipPageAdjustmentsManual:
    case TipPageEffects:
    case TipPageEffectsManual:
    case TipPageMetadata:
    case TipPageCropping:
    case TipPageDetailGroup:
    case TipPageFastPreview: {
        SidePanel* panel = nullptr;
        // Without a main window the panel stays nullptr, and drawHelpForSidePanel then draws
        // nothing.
        if (mwc) {
            using MW = MainWindowController;
            switch (m_page) {
            case TipPagePresets:
                panel = mwc->panelController(MW::PanelPresets);
                break;
            case TipPageAdjustments:
                panel = mwc->panelController(MW::PanelAdjustments);
                break;
            case TipPageAdjustmentsManual:
            case TipPageDetailGroup:
                panel = mwc->panelController(MW::PanelAdjustmentsManual);
                break;
            case TipPageEffects:
                panel = mwc->panelController(MW::PanelEffects);
                break;
            case TipPageEffectsManual:
                panel = mwc->panelController(MW::PanelEffectsManual);
                break;
            case TipPageMetadata:
                panel = mwc->panelController(MW::PanelInfo);
                break;
            case TipPageCropping:
                panel = mwc->panelController(MW::PanelCropStraighten);
                break;
            default:
                // This tip fits any panel: one already open is kept, and Adjustments is requested
                // only when there is none.
                panel
                    = mwc->currentPanel() ? mwc->currentPanel() : mwc->panelController(MW::PanelAdjustments);
                break;
            }
        }
        drawHelpForSidePanel(painter, panel, textResource(m_page));
        break;
    }
    default:
        break;
    }
    // Drawn last so that it lies on top of the black box. While the page still waits for its first
    // layout the rectangle is null and the bulb is skipped.
    drawLightBulbInRect(painter, m_lightBulbRect);
}

void TipPage::drawMessageBoxWithText(QPainter& painter, const QString& resource)
{
    painter.save();
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.5F), 1));
    painter.setBrush(Qt::black);
    painter.drawRoundedRect(m_messageBoxRect, 4, 4);

    // The text column begins right of the bulb, which ends at 105, and its 400 points leave a
    // margin of 20 in the 550-point box.
    const QRectF textRect(
        m_messageBoxRect.x() + 130, m_messageBoxRect.y() + 20, 400, m_messageBoxRect.height() - 40);
    // Read and laid out once: the page repaints with every frame of its fade.
    if (!m_document || m_documentResource != resource) {
        // Noted before the file is read, so a file that cannot be opened is not tried again at
        // every frame; the box then stays without text.
        m_documentResource = resource;
        m_document = std::make_unique<QTextDocument>();
        m_document->setDocumentMargin(0);
        QFont font = textFont();
        font.setPixelSize(13);
        m_document->setDefaultFont(font);
        // Has to precede setHtml, since a default style sheet affects only HTML set after it.
        m_document->setDefaultStyleSheet(QStringLiteral("body { color: #e6e6e6; } h1 { color: #ffffff; }"));
        QFile file(resource);
        if (file.open(QIODevice::ReadOnly))
            m_document->setHtml(QString::fromUtf8(file.readAll()));
    }
    m_document->setTextWidth(textRect.width());
    painter.translate(textRect.topLeft());
    // The rectangle clips the drawing, so text longer than the column is cut off at its end.
    m_document->drawContents(&painter, QRectF(QPointF(0, 0), textRect.size()));
    painter.restore();

    // Set after the restore, so this pen, or the grey one that drawText leaves, is still active
    // when the callers draw the connecting line.
    painter.setPen(QPen(textColor(), 1));
    drawText(painter, QStringLiteral("Remind again later"), m_remindLaterButtonRect, -1, true);
    drawText(painter, QStringLiteral("Don't remind again"), m_dontRemindButtonRect, -1, true);
}

void TipPage::drawHelpForSidePanel(QPainter& painter, SidePanel* panel, const QString& resource)
{
    MainWindowController* mwc = mainWindowController();
    SidePanel* open = mwc ? mwc->currentPanel() : nullptr;
    if (open != panel) {
        // Never while painting: the panel is asked for a moment later, and
        // again for as long as the window refuses it.
        if (!m_panelRequestPending && mwc && !isClosing()) {
            // Each frame of the fade paints again; the flag keeps a single request in flight.
            m_panelRequestPending = true;
            QTimer::singleShot(kPanelRequestMilliseconds, Qt::PreciseTimer, this, [this, panel] {
                m_panelRequestPending = false;
                MainWindowController* controller = mainWindowController();
                if (!controller || isClosing())
                    return;
                if (controller->currentPanel() != panel)
                    controller->setPanel(panel, false);
                // The repaint compares the panels again: it draws the page if the right one is
                // open and otherwise queues another request.
                update();
            });
        }
        return;
    }
    // Reached with both pointers null, when there is neither an open panel nor one to ask for.
    if (!open)
        return;
    // Panel and toolbar share a single hole, because two overlapping ones would leave their
    // overlap veiled.
    const QRectF hole = unite(rectOf(open->view()), sideToolbarButtonsEnclosingRect()).adjusted(-4, -4, 4, 4);
    drawDarkOverlayHighlightingRects(painter, { hole });
    // Leaves 70 points for the connecting line. Example: a hole at 900 puts the box at 280 to 830,
    // and the line runs from 830 to 900.
    computeGeometryWithMessageBoxX(hole.x() - kBoxWidth - 70);
    drawMessageBoxWithText(painter, resource);
    painter.drawLine(QPointF(m_messageBoxRect.right(), m_messageBoxRect.center().y()),
        QPointF(hole.x(), hole.center().y()));
}

void TipPage::drawPageCustomize(QPainter& painter)
{
    computeGeometryWithMessageBoxX(-1);
    MainWindowController* mwc = mainWindowController();
    // The union of the two outer buttons also takes in whatever lies between them.
    QRectF hole;
    if (mwc)
        hole = unite(rectOf(mwc->panelButton(MainWindowController::PanelPresets)),
            rectOf(mwc->panelButton(MainWindowController::PanelAdjustmentsManual)))
                   .adjusted(2, 0, -2, 0);
    drawDarkOverlayHighlightingRects(painter, { hole });
    drawMessageBoxWithText(painter, textResource(TipPageCustomize));
    const QPointF start(m_messageBoxRect.right(), m_messageBoxRect.center().y());
    const QPointF end(hole.x(), hole.center().y());
    QPainterPath curve(start);
    // The curve leaves the box horizontally; with the second control point on the end, it arrives
    // without a bend of its own.
    curve.cubicTo(start + QPointF(100, 0), end, end);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(curve);
}

void TipPage::drawPageCopySettings(QPainter& painter)
{
    const QRectF hole = unite(toolbarButtonRect("tbCopySettings"), toolbarButtonRect("tbPasteSettings"))
                            .adjusted(-10, -10, 10, 10);
    drawDarkOverlayHighlightingRects(painter, { hole });
    // Here the box lies right of the controls. Example: a hole ending at 400 puts the box at 500
    // to 1050, and the curve's first control point lies halfway, at 450, level with the hole.
    computeGeometryWithMessageBoxX(hole.right() + 100);
    drawMessageBoxWithText(painter, textResource(TipPageCopySettings));
    const QPointF start(hole.right(), hole.center().y());
    const QPointF end(m_messageBoxRect.x(), m_messageBoxRect.center().y());
    QPainterPath curve(start);
    curve.cubicTo(QPointF((start.x() + end.x()) / 2, start.y()), end, end);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(curve);
}

void TipPage::drawLightBulbInRect(QPainter& painter, const QRectF& rect) const
{
    if (rect.isEmpty())
        return;
    painter.save();
    // Designed in a 100 x 150 space with y upwards.
    painter.translate(rect.x(), rect.y() + rect.height());
    // With the origin at the lower left corner, the negative factor turns y upwards: 0 falls on
    // the rectangle's bottom and 150 on its top.
    painter.scale(rect.width() / 100.0, -rect.height() / 150.0);
    painter.setPen(Qt::NoPen);

    QPainterPath glass;
    glass.addEllipse(QPointF(50, 101), 42.4, 42.4);
    QPainterPath neck;
    neck.moveTo(24, 72);
    neck.cubicTo(30, 60, 30, 45, 30, 32);
    neck.lineTo(70, 32);
    neck.cubicTo(70, 45, 70, 60, 76, 72);
    neck.closeSubpath();
    painter.setBrush(QColor::fromRgbF(0.7F, 0.7F, 0.0F));
    // Filled as one shape, because two separate fills would show their overlap while the fade
    // makes them translucent.
    painter.drawPath(glass.united(neck));

    painter.setBrush(QColor::fromRgbF(0.5F, 0.5F, 0.5F));
    // Four bands about 6 apart and 5.128 high, the topmost ending at 31.7, just under the neck's
    // lower edge at 32. The radius is half the height, which rounds the ends fully.
    for (double y : { 26.58, 20.576, 14.571, 8.5663 })
        painter.drawRoundedRect(QRectF(28.222, y, 45.556, 5.128), 2.564, 2.564);
    QPainterPath tip;
    tip.moveTo(49.91, 4.901);
    tip.lineTo(38, 8.2);
    tip.cubicTo(42, 1, 58, 1, 62, 8.2);
    tip.closeSubpath();
    painter.drawPath(tip);

    QPainterPath reflection;
    reflection.moveTo(12, 104);
    reflection.cubicTo(12, 124, 22, 134, 35, 138);
    reflection.cubicTo(26, 128, 22, 118, 21, 104);
    reflection.closeSubpath();
    painter.setClipPath(reflection);
    // The highlight weakens from left to right; beyond the two stops the pad spread keeps the end
    // values.
    QLinearGradient gradient(QPointF(8.629, 108.927), QPointF(35.089, 108.927));
    gradient.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.5F));
    gradient.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0.1F));
    gradient.setSpread(QGradient::PadSpread);
    painter.fillPath(reflection, gradient);
    painter.restore();
}

void TipPage::mouseReleaseEvent(QMouseEvent* event)
{
    // During the fade a click no longer changes the stored mask.
    if (!isClosing()) {
        const QPointF at = event->position();
        UserDefaults& defaults = UserDefaults::standard();
        const QString key = QStringLiteral("tipPagesToHide");
        const qint64 hidden = defaults.integerValue(key);
        // Example for a page with the value 8: "Don't remind again" turns a mask of 5 into 13, and
        // "Remind again later" turns 13 back into 5, so a page hidden earlier can be offered
        // again.
        if (m_dontRemindButtonRect.contains(at))
            defaults.setValue(key, hidden | qint64(m_page));
        else if (m_remindLaterButtonRect.contains(at))
            defaults.setValue(key, hidden & ~qint64(m_page));
    }
    HelpOverlayView::mouseReleaseEvent(event);
}
