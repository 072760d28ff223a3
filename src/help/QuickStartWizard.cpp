/*
 * Paints a two-page guide over the main window and turns its pages by mouse and arrow keys. A
 * paint draws the page that m_currentPage selects and then the navigation bar, and it stores the
 * rectangles of the bar's buttons, which the mouse handler tests later, so clicks follow what was
 * last drawn. Both pages hold back while a side panel is open: a timer closes it outside the paint
 * and asks for another paint. Positions are worked out afresh in each paint from the window's
 * controls and the measured text.
 */
#include "help/QuickStartWizard.h"

#include "app/MainWindowController.h"
#include "app/MainWindowLayout.h"
#include "panels/SidePanel.h"
#include "platform/defaults/UserDefaults.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolButton>
#include <cmath>

namespace {

const QString kShowQuickStartGuide = QStringLiteral("showQuickStartGuide");
constexpr int kPanelCloseMilliseconds = 10;
// A repaint once the side panel's slide has ended, so that the holes follow it.
constexpr int kAfterSlideMilliseconds = 150;

// A rectangle without area is left out whatever its position, so a missing control does not
// stretch the union; two empty ones give an empty result.
QRectF unite(const QRectF& a, const QRectF& b)
{
    return a.isEmpty() ? b : b.isEmpty() ? a : a.united(b);
}

// Insetting by a negative amount enlarges.
QRectF inset(const QRectF& r, double dx, double dy)
{
    // Example: a 40 x 20 rectangle inset by -10, -10 becomes 60 x 40 around the same centre.
    return r.adjusted(dx, dy, -dx, -dy);
}

// A curve from start to end whose first control point lies on the start and
// whose second lies pull points to the right of it.
void drawCurve(QPainter& painter, const QPointF& start, const QPointF& end, double pull)
{
    QPainterPath curve(start);
    curve.cubicTo(start, start + QPointF(pull, 0), end);
    // drawPath also fills with the current brush, which would turn the open curve into a solid
    // shape.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(curve);
}

} // namespace

QuickStartWizard* QuickStartWizard::showWizardForced(bool forced)
{
    if (!forced && !UserDefaults::standard().boolValue(kShowQuickStartGuide))
        return nullptr;
    return showOverlayReplacingIfOpen<QuickStartWizard>(forced);
}

QuickStartWizard* QuickStartWizard::openWizard()
{
    // The cast also gives nullptr when the open overlay is of another class, such as a tip page.
    return qobject_cast<QuickStartWizard*>(currentHelpOverlay());
}

QuickStartWizard::QuickStartWizard()
{
    setObjectName(QStringLiteral("quickStartGuide"));
    // The pages explain the browser and the preview side by side; the close
    // puts the recorded layout back.
    MainWindowController* mwc = mainWindowController();
    if (mwc && layoutBeforeOverlay() != MainWindowLayoutBrowserAndPreview)
        mwc->setLayout(MainWindowLayoutBrowserAndPreview);
    setTextFontSize(18);
}

QString QuickStartWizard::pageTitle(quint64 page)
{
    // Pages count from 1. The empty title for any other number also makes drawNavigationBar leave
    // out the bar.
    switch (page) {
    case 1:
        return QStringLiteral("Basic workflow");
    case 2:
        return QStringLiteral("Main window overview");
    default:
        return {};
    }
}

void QuickStartWizard::closeOverlay()
{
    // The base ignores a second close by itself, but without this check a repeated close during
    // the fade would write the user default again.
    if (isClosing())
        return;
    HelpOverlayView::closeOverlay();
    // However it closes, the guide is not offered at launch again.
    UserDefaults::standard().setValue(kShowQuickStartGuide, false);
}

bool QuickStartWizard::changePageToNext(bool next)
{
    // The page stays within 1 and m_totalPages; as it is unsigned, the test for page > 1 also
    // keeps it from going below zero. Example: on page 2 of 2, next leaves 2, so nothing is
    // repainted and the result is false.
    quint64 page = m_currentPage;
    if (next && page < m_totalPages)
        ++page;
    else if (!next && page > 1)
        --page;
    if (page == m_currentPage)
        return false;
    m_currentPage = page;
    update();
    return true;
}

