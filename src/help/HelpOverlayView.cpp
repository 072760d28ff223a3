/*
 * Lays a fading, dark page over the main window, with holes that leave chosen controls visible and
 * captions that point at them. The constructor records the window's layout and panel, open()
 * attaches the overlay and fades it in, and closeOverlay() fades it out, puts the recorded state
 * back and deletes it. Painting goes through drawPage(), keys through keyDown(); both do nothing
 * here and are the places where a page adds its content. The rectangle helpers return overlay
 * coordinates once the overlay sits in the window, so their results can go straight to the drawing
 * helpers.
 */
#include "help/HelpOverlayView.h"

#include "app/AppController.h"
#include "app/AppDelegate.h"
#include "app/MainWindowController.h"
#include "panels/SidePanel.h"
#include "views/ImageBrowserViewController.h"
#include "views/ImageViewController.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QButtonGroup>
#include <QEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

// The overlay that counts as open. closeOverlay() clears it at the start of the fade, so one that
// is still fading out does not block the next; a destroyed overlay clears it by itself.
QPointer<HelpOverlayView> HelpOverlayView::s_current;

namespace {

constexpr int kFadeMilliseconds = 1000;
constexpr int kRestoreMilliseconds = 10;
// Must not be shorter than the fade, or the overlay would vanish before it is fully transparent.
constexpr int kRemovalMilliseconds = 1000;
constexpr double kCaptionMargin = 8;

// The static is made on first use and handed out by reference, so the setter replaces the same
// function the constructor calls. The default yields null when any link of the chain is missing.
std::function<MainWindowController*()>& mainWindowSource()
{
    static std::function<MainWindowController*()> source = [] {
        AppDelegate* delegate = AppDelegate::shared();
        AppController* app = delegate ? delegate->appController() : nullptr;
        return app ? app->mainWindowController() : nullptr;
    };
    return source;
}

std::function<void()>& beeperFunction()
{
    static std::function<void()> beeper = [] { QApplication::beep(); };
    return beeper;
}

QRectF unite(const QRectF& a, const QRectF& b)
{
    // QRectF::united ignores only rectangles with both sides zero; here one zero side is enough,
    // so a collapsed widget does not stretch the result.
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    return a.united(b);
}

// Insetting by a negative amount enlarges, as with the platform's rectangles.
QRectF inset(const QRectF& r, double dx, double dy)
{
    // A 100 x 20 rectangle inset by (-10, -10) becomes 120 x 40 around the same centre.
    return r.adjusted(dx, dy, -dx, -dy);
}

} // namespace

// Read once per overlay, in the constructor: a new source affects only overlays made afterwards.
void HelpOverlayView::setMainWindowControllerSource(std::function<MainWindowController*()> source)
{
    mainWindowSource() = std::move(source);
}

void HelpOverlayView::setBeeper(std::function<void()> beeper)
{
    beeperFunction() = std::move(beeper);
}

void HelpOverlayView::beep()
{
    // An empty function keeps the overlay silent.
    if (beeperFunction())
        beeperFunction()();
}

HelpOverlayView::HelpOverlayView()
{
    setObjectName(QStringLiteral("helpOverlay"));
    m_mainWindowController = mainWindowSource() ? mainWindowSource()() : nullptr;
    if (m_mainWindowController) {
        // Taken before a page can switch layout or panel; closeOverlay() compares with these
        // values and returns to them.
        m_layoutBeforeOverlay = m_mainWindowController->currentLayout();
        m_panelBeforeOverlay = m_mainWindowController->currentPanel();
    }
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    // The fade is painted with the painter's opacity: no off-screen pass of
    // the whole window per frame.
    m_fade = new QPropertyAnimation(this, "overlayOpacity", this);
    m_fade->setDuration(kFadeMilliseconds);
}

HelpOverlayView::~HelpOverlayView()
{
    // Undoes the installEventFilter() of open() while this object is still whole.
    if (parentWidget())
        parentWidget()->removeEventFilter(this);
}

// Answers whether a new overlay may open. An open one refuses it unless replacing is set, in which
// case it is closed first and thereby gives up s_current.
bool HelpOverlayView::prepareToOpen(bool replacing)
{
    if (s_current) {
        if (!replacing)
            return false;
        s_current->closeOverlay();
    }
    return true;
}

