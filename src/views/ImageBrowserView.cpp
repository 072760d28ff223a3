/*
 * Shows photos as a grid of cells in a scrolled widget and turns mouse, keys, gestures and drags
 * into selection changes or calls to the delegate. computeGridAndFrame derives the grid from zoom,
 * photo count and viewport; hit tests, scrolling and painting read that grid, so it must be
 * current before they run. Selection and focus index (-1 for none) are shared by all input paths,
 * while a rubber band collects its cells in a set of its own until the release. Reordering photos
 * and zooming by gesture or wheel are left to the delegate. Painting goes through caches of
 * finished cells, scaled thumbnails and shadows.
 */
#include "views/ImageBrowserView.h"

#include "graphics/BitmapFunctions.h"
#include "graphics/CropGeometry.h"
#include "platform/defaults/UserDefaults.h"
#include "views/BrowserDragMimeData.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <vector>

// Q_INIT_RESOURCE declares an external function and so cannot be used inside a namespace; that is
// why this stands outside the unnamed one below.
static void initBrowserResources()
{
    Q_INIT_RESOURCE(resources);
}

namespace {

const QString kZoomFactorKey = QStringLiteral("imageBrowserZoomFactor");
// The longer side of the drag image's picture.
constexpr unsigned kDragPictureMaxSide = 92;
// Zoom step of one wheel notch with Ctrl held.
constexpr float kZoomPerWheelNotch = 0.05f;
// How often the view scrolls while a drag is held past its edge.
constexpr int kAutoscrollIntervalMs = 30;

QColor gray(double level, double alpha)
{
    return QColor::fromRgbF(float(level), float(level), float(level), float(alpha));
}

QColor white(double alpha)
{
    return gray(1, alpha);
}

// A one-pixel line without antialiasing, in a gray level and alpha.
void drawAliasedLine(
    QPainter& painter, double x1, double y1, double x2, double y2, double level, double alpha)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(gray(level, alpha));
    pen.setWidthF(1);
    // A flat cap ends the line at its end points, so the bevel lines of a cell do not run past its
    // corners.
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.drawLine(QPointF(x1, y1), QPointF(x2, y2));
    painter.restore();
}

// Three passes of a running box average over the rows or the columns of an 8-bit mask.
void boxBlur(QImage& mask, int radius, bool horizontal)
{
    const int w = mask.width(), h = mask.height();
    uchar* bits = mask.bits();
    const qsizetype stride = mask.bytesPerLine();
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    const qsizetype step = horizontal ? 1 : stride; // along a line
    const qsizetype next = horizontal ? stride : 1; // from one line to the next
    std::vector<int> line(size_t(length) + 1);
    const int window = 2 * radius + 1;
    for (int pass = 0; pass < 3; ++pass)
        for (int l = 0; l < lines; ++l) {
            uchar* p = bits + l * next;
            // The line is copied first because the averages are written back in place, and the
            // sliding sum still needs the old values behind it.
            for (int k = 0; k < length; ++k)
                line[size_t(k)] = p[k * step];
            int sum = 0;
            for (int k = 0; k <= radius && k < length; ++k)
                sum += line[size_t(k)];
            for (int k = 0; k < length; ++k) {
                // Adding half the window rounds to nearest. The sum is at most 255 times the
                // window, so the result fits a byte.
                p[k * step] = uchar((sum + window / 2) / window);
                // The window slides by one: the pixel entering on the right is added and the one
                // leaving on the left taken off, which makes the cost independent of the radius.
                const int out = k - radius, in = k + radius + 1;
                sum += (in < length ? line[size_t(in)] : 0) - (out >= 0 ? line[size_t(out)] : 0);
            }
        }
}

} // namespace

ImageBrowserView::ImageBrowserView(QWidget* parent)
    : QWidget(parent)
    , m_grid(50, 1, 0)
{
    initBrowserResources();
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    // paintEvent fills the whole dirty rectangle itself, so Qt need not erase it first. Any part
    // left unfilled there would show stale pixels.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
    m_cellPadding = m_minCellPadding;
    m_thumbnailCache.setMaxCost(96 * 1024); // in KiB
    m_cellCache.setMaxCost(128 * 1024);
    m_shadowCache.setMaxCost(32 * 1024);
    m_autoscrollTimer = new QTimer(this);
    m_autoscrollTimer->setInterval(kAutoscrollIntervalMs);
    connect(m_autoscrollTimer, &QTimer::timeout, this, &ImageBrowserView::autoscrollStep);
    // Copy and Move are offered; a drop on another application copies by default,
    // one inside the browser moves unless Ctrl is held.
    m_dragExecutor = [](QDrag& drag) { return drag.exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction); };
}

ImageBrowserView::~ImageBrowserView() = default;

QScrollArea* ImageBrowserView::embedInScrollArea(QWidget* parent)
{
    auto* area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    // With the bar always shown, the viewport's width does not depend on the content's height, so
    // a layout that makes the view taller does not change its own input.
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The view sets its own size in computeGridAndFrame; a resizable area would override that
    // height.
    area->setWidgetResizable(false);
    area->setBackgroundRole(QPalette::NoRole);
    area->viewport()->setAutoFillBackground(false);
    area->setWidget(this);
    // The filter reports viewport resizes, which the view, sized by itself, would not otherwise
    // notice.
    area->viewport()->installEventFilter(this);
    return area;
}

// Looked up through the parents at each call, so moving the view elsewhere needs no bookkeeping. A
// parent that is not the viewport of a scroll area gives null, and callers then treat the view as
// unscrolled.
QScrollArea* ImageBrowserView::enclosingScrollArea() const
{
    QWidget* viewport = parentWidget();
    auto* area = viewport ? qobject_cast<QScrollArea*>(viewport->parentWidget()) : nullptr;
    return area && area->viewport() == viewport ? area : nullptr;
}

QRectF ImageBrowserView::visibleRect() const
{
    // The view's position inside the viewport is the negated scroll offset: a view at y = -300 in
    // a viewport 600 high shows 300 to 900. The intersection cuts off whatever lies past the
    // view's own edges.
    if (QScrollArea* area = enclosingScrollArea())
        return QRectF(QPointF(-x(), -y()), QSizeF(area->viewport()->size())).intersected(QRectF(rect()));
    return QRectF(rect());
}

double ImageBrowserView::clipHeight() const
{
    if (QScrollArea* area = enclosingScrollArea())
        return area->viewport()->height();
    // A browser without a clip area of its own is its own clip.
    return parentWidget() ? parentWidget()->height() : height();
}

// ---- photos, layout and refreshing

void ImageBrowserView::setImages(const QList<ImageObjectPtr>& images, const void* source)
{
    // A null source never counts as the same collection, so such a call drops the selection and
    // the focus.
    const bool sameCollection = m_hasImages && source && source == m_imagesSource;
    m_images = images;
    if (!sameCollection) {
        m_imagesSource = source;
        m_hasImages = true;
        // The new photos are already in place here, as the delegate hears of the cleared selection
        // before the grid is laid out again.
        selectNone();
    } else {
        // The same collection changed: selected indexes past its end point at nothing.
        m_selectionIndexes.erase(m_selectionIndexes.lower_bound(m_images.size()), m_selectionIndexes.end());
        m_mouseSelectionIndexes.erase(
            m_mouseSelectionIndexes.lower_bound(m_images.size()), m_mouseSelectionIndexes.end());
    }
    fullRefresh();
}

