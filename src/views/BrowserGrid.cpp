/*
 * Lays out equal cells in rows and converts between indexes, rectangles and points. laidOut
 * returns a new grid computed from the view's measurements, and the queries only read its stored
 * numbers. Cells begin after padding plus spacing and repeat every cell size plus spacing;
 * cellRect and both point lookups rely on this same step and must change together.
 */
#include "views/BrowserGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A point inside a rectangle, the right and bottom edges excluded.
bool inside(QPointF p, const QRectF& r)
{
    return p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom();
}

// Whole slots before a distance, for a slot that may be empty or huge.
qint64 wholeSlots(float distance, float slot)
{
    // Written as a negation so that NaN is caught as well as zero and negative slots.
    if (!(slot > 0))
        return 0;
    const double n = std::trunc(double(distance) / double(slot));
    // The cap keeps later products such as columns times row within 64 bits.
    return n > double(std::numeric_limits<qint32>::max()) ? std::numeric_limits<qint32>::max() : qint64(n);
}

} // namespace

BrowserGrid::BrowserGrid(float minCellSize, float minCellSpacing, float viewPadding)
    : m_minCellSize(minCellSize)
    , m_spacing(minCellSpacing)
    , m_padding(viewPadding)
    , m_cellSize(minCellSize)
    , m_cellWidth(minCellSize)
{
}

BrowserGrid BrowserGrid::laidOut(const Input& in) const
{
    BrowserGrid g = *this;
    g.m_count = in.count;
    // An empty grid takes only the count and the height; its other values stay those of the grid
    // it was copied from.
    if (in.count == 0) {
        g.m_frameHeight = std::max(0.0, in.clipHeight);
        return g;
    }
    const float p = in.viewPadding;
    const float s = in.minCellSpacing;
    const float z = std::clamp(in.zoomFactor, 0.0f, 1.0f);
    g.m_minCellSize = in.minCellSize;
    g.m_padding = p;
    g.m_spacing = s;

    const float m = float(std::min(in.visibleSize.width(), in.visibleSize.height()));
    // The side of the largest square cell that fits the view's shorter side with padding and
    // spacing around it.
    const float a = m - 2 * (p + s);
    const float z3 = z * z * z;
    // The cube makes growth slow at low zoom: with a = 500, a minimum of 100 and zoom 0.5, z3 is
    // 0.125 and the cell is 62.5 + 87.5 = 150.
    g.m_cellSize = a > in.minCellSize ? std::floor(z3 * a + in.minCellSize * (1 - z3)) : in.minCellSize;

    const float rowWidth = float(in.boundsWidth) - 2 * p;
    // n cells need n + 1 gaps, so one gap comes off first. A width of 640 with padding and spacing
    // 10 leaves 610, and 610 / 160 gives 3 columns.
    const float columns = std::floor((rowWidth - s) / (g.m_cellSize + s));
    g.m_numColumns = columns >= 1 ? quint32(std::min(columns, 1e9f)) : 1u;
    // The width left over is shared among the columns: here 130 / 3 widens each cell from 150 to
    // 193, rounded down. The height stays at 150.
    const float n = float(g.m_numColumns);
    // A view narrower than one cell would give a negative width; a cell is never
    // narrower than nothing.
    g.m_cellWidth = std::max(0.0f, std::floor((rowWidth - s - n * (s + g.m_cellSize)) / n + g.m_cellSize));
    // Rounds up: 7 cells in 3 columns take 3 rows.
    g.m_numRows = (in.count + g.m_numColumns - 1) / g.m_numColumns;

    const float rows = float(g.m_numRows);
    const double h = double(rows * g.m_cellSize + (rows + 1) * s + 2 * p);
    g.m_frameHeight = std::max(h, in.clipHeight);
    return g;
}