void HelpOverlayView::open()
{
    s_current = this;
    QMainWindow* window = m_mainWindowController ? m_mainWindowController->window() : nullptr;
    if (window) {
        // The whole window, so that the holes can reach the toolbars too.
        setParent(window);
        // Resizes of the window reach eventFilter() from here on; followParent() sets the first
        // size by hand.
        window->installEventFilter(this);
        followParent();
        raise();
        // setParent() hides a widget, so show() has to come after it.
        show();
        setFocus(Qt::OtherFocusReason);
    }
    m_fade->stop();
    // Starts from the present opacity, so the fade never jumps.
    m_fade->setStartValue(m_overlayOpacity);
    m_fade->setEndValue(1.0);
    m_fade->start();
}

void HelpOverlayView::setOverlayOpacity(double opacity)
{
    if (opacity == m_overlayOpacity)
        return;
    m_overlayOpacity = opacity;
    update();
}

void HelpOverlayView::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    if (m_overlayOpacity <= 0.0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before drawPage(), so a page draws at full strength and the fade scales all of it.
    painter.setOpacity(m_overlayOpacity);
    drawPage(painter);
}

void HelpOverlayView::drawPage(QPainter& painter)
{
    Q_UNUSED(painter);
}

void HelpOverlayView::followParent()
{
    if (parentWidget())
        setGeometry(parentWidget()->rect());
}

bool HelpOverlayView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        followParent();
    // Passes the event on, so that the window still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void HelpOverlayView::closeOverlay()
{
    // A second click or Escape during the fade must not schedule the restore and the removal
    // again.
    if (m_closing)
        return;
    m_closing = true;
    // A fading overlay lets clicks and keys through to the window.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    clearFocus();

    if (MainWindowController* mwc = m_mainWindowController) {
        const bool layoutChanged = mwc->currentLayout() != m_layoutBeforeOverlay;
        const bool panelChanged = mwc->currentPanel() != m_panelBeforeOverlay;
        if (layoutChanged || panelChanged) {
            // The delay lets the current event handler return before the window is rebuilt. With
            // this as context the timer dies with the overlay.
            QTimer::singleShot(
                kRestoreMilliseconds, Qt::PreciseTimer, this, [this, layoutChanged, panelChanged] {
                    MainWindowController* controller = m_mainWindowController;
                    if (!controller)
                        return;
                    // Layout goes first; the panel is then compared afresh, as it may already be
                    // back by that time.
                    if (layoutChanged)
                        controller->setLayout(m_layoutBeforeOverlay);
                    // A null panel closes the one a page opened.
                    if (panelChanged && controller->currentPanel() != m_panelBeforeOverlay)
                        controller->setPanel(m_panelBeforeOverlay, true);
                });
        }
    }
    m_fade->stop();
    m_fade->setStartValue(m_overlayOpacity);
    m_fade->setEndValue(0.0);
    m_fade->start();
    // The overlay deletes itself here, so it has to be created with new.
    QTimer::singleShot(kRemovalMilliseconds, this, [this] {
        hide();
        deleteLater();
    });
    // Only this overlay unregisters; a newer one stays open.
    if (s_current == this)
        s_current = nullptr;
}

// A page that uses the key sets m_eventHasBeenHandled; left unset, as here, the release beeps.
void HelpOverlayView::keyDown(QKeyEvent* event)
{
    Q_UNUSED(event);
}

void HelpOverlayView::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    if (m_closing)
        return;
    // Reset on every press, so the release judges only its own key.
    m_eventHasBeenHandled = false;
    keyDown(event);
}

void HelpOverlayView::keyReleaseEvent(QKeyEvent* event)
{
    event->accept();
    // A held key sends repeated releases; only the real one may close or beep.
    if (m_closing || event->isAutoRepeat())
        return;
    if (event->key() == Qt::Key_Escape) {
        closeOverlay();
        // Keeps Escape from beeping, since the code runs on after closeOverlay().
        m_eventHasBeenHandled = true;
    }
    if (!m_eventHasBeenHandled)
        beep();
}

void HelpOverlayView::mousePressEvent(QMouseEvent* event)
{
    // Accepting the press keeps it from the window below and brings the matching release here.
    event->accept();
}