void ImageBrowserView::computeGridAndFrame()
{
    // resize() below can deliver a resize event at once, whose handler would start a second layout
    // inside this one.
    if (m_inLayout)
        return;
    m_inLayout = true;
    QScrollArea* area = enclosingScrollArea();
    // The browser is as wide as the area that shows it, as a document view follows its clip view.
    const int width = area ? area->viewport()->width() : this->width();
    BrowserGrid::Input in;
    in.zoomFactor = m_zoomFactor;
    in.viewPadding = m_viewPadding;
    in.minCellSize = m_minCellSize;
    in.minCellSpacing = m_minCellSpacing;
    in.count = numberImages();
    in.visibleSize = area ? QSizeF(area->viewport()->size()) : QSizeF(size());
    in.boundsWidth = width;
    in.clipHeight = clipHeight();
    // Computed from the current grid and not from a fresh one, because a layout without photos
    // keeps the metrics it starts with.
    m_grid = m_grid.laidOut(in);
    m_cellPadding = 0.05f * m_grid.cellSize();
    // Rounded up so that a fractional height, such as 1000.2, does not cut the bottom of the last
    // row: the view becomes 1001 high.
    resize(width, int(std::ceil(m_grid.frameHeight())));
    // Qt may deliver the resize event of a hidden widget later, when the guard is down again.
    // resizeEvent compares with this size to recognise a resize that has already been laid out.
    m_lastFrameSize = size();
    m_inLayout = false;
}

void ImageBrowserView::resetFrame()
{
    resize(width(), int(std::ceil(clipHeight())));
}

void ImageBrowserView::fullRefresh()
{
    computeGridAndFrame();
    update();
}

// Cells scrolled out of sight need no repaint request, as they are painted when they scroll in.
void ImageBrowserView::refresh()
{
    update(visibleRect().toAlignedRect());
}

void ImageBrowserView::refreshImageAtIndex(quint64 index)
{
    bool error = false;
    const QRectF r = m_grid.cellRect(qint64(index), &error);
    if (!error)
        update(r.toAlignedRect());
}

void ImageBrowserView::refreshImage(const ImageObjectPtr& image)
{
    if (!image)
        return;
    const qsizetype index = m_images.indexOf(image);
    if (index >= 0)
        refreshImageAtIndex(quint64(index));
}

bool ImageBrowserView::cellIsVisible(qint64 index) const
{
    bool error = false;
    const QRectF r = m_grid.cellRect(index, &error);
    return !error && r.intersects(visibleRect());
}

void ImageBrowserView::scrollCellToVisible(qint64 index)
{
    bool error = false;
    const QRectF r = m_grid.cellRect(index, &error);
    if (error)
        return;
    scrollRectToVisible(r);
    update(r.toAlignedRect());
}

void ImageBrowserView::scrollFocusImageToVisible()
{
    if (m_focusImageIndex != -1)
        scrollCellToVisible(m_focusImageIndex);
}

void ImageBrowserView::scrollRectToVisible(const QRectF& r)
{
    const QRectF visible = visibleRect();
    // Without a scroll area there is nothing to scroll, and an empty visible part has no height to
    // align the rectangle with.
    if (!enclosingScrollArea() || visible.isEmpty())
        return;
    // Scrolls by the least amount. With 300 to 900 visible, a cell from 850 to 1000 moves the top
    // to 400. A cell taller than the visible part is aligned at its top, which is what the minimum
    // is for.
    if (r.top() < visible.top())
        scrollToY(r.top());
    else if (r.bottom() > visible.bottom())
        scrollToY(std::min(r.top(), r.bottom() - visible.height()));
}

void ImageBrowserView::scrollToY(double y)
{
    QScrollArea* area = enclosingScrollArea();
    // A value that is not finite is refused before the clamp, since NaN passes through a clamp and
    // has no integer to round to.
    if (!area || !std::isfinite(y))
        return;
    QScrollBar* bar = area->verticalScrollBar();
    bar->setValue(int(std::lround(std::clamp(y, double(bar->minimum()), double(bar->maximum())))));
}

void ImageBrowserView::setZoomFactor(float zoomFactor)
{
    // NaN becomes 0 explicitly because clamp would let it through; other values are limited to
    // 0..1, so callers may pass a sum that overshoots.
    m_zoomFactor = std::isnan(zoomFactor) ? 0.0f : std::clamp(zoomFactor, 0.0f, 1.0f);
    // Visibility and the visible part are taken before the layout, since afterwards the old grid
    // is gone. A focus of -1 has no cell and counts as not visible.
    const bool focusVisible = cellIsVisible(m_focusImageIndex);
    const QRectF visible = enclosingScrollArea() ? visibleRect() : QRectF();
    // Where the middle of the visible part lies, as a fraction of the whole height.
    const double frameHeight = height();
    // A fraction survives the change of height. With 300 to 900 visible of 2000, the middle is
    // 0.3; if the new height is 4000, the view scrolls to 1200 - 300 = 900.
    const double middle = frameHeight > 0 ? (visible.y() + visible.height() / 2) / frameHeight : 0;
    computeGridAndFrame();
    if (focusVisible)
        scrollFocusImageToVisible();
    else
        scrollToY(middle * height() - visible.height() / 2);
    // The limited value is stored, not the one passed in.
    UserDefaults::standard().setValue(kZoomFactorKey, m_zoomFactor);
    refresh();
}

void ImageBrowserView::setShowFilenames(bool on)
{
    m_showFilenames = on;
    refresh();
}

void ImageBrowserView::setDrawnInsertionIndex(qint32 index)
{
    m_drawnInsertionIndex = index;
    refresh();
}

// ---- selection and focus

void ImageBrowserView::tellSelection()
{
    if (m_delegate)
        m_delegate->imageBrowserSelectionDidChangeTo(this, m_selectionIndexes);
}

void ImageBrowserView::setFocusImageIndex(qint64 index)
{
    // The delegate hears of real changes only. The new index is stored before the call, so a
    // delegate that asks for the focus gets the new one.
    if (index == m_focusImageIndex)
        return;
    const qint64 old = m_focusImageIndex;
    m_focusImageIndex = index;
    if (m_delegate)
        m_delegate->imageBrowserFocusImageIndexDidChangeTo(this, index, old);
}

void ImageBrowserView::selectIndexExtendAllFromIndex(qint64 index, bool extend, qint64 fromIndex)
{
    // Clearing comes before the range check, so an index out of range without extend empties the
    // selection and returns without telling the delegate.
    if (!extend)
        m_selectionIndexes.clear();
    const qint64 n = m_images.size();
    if (index < 0 || index >= n)
        return;
    // A start of -1 adds the single index. Otherwise both ends are included in either order and
    // cut to the list: index 2 from 5 selects 2, 3, 4 and 5.
    if (fromIndex == -1) {
        m_selectionIndexes.insert(index);
    } else {
        const qint64 last = std::min(std::max(index, fromIndex), n - 1);
        for (qint64 k = std::max<qint64>(0, std::min(index, fromIndex)); k <= last; ++k)
            m_selectionIndexes.insert(k);
    }
    tellSelection();
    refresh();
}