QSizeF QuickStartWizard::textSize(const QString& text) const
{
    // The huge rectangle keeps lines from wrapping, so only the line breaks in the text count: the
    // result is the widest line by the height of all lines.
    return QFontMetricsF(textFont())
        .boundingRect(QRectF(0, 0, 1e6, 1e6), Qt::AlignLeft | Qt::AlignTop, text)
        .size();
}

bool QuickStartWizard::closeSidePanelFirst()
{
    MainWindowController* mwc = mainWindowController();
    if (!mwc || !mwc->currentPanel())
        return false;
    // Paints repeat during the fade, and without the pending flag each would queue another timer.
    // A closing guide asks for nothing, since its close puts the earlier panel back.
    if (!m_panelClosePending && !isClosing()) {
        m_panelClosePending = true;
        QTimer::singleShot(kPanelCloseMilliseconds, Qt::PreciseTimer, this, [this] {
            // Cleared before the checks, so that a panel opened later can be closed in the same
            // way. The window and the closing state are tested again because both may have changed
            // during the delay.
            m_panelClosePending = false;
            MainWindowController* controller = mainWindowController();
            if (!controller || isClosing())
                return;
            if (controller->currentPanel())
                controller->setPanel(nullptr, true);
            update();
            QTimer::singleShot(kAfterSlideMilliseconds, this, [this] { update(); });
        });
    }
    // True also while a request is pending or the guide is closing: the page stays undrawn as long
    // as the panel is open.
    return true;
}

void QuickStartWizard::drawPage(QPainter& painter)
{
    // Lines and curves are drawn light grey on the veil, as the outlines are.
    painter.setPen(QPen(textColor(), 1));
    if (m_currentPage == 1)
        drawPageWorkflow(painter);
    else if (m_currentPage == 2)
        drawPageMainWindow(painter);
    // Comes after the page so that the veil does not cover it, and is drawn even while the page
    // waits for a side panel, which keeps the buttons usable.
    drawNavigationBar(painter);
}

void QuickStartWizard::drawPageWorkflow(QPainter& painter)
{
    // The panel slides away first; the page follows on the next paint.
    if (closeSidePanelFirst())
        return;
    drawDarkOverlayHighlightingRects(
        painter, rectsContainingSidePanel(false, true, false, true, false, false, false));

    // Confines the dashes to the outlines of steps 1 and 2; the curve and line of steps 3 and 4
    // stay solid.
    painter.save();
    QPen dashed = painter.pen();
    // Dash lengths count in pen widths; at width 1 this is 10 on, 10 off.
    dashed.setDashPattern({ 10, 10 });
    dashed.setDashOffset(0);
    painter.setPen(dashed);
    drawText(painter,
        QStringLiteral("1.  Import photos or drop them here, in the Image Browser.\n"
                       "     They will be processed automatically.\n\n"
                       "     Look through the results in the Image Browser..."),
        imageBrowserRect().adjusted(10, 10, -10, -40), 50, true);
    drawText(painter, QStringLiteral("2.  ... or inspect every photo in detail here, in the Preview"),
        inset(previewRect(), 20, 20), -1, true);
    painter.restore();

    drawCustomizationOptionsHelp(painter);
    drawExportHelp(painter);
}

void QuickStartWizard::drawCustomizationOptionsHelp(QPainter& painter)
{
    painter.save();
    const QString text = QStringLiteral("3.  Customize the results if you wish");
    const QSizeF size = textSize(text);
    const QRectF preview = previewRect();
    // Just below the preview, ending 250 points left of its right edge.
    const QRectF r(QPointF(preview.right() - 250 - size.width(), preview.bottom()), size);
    drawText(painter, text, r, 0, false);
    const QRectF side = inset(sideToolbarButtonsEnclosingRect(), 2, 0);
    // Example: with the preview's right edge at 1200 and a text 300 wide, the text spans 650 to
    // 950, and the curve leaves at 960 with its second control point at 1060.
    drawCurve(painter, QPointF(r.right() + 10, r.center().y()), QPointF(side.left(), side.center().y()), 100);
    painter.restore();
}

