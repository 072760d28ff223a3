/*
 * Shows one picture in a widget, with zooming, panning and, in crop mode, a crop rectangle and a
 * straighten angle that the delegate stores. Input events are turned into points with the origin
 * at the bottom left; the handlers then change the zoom or the centred point here, or send a new
 * rectangle or angle to the delegate. Geometry is computed afresh from the current fields and the
 * delegate's answers, so there is no second copy to keep in step. Painting prefers a scaled copy
 * of the visible part, built on a worker pool once zooming rests, and draws from the whole picture
 * until that copy is ready. A change of zoom, size, padding or picture must drop that copy and run
 * updateGeometryState.
 */
#include "views/ImageView.h"

#include "graphics/BitmapFunctions.h"
#include "graphics/CropGeometry.h"
#include "platform/dispatch/DispatchPools.h"

#include <QApplication>
#include <QCursor>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QWheelEvent>
#include <algorithm>
#include <chrono>
#include <cmath>

// Stands outside the namespaces because Q_INIT_RESOURCE declares an external function and does not
// work inside one.
static void initViewResources()
{
    Q_INIT_RESOURCE(ViewsResources);
}

namespace {

// How long zooming or panning must rest before the scaled copy is built.
constexpr int kZoomedCacheDelayMs = 300;
constexpr uint64_t kZoomKeyHoldNanoseconds = 1'000'000'000;

// Default for m_clock. A steady clock keeps the measured hold of the zoom key independent of
// changes to the wall clock.
uint64_t monotonicNanoseconds()
{
    return MachTimeToNanoseconds(uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()));
}

QColor gray(double white, double alpha = 1.0)
{
    return QColor::fromRgbF(float(white), float(white), float(white), float(alpha));
}

} // namespace

ImageView::ImageView(QWidget* parent)
    : QWidget(parent)
    , m_clock(monotonicNanoseconds)
{
    // A function-local static runs the registration once per process, however many views are made.
    static const bool resourcesReady = (initViewResources(), true);
    (void)resourcesReady;
    // Qt no longer clears the widget before painting, so fillBackground has to cover the whole
    // exposed area.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    // Delivers move events without a pressed button, which mouseMoveEvent needs to change the
    // cursor while hovering.
    setMouseTracking(true);
    m_zoomedCacheTimer.setSingleShot(true);
    m_zoomedCacheTimer.setInterval(kZoomedCacheDelayMs);
    // The timeout merely asks for a repaint; drawImage then finds the timer inactive and starts
    // the build.
    connect(&m_zoomedCacheTimer, &QTimer::timeout, this, [this] { update(); });
    resetState();
}

ImageView::~ImageView() = default;

// ---- State ----

void ImageView::setImage(const QImage& image)
{
    // Copies of a QImage that share pixels have the same cache key, so setting the same picture
    // again keeps the press state and the converted layer.
    const bool same = image.isNull() == m_image.isNull() && image.cacheKey() == m_image.cacheKey();
    if (!same) {
        m_image = image;
        m_hasImage = !image.isNull() && image.width() > 0 && image.height() > 0;
        // The layer is kept in a format with 4 bytes per pixel. buildZoomedCache relies on that
        // when it computes addresses, and painting needs no conversion.
        m_fullImageLayer = QImage();
        if (m_hasImage) {
            const QImage::Format fast
                = image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
            m_fullImageLayer = image.format() == fast ? image : image.convertToFormat(fast);
            resetState();
        }
        // Also raises the generation, so a build still running for the previous picture is
        // discarded when it arrives.
        dropZoomedCache();
        updateGeometryState();
    }
    refresh();
}

void ImageView::setDrawsImageBackground(bool on)
{
    m_drawsImageBackground = on;
    update();
}

void ImageView::setImagePadding(double percent)
{
    m_imagePadding = percent;
    purgeCaches();
    updateGeometryState();
    update();
}

// Sets the zoom without clamping and without the checks of setZoomFactor. The scaled copy belongs
// to one zoomed size, so it goes before the signal is sent.
void ImageView::storeZoomFactor(double zoom)
{
    m_zoomFactor = zoom;
    dropZoomedCache();
    emit zoomFactorChanged();
}

// 0 is the fitted view and 1 is actual pixels; 0.95 plus two wheel notches asks for 1.15 and ends
// at 1. While the whole picture fits in the view, requests are ignored.
void ImageView::setZoomFactor(double zoom)
{
    zoom = std::clamp(zoom, 0.0, 1.0);
    if (zoom == m_zoomFactor || m_fullImageFitsInView)
        return;
    storeZoomFactor(zoom);
    // While the timer runs, drawImage starts no build, so a continuous zoom does not queue scaling
    // work for sizes that are gone a moment later.
    restartZoomedCacheTimer();
    updateGeometryState();
    update();
}

// The picture point must be read before the zoom changes, since the same view point lies over
// another part afterwards. That point moves to the middle of the view as far as the picture's
// edges allow; wheelEvent instead keeps it under the pointer.
void ImageView::setZoomFactorCenterAtViewPoint(double zoom, QPointF viewPoint)
{
    const QPointF under = previewGeometry().normalizedImagePointAt(viewPoint);
    setZoomFactor(zoom);
    moveAndAdjustCenteredImagePointTo(under);
}

void ImageView::setCropMode(bool on)
{
    if (on == m_cropMode)
        return;
    m_cropMode = on;
    m_drawsImageBackground = on;
    m_imagePadding = on ? 15.0 : 2.0;
    purgeCaches();
    if (on) {
        // Crop mode always starts at the fitted view.
        m_fullImageFitsInView = false;
        // Works because the flag was cleared just above: with it set, setZoomFactor would return
        // at once. updateGeometryState below computes the flag again.
        setZoomFactor(0.0);
    }
    updateGeometryState();
    // Comes after the geometry update, because the rectangle is tested against the new padding and
    // zoom.
    if (on)
        checkCropRectFits();
    update();
}