void ImageBrowserView::selectIndex(qint64 index)
{
    selectIndexExtendAllFromIndex(index, false, -1);
    // Told here as well, because the call above stays silent for an index out of range although it
    // has cleared the selection. For a valid index the delegate hears it twice.
    tellSelection();
    setFocusImageIndex(index);
}

void ImageBrowserView::selectIndexesExtend(const BrowserIndexSet& indexes, bool extend)
{
    // The argument may be the browser's own selection, handed back by a delegate: its
    // copy is taken before the selection is cleared, and its elements then moved over.
    BrowserIndexSet copied = indexes;
    if (!extend)
        m_selectionIndexes.clear();
    m_selectionIndexes.merge(copied);
    tellSelection();
}

// Does not repaint; a caller that changes nothing else afterwards has to refresh, as pressAt does.
void ImageBrowserView::deselectIndex(qint64 index)
{
    if (index == m_focusImageIndex)
        resetFocusImageIndex();
    m_selectionIndexes.erase(index);
    tellSelection();
}

// The ends may come in either order and both belong to the range; a focus inside it is reset
// before the cells leave the selection.
void ImageBrowserView::deselectIndexesFromTo(qint64 a, qint64 b)
{
    const qint64 lo = std::min(a, b), hi = std::max(a, b);
    if (m_focusImageIndex >= lo && m_focusImageIndex <= hi)
        resetFocusImageIndex();
    m_selectionIndexes.erase(m_selectionIndexes.lower_bound(lo), m_selectionIndexes.upper_bound(hi));
    tellSelection();
    refresh();
}

void ImageBrowserView::selectAll()
{
    for (qint64 i = 0; i < m_images.size(); ++i)
        m_selectionIndexes.insert(i);
    refresh();
    tellSelection();
}

void ImageBrowserView::selectNone()
{
    m_selectionIndexes.clear();
    setFocusImageIndex(-1);
    tellSelection();
    update();
}

void ImageBrowserView::invertSelection()
{
    BrowserIndexSet inverted;
    for (qint64 i = 0; i < m_images.size(); ++i)
        if (!isIndexSelected(i))
            inverted.insert(i);
    m_selectionIndexes = inverted;
    // The focus moves to the first newly selected cell, or to none when everything had been
    // selected before.
    setFocusImageIndex(inverted.empty() ? -1 : *inverted.begin());
    scrollFocusImageToVisible();
    tellSelection();
    update();
}

void ImageBrowserView::selectNeighbourImage(bool next, const QKeyEvent* keyEvent)
{
    const qint64 n = m_images.size();
    if (n == 0)
        return;
    const Qt::KeyboardModifiers mods = keyEvent ? keyEvent->modifiers() : Qt::NoModifier;
    const bool shift = mods & Qt::ShiftModifier;
    // On macOS Qt reports the Command key as the control modifier, so this covers both platforms'
    // usual key.
    const bool command = mods & Qt::ControlModifier;
    const qint64 f = m_focusImageIndex;
    qint64 t;
    // The step stops at the ends without wrapping. With no focus, forward starts at the first
    // photo and backward at the last.
    if (f != -1)
        t = next ? (f == n - 1 ? f : f + 1) : (f == 0 ? f : f - 1);
    else
        t = next ? 0 : n - 1;
    // Shift stepping back into a selected run shrinks it: with 3 to 6 selected and the focus on 6,
    // Left drops 6 and moves to 5. At the end of the list the target is the focus itself; it is
    // dropped here and put back by the selection below.
    if (shift && f != -1 && isIndexSelected(t))
        deselectIndex(f);
    selectIndexExtendAllFromIndex(t, shift || command, -1);
    // Set last, since deselecting the old focus has reset it.
    setFocusImageIndex(t);
}

void ImageBrowserView::verticalMove(bool down, Qt::KeyboardModifiers mods)
{
    const qint64 n = m_images.size();
    if (n == 0)
        return;
    const bool shift = mods & Qt::ShiftModifier;
    const bool command = mods & Qt::ControlModifier;
    const qint64 f = m_focusImageIndex;
    const qint64 c = m_grid.numColumns();
    qint64 t;
    // A step past the grid lands on the last or the first photo, not in the same column: with 10
    // photos in 4 columns, Down from 7 goes to 9.
    if (f != -1)
        t = down ? std::min(f + c, n - 1) : std::max<qint64>(f - c, 0);
    else
        t = down ? 0 : n - 1;
    if (!shift) {
        selectIndexExtendAllFromIndex(t, command, -1);
    } else if (isIndexSelected(t)) {
        // Shrinking a run towards the target: the cells from the old focus up to the
        // one before the target leave. A target that is the focus itself (the end of
        // the grid) leaves nothing, the focus cell included.
        if (f != -1 && t != f)
            deselectIndexesFromTo(f, t > f ? t - 1 : t + 1);
    } else {
        // Shift towards an unselected cell takes in everything between, so Down from 2 to 6
        // selects 2 through 6. Without a focus it selects the target alone.
        selectIndexExtendAllFromIndex(t, true, f);
    }
    // The old focus is needed as the start of the range above, so it changes only now.
    setFocusImageIndex(t);
    tellSelection();
}

// ---- events

bool ImageBrowserView::event(QEvent* event)
{
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            magnify(float(gesture->value()));
            event->accept();
            return true;
        }
        if (gesture->gestureType() == Qt::RotateNativeGesture) {
            rotate(counterClockwiseDegrees(gesture));
            event->accept();
            return true;
        }
    } else if (event->type() == QEvent::ParentChange) {
        // Covers a view that is put into a scroll area in another way than embedInScrollArea.
        // Installing the same filter again does not make it run twice.
        if (QScrollArea* area = enclosingScrollArea())
            area->viewport()->installEventFilter(this);
    }
    return QWidget::event(event);
}

bool ImageBrowserView::eventFilter(QObject* watched, QEvent* event)
{
    QScrollArea* area = enclosingScrollArea();
    // A new viewport size changes the columns and the least height. The event itself goes on to
    // the viewport untouched.
    if (area && watched == area->viewport() && event->type() == QEvent::Resize)
        computeGridAndFrame();
    return QWidget::eventFilter(watched, event);
}

void ImageBrowserView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Resizes made by a layout are skipped, by the guard while it runs and by the stored size when
    // the event comes later; other resizes lead to a new layout.
    if (!m_inLayout && size() != m_lastFrameSize)
        computeGridAndFrame();
}

float ImageBrowserView::counterClockwiseDegrees(const QNativeGestureEvent* event)
{
    // The sign is turned so that positive is counter-clockwise, as rotate() counts: a total below
    // -45 means clockwise there.
    return event ? -float(event->value()) : 0.0f;
}

