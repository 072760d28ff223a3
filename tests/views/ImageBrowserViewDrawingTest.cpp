// What the thumbnail browser draws, read back from offscreen grabs, and how it
// redraws and scrolls.
#include "BrowserTestSupport.h"

#include <QFontMetricsF>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

using namespace browsertest;

namespace {

// The grab takes in the whole widget, scrolled-out parts too, so pixels are read at the view's own
// coordinates, the ones cellRectForImageIndex gives. That match needs a device pixel ratio of 1.
// RGB32 gives opaque pixels in one format, whatever the platform's pixmap uses.
QImage grab(ImageBrowserView* view)
{
    return view->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// A flat level stays the same when the thumbnail is scaled into its cell, so a single pixel tells
// which thumbnail was drawn and what was laid over it.
QImage uniform(int w, int h, int level)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(qRgb(level, level, level));
    return image;
}

// Over the browser's gray 0.5: white at an alpha.
int whiteOverGray(double alpha, double below = 127.5)
{
    // Plain alpha blending: 0.2 over the background gives 127.5 + 127.5 * 0.2 = 153. To stack a
    // second layer, pass the first result as the level below: 0.1 over 153 gives 163.
    return int(std::lround(below + (255 - below) * alpha));
}

// Eight photos without thumbnails in cells of 53 x 50 (zoom 0, a 220-pixel viewport).
class DrawingTest : public ::testing::Test {
protected:
    DrawingTest()
        : b(QSize(220, 300))
    {
        // The positions and cell sizes the tests expect rest on this zoom together with the
        // 220-pixel width: four columns of 53 take 212 pixels, so eight photos fill exactly two
        // rows.
        b.view->setZoomFactor(0);
        b.view->setImages(b.photos(8));
    }
    BrowserFixture b;
};

TEST_F(DrawingTest, CellFillsPlaceholderAndBackground)
{
    // One selected cell next to an unselected one lets a single grab show both fills.
    b.view->selectIndexesExtend({ 1 }, false);
    const QImage image = grab(b.view);
    const QRect unselected = b.view->cellRectForImageIndex(0).toRect();
    const QRect selected = b.view->cellRectForImageIndex(1).toRect();
    const int cell = whiteOverGray(0.2);
    // Four pixels in from the corner is inside the cell but still outside the placeholder, so only
    // the cell's own fill lies over the gray: 153 here, 204 for the selected cell.
    EXPECT_NEAR(qGreen(image.pixel(unselected.topLeft() + QPoint(4, 4))), cell, 1);
    EXPECT_NEAR(qGreen(image.pixel(selected.topLeft() + QPoint(4, 4))), whiteOverGray(0.6), 1);
    // The dashed placeholder's fill in the middle of a cell without a thumbnail.
    EXPECT_NEAR(qGreen(image.pixel(unselected.center())), whiteOverGray(0.1, cell), 2);
    EXPECT_NEAR(qGreen(image.pixel(10, 200)), 128, 1); // below the cells
}

TEST_F(DrawingTest, InsertionBarLiesHalfAGapAndHalfABarOffTheCell)
{
    // Finds the bar by comparing two grabs that differ only in the insertion index. -1 takes the
    // bar away first, so a bar left by an earlier call can't hide the change. Returns the first
    // differing column at or right of the start column in one pixel row, or -1 when the grabs
    // agree, which fails the comparison with the expected position.
    auto firstChangedColumn = [&](qint32 insertion, int row, int from) {
        b.view->setDrawnInsertionIndex(-1);
        const QImage before = grab(b.view);
        b.view->setDrawnInsertionIndex(insertion);
        const QImage after = grab(b.view);
        for (int x = from; x < after.width(); ++x)
            if (after.pixel(x, row) != before.pixel(x, row))
                return x;
        return -1;
    };
    // Before cell 1: 2.5 left of its left edge.
    const QRectF second = b.view->cellRectForImageIndex(1);
    EXPECT_NEAR(firstChangedColumn(1, int(second.center().y()), 0), second.x() - 2.5, 1);
    // After the last of seven: 2.5 right of its right edge.
    b.view->setImages(b.photos(7));
    // Seven photos leave the fourth column of the second row free, so the bar after cell 6 has
    // empty space to its right. The scan starts in the middle of that cell, as the bar is expected
    // beyond its right edge.
    const QRectF last = b.view->cellRectForImageIndex(6);
    EXPECT_NEAR(firstChangedColumn(7, int(last.center().y()), int(last.center().x())), last.right() + 2.5, 1);
}

TEST_F(DrawingTest, RubberBandIsTranslucentBlueAboveTheCells)
{
    // The press has to hit the empty area: a press on a cell would select it or lead to a drag
    // instead of a band.
    QTest::mousePress(b.view, Qt::LeftButton, {}, QPoint(20, 250));
    // A move event names no changed button; the held left button is in the buttons argument, which
    // is what marks this as a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(150, 150), b.view->mapToGlobal(QPointF(150, 150)),
        Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(b.view, &move);
    // The point (100, 200) is inside the band from (20, 250) to (150, 150) and below the cells, so
    // only the gray is underneath. Blue at 0.3 leaves red and green at 128 * 0.7 = 89.6 and lifts
    // blue to 166.1.
    const QRgb band = grab(b.view).pixel(100, 200);
    EXPECT_NEAR(qRed(band), 128 * 0.7, 2);
    EXPECT_NEAR(qGreen(band), 128 * 0.7, 2);
    EXPECT_NEAR(qBlue(band), 128 * 0.7 + 255 * 0.3, 2);
    QTest::mouseRelease(b.view, Qt::LeftButton, {}, QPoint(150, 150));
    EXPECT_NEAR(qBlue(grab(b.view).pixel(100, 200)), 128, 1);
}

// The original has level 200 and the final thumbnail 50, far enough apart to tell which is drawn
// even after darkening or lightening. The original appears only once the photo is processing and
// the view has been told to indicate it; either condition alone leaves the final one.
TEST_F(DrawingTest, ProcessingPhotosShowTheirOriginalDarkenedButInTheCircle)
{
    auto p = photo(b.path("IMG_A.JPG"), uniform(60, 40, 200));
    p->setFlippedFinalThumbnail(uniform(60, 40, 50));
    b.view->setImages({ p });
    const QRectF r = b.view->cellRectForImageIndex(0);
    const QPoint middle = r.center().toPoint();
    EXPECT_NEAR(qGreen(grab(b.view).pixel(middle)), 50, 2); // the final thumbnail
    p->setIsProcessingThumbnail(true);
    EXPECT_NEAR(qGreen(grab(b.view).pixel(middle)), 50, 2); // not indicated yet
    b.view->setIndicateUnprocessedImages(true);
    const QImage image = grab(b.view);
    // In the circle, white at one half lies over the undarkened original: 200 + 55 * 0.5 = 227.5.
    // Seven pixels from the cell's left edge the point is outside the circle, and the original is
    // darkened by half to 100.
    EXPECT_NEAR(qGreen(image.pixel(middle)), 200 + 55 * 0.5, 2);
    EXPECT_NEAR(qGreen(image.pixel(int(r.x()) + 7, middle.y())), 100, 2);
}

// Eighty wide letters can't fit in the header, so the first name shrinks to the ellipsis alone,
// while the short second name is drawn wider than an ellipsis.
TEST(ImageBrowserViewDrawing, LongFileNamesBecomeAnEllipsis)
{
    BrowserFixture b(QSize(700, 300)); // cells of 348 x 298 with headers
    b.view->setZoomFactor(1);
    const QString longName = QString(80, QLatin1Char('W'));
    b.view->setImages({ photo(b.path(longName + ".jpg")), photo(b.path("IMG_1.jpg")) });
    ASSERT_TRUE(b.view->showsCellHeader());
    const QImage image = grab(b.view);
    // The width of what was drawn in the header before the buttons.
    auto inkWidth = [&](qint64 index) {
        const QRect r = b.view->cellRectForImageIndex(index).toRect();
        int left = -1, right = -1;
        for (int y = r.y() + 3; y < r.y() + 27; ++y) {
            // Each pixel row has its own reference just left of the text, so a header whose shade
            // changes from top to bottom doesn't count as ink. The threshold of 25 also passes
            // over small differences in shade.
            const int reference = qGreen(image.pixel(r.x() + 5, y));
            for (int x = r.x() + 6; x < r.right() - 50; ++x)
                if (std::abs(qGreen(image.pixel(x, y)) - reference) > 25) {
                    left = left < 0 ? x : std::min(left, x);
                    right = std::max(right, x);
                }
        }
        // Both end columns count, so ink from column 10 to column 12 is 3 wide. No ink gives 0,
        // which the check for a drawn ellipsis then catches.
        return left < 0 ? 0 : right - left + 1;
    };
    const double ellipsis = QFontMetricsF(b.view->filenameFont()).horizontalAdvance(QStringLiteral("..."));
    EXPECT_GT(inkWidth(0), 0);
    EXPECT_LE(inkWidth(0), ellipsis + 1);
    EXPECT_GT(inkWidth(1), ellipsis + 1);
    // Without file names the header shows none.
    b.view->setShowFilenames(false);
    const QImage bare = grab(b.view);
    const QRect r = b.view->cellRectForImageIndex(1).toRect();
    // Exact equality works here because both pixels come from the same row of one grab, so any
    // trace of a letter shows.
    for (int x = r.x() + 6; x < r.x() + 60; ++x)
        EXPECT_EQ(bare.pixel(x, r.y() + 15), bare.pixel(r.x() + 5, r.y() + 15)) << x;
}

TEST(ImageBrowserViewDrawing, EmptyBrowserAsksForPhotosBelowTheMiddle)
{
    BrowserFixture b(QSize(400, 300));
    b.view->setImages({});
    EXPECT_EQ(b.view->height(), 300);
    const QImage image = grab(b.view);
    const QFontMetricsF metrics(ImageBrowserView::emptyBrowserFont());
    const double th = metrics.height();
    // The left edge starts at the image width and the others at -1, so the first dark pixel
    // replaces them all. If nothing was drawn the top stays -1 and the assertion stops the test
    // before the other values are used.
    int inkTop = -1, inkBottom = -1, inkLeft = 400, inkRight = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGreen(image.pixel(x, y)) < 100) {
                // Rows are visited from top to bottom, so the first hit is the top and the latest
                // hit the bottom. Columns start over in each row and need min and max.
                inkTop = inkTop < 0 ? y : inkTop;
                inkBottom = y;
                inkLeft = std::min(inkLeft, x);
                inkRight = std::max(inkRight, x);
            }
    ASSERT_GE(inkTop, 0);
    // The line of text begins half its height below the middle and is one height tall. With a
    // height of 20 the ink must lie between rows 159 and 181, one pixel of tolerance included.
    EXPECT_GE(inkTop, 150 + th / 2 - 1);
    EXPECT_LE(inkBottom, 150 + 1.5 * th + 1);
    EXPECT_NEAR((inkLeft + inkRight) / 2.0, 200, 3);
}