void HelpOverlayView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    closeOverlay();
}

QFont HelpOverlayView::textFont() const
{
    // Measuring and drawing both take this font, so the measured sizes fit the drawn text.
    QFont font = QApplication::font();
    font.setPixelSize(m_textFontSize);
    return font;
}

QColor HelpOverlayView::textColor() const
{
    return QColor::fromRgbF(
        float(m_strokeGrayLevel), float(m_strokeGrayLevel), float(m_strokeGrayLevel), 1.0F);
}

void HelpOverlayView::drawDarkOverlayHighlightingRects(QPainter& painter, const QList<QRectF>& rects) const
{
    painter.save();
    QPainterPath path;
    // Winding numbers decide: 1 outside the holes is filled, 1 - 1 = 0 inside one stays clear, and
    // 1 - 2 = -1 where two overlap is filled.
    path.setFillRule(Qt::WindingFill);
    path.addRect(QRectF(rect()));
    for (const QRectF& r : rects) {
        QPainterPath hole;
        hole.addRoundedRect(r, 4, 4);
        // One reversed outline cancels the outer rectangle; two overlapping
        // ones veil their overlap again.
        path.addPath(hole.toReversed());
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, float(m_backgroundAlpha)));
    painter.drawPath(path);
    painter.restore();
}

// Draws the text centred vertically in rect and returns the rectangle used. An empty rect keeps
// its corner and takes the text's size plus the padding on both sides. A negative leftPadding
// centres the text: 80 wide in a 200 wide rect, it starts 60 from the left.
QRectF HelpOverlayView::drawText(
    QPainter& painter, const QString& text, QRectF rect, double leftPadding, bool strokeRect) const
{
    const QFontMetricsF metrics(textFont());
    const QRectF measured = metrics.boundingRect(QRectF(0, 0, 1e6, 1e6), Qt::AlignLeft | Qt::AlignTop, text);
    const double w = measured.width();
    const double h = measured.height();
    if (rect.width() <= 0 || rect.height() <= 0)
        rect = QRectF(rect.topLeft(), QSizeF(2 * leftPadding + w, h));
    // This happens before the save() below, so the pen colour and the empty brush stay set for the
    // caller.
    if (strokeRect) {
        QPen pen = painter.pen();
        pen.setColor(textColor());
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect);
    }
    const double x = leftPadding >= 0 ? rect.x() + leftPadding : rect.x() + rect.width() / 2 - w / 2;
    const double y = rect.y() + rect.height() / 2 - h / 2;
    painter.save();
    painter.setFont(textFont());
    painter.setPen(textColor());
    // The extra pixel of width leaves room for rounding in the measured size.
    painter.drawText(QRectF(x, y, w + 1, h), Qt::AlignLeft | Qt::AlignTop, text);
    painter.restore();
    return rect;
}

// Draws a caption and a line towards it, not the rectangle itself. A positive distance puts the
// caption below: with the bottom at 100 and distance 30 its top is 130 and the line runs from 100
// to 120. Zero or a negative distance puts it above.
void HelpOverlayView::drawRect(
    QPainter& painter, const QRectF& rect, const QString& description, qint64 distanceBelow) const
{
    painter.save();
    const QFontMetricsF metrics(textFont());
    const QSizeF size
        = metrics.boundingRect(QRectF(0, 0, 1e6, 1e6), Qt::AlignLeft | Qt::AlignTop, description).size();
    const double h = size.height();
    // y grows downwards here: "below" is a larger y.
    const double top
        = distanceBelow > 0 ? rect.bottom() + double(distanceBelow) : rect.top() + double(distanceBelow) - h;
    // Left-aligned with the rectangle, but never cut off by the window's edges.
    double x = rect.x();
    // std::clamp needs its lower bound not above the upper one, which this check ensures. In a 300
    // wide window a 100 wide caption at x 250 moves to 192.
    if (width() > size.width() + 2 * kCaptionMargin)
        x = std::clamp(x, kCaptionMargin, width() - size.width() - kCaptionMargin);
    drawText(painter, description, QRectF(x, top, 0, 0), 0, false);
    const double cx = rect.center().x();
    if (distanceBelow > 0)
        painter.drawLine(QPointF(cx, rect.bottom()), QPointF(cx, top - 10));
    else
        painter.drawLine(QPointF(cx, rect.top()), QPointF(cx, top + h + 10));
    painter.restore();
}

