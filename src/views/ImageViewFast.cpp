/*
 * Paints a processed copy of the visible part of the picture in place of the base view's own
 * drawing. createShownImagePart cuts out the unprocessed part, setUpdatedShownImagePart takes the
 * processed one, and paintEvent stretches that over the same visible rectangle. Changes of zoom or
 * centre and purgeCaches go through visiblePartChanged, which drops the part and tells the
 * delegate; until a new part arrives the base view paints. With the gray-point picker on, presses
 * and drags are swallowed and a release reports the picture point under it.
 */
#include "views/ImageViewFast.h"

#include "graphics/BitmapFunctions.h"
#include "views/ImageViewManualDelegate.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

ImageViewFast::ImageViewFast(QWidget* parent)
    : ImageView(parent)
{
}

void ImageViewFast::setUpdatedShownImagePart(const QImage& part)
{
    // Equal cache keys mean the same shared pixels, so handing in the same part again costs no
    // repaint.
    if (part.cacheKey() == m_shownImagePart.cacheKey() && part.isNull() == m_shownImagePart.isNull())
        return;
    m_shownImagePart = part;
    update();
}

void ImageViewFast::purgeShownImagePart()
{
    m_shownImagePart = QImage();
}

double ImageViewFast::shownImagePartPixelRatio() const
{
    return std::min(2.0, std::max(1.0, devicePixelRatioF()));
}

QImage ImageViewFast::createShownImagePart() const
{
    const PreviewGeometry g = previewGeometry();
    const QRectF Z = g.zoomedImageRectInView();
    if (Z.width() <= 0 || Z.height() <= 0)
        return QImage();
    const QRectF V = Z.intersected(QRectF(0, 0, width(), height()));
    const double ratio = shownImagePartPixelRatio();
    // Truncates to whole pixels: 100.4 points at ratio 1.5 give 150.
    const int w = int(V.width() * ratio), h = int(V.height() * ratio);
    if (w <= 0 || h <= 0)
        return QImage();
    // Never in crop mode, so no rotation: the visible rectangle of the picture, top-left origin.
    const QRectF r = g.zoomedImageToImageRect(g.viewToZoomedImageRect(V));
    const QImage shown = image();
    // Flips y for QImage's top-down rows: in a picture 1000 high, y 200 with height 300 starts at
    // row 500.
    const QRectF source(r.x(), shown.height() - r.y() - r.height(), r.width(), r.height());
    // Rounding outwards can step over the border, and the pointer arithmetic below must stay
    // inside the pixels.
    const QRect pixels = source.toAlignedRect().intersected(shown.rect());
    if (pixels.isEmpty())
        return QImage();
    // The whole pixels under the visible rectangle, read in place, drawn at the part's size.
    if (shown.depth() % 8 != 0)
        return CreateResizedImage(w, h, shown.copy(pixels), true);
    // The cut borrows the buffer of shown, which must therefore stay alive until the resize is
    // done.
    const int depth = shown.depth() / 8;
    const QImage cut(
        shown.constBits() + qsizetype(pixels.y()) * shown.bytesPerLine() + qsizetype(pixels.x()) * depth,
        pixels.width(), pixels.height(), shown.bytesPerLine(), shown.format());
    return CreateResizedImage(w, h, cut, true);
}

void ImageViewFast::setIsGrayPointPickerActive(bool on)
{
    m_isGrayPointPickerActive = on;
}

void ImageViewFast::visiblePartChanged()
{
    // Cleared before the delegate is told, because a part handed in during that call would
    // otherwise be lost.
    m_shownImagePart = QImage();
    if (!hasImage())
        return;
    if (auto* manual = dynamic_cast<ImageViewManualDelegate*>(delegate()))
        manual->didUpdateShownImagePartForImageView(this);
}

void ImageViewFast::purgeCaches()
{
    ImageView::purgeCaches();
    visiblePartChanged();
}

void ImageViewFast::setZoomFactor(double zoom)
{
    const double before = zoomFactor();
    ImageView::setZoomFactor(zoom);
    // Compares what the base class settled on, not the argument, so a call without effect keeps
    // the part.
    if (zoomFactor() != before)
        visiblePartChanged();
}

void ImageViewFast::setCenteredImagePoint(QPointF point)
{
    const QPointF before = centeredImagePoint();
    ImageView::setCenteredImagePoint(point);
    if (centeredImagePoint() != before)
        visiblePartChanged();
}

void ImageViewFast::mouseDown(QPointF point, Qt::KeyboardModifiers modifiers)
{
    if (m_isGrayPointPickerActive)
        return;
    ImageView::mouseDown(point, modifiers);
}

void ImageViewFast::mouseDragged(QPointF point, Qt::KeyboardModifiers modifiers)
{
    if (m_isGrayPointPickerActive)
        return;
    ImageView::mouseDragged(point, modifiers);
}

void ImageViewFast::mouseUp(QPointF point, Qt::KeyboardModifiers modifiers)
{
    update();
    if (!m_isGrayPointPickerActive)
        return ImageView::mouseUp(point, modifiers);
    // The release position alone decides, wherever the press was. Points exactly on the border do
    // not count.
    const PreviewGeometry g = previewGeometry();
    const QPointF p = g.viewToImagePoint(point);
    if (delegate() && p.x() > 0 && p.x() < g.imageSize.width() && p.y() > 0 && p.y() < g.imageSize.height())
        delegate()->imageViewMouseClickedTheImagePoint(this, p);
}

bool ImageViewFast::updateMouseCursor(QPointF point)
{
    if (!hasImage())
        return false;
    if (m_isGrayPointPickerActive
        && PreviewCropGeometry::isPointWithinRect(point, previewGeometry().zoomedImageRectInView(), 0)) {
        setCursorNamed("eyedropper", QPoint(4, 27));
        return true;
    }
    return ImageView::updateMouseCursor(point);
}

void ImageViewFast::paintEvent(QPaintEvent* event)
{
    if (m_shownImagePart.isNull())
        return ImageView::paintEvent(event);
    QPainter painter(this);
    fillBackground(painter, toWidgetSpace(QRectF(event->rect())));
    // Must match the rectangle in createShownImagePart, or the part would be drawn shifted against
    // the picture.
    const QRectF V = previewGeometry().zoomedImageRectInView().intersected(QRectF(0, 0, width(), height()));
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(toWidgetSpace(V), m_shownImagePart);
    printOverlayTopShadedText(painter);
}