// A ratio of 0 leaves the rectangle free. The new ratio is stored before the early returns, so
// later corner and side drags use it even when the present rectangle stays as it is.
void ImageView::setCropRectAspectRatio(double ratio)
{
    if (ratio == m_cropRectAspectRatio)
        return;
    const double old = m_cropRectAspectRatio;
    m_cropRectAspectRatio = ratio;
    if (ratio == 0)
        return;
    // A ratio that only swaps orientation keeps the rectangle.
    const bool changes = CompareWithPrecision(2, ratio, old) != 0
        && (old == 0 || CompareWithPrecision(2, ratio, 1.0 / old) != 0);
    // Going from 1.5 to 1/1.5, for example, ends here: the second comparison finds the swap. The
    // test for an old ratio of 0 keeps 1.0 / old from dividing by zero.
    if (!changes)
        return;
    const ImageSpaceCropRect current = cropRectInImageSpace();
    const QRectF fitted = RectWithAspectRatio(current.rect, true, ratio);
    if (fitted != current.rect)
        setCropRect(ImageSpaceCropRect { fitted });
}

// Takes the point in fractions of the picture's size and neither limits it nor tells the delegate;
// moveAndAdjustCenteredImagePointTo does both.
void ImageView::setCenteredImagePoint(QPointF point)
{
    if (point == m_centeredImagePoint)
        return;
    m_centeredImagePoint = point;
    // A pan past the cached margin draws the whole picture until the pan rests.
    if (!m_zoomedCache.isNull() && !zoomedCacheCovers(visibleZoomedRect()))
        restartZoomedCacheTimer();
    update();
}

// The delegate hears of a move only if the point differs after the adjustment, so pushing on
// against an edge reports nothing.
void ImageView::moveAndAdjustCenteredImagePointTo(QPointF point)
{
    const QPointF old = m_centeredImagePoint;
    const QPointF adjusted = previewGeometry().adjustedCenteredImagePoint(point);
    setCenteredImagePoint(adjusted);
    if (m_centeredImagePoint != old && m_delegate)
        m_delegate->imageViewUserDidMoveCenteredImagePointTo(this, m_centeredImagePoint);
}

void ImageView::moveImageByDelta(double dx, double dy)
{
    moveAndAdjustCenteredImagePointTo(previewGeometry().centeredImagePointMovedBy(dx, dy));
}

void ImageView::setNoImageText(const QString& text)
{
    m_noImageText = text;
    update();
}

void ImageView::setImageOverlayCenterText(const QString& text)
{
    m_imageOverlayCenterText = text;
    update();
}

void ImageView::setImageOverlayTopShadedText(const QString& text)
{
    m_imageOverlayTopShadedText = text;
    update();
}

void ImageView::refresh()
{
    purgeCaches();
    checkCropRectFits();
    update();
}

void ImageView::purgeCaches()
{
    dropZoomedCache();
}

// Forgets modifiers and a press in progress. The gesture flags are not part of this;
// endCropGesture clears them, because the delegate must hear of the end.
void ImageView::resetState()
{
    m_commandIsPressed = false;
    m_controlIsPressed = false;
    m_optionIsPressed = false;
    m_zoomedAtMouseDown = false;
    m_isDraggingCropRect = false;
    m_isMouseDown = false;
    m_isDefiningCropRect = false;
    m_cropRectBasePoint = QPointF(0, 0);
}

// Brings the fields derived from the geometry up to date, and has to run after a change of
// picture, view size, padding or zoom.
void ImageView::updateGeometryState()
{
    const PreviewGeometry g = previewGeometry();
    const double r = g.zoomedToOriginalCoordinatesRatio();
    if (m_hasImage) {
        m_shownImageScale = r;
        // A picture shown at scale 1 counts as zoom 1 even if 0 was asked for, so toggling and
        // cursors see actual pixels. It goes through storeZoomFactor because setZoomFactor would
        // call back into this method and refuses changes while the picture fits.
        if (r == 1.0 && m_zoomFactor != 1.0)
            storeZoomFactor(1.0);
    }
    const bool fits = g.fullImageFitsInView();
    if (fits != m_fullImageFitsInView) {
        m_fullImageFitsInView = fits;
        emit fullImageFitsInViewChanged();
    }
}

// The delegate owns the rectangle, so a misplaced one is not corrected here: the delegate is asked
// to reset it.
void ImageView::checkCropRectFits()
{
    if (!m_cropMode || !m_hasImage || !m_delegate)
        return;
    if (!cropGeometry().isRectWithinImage(cropRectInView().rect)) {
        m_delegate->imageViewResetsCropRect(this);
        update();
    }
}

// ---- Geometry ----

PreviewGeometry ImageView::previewGeometry() const
{
    // The result is a snapshot. Code that changes the zoom has to fetch a new one before
    // calculating further, as wheelEvent does. The straighten angle counts in crop mode only and
    // is 0 otherwise.
    PreviewGeometry g;
    g.bounds = QSizeF(width(), height());
    g.imageSize = m_hasImage ? QSizeF(m_image.width(), m_image.height()) : QSizeF(0, 0);
    g.imagePadding = m_imagePadding;
    g.zoomFactor = m_zoomFactor;
    g.centeredImagePoint = m_centeredImagePoint;
    g.cropMode = m_cropMode;
    g.straightenAngle = m_cropMode ? straightenAngleFromDelegate() : 0.0;
    return g;
}