// Missing or hidden widgets give a null rectangle, which unite() skips. The position goes through
// the widget's window into the overlay; before open() has set the parent it stays in window
// coordinates.
QRectF HelpOverlayView::rectOf(const QWidget* widget) const
{
    if (!widget || !widget->isVisible())
        return {};
    QPoint origin = widget->mapTo(widget->window(), QPoint(0, 0));
    if (parentWidget() && window() == widget->window())
        origin = mapFrom(window(), origin);
    return QRectF(QRect(origin, widget->size()));
}

QRectF HelpOverlayView::toolbarButtonRect(const char* name) const
{
    QMainWindow* window = m_mainWindowController ? m_mainWindowController->window() : nullptr;
    // Searches all descendants by object name, so renaming a toolbar button there empties its
    // rectangle here.
    return window ? rectOf(window->findChild<QWidget*>(QString::fromLatin1(name))) : QRectF();
}

QRectF HelpOverlayView::sideToolbarButtonsEnclosingRect() const
{
    if (!m_mainWindowController)
        return {};
    // Uniting these two buttons also covers whatever lies between them.
    return unite(rectOf(m_mainWindowController->panelButton(MainWindowController::PanelPresets)),
        rectOf(m_mainWindowController->panelButton(MainWindowController::PanelInfo)));
}

QRectF HelpOverlayView::imageBrowserRect() const
{
    ImageBrowserViewController* browser
        = m_mainWindowController ? m_mainWindowController->browserController() : nullptr;
    return browser ? rectOf(browser->browserWidget()) : QRectF();
}

QRectF HelpOverlayView::previewRect() const
{
    PreviewAreaController* preview
        = m_mainWindowController ? m_mainWindowController->previewController() : nullptr;
    return preview ? rectOf(preview->previewWidget()) : QRectF();
}

QRectF HelpOverlayView::previewConfigButtonsRect() const
{
    // Other kinds of preview have no such buttons to show and give a null rectangle.
    auto* preview = m_mainWindowController
        ? dynamic_cast<ImageViewController*>(m_mainWindowController->previewController())
        : nullptr;
    if (!preview)
        return {};
    QRectF r;
    if (QButtonGroup* group = preview->layoutButtons()) {
        for (QAbstractButton* button : group->buttons())
            r = unite(r, rectOf(button));
    }
    return unite(r, rectOf(preview->syncButton()));
}

// Returns one rectangle per requested group, in a fixed order. With a panel open, sidePanel
// already includes the toolbar buttons; asking for sideToolbar too makes two holes overlap, and
// the overlap is painted dark.
QList<QRectF> HelpOverlayView::rectsContainingSidePanel(bool sidePanel, bool sideToolbar,
    bool importExportButtons, bool exportButtons, bool copySettingsButtons, bool batchOperationsButtons,
    bool previewConfigButtons) const
{
    QList<QRectF> rects;
    const QRectF side = sideToolbarButtonsEnclosingRect();
    SidePanel* open = m_mainWindowController ? m_mainWindowController->currentPanel() : nullptr;
    if (sidePanel && open)
        rects << inset(unite(rectOf(open->view()), side), 4, 4);
    if (sideToolbar)
        rects << inset(side, 2, 0);
    if (importExportButtons || exportButtons) {
        // Both variants end at the same last button and differ in the first; importExportButtons
        // wins when both are set.
        const QRectF first
            = importExportButtons ? toolbarButtonRect("tbImport") : toolbarButtonRect("tbExport");
        rects << inset(unite(first, toolbarButtonRect("tbExportAllShownImages")), -10, -10);
    }
    if (copySettingsButtons)
        rects << inset(
            unite(toolbarButtonRect("tbCopySettings"), toolbarButtonRect("tbPasteSettings")), -10, -10);
    if (batchOperationsButtons)
        rects << inset(
            unite(toolbarButtonRect("tbRotateCCW"), toolbarButtonRect("tbResetImageSettings")), -10, -10);
    if (previewConfigButtons)
        rects << inset(previewConfigButtonsRect(), -10, -10);
    return rects;
}
