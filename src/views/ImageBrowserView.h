#pragma once

#include "documents/ImageObject.h"
#include "views/BrowserGrid.h"
#include "views/ImageBrowserViewDelegate.h"

#include <QCache>
#include <QColor>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <functional>

class BrowserDragMimeData;
class QDrag;
class QDropEvent;
class QMimeData;
class QNativeGestureEvent;
class QPainter;
class QScrollArea;
class QTimer;

// The thumbnail browser: the shown photos as a grid of equal cells whose size follows
// a zoom factor, with a selection, a focus photo, a rubber band and an insertion bar.
// It lives in a scroll area (embedInScrollArea) whose width it takes; it tells its
// delegate what the user did and changes the model only through it. GUI thread only.
class ImageBrowserView : public QWidget {
    Q_OBJECT

public:
    explicit ImageBrowserView(QWidget* parent = nullptr);
    ~ImageBrowserView() override;

    // Puts the browser into a new scroll area (vertical bar always shown, no
    // horizontal bar) and returns it; the area owns the browser from then on.
    QScrollArea* embedInScrollArea(QWidget* parent = nullptr);
    // The scroll area around the browser, or null.
    QScrollArea* enclosingScrollArea() const;

    // The shown photos in display order. A list from another source clears the
    // selection and the focus; a new list from the same source (the same non-null
    // source, as a live collection that changed) keeps them and only drops selected
    // indexes past the new count. Both lay the grid out again and redraw.
    const QList<ImageObjectPtr>& images() const { return m_images; }
    void setImages(const QList<ImageObjectPtr>& images, const void* source = nullptr);
    quint32 numberImages() const { return quint32(m_images.size()); }

    ImageBrowserViewDelegate* delegate() const { return m_delegate; }
    // Non-owning; the delegate clears itself before it goes away.
    void setDelegate(ImageBrowserViewDelegate* delegate) { m_delegate = delegate; }
    // The menu shown on a right click (non-owning).
    void setContextMenu(QMenu* menu) { m_contextMenu = menu; }
    QMenu* contextMenu() const { return m_contextMenu; }

    float zoomFactor() const { return m_zoomFactor; }
    // Clamps to 0..1, lays out, keeps the focus cell or the middle of the visible part
    // in view, stores the value in "imageBrowserZoomFactor" and redraws.
    void setZoomFactor(float zoomFactor);

    // Selection and focus.
    const BrowserIndexSet& selectionIndexes() const { return m_selectionIndexes; }
    bool isIndexSelected(qint64 index) const { return m_selectionIndexes.count(index) != 0; }
    qint64 focusImageIndex() const { return m_focusImageIndex; }
    // Stores a different index and tells the delegate; an equal one does nothing.
    virtual void setFocusImageIndex(qint64 index);
    void resetFocusImageIndex() { setFocusImageIndex(-1); }
    void selectIndexExtendAllFromIndex(qint64 index, bool extend, qint64 fromIndex);
    void selectIndex(qint64 index);
    void selectIndexesExtend(const BrowserIndexSet& indexes, bool extend);
    void deselectIndex(qint64 index);
    void deselectIndexesFromTo(qint64 a, qint64 b);
    void selectAll();
    void selectNone();
    void invertSelection();
    // The next or previous cell, with Shift and Ctrl read from the key event if any.
    void selectNeighbourImage(bool next, const QKeyEvent* keyEvent = nullptr);
    // The key handling of the browser, also for keys the main window forwards.
    void keyDown(QKeyEvent* event);

    // Redrawing and scrolling.
    void fullRefresh();
    void refresh();
    void refreshImageAtIndex(quint64 index);
    // Redraws the cell of the photo when the browser shows it, found by identity;
    // does nothing for a photo it does not show.
    virtual void refreshImage(const ImageObjectPtr& image);
    void computeGridAndFrame();
    void resetFrame();
    virtual bool cellIsVisible(qint64 index) const;
    void scrollCellToVisible(qint64 index);
    virtual void scrollFocusImageToVisible();
    // The part of the browser that its scroll area shows, in browser coordinates.
    QRectF visibleRect() const;

    // Grid geometry (see BrowserGrid).
    const BrowserGrid& grid() const { return m_grid; }
    QRectF cellRectForImageIndex(qint64 index, bool* error = nullptr) const
    {
        return m_grid.cellRect(index, error);
    }
    qint32 cellIndexAtPoint(QPointF point) const { return m_grid.cellIndexAtPoint(point); }
    int pointIsInCellButton(QPointF point) const { return m_grid.pointIsInCellButton(point); }
    quint32 insertionIndexAtPoint(QPointF point) const { return m_grid.insertionIndexAtPoint(point); }
    bool showsCellHeader() const { return m_grid.showsCellHeader(); }