PreviewCropGeometry ImageView::cropGeometry() const
{
    return PreviewCropGeometry(previewGeometry(), m_cropHintWidth, m_cropHintLength);
}

double ImageView::straightenAngleFromDelegate() const
{
    return m_delegate ? m_delegate->straightenAngleForImageView(const_cast<ImageView*>(this)) : 0.0;
}

// A crop rectangle exists in three forms: as the delegate stores it, in image space, and in view
// space. Reading goes stored to image to view, and writing goes back the same way, with image
// space in the middle.
ImageSpaceCropRect ImageView::cropRectInImageSpace() const
{
    const StoredCropRect stored
        = m_delegate ? m_delegate->cropRectForImageView(const_cast<ImageView*>(this)) : StoredCropRect {};
    return previewGeometry().toImageSpace(stored);
}

ViewCropRect ImageView::cropRectInView() const
{
    return previewGeometry().toView(cropRectInImageSpace());
}

// Both overloads end here, and nothing is kept locally: the repaint reads the rectangle back from
// the delegate, which may have stored something else.
void ImageView::setCropRect(const ImageSpaceCropRect& rect)
{
    if (m_delegate)
        m_delegate->imageViewSetsCropRectTo(this, previewGeometry().toStored(rect));
    update();
}

void ImageView::setCropRect(const ViewCropRect& rect)
{
    setCropRect(previewGeometry().toImageSpace(rect));
}

// The deltas are in view points with y upwards, so the Up key passes dy = 1.
void ImageView::moveCropRectBy(double dx, double dy)
{
    if (!m_cropMode || !m_hasImage)
        return;
    const QRectF moved = cropRectInView().rect.translated(dx, dy);
    // A rectangle that cannot be brought inside keeps its place.
    if (const std::optional<QRectF> inside = cropGeometry().adjustedCropRectWithinImage(moved))
        setCropRect(ViewCropRect { *inside });
}

void ImageView::trySetStraightenAngle(double radians)
{
    if (m_delegate)
        m_delegate->imageViewSetsStraightenAngleTo(this, radians);
}

// View space has its origin at the bottom left, widgets at the top left. In a view 600 high,
// widget y 100 becomes 500; applying the flip twice gives the first value again.
QPointF ImageView::toViewSpace(QPointF widgetPoint) const
{
    return QPointF(widgetPoint.x(), height() - widgetPoint.y());
}

QPointF ImageView::toWidgetSpace(QPointF viewPoint) const
{
    return QPointF(viewPoint.x(), height() - viewPoint.y());
}

// A view rectangle's y is its lower edge, so the height is subtracted too: with a view 600 high, y
// 100 and height 50 give a top of 450. Being its own inverse, the flip also serves paintEvent for
// the other direction.
QRectF ImageView::toWidgetSpace(const QRectF& viewRect) const
{
    return QRectF(
        viewRect.x(), height() - viewRect.y() - viewRect.height(), viewRect.width(), viewRect.height());
}

// ---- Zoomed cache ----

void ImageView::restartZoomedCacheTimer()
{
    // Starting over postpones the timeout: calls at 0, 100 and 200 ms produce one timeout, at 500
    // ms.
    m_zoomedCacheTimer.stop();
    m_zoomedCacheTimer.start();
}

// Gives the part of the zoomed picture that the view can show, in the unrotated coordinates that
// drawImage paints in. With a straighten angle this is the bounding box of the four turned
// corners, so it may hold more than is seen but leaves out nothing visible.
QRectF ImageView::visibleZoomedRect() const
{
    const PreviewGeometry g = previewGeometry();
    if (!g.hasImage())
        return QRectF();
    const QPointF corners[4]
        = { QPointF(0, 0), QPointF(width(), 0), QPointF(0, height()), QPointF(width(), height()) };
    // Starting values beyond real coordinates, so the first corner replaces them.
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (QPointF c : corners) {
        const QPointF p = g.viewToZoomedImagePoint(g.rotates() ? g.rotated(c, true) : c);
        x0 = std::min(x0, p.x());
        y0 = std::min(y0, p.y());
        x1 = std::max(x1, p.x());
        y1 = std::max(y1, p.y());
    }
    const QSizeF z = g.zoomedImageSize();
    return QRectF(x0, y0, x1 - x0, y1 - y0).intersected(QRectF(0, 0, z.width(), z.height()));
}

// A copy made for another zoomed size does not count, even where its rectangle would match. The
// small margin absorbs rounding from dividing and multiplying by the scale.
bool ImageView::zoomedCacheCovers(const QRectF& zoomedRect) const
{
    if (m_zoomedCache.isNull() || m_zoomedCacheZoomedSize != previewGeometry().zoomedImageSize())
        return false;
    const QRectF c = m_zoomedCacheRect.adjusted(-1e-6, -1e-6, 1e-6, 1e-6);
    return zoomedRect.isEmpty() || c.contains(zoomedRect);
}