// The zoom is proposed to the delegate and not applied here. The sum may leave 0..1, for instance
// 0.95 + 0.1; setZoomFactor limits it if it comes back.
void ImageBrowserView::magnify(float magnification)
{
    if (m_delegate)
        m_delegate->imageBrowserChangedZoomFactorTo(this, m_zoomFactor + magnification);
}

void ImageBrowserView::rotate(float degrees)
{
    m_accumulatedRotation += degrees;
    // Small turns add up until they pass 45 degrees either way: steps of -20 report one clockwise
    // quarter turn at the third, at -60. The rest is discarded, so the next quarter turn starts
    // from zero; exactly 45 is not enough yet.
    if (m_accumulatedRotation > 45 || m_accumulatedRotation < -45) {
        const bool clockwise = m_accumulatedRotation < -45;
        m_accumulatedRotation = 0;
        if (m_delegate)
            m_delegate->imageBrowserRotatedSelectedImages90ClockWise(this, clockwise);
    }
}

void ImageBrowserView::pressAt(QPointF point, Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
{
    m_mouseDownPoint = point;
    m_dragStarted = false;
    const qint32 i = cellIndexAtPoint(point);
    m_mouseDownAtImage = i != -1;
    if (i == -1) {
        // A right click on the empty area keeps the selection for the context menu.
        if (buttons != Qt::RightButton)
            selectNone();
        return;
    }
    // A press on a header button leaves the selection alone, because the release may have to
    // switch all the selected photos at once.
    if (pointIsInCellButton(point) != 0)
        return;
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool command = modifiers & Qt::ControlModifier;
    if (!isIndexSelected(i)) {
        // Shift selects from the focus to the pressed cell, Ctrl adds that cell, and a plain press
        // replaces the selection. The focus is read as the start of the range before the next line
        // moves it.
        selectIndexExtendAllFromIndex(i, shift || command, shift ? m_focusImageIndex : -1);
        setFocusImageIndex(i);
    } else if (command) {
        deselectIndex(i);
        refresh();
    } else {
        // A plain press on a selected cell keeps the whole selection, so that several photos can
        // be dragged by any one of them.
        setFocusImageIndex(i);
    }
}

void ImageBrowserView::mousePressEvent(QMouseEvent* event)
{
    m_pressIsDoubleClick = false;
    pressAt(event->position(), event->modifiers(), event->buttons());
    event->accept();
}

void ImageBrowserView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click is a press like the first; the release reports it.
    pressAt(event->position(), event->modifiers(), event->buttons());
    // Set after the press has been handled and read at the release, where the delegate is told of
    // the double click.
    m_pressIsDoubleClick = event->button() == Qt::LeftButton;
    event->accept();
}

void ImageBrowserView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPointF point = event->position();
    // Where the press fell decides the gesture for its whole length: from a cell it can become a
    // drag of photos, from the empty area it draws a rubber band.
    if (m_mouseDownAtImage) {
        const bool farEnough
            = (point - m_mouseDownPoint).manhattanLength() >= QApplication::startDragDistance();
        // The delegate is asked last, once the pointer has moved far enough and something is
        // selected; no answer counts as no.
        if (!m_dragStarted && farEnough && !m_selectionIndexes.empty() && m_delegate
            && m_delegate->shouldDragPromisedFilesFromImageBrowser(this).value_or(false)) {
            // Set before the drag starts, because the drag runs its own event loop and a move
            // arriving in it must not start another. The next press clears it.
            m_dragStarted = true;
            beginDraggingSelectedImages(event);
        }
    } else {
        dragBandTo(point);
    }
    // Held past the visible edge, the view keeps scrolling.
    m_lastDragGlobalPos = event->globalPosition().toPoint();
    QScrollArea* area = enclosingScrollArea();
    const bool outside
        = area && !area->viewport()->rect().contains(area->viewport()->mapFromGlobal(m_lastDragGlobalPos));
    if (outside && !m_dragStarted)
        m_autoscrollTimer->start();
    else
        m_autoscrollTimer->stop();
    event->accept();
}

void ImageBrowserView::autoscrollStep()
{
    QScrollArea* area = enclosingScrollArea();
    // Asks for the buttons' present state, so the timer also stops if no release reached the view.
    if (!area || !(QApplication::mouseButtons() & Qt::LeftButton)) {
        m_autoscrollTimer->stop();
        return;
    }
    const QPoint inViewport = area->viewport()->mapFromGlobal(m_lastDragGlobalPos);
    const int h = area->viewport()->height();
    int step = 0;
    // The step is the distance past the edge, so scrolling speeds up as the pointer moves away: 25
    // points above gives -25 a tick. It is limited to 60 below.
    if (inViewport.y() < 0)
        step = inViewport.y();
    else if (inViewport.y() >= h)
        step = inViewport.y() - h + 1;
    if (step == 0) {
        m_autoscrollTimer->stop();
        return;
    }
    QScrollBar* bar = area->verticalScrollBar();
    bar->setValue(bar->value() + std::clamp(step, -60, 60));
    // The pointer may rest while the content moves under it, so the same screen position is mapped
    // again to stretch the band over the cells that scrolled in.
    if (!m_mouseDownAtImage)
        dragBandTo(mapFromGlobal(QPointF(m_lastDragGlobalPos)));
}

void ImageBrowserView::dragBandTo(QPointF point)
{
    const QPointF a = m_mouseDownPoint;
    // The corners are sorted, so the band can be pulled in any direction from the press point.
    m_mouseSelectionRect = QRectF(QPointF(std::min(a.x(), point.x()), std::min(a.y(), point.y())),
        QSizeF(std::fabs(point.x() - a.x()), std::fabs(point.y() - a.y())));
    m_drawMouseSelectionRect = true;
    // Membership is decided here, over every cell, so that painting only reads it.
    for (qint64 i = 0; i < m_images.size(); ++i) {
        bool error = false;
        const QRectF r = m_grid.cellRect(i, &error);
        if (error)
            break;
        // Cells the band has left again are taken out, so the set matches the present band. A band
        // without width or height intersects nothing and selects nothing.
        if (r.intersects(m_mouseSelectionRect))
            m_mouseSelectionIndexes.insert(i);
        else
            m_mouseSelectionIndexes.erase(i);
    }
    refresh();
}

void ImageBrowserView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_autoscrollTimer->stop();
    const QPointF point = event->position();
    // The release point decides the button, the press point the cell.
    const int button = pointIsInCellButton(point);
    if (button != 0) {
        // Buttons act at the release: sliding off the button before letting go cancels the click.
        const qint32 i = cellIndexAtPoint(m_mouseDownPoint);
        if (i != -1) {
            const bool original = button == 1;
            // A button on an unselected cell switches that photo alone, leaving the selection as
            // it is; on a selected cell it switches every selected photo.
            if (!isIndexSelected(i)) {
                if (m_images[i])
                    m_images[i]->setShowsOriginalInBrowser(original);
                refreshImageAtIndex(quint64(i));
            } else {
                for (qint64 k : m_selectionIndexes)
                    if (k >= 0 && k < m_images.size() && m_images[k]) {
                        m_images[k]->setShowsOriginalInBrowser(original);
                        refreshImageAtIndex(quint64(k));
                    }
            }
        }
    }
    const bool added = !m_mouseSelectionIndexes.empty();
    if (added) {
        // The band adds to the selection. A press on the empty area has cleared the old one, so
        // normally just the band's cells remain.
        m_selectionIndexes.insert(m_mouseSelectionIndexes.begin(), m_mouseSelectionIndexes.end());
        m_mouseSelectionIndexes.clear();
    }
    m_drawMouseSelectionRect = false;
    refresh();
    if (added)
        tellSelection();
    // Reported after the selection is final, so the delegate finds it up to date.
    if (m_pressIsDoubleClick && m_focusImageIndex != -1 && m_delegate)
        m_delegate->focusImageDoubleClickedInImageBrowser(this);
    m_pressIsDoubleClick = false;
    // Letting go over the focus cell brings a half-hidden cell fully into view. Both sides may be
    // -1, in which case the scroll does nothing.
    if (cellIndexAtPoint(point) == m_focusImageIndex)
        scrollFocusImageToVisible();
    event->accept();
}

