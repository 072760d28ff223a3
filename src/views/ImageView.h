#pragma once

#include "views/ImageViewDelegate.h"
#include "views/PreviewCropGeometry.h"
#include "views/PreviewGeometry.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>

class QPainter;

// The zoomable, pannable preview of one picture: the original, the final result or,
// in crop mode, the uncropped original under a movable crop rectangle. It owns no
// document; it asks its delegate for the crop rectangle and the angle and reports the
// user's actions back. Its geometry is y-up (PreviewGeometry); Qt's events and painting
// are converted at the edge. The visible part of the zoomed picture, plus a margin, is
// cached at the screen's pixel ratio (at most 2) and rebuilt 300 ms after the last
// zoom or long pan; meanwhile the whole picture is drawn scaled.
class ImageView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double zoomFactor READ zoomFactor WRITE setZoomFactor NOTIFY zoomFactorChanged)
    Q_PROPERTY(bool fullImageFitsInView READ fullImageFitsInView NOTIFY fullImageFitsInViewChanged)

public:
    using Clock = std::function<uint64_t()>;

    explicit ImageView(QWidget* parent = nullptr);
    ~ImageView() override;

    // Non-owning; the owner outlives the view or clears it.
    ImageViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(ImageViewDelegate* delegate) { m_delegate = delegate; }

    QImage image() const { return m_image; }
    // A different picture (by identity) replaces the old one, drops both caches and
    // the mouse state; always ends with refresh().
    virtual void setImage(const QImage& image);

    bool drawsImageBackground() const { return m_drawsImageBackground; }
    void setDrawsImageBackground(bool on);
    double imagePadding() const { return m_imagePadding; }
    void setImagePadding(double percent);
    double cropHintWidth() const { return m_cropHintWidth; }
    double cropHintLength() const { return m_cropHintLength; }

    double zoomFactor() const { return m_zoomFactor; }
    // Clamped to 0..1; ignored while the whole picture fits the view.
    virtual void setZoomFactor(double zoom);
    // Zooms so that the picture point under the view point comes to the centre.
    void setZoomFactorCenterAtViewPoint(double zoom, QPointF viewPoint);
    // View points per picture pixel; 0 without a picture.
    double shownImageScale() const { return m_hasImage ? m_shownImageScale : 0.0; }
    bool fullImageFitsInView() const { return m_fullImageFitsInView; }

    bool cropMode() const { return m_cropMode; }
    virtual void setCropMode(bool on);
    double cropRectAspectRatio() const { return m_cropRectAspectRatio; }
    void setCropRectAspectRatio(double ratio);

    QPointF centeredImagePoint() const { return m_centeredImagePoint; }
    virtual void setCenteredImagePoint(QPointF point);
    // Stores the point as it really ends up at the centre and tells the delegate when it moved.
    void moveAndAdjustCenteredImagePointTo(QPointF point);
    void moveImageByDelta(double dx, double dy);

    QString noImageText() const { return m_noImageText; }
    void setNoImageText(const QString& text);
    QString imageOverlayCenterText() const { return m_imageOverlayCenterText; }
    void setImageOverlayCenterText(const QString& text);
    QString imageOverlayTopShadedText() const { return m_imageOverlayTopShadedText; }
    void setImageOverlayTopShadedText(const QString& text);

    // Drops the cached zoomed part and redraws; also checks the crop rectangle again.
    void refresh();
    virtual void purgeCaches();
    void resetState();

    // The view's geometry now (size, picture, zoom, centred point, angle in crop mode).
    PreviewGeometry previewGeometry() const;
    PreviewCropGeometry cropGeometry() const;
    double straightenAngleFromDelegate() const;
    ImageSpaceCropRect cropRectInImageSpace() const;
    ViewCropRect cropRectInView() const;
    void setCropRect(const ImageSpaceCropRect& rect);
    void setCropRect(const ViewCropRect& rect);
    void moveCropRectBy(double dx, double dy);
    void trySetStraightenAngle(double radians);

    // The y-up view space against Qt's widget space.
    QPointF toViewSpace(QPointF widgetPoint) const;
    QPointF toWidgetSpace(QPointF viewPoint) const;
    QRectF toWidgetSpace(const QRectF& viewRect) const;

    // The monotonic clock of the zoom key, in nanoseconds; tests give their own.
    void setClock(Clock clock) { m_clock = std::move(clock); }
    uint64_t zoomKeyDownTime() const { return m_zoomKeyDownTime; }
    // Whether the zoomed cache is waiting for its rebuild.
    bool isZoomedCachePending() const { return m_zoomedCacheTimer.isActive(); }
    bool hasZoomedCache() const { return !m_zoomedCache.isNull(); }
    // Builds the zoomed cache of the visible part now, on the calling thread. Drawing
    // builds it on a worker instead and shows the whole picture scaled until it is in.
    void rebuildZoomedCache();
    bool isZoomedCacheBuilding() const { return m_zoomedCacheBuilding; }

    // The pointer actions in view space (y-up), with the event's modifiers.
    virtual void mouseDown(QPointF point, Qt::KeyboardModifiers modifiers);
    virtual void mouseDragged(QPointF point, Qt::KeyboardModifiers modifiers);
    virtual void mouseUp(QPointF point, Qt::KeyboardModifiers modifiers);
    // Sets the cursor for the point; false when the view has none of its own there.
    virtual bool updateMouseCursor(QPointF point);