// Collects what a build needs on the GUI thread, so that the worker never touches the view. Gives
// no value when there is nothing visible to scale.
std::optional<ImageView::ZoomedCacheInput> ImageView::zoomedCacheInput() const
{
    const PreviewGeometry g = previewGeometry();
    const double r = g.zoomedToOriginalCoordinatesRatio();
    const QRectF visible = visibleZoomedRect();
    // Also keeps the divisions by r below from dividing by zero.
    if (r <= 0 || visible.isEmpty())
        return std::nullopt;
    const QSizeF z = g.zoomedImageSize();
    // A quarter of the view is added on each side, 200 points for a view 800 wide, so short pans
    // stay inside the copy.
    const double mx = width() * 0.25, my = height() * 0.25;
    const QRectF wanted = visible.adjusted(-mx, -my, mx, my).intersected(QRectF(0, 0, z.width(), z.height()));
    const double W = m_image.width(), H = m_image.height();
    // Whole pixels of the picture (top-left origin) that cover the wanted part.
    const QRectF pixels(
        wanted.x() / r, H - (wanted.y() + wanted.height()) / r, wanted.width() / r, wanted.height() / r);
    // Rounding outwards keeps the wanted part fully covered. With r 0.5, a picture 2000 high and a
    // wanted part at y 100 with height 400, the rows run from 2000 - 500 / 0.5 = 1000 to 1800.
    const int px0 = std::max(0, int(std::floor(pixels.x())));
    const int py0 = std::max(0, int(std::floor(pixels.y())));
    const int px1 = std::min(int(W), int(std::ceil(pixels.x() + pixels.width())));
    const int py1 = std::min(int(H), int(std::ceil(pixels.y() + pixels.height())));
    if (px1 <= px0 || py1 <= py0)
        return std::nullopt;
    ZoomedCacheInput input;
    // Shares the pixels and keeps them alive for the worker, even if the view gets another picture
    // meanwhile.
    input.full = m_fullImageLayer;
    input.part = QRect(px0, py0, px1 - px0, py1 - py0);
    // Computed back from the whole pixels, not taken from the wanted part, so the copy is drawn
    // exactly where its pixels belong. Rows 1000 to 1800 of 2000 at r 0.5 give y 100 and height
    // 400.
    input.covered = QRectF(input.part.x() * r, (H - input.part.y() - input.part.height()) * r,
        input.part.width() * r, input.part.height() * r);
    // The copy gets device pixels, with the ratio held between 1 and 2: 600 points at ratio 1.5
    // become 900 pixels. The lower limit of 1 pixel keeps a very thin strip from rounding to an
    // empty target.
    const double dpr = std::min(2.0, std::max(1.0, devicePixelRatioF()));
    input.target = QSizeF(std::max(1.0, std::round(input.covered.width() * dpr)),
        std::max(1.0, std::round(input.covered.height() * dpr)));
    input.zoomedSize = z;
    return input;
}

// Works from its argument alone and can therefore run on a worker thread.
QImage ImageView::buildZoomedCache(const ZoomedCacheInput& input)
{
    // The part is read in place, without copying the picture.
    const QImage& full = input.full;
    const QRect& part = input.part;
    const QImage source(
        full.constBits() + qsizetype(part.y()) * full.bytesPerLine() + qsizetype(part.x()) * 4, part.width(),
        part.height(), full.bytesPerLine(), full.format());
    // The source merely points into the full picture's memory, so a deep copy is returned; the
    // source itself must not outlive the input.
    if (input.target.width() == part.width() && input.target.height() == part.height())
        return source.copy();
    return CreateResizedImage(input.target.width(), input.target.height(), source, true);
}

// The generation rises even when no copy exists, because a build may be under way whose result no
// longer fits.
void ImageView::dropZoomedCache()
{
    m_zoomedCache = QImage();
    ++m_zoomedCacheGeneration;
}

// The same build done at once on the calling thread. The old copy goes first, so a failed build
// leaves none rather than an outdated one.
void ImageView::rebuildZoomedCache()
{
    m_zoomedCacheTimer.stop();
    dropZoomedCache();
    const std::optional<ZoomedCacheInput> input = zoomedCacheInput();
    if (!input)
        return;
    QImage cache = buildZoomedCache(*input);
    if (cache.isNull())
        return;
    m_zoomedCache = std::move(cache);
    m_zoomedCacheRect = input->covered;
    m_zoomedCacheZoomedSize = input->zoomedSize;
}

// One build runs at a time; paints during it return here. If the copy is dropped meanwhile, the
// late result is refused and the repaint that follows can start a new build.
void ImageView::startZoomedCacheBuild()
{
    if (m_zoomedCacheBuilding)
        return;
    const std::optional<ZoomedCacheInput> input = zoomedCacheInput();
    if (!input)
        return;
    m_zoomedCacheBuilding = true;
    const quint64 generation = m_zoomedCacheGeneration;
    // The worker just passes this pointer along. It is tested and used on the GUI thread, where
    // the view is destroyed.
    QPointer<ImageView> self(this);
    // Scaling a large picture takes long enough to stall the window: it is done aside.
    DispatchPools::workPool().start([self, input = *input, generation] {
        QImage cache = buildZoomedCache(input);
        // Sent to the application object rather than the view, since the view may be gone by the
        // time the build is done.
        QMetaObject::invokeMethod(
            qApp,
            [self, input, generation, cache = std::move(cache)] {
                if (!self)
                    return;
                // Cleared before the result is judged; otherwise a refused result would block
                // later builds.
                self->m_zoomedCacheBuilding = false;
                if (generation == self->m_zoomedCacheGeneration && !cache.isNull()
                    && input.zoomedSize == self->previewGeometry().zoomedImageSize()) {
                    self->m_zoomedCache = cache;
                    self->m_zoomedCacheRect = input.covered;
                    self->m_zoomedCacheZoomedSize = input.zoomedSize;
                }
                // Runs for refused results too, so that drawImage gets the chance to start the
                // next build.
                self->update();
            },
            Qt::QueuedConnection);
    });
}

// ---- Drawing ----

void ImageView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    fillBackground(painter, toWidgetSpace(QRectF(event->rect())));
    if (!m_hasImage) {
        if (!m_noImageText.isEmpty())
            printString(painter, m_noImageText, 18, true, gray(0.2), false);
        return;
    }
    drawImage(painter);
    if (m_cropMode)
        drawCropRectangle(painter);
    // The centre text covers everything painted so far, crop frame included, with a dark veil.
    if (!m_imageOverlayCenterText.isEmpty()) {
        painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.7f));
        printString(painter, m_imageOverlayCenterText, 18, true, Qt::white, false);
    }
    printOverlayTopShadedText(painter);
}