void QuickStartWizard::drawExportHelp(QPainter& painter)
{
    painter.save();
    const QRectF e
        = inset(unite(toolbarButtonRect("tbExport"), toolbarButtonRect("tbExportAllShownImages")), -10, -10);
    const QString text = QStringLiteral("4.  Export the desired photos");
    const double w = textSize(text).width();
    // Taking the buttons' top and height puts the text level with them, as drawText centres
    // vertically. Example: with the preview ending at 1200 and a text 250 wide, it spans 750 to
    // 1000 and the line starts at 740, running to the buttons' right edge.
    const QRectF r(previewRect().right() - 200 - w, e.top(), w, e.height());
    drawText(painter, text, r, 0, false);
    painter.drawLine(QPointF(r.left() - 10, r.center().y()), QPointF(e.right(), e.center().y()));
    painter.restore();
}

QRectF QuickStartWizard::layoutButtonsRect() const
{
    MainWindowController* mwc = mainWindowController();
    if (!mwc)
        return {};
    QRectF r;
    // Counts through the layout numbers, so the layouts from browser to preview must stay
    // consecutive.
    for (qint32 layout = MainWindowLayoutBrowser; layout <= MainWindowLayoutPreview; ++layout)
        r = unite(r, rectOf(mwc->layoutButton(layout)));
    return r;
}

void QuickStartWizard::drawPageMainWindow(QPainter& painter)
{
    if (closeSidePanelFirst())
        return;
    // The layout buttons sit in the main toolbar: their text is a caption below them.
    const QRectF layouts = inset(layoutButtonsRect(), -10, -10);
    // The export buttons are requested through the import and export group, not a second time,
    // since overlapping holes leave their overlap veiled.
    QList<QRectF> holes = rectsContainingSidePanel(false, true, true, false, true, true, true);
    if (!layouts.isEmpty())
        holes << layouts;
    drawDarkOverlayHighlightingRects(painter, holes);

    painter.save();
    const QRectF s = inset(sideToolbarButtonsEnclosingRect(), 2, 0);
    // The side toolbar is a short column at the top right, so the panels'
    // text goes below its buttons, to their left.
    const QString textA = QStringLiteral(
        "Customize photos using presets,\nadjustments, and creative effects;\nedit the image metadata");
    const QSizeF sizeA = textSize(textA);
    // Example: with the side toolbar's left edge at 1300 and a text 260 wide, the text spans 890
    // to 1150 and starts 20 below the toolbar's buttons.
    const QRectF a(QPointF(s.left() - 150 - sizeA.width(), s.bottom() + 20), sizeA);
    drawText(painter, textA, a, 0, false);
    drawCurve(painter, QPointF(a.right() + 10, a.center().y()), QPointF(s.left(), s.center().y()), 70);

    const QString textB = QStringLiteral("Choose the layout most suitable\nfor the current task");
    if (!layouts.isEmpty()) {
        drawRect(painter, layouts, textB, 40);
    } else {
        const QRectF b(QPointF(a.left(), s.top() + 50), textSize(textB));
        drawText(painter, textB, b, 0, false);
        drawCurve(painter, QPointF(b.right() + 10, b.center().y()), QPointF(s.left() - 95, s.top()), 50);
    }

    struct Caption {
        QRectF rect;
        QString text;
        qint64 distance;
    };
    // The sign of the distance picks the side: -50 puts the caption above its controls, the others
    // below. The 100 sets the copy and paste text 60 lower than the captions at 40, so wide texts
    // of neighbouring groups sit at different heights.
    const Caption captions[] = {
        { previewConfigButtonsRect(), QStringLiteral("Configure the Preview"), -50 },
        { unite(toolbarButtonRect("tbImport"), toolbarButtonRect("tbExportAllShownImages")),
            QStringLiteral("Import, remove,\nexport photos"), 40 },
        { unite(toolbarButtonRect("tbCopySettings"), toolbarButtonRect("tbPasteSettings")),
            QStringLiteral("Copy & paste settings between\nphotos to save time"), 100 },
        { unite(toolbarButtonRect("tbRotateCCW"), toolbarButtonRect("tbResetImageSettings")),
            QStringLiteral("Rotate, flip, and reset image settings"), 40 },
    };
    for (const Caption& c : captions)
        drawRect(painter, inset(c.rect, -10, -10), c.text, c.distance);
    painter.restore();
}