void ImageBrowserView::contextMenuEvent(QContextMenuEvent* event)
{
    // A right press has already been handled as a press; the menu follows it.
    if (m_contextMenu)
        m_contextMenu->popup(event->globalPos());
    event->accept();
}

void ImageBrowserView::keyPressEvent(QKeyEvent* event)
{
    keyDown(event);
}

void ImageBrowserView::keyDown(QKeyEvent* event)
{
    // Accepted in advance and taken back in the default case, so keys not handled here travel on
    // to the parent widget.
    event->accept();
    switch (event->key()) {
    case Qt::Key_Left:
        selectNeighbourImage(false, event);
        break;
    case Qt::Key_Right:
        selectNeighbourImage(true, event);
        break;
    case Qt::Key_Up:
        verticalMove(false, event->modifiers());
        break;
    case Qt::Key_Down:
        verticalMove(true, event->modifiers());
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_delegate)
            m_delegate->returnPressedInImageBrowser(this);
        break;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        if (m_delegate)
            m_delegate->deletePressedInImageBrowser(this);
        break;
    default:
        event->ignore();
        break;
    }
    scrollFocusImageToVisible();
}

void ImageBrowserView::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // Qt reports 120 units for a usual notch, so 240 counts as two and asks for 0.1 more zoom.
        // Finer wheels give fractions of a notch.
        const float notches = float(event->angleDelta().y()) / 120.0f;
        if (notches != 0 && m_delegate)
            m_delegate->imageBrowserChangedZoomFactorTo(this, m_zoomFactor + kZoomPerWheelNotch * notches);
        // Accepted even without a delegate or a vertical delta, so that the area does not scroll
        // while Ctrl is held.
        event->accept();
        return;
    }
    event->ignore(); // the scroll area scrolls
}

std::optional<BrowserIndexSet> ImageBrowserView::ownDraggedIndexes(const QMimeData* data) const
{
    std::optional<BrowserIndexSet> indexes = BrowserDragMimeData::selectionIndexesIn(data);
    // Indexes this browser does not have (the list changed under the drag) are no drag of its cells.
    if (indexes && (*indexes->begin() < 0 || *indexes->rbegin() >= qint64(numberImages())))
        return std::nullopt;
    return indexes;
}

Qt::DropAction ImageBrowserView::internalDropAction(const QDropEvent* event) const
{
    // Moving is preferred where it is offered. With copy and move offered, a plain drop moves;
    // with Ctrl held it copies if m_allowCopying is set and is otherwise refused.
    if (!ownDraggedIndexes(event->mimeData()))
        return Qt::IgnoreAction;
    // Ctrl limits the drag to copying.
    Qt::DropActions offered = event->possibleActions();
    if (event->modifiers() & Qt::ControlModifier)
        offered &= Qt::CopyAction;
    if (offered & Qt::MoveAction)
        return Qt::MoveAction;
    if ((offered & Qt::CopyAction) && m_allowCopying)
        return Qt::CopyAction;
    return Qt::IgnoreAction;
}