// The plain grey fills the exposed part only. The checkerboard is laid out over the whole widget,
// so its squares do not shift with the exposed area.
void ImageView::fillBackground(QPainter& painter, const QRectF& dirty)
{
    if (!m_drawsImageBackground) {
        painter.fillRect(toWidgetSpace(dirty), gray(0.5));
        return;
    }
    painter.fillRect(rect(), gray(0.9));
    // White squares of 20 points, every other one, from the bottom-left corner up.
    for (int column = 0; column * 20 < width(); ++column) {
        // Even columns have squares at y 0, 40, 80 and odd ones at 20, 60, 100.
        for (int y = (column % 2) * 20; y < height(); y += 40)
            painter.fillRect(toWidgetSpace(QRectF(column * 20, y, 20, 20)), Qt::white);
    }
}

void ImageView::drawImage(QPainter& painter)
{
    const PreviewGeometry g = previewGeometry();
    painter.save();
    // Turns the painter about the picture's centre. QPainter turns clockwise for positive degrees,
    // so the minus sign makes a positive angle turn the picture anticlockwise: 0.1 radians become
    // about -5.7 degrees.
    if (g.rotates()) {
        const QPointF c = toWidgetSpace(g.zoomedImageCenterPoint());
        painter.translate(c);
        painter.rotate(-g.straightenAngle * 180.0 / M_PI);
        painter.translate(-c);
    }
    const QRectF visible = visibleZoomedRect();
    if (!zoomedCacheCovers(visible) && !m_zoomedCacheTimer.isActive())
        startZoomedCacheBuild();
    if (zoomedCacheCovers(visible)) {
        // Smooth scaling is requested just for the small copy; the branch below scales from the
        // full picture on each paint.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(toWidgetSpace(g.zoomedImageToViewRect(m_zoomedCacheRect)), m_zoomedCache);
    } else if (!visible.isEmpty()) {
        // While the cache waits, the visible part of the whole picture is drawn scaled.
        const double r = g.zoomedToOriginalCoordinatesRatio();
        const double H = m_image.height();
        // The picture's rows count from the top while the visible part counts from the bottom,
        // hence the subtraction from H.
        const QRectF source(visible.x() / r, H - (visible.y() + visible.height()) / r, visible.width() / r,
            visible.height() / r);
        painter.drawImage(toWidgetSpace(g.zoomedImageToViewRect(visible)), m_fullImageLayer, source);
    }
    painter.restore();
}

void ImageView::drawCropRectangle(QPainter& painter)
{
    const QRectF R = cropRectInView().rect;
    const QRectF q = toWidgetSpace(R);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPainterPath veil;
    // With odd-even filling the inner rectangle becomes a hole, so the veil darkens just what the
    // crop leaves out.
    veil.setFillRule(Qt::OddEvenFill);
    veil.addRect(QRectF(rect()));
    veil.addRect(q);
    painter.fillPath(veil, QColor::fromRgbF(0, 0, 0, 0.7f));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 1));
    // A white frame one point outside the black one keeps the edge visible on light and dark
    // pictures.
    painter.drawRect(q.adjusted(-1, -1, 1, 1));
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(q);
    const QColor handle = gray(1.0, 0.8);
    for (const QRectF& arm : PreviewCropGeometry::cornerArms(R, m_cropHintWidth, m_cropHintLength))
        painter.fillRect(toWidgetSpace(arm), handle);
    for (const QRectF& knob : PreviewCropGeometry::sideKnobs(R, m_cropHintWidth, m_cropHintLength))
        painter.fillRect(toWidgetSpace(knob), handle);
    auto line = [&](QPointF a, QPointF b) { painter.drawLine(toWidgetSpace(a), toWidgetSpace(b)); };
    const double x = R.x(), y = R.y(), w = R.width(), h = R.height();
    if (m_optionIsPressed) {
        // Lines every 25 points, alternately light and dark.
        for (const auto& [offset, white] : { std::pair(50.0, 1.0), std::pair(25.0, 0.0) }) {
            // Light lines fall at 50, 100, 150 and dark ones at 25, 75, 125 from the lower left
            // corner.
            painter.setPen(QPen(gray(white, 0.8), 1));
            for (double lx = x + offset; lx < x + w; lx += 50)
                line(QPointF(lx, y), QPointF(lx, y + h));
            for (double ly = y + offset; ly < y + h; ly += 50)
                line(QPointF(x, ly), QPointF(x + w, ly));
        }
    } else {
        // Lines at the thirds, drawn dark first and then light one point to the right and up. A
        // width of 300 puts the dark ones at 100 and 200.
        for (const auto& [shift, white] : { std::pair(0.0, 0.0), std::pair(1.0, 1.0) }) {
            painter.setPen(QPen(gray(white, 0.8), 1));
            const QPointF d(shift, shift);
            line(QPointF(x, y + h / 3) + d, QPointF(x + w, y + h / 3) + d);
            line(QPointF(x, y + 2 * h / 3) + d, QPointF(x + w, y + 2 * h / 3) + d);
            line(QPointF(x + w / 3, y + h) + d, QPointF(x + w / 3, y) + d);
            line(QPointF(x + 2 * w / 3, y + h) + d, QPointF(x + 2 * w / 3, y) + d);
        }
    }
    painter.restore();
}