TEST_F(DrawingTest, RefreshOfAPhotoRepaintsOnlyWhenItIsShown)
{
    // Returning false passes each event on to the view, so counting doesn't alter the painting.
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            paints += e->type() == QEvent::Paint;
            return false;
        }
    } counter;
    // Paints still pending from the setup are delivered before the filter is installed, or they
    // would be counted as caused by a refresh.
    QApplication::processEvents();
    b.view->installEventFilter(&counter);
    b.view->refreshImage(photo(b.path("IMG_0.JPG"))); // same path, another photo
    b.view->refreshImage(nullptr);
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, 0);
    // Taken from the view's own list, this is the very object it shows. Photos are matched by
    // object and not by path, as the call with an equal path caused no paint.
    b.view->refreshImage(b.view->images().at(2));
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, 1);
}

TEST_F(DrawingTest, ZoomKeepsTheFocusCellOrTheMiddleInView)
{
    b.view->setImages(b.photos(200)); // 50 rows
    QScrollBar* bar = b.area->verticalScrollBar();
    bar->setValue(1000);
    const QRectF before = b.view->visibleRect();
    // The middle of the view is kept as a fraction of the content height. With the bar at 1000 and
    // 300 pixels visible it is 1150 / height; after zooming, the bar must sit at that fraction of
    // the new height less 150.
    const double middle = (before.y() + before.height() / 2) / b.view->height();
    b.view->setZoomFactor(0.3f);
    EXPECT_GT(b.view->grid().cellSize(), 50);
    EXPECT_NEAR(bar->value(), middle * b.view->height() - before.height() / 2, 1);
    EXPECT_FLOAT_EQ(float(UserDefaults::standard().doubleValue("imageBrowserZoomFactor")), 0.3f);

    // A visible focus cell stays in view, wherever its row goes.
    const qint32 focus = b.view->cellIndexAtPoint(b.view->visibleRect().bottomLeft() + QPointF(5, -20));
    ASSERT_GE(focus, 0);
    // The cell was picked near the bottom edge, so keeping only the middle in place could push its
    // row out of view. Zooming both in and out must therefore follow the focus.
    b.view->setFocusImageIndex(focus);
    b.view->setZoomFactor(1);
    EXPECT_TRUE(b.view->cellIsVisible(focus));
    // Values below the range are clamped to 0.
    b.view->setZoomFactor(-2);
    EXPECT_EQ(b.view->zoomFactor(), 0);
    EXPECT_TRUE(b.view->cellIsVisible(focus));
}

TEST_F(DrawingTest, ACollapsedBrowserZoomsWithoutDividingByZero)
{
    // With no height left there is no visible part to take a middle from. The zoom must still be
    // taken over and the bar must end at a valid position.
    b.area->resize(b.area->width(), 0);
    QApplication::processEvents();
    b.view->setZoomFactor(0.7f);
    EXPECT_EQ(b.view->zoomFactor(), 0.7f);
    EXPECT_EQ(b.area->verticalScrollBar()->value(), b.area->verticalScrollBar()->minimum());
}

} // namespace