QRectF BrowserGrid::cellRect(qint64 index, bool* error) const
{
    // Only these special values are refused; an index past the count still gets the rectangle of
    // its would-be slot.
    const bool bad
        = index == -1 || index == std::numeric_limits<qint64>::max() || m_count == 0 || m_numColumns == 0;
    if (error)
        *error = bad;
    if (bad)
        return QRectF();
    const quint32 i = quint32(index);
    const quint32 c = i % m_numColumns;
    const quint32 r = i / m_numColumns;
    const float p = m_padding, s = m_spacing;
    const float x = p + s + float(c) * (s + m_cellWidth);
    const float y = p + s + float(r) * (s + m_cellSize);
    return QRectF(x, y, m_cellWidth, m_cellSize);
}

qint32 BrowserGrid::cellIndexAtPoint(QPointF point) const
{
    if (m_count == 0 || m_numColumns == 0)
        return -1;
    const float p = m_padding, s = m_spacing;
    const float dy = float(point.y()) - (p + s);
    if (dy < 0 || !(s + m_cellSize > 0))
        return -1;
    const qint64 r = wholeSlots(dy, s + m_cellSize);
    // The remainder tells cell from gap. With cells 150 high and spacing 10, dy = 155 is in row 0
    // but beyond its cell, so no cell is hit.
    if (r + 1 > qint64(m_numRows) || dy - float(r) * (s + m_cellSize) > m_cellSize)
        return -1;
    const float dx = float(point.x()) - (p + s);
    if (dx < 0 || !(s + m_cellWidth > 0))
        return -1;
    const qint64 c = wholeSlots(dx, s + m_cellWidth);
    if (c + 1 > qint64(m_numColumns) || dx - float(c) * (s + m_cellWidth) > m_cellWidth)
        return -1;
    const qint64 index = c + qint64(m_numColumns) * r;
    // The last row may be partly filled, so a valid row and column can still lie past the last
    // cell.
    return index < qint64(m_count) ? qint32(index) : -1;
}

QRectF BrowserGrid::finalButtonRect(const QRectF& cell)
{
    return QRectF(cell.x() + cell.width() - 46, cell.y() + 5, kButtonSize, kButtonSize);
}

QRectF BrowserGrid::originalButtonRect(const QRectF& cell)
{
    return QRectF(cell.x() + cell.width() - 24, cell.y() + 5, kButtonSize, kButtonSize);
}

// Returns 1 for the original button, 2 for the final one and 0 for neither, including when cell
// headers are hidden.
int BrowserGrid::pointIsInCellButton(QPointF point) const
{
    const qint32 index = cellIndexAtPoint(point);
    if (index < 0 || !showsCellHeader())
        return 0;
    const QRectF cell = cellRect(index);
    if (inside(point, originalButtonRect(cell)))
        return 1;
    if (inside(point, finalButtonRect(cell)))
        return 2;
    return 0;
}

// Unlike cellIndexAtPoint this always finds a place, from 0 to the count: points above or left of
// the cells use the first row or column, and points below the last row give the count.
quint32 BrowserGrid::insertionIndexAtPoint(QPointF point) const
{
    const quint32 n = m_count;
    if (n == 0)
        return 0;
    const float p = m_padding, s = m_spacing;
    const float dy = float(point.y()) - (p + s);
    qint64 r = 0;
    if (dy >= 0) {
        r = wholeSlots(dy, s + m_cellSize);
        if (r + 1 > qint64(m_numRows))
            return n;
    }
    const float dx = float(point.x()) - (p + s);
    qint64 c = 0;
    if (dx >= 0) {
        const float u = s + m_cellWidth;
        c = wholeSlots(dx, u);
        // The right half of a slot inserts after its cell; a slot under one pixel
        // has no halves to tell apart.
        const qint32 whole = u >= 1 ? qint32(std::min(u, 2e9f)) : 0;
        // With a slot of 203, dx = 120 exceeds 101 and inserts after the cell, while dx = 90
        // inserts before it.
        if (whole > 0 && qint32(std::min(dx, 2e9f)) % whole > whole / 2)
            ++c;
        // Right of the last column the place is the start of the next row, not further on.
        c = std::min(c, qint64(m_numColumns));
    }
    return quint32(std::min<qint64>(qint64(m_numColumns) * r + c, n));
}