signals:
    void zoomFactorChanged();
    void fullImageFitsInViewChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

    void fillBackground(QPainter& painter, const QRectF& dirty);
    void drawImage(QPainter& painter);
    void drawCropRectangle(QPainter& painter);
    void printString(QPainter& painter, const QString& text, double fontSize, bool centerVertically,
        const QColor& color, bool shaded);
    void printOverlayTopShadedText(QPainter& painter);
    // Shown scale, the snap to zoom 1 and the fit flag, from the geometry after each change.
    void updateGeometryState();
    // Tells the delegate to reset a crop rectangle that left the picture; once per change.
    void checkCropRectFits();
    bool hasImage() const { return m_hasImage; }
    bool isMouseDown() const { return m_isMouseDown; }
    void setCursorNamed(const QString& name, QPoint hotSpot);

private:
    // What a build of the zoomed cache reads and makes; the build runs on any thread.
    struct ZoomedCacheInput {
        QImage full;
        QRect part; // whole pixels of the picture, top-left origin
        QRectF covered; // their place in zoomed-image space
        QSizeF target; // device pixels
        QSizeF zoomedSize;
    };
    std::optional<ZoomedCacheInput> zoomedCacheInput() const;
    static QImage buildZoomedCache(const ZoomedCacheInput& input);
    void startZoomedCacheBuild();
    void dropZoomedCache();
    void storeZoomFactor(double zoom);
    void restartZoomedCacheTimer();
    // The visible part of the zoomed picture, in zoomed-image space.
    QRectF visibleZoomedRect() const;
    bool zoomedCacheCovers(const QRectF& zoomedRect) const;
    void toggleZoom();
    bool isZoomKey(const QKeyEvent* event) const;
    void cropMouseDown(QPointF point, Qt::KeyboardModifiers modifiers);
    void cropMouseDragged(QPointF point, Qt::KeyboardModifiers modifiers);
    void beginCropGesture();
    void endCropGesture();
    void setOptionPressed(bool on);

    ImageViewDelegate* m_delegate = nullptr;
    QImage m_image;
    QImage m_fullImageLayer; // the picture in a format that paints fast
    bool m_hasImage = false;
    bool m_drawsImageBackground = false;
    double m_imagePadding = 2.0;
    double m_cropHintWidth = 6.0;
    double m_cropHintLength = 10.0;
    double m_zoomFactor = 0.0;
    double m_shownImageScale = 1.0;
    bool m_fullImageFitsInView = false;
    bool m_cropMode = false;
    double m_cropRectAspectRatio = 0.0;
    QPointF m_centeredImagePoint { 0.5, 0.5 };
    QString m_noImageText;
    QString m_imageOverlayCenterText;
    QString m_imageOverlayTopShadedText;

    QImage m_zoomedCache; // device pixels
    QRectF m_zoomedCacheRect; // zoomed-image space covered
    QSizeF m_zoomedCacheZoomedSize; // the zoomed size it was built for
    QTimer m_zoomedCacheTimer;
    bool m_zoomedCacheBuilding = false;
    quint64 m_zoomedCacheGeneration = 0; // a build for an older one is dropped

    QPointF m_mouseDownPoint;
    QPointF m_mousePosition;
    bool m_isMouseDown = false;
    bool m_isDefiningCropRect = false;
    bool m_isDraggingCropRect = false;
    bool m_inCropGesture = false;
    bool m_inRotateGesture = false;
    QPointF m_cropRectBasePoint;
    bool m_constrainCropRectWidth = false;
    bool m_constrainCropRectHeight = false;
    bool m_optionIsPressed = false;
    bool m_controlIsPressed = false;
    bool m_commandIsPressed = false;
    bool m_zoomedAtMouseDown = false;
    bool m_pressActsOutsideCrop = false; // the press was outside crop mode or with Ctrl
    bool m_keyEquivalentConsumed = false;
    uint64_t m_zoomKeyDownTime = 0;
    Clock m_clock;
};
