#pragma once

#include "views/ImageView.h"

#include <QImage>

// The final preview while a look-changing panel is open: it shows the photo's cropped
// and straightened original and draws over it the re-processed visible part that its
// controller hands in. Any zoom, pan or resize drops that part and tells the delegate,
// so the newly visible part is processed once the movement rests. It also serves the
// gray-point picker: clicks then pick a pixel instead of zooming.
class ImageViewFast : public ImageView {
    Q_OBJECT

public:
    explicit ImageViewFast(QWidget* parent = nullptr);

    QImage shownImagePart() const { return m_shownImagePart; }
    // Shows a processed part (device pixels of the visible part) when it differs.
    void setUpdatedShownImagePart(const QImage& part);
    void purgeShownImagePart();
    // The visible part of the picture at the size it is shown, one pixel per point
    // times the screen's pixel ratio (at most 2); null without a visible part.
    QImage createShownImagePart() const;
    // The ratio of the part's pixels to view points.
    double shownImagePartPixelRatio() const;

    bool isGrayPointPickerActive() const { return m_isGrayPointPickerActive; }
    void setIsGrayPointPickerActive(bool on);

    void purgeCaches() override;
    void setZoomFactor(double zoom) override;
    void setCenteredImagePoint(QPointF point) override;
    void mouseDown(QPointF point, Qt::KeyboardModifiers modifiers) override;
    void mouseDragged(QPointF point, Qt::KeyboardModifiers modifiers) override;
    void mouseUp(QPointF point, Qt::KeyboardModifiers modifiers) override;
    bool updateMouseCursor(QPointF point) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Drops the part and asks the delegate for a new one.
    void visiblePartChanged();

    QImage m_shownImagePart;
    bool m_isGrayPointPickerActive = false;
};
