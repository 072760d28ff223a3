// The browser's grid layout and its hit geometry, worked out by hand.
#include "views/BrowserGrid.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

BrowserGrid layout(float zoom, QSizeF visible, double width, double clip, quint32 count, float padding = 0,
    float minCell = 50, float spacing = 1)
{
    BrowserGrid::Input in;
    in.zoomFactor = zoom;
    in.viewPadding = padding;
    in.minCellSize = minCell;
    in.minCellSpacing = spacing;
    in.count = count;
    in.visibleSize = visible;
    in.boundsWidth = width;
    in.clipHeight = clip;
    return BrowserGrid(minCell, spacing, padding).laidOut(in);
}

TEST(BrowserGrid, LayoutFollowsZoomVisibleSizeAndCount)
{
    struct Case {
        const char* what;
        float zoom;
        QSizeF visible;
        double width, clip;
        quint32 count;
        float padding, minCell;
        float cellSize, cellWidth;
        quint32 columns, rows;
        double frameHeight;
    };
    const Case cases[] = {
        { "zoom 0 gives the minimum", 0, { 800, 600 }, 800, 600, 7, 0, 50, 50, 52, 15, 1, 600 },
        { "zoom 1 fills the smaller side", 1, { 800, 600 }, 800, 600, 7, 0, 50, 598, 798, 1, 7, 7 * 598 + 8 },
        { "the cubic curve", 0.5f, { 800, 600 }, 800, 600, 7, 0, 50, 118, 0, 0, 0, 0 },
        { "a side of 52 leaves the minimum", 1, { 400, 52 }, 400, 52, 3, 0, 50, 50, 0, 0, 0, 0 },
        { "7 in 3 columns make 3 rows", 1, { 300, 200 }, 700, 200, 7, 0, 50, 198, 232, 3, 3, 3 * 198 + 4 },
        { "the clip is the least height", 1, { 300, 200 }, 700, 1000, 7, 0, 50, 198, 232, 3, 3, 1000 },
        { "padding on every side", 1, { 400, 300 }, 400, 300, 2, 5, 50, 288, 388, 1, 2, 2 * 288 + 3 + 10 },
        { "a 1-pixel viewport keeps one column", 1, { 1, 1 }, 1, 1, 3, 0, 50, 50, 0, 1, 3, 154 },
    };
    for (const Case& c : cases) {
        const BrowserGrid g = layout(c.zoom, c.visible, c.width, c.clip, c.count, c.padding, c.minCell);
        EXPECT_EQ(g.cellSize(), c.cellSize) << c.what;
        if (c.columns == 0)
            continue; // only the cell size is of interest
        EXPECT_EQ(g.cellWidth(), c.cellWidth) << c.what;
        EXPECT_EQ(g.numColumns(), c.columns) << c.what;
        EXPECT_EQ(g.numRows(), c.rows) << c.what;
        EXPECT_EQ(g.frameHeight(), c.frameHeight) << c.what;
    }
}

TEST(BrowserGrid, HeaderFromCellsHigherThan140)
{
    EXPECT_FALSE(layout(0, { 100, 100 }, 800, 100, 1, 0, 140).showsCellHeader());
    EXPECT_TRUE(layout(0, { 100, 100 }, 800, 100, 1, 0, 141).showsCellHeader());
}

TEST(BrowserGrid, HitGeometry)
{
    // Cells of 232 x 198 in 3 columns with 1-point gaps; 7 photos.
    const BrowserGrid g = layout(1, { 300, 200 }, 700, 200, 7);
    bool error = true;
    EXPECT_EQ(g.cellRect(0, &error), QRectF(1, 1, 232, 198));
    EXPECT_FALSE(error);
    EXPECT_EQ(g.cellRect(4), QRectF(234, 200, 232, 198));
    EXPECT_EQ(g.cellRect(10), QRectF(234, 1 + 3 * 199, 232, 198)); // past the count: its grid place
    for (qint64 bad : { qint64(-1), std::numeric_limits<qint64>::max() }) {
        EXPECT_EQ(g.cellRect(bad, &error), QRectF());
        EXPECT_TRUE(error);
    }
    const BrowserGrid empty = layout(1, { 300, 200 }, 700, 200, 0);
    EXPECT_EQ(empty.cellRect(0, &error), QRectF());
    EXPECT_TRUE(error);
    EXPECT_EQ(empty.cellIndexAtPoint({ 10, 10 }), -1);
    EXPECT_EQ(empty.insertionIndexAtPoint({ 10, 10 }), 0u);

    struct Hit {
        QPointF point;
        qint32 cell;
        quint32 insertion;
        int button;
    };
    const Hit hits[] = {
        { { 10, 10 }, 0, 0, 0 }, { { 200, 30 }, 0, 1, 0 }, // right half of the slot: after the cell
        { { 233.5, 10 }, -1, 1, 0 }, // the gap between two cells
        { { 10, 199.5 }, -1, 0, 0 }, // the gap between two rows
        { { 0.5, 10 }, -1, 0, 0 }, // the margin
        { { 240, 210 }, 4, 4, 0 }, { { 600, 10 }, 2, 3, 0 }, // right half of the last column: the row's end
        { { 470, 410 }, -1, 7, 0 }, // the place after the last photo
        { { 10, 700 }, -1, 7, 0 }, // below the last row
        { { -5, -5 }, -1, 0, 0 }, { { 210, 7 }, 0, 1, 1 }, // the Original button
        { { 188, 7 }, 0, 1, 2 }, // the Final button
        { { 229, 7 }, 0, 1, 0 }, // just past the Original button
    };
    for (const Hit& h : hits) {
        EXPECT_EQ(g.cellIndexAtPoint(h.point), h.cell) << h.point.x() << "," << h.point.y();
        EXPECT_EQ(g.insertionIndexAtPoint(h.point), h.insertion) << h.point.x() << "," << h.point.y();
        EXPECT_EQ(g.pointIsInCellButton(h.point), h.button) << h.point.x() << "," << h.point.y();
    }
    // Cells without a header have no buttons.
    EXPECT_EQ(layout(0, { 300, 200 }, 700, 200, 7).pointIsInCellButton({ 40, 7 }), 0);
}

TEST(BrowserGrid, SlotsWithoutWidthDivideNothingByZero)
{
    // No spacing and a view of no width: cells of width 0, slots of width 0.
    const BrowserGrid g = layout(1, { 0, 0 }, 0, 0, 3, 0, 50, 0);
    EXPECT_EQ(g.cellWidth(), 0);
    EXPECT_EQ(g.numColumns(), 1u);
    EXPECT_EQ(g.cellIndexAtPoint({ 5, 5 }), -1);
    EXPECT_EQ(g.insertionIndexAtPoint({ 5, 5 }), 0u);
    EXPECT_EQ(g.insertionIndexAtPoint({ 0.5, 120 }), 2u);
    const BrowserGrid onePixel = layout(1, { 1, 1 }, 1, 1, 3);
    EXPECT_EQ(onePixel.insertionIndexAtPoint({ 3, 60 }), 2u);
    EXPECT_LE(onePixel.insertionIndexAtPoint({ 1e12, 1e12 }), 3u);
    EXPECT_EQ(onePixel.cellIndexAtPoint({ 1e12, 1e12 }), -1);
}

} // namespace
