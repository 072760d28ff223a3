#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <cstdint>

// The thumbnail browser's grid: cell size, columns, rows and the view height for a
// zoom factor, and the geometry that maps points to cells, cell buttons and
// insertion places. All metrics are 32-bit floats, as the browser lays them out.
// A plain value: computing it touches no widget.
class BrowserGrid {
public:
    // What the layout is computed from.
    struct Input {
        float zoomFactor = 0.5f; // 0..1
        float viewPadding = 0; // margin between the view's edges and the grid
        float minCellSize = 50; // smallest cell height
        float minCellSpacing = 1; // gap between cells, both directions
        quint32 count = 0; // photos shown
        QSizeF visibleSize; // the visible part of the view
        double boundsWidth = 0; // the view's width
        double clipHeight = 0; // the height of the area the view fills at least
    };

    // Header height above the thumbnail of cells that show a header.
    static constexpr float kHeaderHeight = 30;
    // Button squares of the header, from the cell's top-right corner.
    static constexpr float kButtonSize = 20;

    BrowserGrid() = default;
    explicit BrowserGrid(float minCellSize, float minCellSpacing = 1, float viewPadding = 0);

    // The layout for the input; a grid without photos keeps this grid's metrics
    // (the browser does not lay out an empty grid).
    BrowserGrid laidOut(const Input& input) const;

    float cellSize() const { return m_cellSize; }
    float cellWidth() const { return m_cellWidth; }
    quint32 numColumns() const { return m_numColumns; }
    quint32 numRows() const { return m_numRows; }
    float cellSpacingHoriz() const { return m_spacing; }
    float cellSpacingVert() const { return m_spacing; }
    float viewPadding() const { return m_padding; }
    quint32 count() const { return m_count; }
    // The view height the layout asks for (at least the clip height).
    double frameHeight() const { return m_frameHeight; }
    // Cells higher than 140 show the file name and the two buttons.
    bool showsCellHeader() const { return m_cellSize > 140; }

    // The rectangle of the cell at index; a zero rectangle with *error set for -1,
    // the not-found index, no photos or no columns. Indexes past the count get the
    // rectangle of their grid position.
    QRectF cellRect(qint64 index, bool* error = nullptr) const;
    // The cell under the point, -1 for none (gaps and the margins hit nothing).
    qint32 cellIndexAtPoint(QPointF point) const;
    // 1 on the Original button, 2 on the Final button, 0 elsewhere or without a header.
    int pointIsInCellButton(QPointF point) const;
    // Where a drop at the point would insert, 0 .. count.
    quint32 insertionIndexAtPoint(QPointF point) const;
    // The Final and Original button squares of a cell rectangle.
    static QRectF finalButtonRect(const QRectF& cell);
    static QRectF originalButtonRect(const QRectF& cell);

    bool operator==(const BrowserGrid&) const = default;

private:
    float m_minCellSize = 50;
    float m_spacing = 1;
    float m_padding = 0;
    float m_cellSize = 50;
    float m_cellWidth = 50;
    quint32 m_numColumns = 0;
    quint32 m_numRows = 0;
    quint32 m_count = 0;
    double m_frameHeight = 0;
};