    // Appearance.
    bool allowCopying() const { return m_allowCopying; }
    void setAllowCopying(bool on) { m_allowCopying = on; }
    bool showFilenames() const { return m_showFilenames; }
    void setShowFilenames(bool on);
    bool indicateUnprocessedImages() const { return m_indicateUnprocessedImages; }
    void setIndicateUnprocessedImages(bool on) { m_indicateUnprocessedImages = on; }
    bool drawBorders() const { return m_drawBorders; }
    void setDrawBorders(bool on) { m_drawBorders = on; }
    bool drawShadows() const { return m_drawShadows; }
    void setDrawShadows(bool on) { m_drawShadows = on; }
    float maxBorderSize() const { return m_maxBorderSize; }
    void setMaxBorderSize(float size) { m_maxBorderSize = size; }
    float minCellSize() const { return m_minCellSize; }
    void setMinCellSize(float size) { m_minCellSize = size; }
    float viewPadding() const { return m_viewPadding; }
    void setViewPadding(float padding) { m_viewPadding = padding; }
    float minCellPadding() const { return m_minCellPadding; }
    void setMinCellPadding(float padding) { m_minCellPadding = padding; }
    float minCellSpacing() const { return m_minCellSpacing; }
    void setMinCellSpacing(float spacing) { m_minCellSpacing = spacing; }
    float insertionHintWidth() const { return m_insertionHintWidth; }
    void setInsertionHintWidth(float width) { m_insertionHintWidth = width; }
    float textSize() const { return m_textSize; }
    void setTextSize(float size) { m_textSize = size; }
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor& color) { m_textColor = color; }
    double cellFillAlpha() const { return m_cellFillAlpha; }
    void setCellFillAlpha(double alpha) { m_cellFillAlpha = alpha; }
    double selectedCellFillAlpha() const { return m_selectedCellFillAlpha; }
    void setSelectedCellFillAlpha(double alpha) { m_selectedCellFillAlpha = alpha; }

    // The insertion bar of an internal drag: the insertion index, -1 for none.
    qint32 drawnInsertionIndex() const { return m_drawnInsertionIndex; }
    void setDrawnInsertionIndex(qint32 index);

    // The rubber band while the user drags it.
    bool drawsMouseSelectionRect() const { return m_drawMouseSelectionRect; }
    QRectF mouseSelectionRect() const { return m_mouseSelectionRect; }
    const BrowserIndexSet& mouseSelectionIndexes() const { return m_mouseSelectionIndexes; }

    // A rotate gesture's degrees (counter-clockwise positive) from a native event,
    // whose rotations count clockwise.
    static float counterClockwiseDegrees(const QNativeGestureEvent* event);

    // Drawing parts, for the paint event and for pictures of single cells.
    void drawImageCellAtIndex(QPainter& painter, qint64 index, const QRectF& rect, bool selected);
    double drawCellHeaderInRect(QPainter& painter, const QRectF& rect, const ImageObject& image);
    void drawImagePlaceholderInRect(QPainter& painter, const QRectF& rect);
    void drawProcessingOverlayInRect(QPainter& painter, const QRectF& rect);
    void drawEmptyBrowser(QPainter& painter);

    // Dragging the selected photos. The drag image: a card with the first selected
    // photo's picture (its final thumbnail, else its original one, else none),
    // fitted into 92 pixels, on a stack of three cards with a count badge when two
    // or more photos are selected; null without a selection.
    QImage draggingImage() const;
    // The font of the count badge, the size in pixels.
    static QFont badgeFont();
    // The data of a drag of the selected photos: the selection for this browser,
    // files the delegate writes on request, and what the delegate adds.
    BrowserDragMimeData* createDragMimeData();
    // Runs the drag until it ends; QDrag::exec unless replaced (tests).
    using DragExecutor = std::function<Qt::DropAction(QDrag& drag)>;
    void setDragExecutor(DragExecutor executor) { m_dragExecutor = std::move(executor); }
    // What an internal drop of the data would do here: move, or copy with Ctrl when
    // copying is allowed; IgnoreAction for any other data.
    Qt::DropAction internalDropAction(const QDropEvent* event) const;
    // The cells an internal drag of this browser carries: data this process wrote,
    // with indexes the browser has; none for anything else.
    std::optional<BrowserIndexSet> ownDraggedIndexes(const QMimeData* data) const;

    // Edit > Copy: handed to the delegate; enabled only while cells are selected.
    Q_INVOKABLE void copy(QObject* sender);
    Q_INVOKABLE bool validateUserInterfaceItem(QObject* item) const;

    // The font of file names, the size in pixels.
    QFont filenameFont() const;
    static QFont emptyBrowserFont();
    static QString emptyBrowserText();