// Without vertical centring the text sits at the top, since y is the lower edge in view space.
void ImageView::printString(QPainter& painter, const QString& text, double fontSize, bool centerVertically,
    const QColor& color, bool shaded)
{
    QFont font = painter.font();
    font.setPixelSize(int(std::lround(fontSize)));
    const QFontMetricsF metrics(font);
    const double tw = metrics.horizontalAdvance(text), th = metrics.height();
    const double x = (width() - tw) / 2;
    double y = centerVertically ? (height() - th) / 2 : height() - th;
    painter.save();
    if (shaded) {
        // Lowering the text by 5 makes the backdrop end at the view's top edge: with height 600
        // and text height 16, y is 579 and the backdrop runs from 574 to 600.
        y -= 5;
        painter.fillRect(
            toWidgetSpace(QRectF(x - 10, y - 5, tw + 20, th + 10)), QColor::fromRgbF(0, 0, 0, 0.5f));
    }
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(toWidgetSpace(QRectF(x, y, tw, th)), Qt::AlignCenter, text);
    painter.restore();
}

void ImageView::printOverlayTopShadedText(QPainter& painter)
{
    if (!m_imageOverlayTopShadedText.isEmpty() && !m_cropMode)
        printString(painter, m_imageOverlayTopShadedText, 12, false, Qt::white, true);
}

void ImageView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    purgeCaches();
    updateGeometryState();
}

// ---- Pointer ----

void ImageView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    mouseDown(toViewSpace(event->position()), event->modifiers());
}

void ImageView::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        mouseDragged(toViewSpace(event->position()), event->modifiers());
    else if (!updateMouseCursor(toViewSpace(event->position())))
        unsetCursor();
}

void ImageView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    mouseUp(toViewSpace(event->position()), event->modifiers());
}

void ImageView::mouseDown(QPointF point, Qt::KeyboardModifiers modifiers)
{
    if (!m_hasImage)
        return;
    // beginCropGesture does nothing while a gesture is open, so without this the press would be
    // merged into the rotation.
    if (m_inRotateGesture)
        endCropGesture();
    m_isMouseDown = true;
    m_mousePosition = point;
    m_mouseDownPoint = point;
    m_commandIsPressed = modifiers & Qt::ControlModifier;
    // Decided at the press and kept until release, so letting go of Ctrl halfway does not turn a
    // pan into a crop drag.
    m_pressActsOutsideCrop = !m_cropMode || m_commandIsPressed;
    if (!m_pressActsOutsideCrop) {
        cropMouseDown(point, modifiers);
        return;
    }
    // Outside crop mode a press on the fitted picture zooms in at once. With Ctrl in crop mode the
    // flag stays false, and mouseUp zooms if the pointer has not moved.
    if (m_zoomFactor == 0.0) {
        m_zoomedAtMouseDown = !m_cropMode;
        if (m_zoomedAtMouseDown)
            setZoomFactorCenterAtViewPoint(1.0, point);
    } else {
        m_zoomedAtMouseDown = false;
    }
    updateMouseCursor(m_mouseDownPoint);
}

void ImageView::mouseDragged(QPointF point, Qt::KeyboardModifiers modifiers)
{
    if (!m_hasImage || !m_isMouseDown)
        return;
    if (!m_pressActsOutsideCrop) {
        cropMouseDragged(point, modifiers);
        return;
    }
    const QPointF old = m_mousePosition;
    m_mousePosition = point;
    // Old minus new makes the picture follow the pointer: a drag 10 to the right moves the centred
    // point by -10.
    moveImageByDelta(old.x() - point.x(), old.y() - point.y());
}

void ImageView::mouseUp(QPointF point, Qt::KeyboardModifiers)
{
    if (!m_hasImage)
        return;
    // False for a release whose press was not taken or was reset by losing focus; such a release
    // leaves the zoom alone.
    const bool wasDown = m_isMouseDown;
    m_mousePosition = point;
    m_isMouseDown = false;
    m_isDefiningCropRect = false;
    m_isDraggingCropRect = false;
    if (m_inCropGesture)
        endCropGesture();
    if (wasDown && m_pressActsOutsideCrop) {
        // Movement of up to 4 points on both axes is still a click. A click on the fitted picture
        // keeps the zoom made at the press, the next one returns to 0, and a click at 0.5 goes to
        // 1.
        const bool moved = std::abs(point.x() - m_mouseDownPoint.x()) > 4
            || std::abs(point.y() - m_mouseDownPoint.y()) > 4;
        if (moved && m_zoomedAtMouseDown) {
            // Pressing at the fitted zoom and dragging looks around at full size until release.
            setZoomFactor(0.0);
            m_zoomedAtMouseDown = false;
        } else if (!moved && !m_zoomedAtMouseDown && !m_fullImageFitsInView) {
            if (m_zoomFactor == 1.0)
                setZoomFactor(0.0);
            else
                setZoomFactorCenterAtViewPoint(1.0, point);
        }
    }
    const PreviewGeometry g = previewGeometry();
    const QPointF p = g.viewToImagePoint(point);
    // Reported for drags and in crop mode too, but not for points on or outside the picture's
    // border.
    if (m_delegate && p.x() > 0 && p.x() < g.imageSize.width() && p.y() > 0 && p.y() < g.imageSize.height())
        m_delegate->imageViewMouseClickedTheImagePoint(this, p);
    updateMouseCursor(point);
}