void ImageBrowserView::dragEnterEvent(QDragEnterEvent* event)
{
    // Only cells of this browser are taken here; dropped files go on to the window.
    // The browser's own drag is followed even while its drop would be refused (Ctrl
    // without copying), since the modifiers may change before the drop.
    if (!ownDraggedIndexes(event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(internalDropAction(event));
    event->accept();
}

void ImageBrowserView::dragMoveEvent(QDragMoveEvent* event)
{
    if (!ownDraggedIndexes(event->mimeData())) {
        event->ignore();
        return;
    }
    // The bar follows the pointer, also where the drop would be refused; it goes
    // when the drag ends.
    const qint32 index = qint32(insertionIndexAtPoint(event->position()));
    // Redrawn only when the place changes, not for each pointer move.
    if (index != m_drawnInsertionIndex)
        setDrawnInsertionIndex(index);
    const Qt::DropAction action = internalDropAction(event);
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
}

void ImageBrowserView::dropEvent(QDropEvent* event)
{
    const std::optional<BrowserIndexSet> indexes = ownDraggedIndexes(event->mimeData());
    const Qt::DropAction action = internalDropAction(event);
    if (!indexes || action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    // The place is counted in the list as shown, with the dragged photos still in it. The view
    // does not reorder anything itself; the delegate gets the indexes and the place.
    const qint64 toIndex = insertionIndexAtPoint(event->position());
    if (m_delegate) {
        if (action == Qt::MoveAction)
            m_delegate->imageBrowserMovedIndexes(this, *indexes, toIndex);
        else
            m_delegate->imageBrowserCopiedIndexes(this, *indexes, toIndex);
    }
    event->setDropAction(action);
    event->accept();
}

BrowserDragMimeData* ImageBrowserView::createDragMimeData()
{
    auto* data = new BrowserDragMimeData;
    data->setSelectionIndexes(m_selectionIndexes);
    // The files are written only when a destination asks for the list, into a
    // folder of their own.
    QPointer<ImageBrowserView> self(this);
    data->setFileExporter([self](std::function<void(const QStringList&)> done) {
        // Without a view or a delegate no folder is made, and the empty name leads to an empty
        // list below.
        const QString folder = self && self->m_delegate ? BrowserDragMimeData::makeExportFolder() : QString();
        // Captures the folder and the callback by value, so it still works if it is called after
        // this exporter has returned. The delegate's bare names become full paths here.
        const auto written = [folder, done](const QStringList& names) {
            QStringList paths;
            for (const QString& name : names)
                paths << QDir(folder).filePath(name);
            done(paths);
        };
        // The order matters: a folder that is not empty proves that the view and its delegate were
        // there, which the second half relies on. A refusal by the delegate also answers with an
        // empty list.
        if (folder.isEmpty()
            || !self->m_delegate->namesOfPromisedFilesDroppedAtDestination(folder, self, written))
            done({});
    });
    if (m_delegate)
        m_delegate->addDraggedPasteboardItemsForImageBrowser(this, data);
    return data;
}

void ImageBrowserView::beginDraggingSelectedImages(QMouseEvent* event)
{
    (void)event;
    if (m_selectionIndexes.empty())
        return;
    // Parented to the view; once run, the drag belongs to the platform, which keeps it
    // (and its data) for a destination that asks for the data after the drop.
    auto* drag = new QDrag(this);
    drag->setMimeData(createDragMimeData());
    const QImage picture = draggingImage();
    if (!picture.isNull()) {
        drag->setPixmap(QPixmap::fromImage(picture));
        drag->setHotSpot(QPoint(picture.width() / 2, picture.height() / 2));
    }
    // Running the drag enters a nested event loop in which the view can be deleted, so no member
    // may be touched afterwards without this check.
    QPointer<ImageBrowserView> self(this);
    m_dragExecutor(*drag);
    // Clears the insertion bar whether the drag ended in a drop or was given up.
    if (self)
        setDrawnInsertionIndex(-1);
}

QFont ImageBrowserView::badgeFont()
{
    QFont font = QFontDatabase::families().contains(QStringLiteral("Helvetica"))
        ? QFont(QStringLiteral("Helvetica"))
        : QApplication::font();
    font.setBold(true);
    font.setPixelSize(18);
    return font;
}

QImage ImageBrowserView::draggingImage() const
{
    const qint64 n = qint64(m_selectionIndexes.size());
    if (n == 0)
        return {};
    const qint64 first = *m_selectionIndexes.begin();
    QImage picture;
    if (first >= 0 && first < m_images.size() && m_images[first]) {
        picture = m_images[first]->finalThumbnail();
        // Not processed yet: the original's thumbnail stands in.
        if (picture.isNull())
            picture = m_images[first]->originalThumbnail();
    }
    // Without any picture the card alone is dragged.
    QSize size { int(kDragPictureMaxSide), int(kDragPictureMaxSide) };
    // A very long, thin picture could round to a side of zero; at least one pixel is kept.
    if (!picture.isNull())
        size = ImageSizeFittingMaxSide(picture, kDragPictureMaxSide).toSize().expandedTo(QSize(1, 1));
    const int w = size.width(), h = size.height();
    // Several photos are drawn as a stack with cards 4 apart. For a front card of 92 x 61 the
    // bitmap is 100 x 69, scaled back to 92 x 61 at the end; a single photo needs neither.
    const int o = n > 1 ? 4 : 0;
    const int bitmapHeight = h + 2 * o;
    QImage bitmap(w + 2 * o, bitmapHeight, QImage::Format_ARGB32_Premultiplied);
    if (bitmap.isNull())
        return picture.isNull() ? picture
                                : picture.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    bitmap.fill(Qt::transparent);
    QPainter painter(&bitmap);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPen stroke(QColor::fromRgbF(0.1f, 0.1f, 0.1f, 1.0f));
    stroke.setWidthF(2);
    // Back, middle and front card; the front one at the top left, where the picture goes.
    for (const QPoint& origin : { QPoint(2 * o, 2 * o), QPoint(o, o), QPoint(0, 0) }) {
        const QRectF card(origin, QSizeF(w, h));
        painter.setPen(stroke);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(card);
        painter.fillRect(card.adjusted(2, 2, -2, -2), Qt::white);
    }
    // The picture leaves a white edge 4 wide on its card; a card of 8 or less has no room for one.
    if (!picture.isNull() && w > 8 && h > 8)
        painter.drawImage(QRectF(4, 4, w - 8, h - 8), picture);
    if (n > 1) {
        // The count badge at the bottom left of the stack.
        const QString text = QString::number(n);
        const QFont font = badgeFont();
        const double tw = QFontMetricsF(font).horizontalAdvance(text);
        const QRectF badge(4, bitmapHeight - 4 - 24, tw + 12, 24);
        // The white outline is centred on the badge's edge, and the red fill drawn next covers its
        // inner half, which leaves a ring 2 wide.
        painter.setPen(QPen(Qt::white, 4));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(badge);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(1, 0, 0, 1));
        painter.drawEllipse(badge);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QPointF(10, bitmapHeight - 10), text);
    }
    // Painting must have ended before the bitmap is returned or scaled.
    painter.end();
    // The stack is shown at the picture's size.
    if (o == 0)
        return bitmap;
    return bitmap.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void ImageBrowserView::copy(QObject* sender)
{
    if (m_delegate)
        m_delegate->copy(sender);
}

bool ImageBrowserView::validateUserInterfaceItem(QObject* item) const
{
    // Items are recognised by a dynamic property holding the action's name. Copying needs a
    // selection; other items stay enabled.
    if (item && item->property("selector").toByteArray() == "copy")
        return !m_selectionIndexes.empty();
    return true;
}

// ---- drawing

QFont ImageBrowserView::filenameFont() const
{
    QFont font = QApplication::font();
    // Qt refuses a pixel size of zero or less, so the size is at least 1.
    font.setPixelSize(std::max(1, int(std::lround(m_textSize))));
    return font;
}

QFont ImageBrowserView::emptyBrowserFont()
{
    QFont font = QApplication::font();
    font.setPixelSize(18);
    return font;
}

QString ImageBrowserView::emptyBrowserText()
{
    return QStringLiteral("Drag & drop images here");
}

void ImageBrowserView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRectF dirty(event->rect());
    // Fills everything that is dirty, as promised by the opaque paint attribute; the gaps between
    // cells are this gray.
    painter.fillRect(dirty, gray(0.5, 1));
    if (m_images.isEmpty()) {
        drawEmptyBrowser(painter);
        return;
    }
    const float p = m_grid.viewPadding(), s = m_grid.cellSpacingVert();
    const double rowHeight = double(s) + m_grid.cellSize();
    const quint32 columns = m_grid.numColumns();
    // Without columns there are no cells to paint, and a row height of zero would be divided by
    // below.
    if (columns == 0 || !(rowHeight > 0))
        return;
    // Only the rows that meet the dirty rectangle.
    const double top = std::max(0.0, (dirty.top() - p - s) / rowHeight);
    const qint64 firstRow = qint64(std::min(top, double(m_grid.numRows())));
    const qint64 n = m_images.size();
    for (qint64 i = firstRow * columns; i < n; ++i) {
        bool error = false;
        const QRectF r = m_grid.cellRect(i, &error);
        // Cells come row by row from the top, so the first one that starts below the dirty part
        // ends the loop.
        if (error || r.top() > dirty.bottom())
            break;
        if (!r.intersects(dirty))
            continue;
        // Cells under the rubber band look selected already, although they join the selection only
        // at the release.
        const bool selected
            = isIndexSelected(i) || (m_drawMouseSelectionRect && m_mouseSelectionIndexes.count(i) != 0);
        painter.drawPixmap(r.topLeft(), cellPixmap(i, r, selected));
        const double hint = m_insertionHintWidth;
        // The bar is centred in the gap before the cell: with a gap of 1 and a bar of 3 it runs
        // from 2 points before the cell to 1 point inside. It is painted after the cell, which
        // would otherwise cover it.
        if (m_drawnInsertionIndex == i)
            painter.fillRect(QRectF(r.x() - (s + hint) / 2, r.y(), hint, r.height()), white(0.5));
        // A place behind the last photo has no cell of its own, so the last cell draws the bar on
        // its right.
        if (m_drawnInsertionIndex == n && i == n - 1)
            painter.fillRect(QRectF(r.right() + (s + hint) / 2, r.y(), hint, r.height()), white(0.5));
    }
    if (m_drawMouseSelectionRect)
        painter.fillRect(m_mouseSelectionRect, QColor::fromRgbF(0, 0, 1, 0.3f));
}

void ImageBrowserView::drawImageCellAtIndex(
    QPainter& painter, qint64 index, const QRectF& rect, bool selected)
{
    if (index < 0 || index >= m_images.size() || !m_images[index])
        return;
    const ImageObject& image = *m_images[index];
    const double x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    painter.fillRect(rect, white(selected ? m_selectedCellFillAlpha : m_cellFillAlpha));
    // Light lines at the top and left and dark ones at the bottom and right make the cell look
    // raised. The bottom line lies just below the rectangle, which is why cellPixmap adds a pixel.
    drawAliasedLine(painter, x, y + 1, x + w, y + 1, 1, 0.4);
    drawAliasedLine(painter, x, y, x, y + h, 1, 0.4);
    drawAliasedLine(painter, x, y + h, x + w, y + h, 0, 0.4);
    drawAliasedLine(painter, x + w - 1, y + h, x + w - 1, y, 0, 0.4);

    const double header = showsCellHeader() ? drawCellHeaderInRect(painter, rect, image) : 0;
    const bool processing = m_indicateUnprocessedImages && image.isProcessingThumbnail();
    // A photo still being processed shows its original, with the overlay drawn over it further
    // down.
    const QImage picture
        = (image.showsOriginalInBrowser() || processing) ? image.originalThumbnail() : image.finalThumbnail();
    if (picture.isNull() || picture.width() == 0 || picture.height() == 0) {
        drawImagePlaceholderInRect(painter, QRectF(x, y + header, w, h - header));
        return;
    }
    const double q = m_cellPadding;
    // For a cell of 200 x 200 with a header, the padding is 10 and the area 180 x 150. A cell too
    // small for its padding has no area left and draws no picture.
    const QRectF area(x + q, y + header + q, w - 2 * q, h - header - 2 * q);
    if (!(area.width() > 0 && area.height() > 0))
        return;
    const QRectF fitted = RectWithAspectRatio(area, false, double(picture.width()) / picture.height());
    // Border and shadow offset grow with the picture: 3 percent of its longer side, so 5.4 points
    // for a side of 180.
    const double k = 0.03 * std::max(fitted.width(), fitted.height());
    const double border = m_drawBorders ? k : 0;
    const double distance = m_drawShadows ? k : 0;
    const qreal dpr = devicePixelRatioF();

    if (!selected && m_drawShadows) {
        // The shadow the border fill (or the picture) casts, down and to the right.
        constexpr int kBlur = 15;
        const QSize size(int(std::lround(fitted.width() * dpr)), int(std::lround(fitted.height() * dpr)));
        const QImage mask = shadowMask(size, kBlur, dpr);
        if (!mask.isNull()) {
            // The mask is larger than the picture by the blur's reach on both sides; taking half
            // the difference off puts its core under the picture, shifted by the shadow's
            // distance.
            const double margin = (mask.width() / dpr - size.width() / dpr) / 2;
            painter.drawImage(QPointF(fitted.x() + distance - margin, fitted.y() + distance - margin), mask);
        }
    }
    if (m_drawBorders)
        painter.fillRect(fitted, white(0.8));
    const QRectF pictureRect = fitted.adjusted(border, border, -border, -border);
    const QPixmap scaled = scaledThumbnail(image, picture, pictureRect);
    // A picture squeezed to less than half a device pixel comes back null and is left out.
    if (!scaled.isNull())
        painter.drawPixmap(pictureRect.topLeft(), scaled);
    if (processing)
        drawProcessingOverlayInRect(painter, pictureRect);
}

double ImageBrowserView::drawCellHeaderInRect(QPainter& painter, const QRectF& rect, const ImageObject& image)
{
    painter.save();
    const double x = rect.x(), y = rect.y(), w = rect.width();
    drawAliasedLine(painter, x, y + 29, x + w, y + 29, 0, 0.2);
    drawAliasedLine(painter, x, y + 30, x + w, y + 30, 1, 0.2);
    if (m_showFilenames) {
        const QFont font = filenameFont();
        const QFontMetricsF metrics(font);
        QString text = image.filename();
        // A name wider than the cell is replaced as a whole, not shortened.
        if (metrics.horizontalAdvance(text) > w)
            text = QStringLiteral("...");
        const QSizeF size(metrics.horizontalAdvance(text), metrics.height());
        painter.setFont(font);
        painter.setPen(m_textColor);
        painter.drawText(QRectF(QPointF(x + 10, y + (30 - size.height()) / 2), size),
            Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    }
    const bool original = image.showsOriginalInBrowser();
    // Exactly one of the two buttons gets the active picture, the one for the version shown now.
    const QString finalName = original ? QStringLiteral("BrowserCellButtons-Final")
                                       : QStringLiteral("BrowserCellButtons-Final-Active");
    const QString originalName = original ? QStringLiteral("BrowserCellButtons-Original-Active")
                                          : QStringLiteral("BrowserCellButtons-Original");
    const QRectF finalRect = BrowserGrid::finalButtonRect(rect);
    const QRectF originalRect = BrowserGrid::originalButtonRect(rect);
    buttonIcon(finalName).paint(&painter, finalRect.toRect());
    buttonIcon(originalName).paint(&painter, originalRect.toRect());
    painter.restore();
    // The caller moves the picture area down by this height.
    return BrowserGrid::kHeaderHeight;
}

void ImageBrowserView::drawImagePlaceholderInRect(QPainter& painter, const QRectF& rect)
{
    // Both sides follow the width, so the shape stays the same with or without a header: 160 x 112
    // in a cell 200 wide.
    const double w = 0.8 * rect.width(), h = 0.56 * rect.width();
    const QRectF box(rect.center().x() - w / 2, rect.center().y() - h / 2, w, h);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath path;
    path.addRoundedRect(box, 10, 10);
    painter.fillPath(path, white(0.1));
    QPen pen(white(0.3));
    pen.setWidthF(3);
    pen.setCapStyle(Qt::FlatCap);
    pen.setDashPattern({ 10.0 / 3, 5.0 / 3 }); // in line widths: 10 on, 5 off
    painter.strokePath(path, pen);
    painter.restore();
}

void ImageBrowserView::drawProcessingOverlayInRect(QPainter& painter, const QRectF& rect)
{
    const double c = std::min(rect.width(), rect.height()) / 2;
    const QRectF circle(rect.center().x() - c / 2, rect.center().y() - c / 2, c, c);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath darkened;
    // With the odd-even rule the circle inside the rectangle becomes a hole, so the dark layer
    // spares it and the dot painted next is not darkened. The circle is half the shorter side
    // wide: 40 in a picture of 120 x 80.
    darkened.setFillRule(Qt::OddEvenFill);
    darkened.addRect(rect);
    darkened.addEllipse(circle);
    painter.fillPath(darkened, gray(0, 0.5));
    QPainterPath dot;
    dot.addEllipse(circle);
    painter.fillPath(dot, white(0.5));
    painter.restore();
}

void ImageBrowserView::drawEmptyBrowser(QPainter& painter)
{
    const QFont font = emptyBrowserFont();
    const QFontMetricsF metrics(font);
    const QString text = emptyBrowserText();
    const double tw = metrics.horizontalAdvance(text), th = metrics.height();
    const double W = width(), H = height();
    painter.save();
    painter.setFont(font);
    painter.setPen(gray(0.2, 1));
    painter.drawText(QRectF(W / 2 - tw / 2, H / 2 + th / 2, tw, th), Qt::AlignLeft | Qt::AlignTop, text);
    painter.restore();
}

QPixmap ImageBrowserView::cellPixmap(qint64 index, const QRectF& rect, bool selected)
{
    // A null photo gives a null pixmap, which paints nothing and leaves the background.
    if (!m_images[index])
        return QPixmap();
    const ImageObject& image = *m_images[index];
    const bool processing = m_indicateUnprocessedImages && image.isProcessingThumbnail();
    const bool original = image.showsOriginalInBrowser();
    const QImage picture = (original || processing) ? image.originalThumbnail() : image.finalThumbnail();
    const qreal dpr = devicePixelRatioF();
    // The cell with its bottom and right bevel lines, which lie just outside it.
    const QSize size(int(std::ceil((rect.width() + 1) * dpr)), int(std::ceil((rect.height() + 1) * dpr)));
    // Each of the low six bits stands for one choice that changes the look; the pixel ratio in
    // hundredths sits above them. A selected cell at ratio 2 with nothing else set gives 200 * 256
    // + 1 = 51201.
    const int flags = (selected ? 1 : 0) | (processing ? 2 : 0) | (original ? 4 : 0)
        | (m_showFilenames ? 8 : 0) | (m_drawBorders ? 16 : 0) | (m_drawShadows ? 32 : 0)
        | int(std::lround(dpr * 100)) * 256;
    const QString name = showsCellHeader() && m_showFilenames ? image.filename() : QString();
    // Whatever changes a cell's look must be part of this key, or a stale pixmap is shown. A new
    // thumbnail has a new cacheKey and so misses the old entry, which is pushed out later by its
    // cost.
    const CellKey key { &image, picture.cacheKey(), size.width(), size.height(), flags, qHash(name),
        m_cellPadding, m_textSize, m_textColor.rgba(), m_cellFillAlpha, m_selectedCellFillAlpha };
    if (const QPixmap* cached = m_cellCache.object(key))
        return *cached;
    auto* pixmap = new QPixmap(size);
    pixmap->setDevicePixelRatio(dpr);
    pixmap->fill(gray(0.5, 1));
    {
        // The inner scope ends the painting before the pixmap is copied and cached.
        QPainter painter(pixmap);
        // The cell is drawn with its coordinates in the view, shifted so that its corner falls on
        // the pixmap's origin.
        painter.translate(-rect.topLeft());
        drawImageCellAtIndex(painter, index, rect, selected);
    }
    // Copied before the insert: the cache takes ownership and may delete the pixmap at once if it
    // costs more than the limit. The copy shares the pixels.
    const QPixmap result = *pixmap;
    // The cost is in KiB at 4 bytes a pixel, the unit of the limits set in the constructor: 200 x
    // 200 pixels cost 156. Tiny pixmaps count as 1, so they are not free.
    m_cellCache.insert(
        key, pixmap, std::max<qsizetype>(1, qsizetype(size.width()) * size.height() * 4 / 1024));
    return result;
}

QPixmap ImageBrowserView::scaledThumbnail(
    const ImageObject& image, const QImage& picture, const QRectF& target)
{
    const qreal dpr = devicePixelRatioF();
    // Sized in device pixels: a target 90.5 wide at ratio 2 becomes 181, which is painted without
    // further scaling.
    const QSize size(int(std::lround(target.width() * dpr)), int(std::lround(target.height() * dpr)));
    if (size.isEmpty())
        return {};
    // Kept apart from the finished cells, so a cell redrawn for a new selection state or file name
    // does not scale its picture again.
    const ThumbnailKey key { &image, picture.cacheKey(), size.width(), size.height(),
        int(std::lround(dpr * 100)) };
    if (const QPixmap* cached = m_thumbnailCache.object(key))
        return *cached;
    auto* scaled = new QPixmap(QPixmap::fromImage(picture.size() == size
            ? picture
            : picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    scaled->setDevicePixelRatio(dpr);
    const QPixmap result = *scaled;
    m_thumbnailCache.insert(
        key, scaled, std::max<qsizetype>(1, qsizetype(size.width()) * size.height() * 4 / 1024));
    return result;
}

QImage ImageBrowserView::shadowMask(QSize size, int blur, qreal dpr)
{
    if (size.isEmpty())
        return {};
    // The shadow depends on size, blur and pixel ratio alone, so photos of equal size share one.
    // Blur 15 at ratio 2 gives 15200 as the last field.
    const ThumbnailKey key { nullptr, 0, size.width(), size.height(),
        blur * 1000 + int(std::lround(dpr * 100)) };
    if (const QImage* cached = m_shadowCache.object(key))
        return *cached;
    // A Gaussian of about half the blur as its deviation, from three box passes.
    const int radius = std::max(1, int(std::lround(blur * dpr / 2.0 * 0.93)));
    // Three passes spread the edge by one radius each, so this margin holds the whole blur. Blur
    // 15 at ratio 1 gives a radius of 7 and a margin of 21, making a 180 x 120 picture's mask 222
    // x 162.
    const int margin = 3 * radius;
    QImage mask(size.width() + 2 * margin, size.height() + 2 * margin, QImage::Format_Alpha8);
    mask.fill(0);
    for (int y = margin; y < margin + size.height(); ++y)
        std::fill_n(mask.scanLine(y) + margin, size.width(), uchar(255 / 3)); // black at one third
    // The box average works along one direction at a time; rows and then columns together blur the
    // whole area.
    boxBlur(mask, radius, true);
    boxBlur(mask, radius, false);
    QImage shadow(mask.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < mask.height(); ++y) {
        const uchar* in = mask.constScanLine(y);
        auto* out = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        for (int x = 0; x < mask.width(); ++x)
            out[x] = qRgba(0, 0, 0, in[x]);
    }
    // Set so that the picture is painted in points; callers must divide its pixel size by the
    // ratio, as drawImageCellAtIndex does for the margin.
    shadow.setDevicePixelRatio(dpr);
    auto* stored = new QImage(shadow);
    m_shadowCache.insert(key, stored, std::max<qsizetype>(1, shadow.sizeInBytes() / 1024));
    return shadow;
}

QIcon ImageBrowserView::buttonIcon(const QString& name)
{
    auto it = m_buttonIcons.find(name);
    // Icons are loaded at first use and kept by name. The path lies in the resources registered by
    // the constructor.
    if (it == m_buttonIcons.end())
        it = m_buttonIcons.insert(name, QIcon(QStringLiteral(":/images/%1.png").arg(name)));
    return *it;
}