protected:
    // Starts dragging the selected photos; called once per press, when a press on a
    // cell moved past the drag distance and the delegate allows it.
    virtual void beginDraggingSelectedImages(QMouseEvent* event);

    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void tellSelection();
    void pressAt(QPointF point, Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);
    void verticalMove(bool down, Qt::KeyboardModifiers modifiers);
    void magnify(float magnification);
    void rotate(float counterClockwiseDegrees);
    // Spans the rubber band to the point and works out the cells inside it.
    void dragBandTo(QPointF point);
    void autoscrollStep();
    void scrollRectToVisible(const QRectF& rect);
    void scrollToY(double y);
    double clipHeight() const;
    // The picture for a cell: the upright thumbnail scaled to the pixel size, cached.
    QPixmap scaledThumbnail(const ImageObject& image, const QImage& picture, const QRectF& target);
    // The whole drawn cell over the browser's background, cached: a repaint copies
    // finished cells instead of drawing them again.
    QPixmap cellPixmap(qint64 index, const QRectF& rect, bool selected);
    // A blurred shadow mask for a rectangle size, cached.
    QImage shadowMask(QSize size, int blur, qreal dpr);
    QIcon buttonIcon(const QString& name);

    QList<ImageObjectPtr> m_images;
    const void* m_imagesSource = nullptr;
    bool m_hasImages = false;
    float m_zoomFactor = 0.5f;
    qint64 m_focusImageIndex = -1;
    BrowserIndexSet m_selectionIndexes;
    ImageBrowserViewDelegate* m_delegate = nullptr;
    bool m_allowCopying = true;
    bool m_showFilenames = true;
    bool m_indicateUnprocessedImages = false;
    bool m_drawBorders = true;
    bool m_drawShadows = true;
    float m_maxBorderSize = 20;
    float m_minCellSize = 50;
    float m_viewPadding = 0;
    float m_minCellPadding = 10;
    float m_minCellSpacing = 1;
    float m_insertionHintWidth = 4;
    float m_textSize = 10;
    QColor m_textColor = QColor::fromRgbF(0.2f, 0.2f, 0.2f, 1.0f);
    double m_cellFillAlpha = 0.2;
    double m_selectedCellFillAlpha = 0.6;

    BrowserIndexSet m_mouseSelectionIndexes;
    BrowserGrid m_grid;
    float m_cellPadding = 10;
    QRectF m_mouseSelectionRect;
    bool m_drawMouseSelectionRect = false;
    qint32 m_drawnInsertionIndex = -1;
    QPointF m_mouseDownPoint;
    bool m_mouseDownAtImage = false;
    bool m_pressIsDoubleClick = false;
    bool m_dragStarted = false;
    float m_accumulatedRotation = 0;
    QSize m_lastFrameSize;
    bool m_inLayout = false;
    QPointer<QMenu> m_contextMenu;
    QTimer* m_autoscrollTimer = nullptr;
    QPoint m_lastDragGlobalPos;
    DragExecutor m_dragExecutor;

    // Scaled thumbnails by photo, picture, pixel size and pixel ratio.
    struct ThumbnailKey {
        const ImageObject* image;
        qint64 cacheKey;
        int width, height, ratio;
        bool operator==(const ThumbnailKey&) const = default;
        friend size_t qHash(const ThumbnailKey& k, size_t seed = 0)
        {
            return qHashMulti(seed, k.image, k.cacheKey, k.width, k.height, k.ratio);
        }
    };
    QCache<ThumbnailKey, QPixmap> m_thumbnailCache;
    QCache<ThumbnailKey, QImage> m_shadowCache; // image null: a mask by size alone
    // Drawn cells by photo, picture, pixel size, state and the looks that shape them.
    struct CellKey {
        const ImageObject* image;
        qint64 cacheKey;
        int width, height, flags;
        size_t nameHash;
        float padding, textSize;
        QRgb textColor;
        double fillAlpha, selectedFillAlpha;
        bool operator==(const CellKey&) const = default;
        friend size_t qHash(const CellKey& k, size_t seed = 0)
        {
            return qHashMulti(seed, k.image, k.cacheKey, k.width, k.height, k.flags, k.nameHash);
        }
    };
    QCache<CellKey, QPixmap> m_cellCache;
    QHash<QString, QIcon> m_buttonIcons;
};