void ImageView::cropMouseDown(QPointF point, Qt::KeyboardModifiers modifiers)
{
    m_optionIsPressed = modifiers & Qt::AltModifier;
    // Despite its name, this field holds the Shift key.
    m_controlIsPressed = modifiers & Qt::ShiftModifier;
    if (m_optionIsPressed) {
        beginCropGesture();
        updateMouseCursor(point);
        return;
    }
    m_isDraggingCropRect = false;
    m_isDefiningCropRect = false;
    const PreviewCropGeometry crop = cropGeometry();
    if (m_controlIsPressed) {
        // Spans a new rectangle from the pressed point.
        m_mousePosition = crop.pointWithinImageForPoint(m_mousePosition);
        m_cropRectBasePoint = m_mousePosition;
        m_isDefiningCropRect = true;
        m_constrainCropRectWidth = false;
        m_constrainCropRectHeight = false;
    } else {
        const PreviewCropGeometry::Press press = crop.pressAt(point, cropRectInView());
        m_isDefiningCropRect = press.definesRect;
        m_isDraggingCropRect = press.dragsRect;
        m_constrainCropRectWidth = press.constrainWidth;
        m_constrainCropRectHeight = press.constrainHeight;
        if (press.definesRect)
            m_cropRectBasePoint = press.basePoint;
    }
    // A press that hits nothing opens no gesture, so the delegate sees no empty one.
    if (m_isDefiningCropRect || m_isDraggingCropRect)
        beginCropGesture();
    updateMouseCursor(point);
}

void ImageView::cropMouseDragged(QPointF point, Qt::KeyboardModifiers modifiers)
{
    const QPointF prev = m_mousePosition;
    m_mousePosition = point;
    // The modifier is read on each move, so Alt can switch between resizing and straightening
    // during one drag.
    setOptionPressed(modifiers & Qt::AltModifier);
    const PreviewCropGeometry crop = cropGeometry();
    if (m_optionIsPressed) {
        beginCropGesture();
        if (const std::optional<double> angle
            = crop.straightenedAngle(straightenAngleFromDelegate(), prev, point))
            trySetStraightenAngle(*angle);
    } else if (m_isDraggingCropRect) {
        moveCropRectBy(point.x() - prev.x(), point.y() - prev.y());
    } else if (m_isDefiningCropRect) {
        // A corner drag rebuilds the rectangle from the pointer and the fixed base point; a side
        // drag starts from the current rectangle.
        if (!m_constrainCropRectWidth && !m_constrainCropRectHeight) {
            setCropRect(ViewCropRect {
                crop.resizedFromCorners(m_mousePosition, m_cropRectBasePoint, m_cropRectAspectRatio) });
        } else if (const std::optional<QRectF> r
            = crop.resizedFromSides(cropRectInView().rect, m_mousePosition, m_cropRectBasePoint,
                m_cropRectAspectRatio, m_constrainCropRectWidth, m_constrainCropRectHeight)) {
            setCropRect(ViewCropRect { *r });
        }
    }
}

// Begin and end may be called repeatedly, but the delegate gets one begin and one matching end per
// gesture.
void ImageView::beginCropGesture()
{
    if (m_inCropGesture)
        return;
    m_inCropGesture = true;
    if (m_delegate)
        m_delegate->imageViewBeginsCropGesture(this);
}

void ImageView::endCropGesture()
{
    if (!m_inCropGesture)
        return;
    m_inCropGesture = false;
    m_inRotateGesture = false;
    if (m_delegate)
        m_delegate->imageViewEndsCropGesture(this);
}

void ImageView::setOptionPressed(bool on)
{
    if (on == m_optionIsPressed)
        return;
    m_optionIsPressed = on;
    if (m_cropMode && m_hasImage) {
        // Key events carry no pointer position, so it is taken from the screen.
        updateMouseCursor(toViewSpace(mapFromGlobal(QCursor::pos())));
        update();
    }
}

// Cursors are shared by the views and found by name alone, so the hot spot given first for a name
// stays in force.
void ImageView::setCursorNamed(const QString& name, QPoint hotSpot)
{
    static QHash<QString, QCursor> cursors;
    auto it = cursors.find(name);
    if (it == cursors.end())
        it = cursors.insert(name, QCursor(QPixmap(":/cursors/" + name + ".png"), hotSpot.x(), hotSpot.y()));
    setCursor(*it);
}

// Returns false where no cursor applies; the hover code then restores the default.
bool ImageView::updateMouseCursor(QPointF point)
{
    if (!m_hasImage)
        return false;
    if (!m_cropMode || (m_isMouseDown && m_pressActsOutsideCrop)) {
        if (m_zoomFactor == 0.0)
            setCursorNamed("zoomin_cursor", QPoint(5, 5));
        else
            setCursor(m_isMouseDown ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
        return true;
    }
    const QString name
        = cropGeometry().cursorNameAt(point, cropRectInView(), m_optionIsPressed, m_isDraggingCropRect);
    if (name.isEmpty())
        return false;
    if (name == "closedhand")
        setCursor(Qt::ClosedHandCursor);
    else if (name == "openhand")
        setCursor(Qt::OpenHandCursor);
    else
        setCursorNamed(name, QPoint(10, 10));
    return true;
}

void ImageView::wheelEvent(QWheelEvent* event)
{
    if (!m_hasImage)
        return;
    const QPointF notches = QPointF(event->angleDelta()) / 120.0;
    if (event->modifiers() & Qt::ControlModifier) {
        // Zooms by a tenth per notch, keeping the picture point under the pointer in place.
        const QPointF v = toViewSpace(event->position());
        const QPointF under = previewGeometry().normalizedImagePointAt(v);
        setZoomFactor(m_zoomFactor + 0.1 * notches.y());
        const QSizeF z = previewGeometry().zoomedImageSize();
        // Shifts the centre so the point under the pointer stays there. With a view 800 wide, the
        // pointer at 200, a zoomed width of 2000 and the point at 0.5, the centre becomes 0.5 +
        // 200 / 2000 = 0.6, which puts 0.5 back at 200.
        if (z.width() > 0 && z.height() > 0)
            moveAndAdjustCenteredImagePointTo(QPointF(under.x() + (width() / 2.0 - v.x()) / z.width(),
                under.y() + (height() / 2.0 - v.y()) / z.height()));
        event->accept();
        return;
    }
    // Ten points per line; a notch scrolls the desktop's number of lines.
    QPointF delta = notches * QApplication::wheelScrollLines();
    // Dividing by 10 cancels the factor below, so a device that reports pixels scrolls by exactly
    // those pixels. At 3 lines per notch a wheel moves 30 points.
    if (!event->pixelDelta().isNull())
        delta = QPointF(event->pixelDelta()) / 10.0;
    moveImageByDelta(-10 * delta.x(), 10 * delta.y());
    event->accept();
}

// ---- Keys ----

bool ImageView::isZoomKey(const QKeyEvent* event) const
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    // Comparing the text leaves out a capital Z.
    return event->key() == Qt::Key_Space || (event->key() == Qt::Key_Z && event->text() == "z");
}