void QuickStartWizard::drawNavigationBar(QPainter& painter)
{
    const QString title = pageTitle(m_currentPage);
    if (title.isEmpty())
        return;
    const QString label = QStringLiteral("%1 / %2 - %3").arg(m_currentPage).arg(m_totalPages).arg(title);
    const QSizeF size = textSize(label);
    const double w = width();
    const double v = height();
    // Measured from the overlay's lower edge: the label's bottom 40 points
    // above it, the buttons centred on the 40-point band below the label's top.
    drawText(
        painter, label, QRectF(std::floor((w - size.width()) / 2), v - 40 - size.height(), 0, 0), 0, false);
    // Example: a label 22 high gives buttons 32 high, buttonBottom 36 and top v - 68. The label
    // spans v - 62 to v - 40, so the buttons reach 6 above it and 4 below.
    const double buttonHeight = size.height() + 10;
    const double buttonBottom = 40 - (40 - buttonHeight) / 2;
    const double top = v - buttonBottom - buttonHeight;

    // The two buttons mirror each other about the middle: at a width of 1400, Next spans 850 to
    // 950 and Back 450 to 550.
    m_nextButtonRect = QRectF(w / 2 + 150, top, 100, buttonHeight);
    drawText(painter, m_currentPage < m_totalPages ? QStringLiteral("Next  >") : QStringLiteral("Finish"),
        m_nextButtonRect, -1, true);
    if (m_currentPage >= 2) {
        m_backButtonRect = QRectF(w / 2 - 250, top, 100, buttonHeight);
        drawText(painter, QStringLiteral("<  Back"), m_backButtonRect, -1, true);
    } else {
        // Without this reset, the place of the Back button from page 2 would still take clicks on
        // page 1.
        m_backButtonRect = QRectF();
    }
}

void QuickStartWizard::mouseReleaseEvent(QMouseEvent* event)
{
    if (isClosing()) {
        HelpOverlayView::mouseReleaseEvent(event);
        return;
    }
    const QPointF at = event->position();
    // Before the first paint both rectangles are null, so no button can be hit.
    if (!m_nextButtonRect.isEmpty() && m_nextButtonRect.contains(at)) {
        event->accept();
        if (m_currentPage >= m_totalPages)
            closeOverlay();
        else
            changePageToNext(true);
        // Returns before the base handler, which would treat the release as a click outside the
        // buttons and close the guide.
        return;
    }
    if (!m_backButtonRect.isEmpty() && m_backButtonRect.contains(at)) {
        event->accept();
        changePageToNext(false);
        return;
    }
    HelpOverlayView::mouseReleaseEvent(event);
}

void QuickStartWizard::keyDown(QKeyEvent* event)
{
    // Runs first because the arrow keys then overwrite its verdict. An arrow key at the first or
    // last page counts as not handled, as changePageToNext returns false there.
    HelpOverlayView::keyDown(event);
    if (event->key() == Qt::Key_Left)
        m_eventHasBeenHandled = changePageToNext(false);
    else if (event->key() == Qt::Key_Right)
        m_eventHasBeenHandled = changePageToNext(true);
}