void ImageView::toggleZoom()
{
    setZoomFactor(m_zoomFactor == 1.0 ? 0.0 : 1.0);
}

void ImageView::keyPressEvent(QKeyEvent* event)
{
    // event() has already let the delegate handle this key; the press that follows the accepted
    // override must not act again.
    if (m_keyEquivalentConsumed) {
        m_keyEquivalentConsumed = false;
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Alt) {
        setOptionPressed(true);
        return QWidget::keyPressEvent(event);
    }
    if (isZoomKey(event)) {
        if (m_zoomKeyDownTime == 0 && !event->isAutoRepeat()) {
            // The time doubles as the mark that the key is down, with 0 meaning up, so a clock
            // reading of 0 is raised to 1.
            m_zoomKeyDownTime = std::max<uint64_t>(1, m_clock());
            toggleZoom();
        }
        event->accept();
        return;
    }
    if (m_cropMode && m_hasImage) {
        double dx = 0, dy = 0;
        switch (event->key()) {
        case Qt::Key_Up:
            dy = 1;
            break;
        case Qt::Key_Down:
            dy = -1;
            break;
        case Qt::Key_Left:
            dx = -1;
            break;
        case Qt::Key_Right:
            dx = 1;
            break;
        default:
            break;
        }
        if (dx != 0 || dy != 0) {
            // Each arrow step is one undoable step of its own.
            beginCropGesture();
            moveCropRectBy(dx, dy);
            endCropGesture();
            event->accept();
            return;
        }
    }
    if (m_delegate && m_delegate->imageViewHandlesKeyDown(this, event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ImageView::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Alt) {
        setOptionPressed(false);
        return QWidget::keyReleaseEvent(event);
    }
    if (isZoomKey(event)) {
        // Auto-repeat can send releases while the key is still held; they must not end the
        // measured hold.
        if (event->isAutoRepeat()) {
            event->accept();
            return;
        }
        // Pressed at 5.0 s and released at 5.4 s, the zoom stays toggled; released at 6.2 s, it is
        // toggled back. Without a recorded press the release goes on to the delegate.
        if (m_zoomKeyDownTime != 0) {
            // Held for a second or longer: actual pixels only while it was held.
            if (m_clock() - m_zoomKeyDownTime >= kZoomKeyHoldNanoseconds)
                toggleZoom();
            m_zoomKeyDownTime = 0;
            event->accept();
            return;
        }
    }
    if (m_delegate && m_delegate->imageViewHandlesKeyUp(this, event)) {
        event->accept();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void ImageView::focusOutEvent(QFocusEvent* event)
{
    // The release of a held zoom key may never arrive once focus is gone: it is
    // taken as released now, so the key is not left dead and a hold is undone.
    if (m_zoomKeyDownTime != 0) {
        if (m_clock() - m_zoomKeyDownTime >= kZoomKeyHoldNanoseconds)
            toggleZoom();
        m_zoomKeyDownTime = 0;
    }
    // Gives the delegate its matching end before the press is forgotten; moves that follow are
    // ignored until a new press.
    if (m_inCropGesture)
        endCropGesture();
    resetState();
    update();
    QWidget::focusOutEvent(event);
}

bool ImageView::event(QEvent* event)
{
    // Qt sends this before it looks for shortcuts. Accepting it stops the shortcut and brings the
    // key as an ordinary press, which the flag makes keyPressEvent swallow.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->modifiers() & Qt::ControlModifier) && m_delegate
            && m_delegate->imageViewPerformsKeyEquivalent(this, key)) {
            m_keyEquivalentConsumed = true;
            event->accept();
            return true;
        }
    }
    if (event->type() == QEvent::NativeGesture && m_hasImage) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        switch (gesture->gestureType()) {
        case Qt::ZoomNativeGesture:
            // The gesture's value is an increment: 0.05 at zoom 0.5 gives 0.55. The centred point
            // stays the same.
            setZoomFactor(m_zoomFactor + gesture->value());
            return true;
        case Qt::RotateNativeGesture:
            if (m_cropMode) {
                // If a mouse drag already opened the gesture, the rotation joins it without
                // setting its flag, so the end of the rotation leaves closing it to the mouse
                // release.
                if (!m_inCropGesture) {
                    beginCropGesture();
                    m_inRotateGesture = true;
                }
                trySetStraightenAngle(PreviewCropGeometry::clampedAngle(
                    straightenAngleFromDelegate() + gesture->value() * M_PI / 180));
            }
            return true;
        case Qt::EndNativeGesture:
            if (m_inRotateGesture)
                endCropGesture();
            return true;
        case Qt::SwipeNativeGesture:
            // The swipe's direction in degrees: 180 leftwards, 0 rightwards.
            if (m_delegate && (gesture->value() == 180 || gesture->value() == 0))
                m_delegate->imageViewDidSwipe(this, gesture->value() == 180);
            return true;
        default:
            break;
        }
    }
    return QWidget::event(event);
}
