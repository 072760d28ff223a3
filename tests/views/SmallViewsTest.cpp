// The histogram view's bars, the icon-and-text rows, the rows without highlight and
// the dark frame, checked through their numbers, geometry and grabbed pixels.
#include "engine/Image.h"
#include "graphics/BitmapFunctions.h"
#include "views/DarkBoxedView.h"
#include "views/HistogramView.h"
#include "views/ImageAndTextDelegate.h"
#include "views/NoHighlightDelegate.h"

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QStandardItemModel>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Gives the tests a 1 x 1 record whose colour bins are all zero, so a test sets just the bins it
// is about. The picture size plays no part: the bins are filled by hand, not counted from pixels.
std::shared_ptr<Image> histogramRecord()
{
    auto record = std::make_shared<Image>(1, 1);
    EXPECT_TRUE(record->allocateRgbHistograms());
    for (size_t k = 0; k < Image::kRgbBins; ++k)
        record->histRed[k] = record->histGreen[k] = record->histBlue[k] = 0;
    return record;
}

// One height per bin and channel. The arrays start uninitialised, and barsOf relies on barHeights
// to write them, empty bins included, since the tests also read bins they left at zero.
struct Bars {
    float red[256], green[256], blue[256];
};

Bars barsOf(const Image& record, float height)
{
    Bars bars;
    HistogramView::barHeights(record, height, bars.red, bars.green, bars.blue);
    return bars;
}

// The scale is the largest count in bins 5 to 250 over all three channels together. A bin's height
// is count / scale * H, cut at H and raised to 1 when a non-empty bin would come out lower.
TEST(HistogramView, BarsFollowTheScaleOfTheMiddleBins)
{
    struct Case {
        const char* name;
        std::function<void(Image&)> fill;
        std::vector<std::tuple<int, int, float>> expected; // channel, bin, bar height
    };
    const float H = 50;
    const std::vector<Case> cases = {
        { "equal middle bins are full height, a spike at bin 0 is cut",
            [](Image& r) {
                for (int k = 5; k <= 250; ++k)
                    r.histRed[k] = 40;
                r.histRed[0] = 400;
            },
            { { 0, 5, H }, { 0, 128, H }, { 0, 250, H }, { 0, 0, H }, { 0, 251, 0 }, { 1, 128, 0 } } },
        { "a count far below the scale still shows one point",
            [](Image& r) {
                // The scale is 100000, so a count of 1 would be 50 * 1 / 100000 = 0.0005 points
                // high; it is raised to 1, while the empty bin 61 beside it stays at 0.
                r.histGreen[100] = 100000;
                r.histBlue[60] = 1;
            },
            { { 1, 100, H }, { 2, 60, 1 }, { 2, 61, 0 } } },
        { "the dark and bright ends do not set the scale",
            [](Image& r) {
                // Bins 4 and 251 lie just outside the middle range. The scale is therefore 100,
                // from blue bin 128: red's 50 gives 25 points, and the two counts of 1000 would
                // give 500 and are cut to 50.
                r.histBlue[4] = 1000;
                r.histBlue[251] = 1000;
                r.histBlue[128] = 100;
                r.histRed[128] = 50;
            },
            { { 2, 128, H }, { 0, 128, H / 2 }, { 2, 4, H }, { 2, 251, H } } },
        { "empty middle bins: every non-empty bin is full height, nothing divides by zero",
            [](Image& r) {
                // Bins 0, 2 and 255 are all outside the middle, so the scale is 0 and the usual
                // division has no meaning. Counts as different as 1 and 70 get the same full
                // height.
                r.histRed[0] = 3;
                r.histGreen[255] = 1;
                r.histBlue[2] = 70;
            },
            { { 0, 0, H }, { 1, 255, H }, { 2, 2, H }, { 0, 128, 0 }, { 0, 1, 0 } } },
    };
    for (const Case& c : cases) {
        std::shared_ptr<Image> record = histogramRecord();
        c.fill(*record);
        const Bars bars = barsOf(*record, H);
        // The order must match the channel numbers in the expected tuples: 0 red, 1 green, 2 blue.
        const float* channel[3] = { bars.red, bars.green, bars.blue };
        for (const auto& [ch, bin, height] : c.expected)
            EXPECT_FLOAT_EQ(channel[ch][bin], height) << c.name << ": channel " << ch << " bin " << bin;
    }
}

TEST(HistogramView, CountsAPicturesHistogramsAsTheEngineRecordDoes)
{
    QImage picture(7, 3, QImage::Format_RGB32); // odd width: the last pixel of a row counts too
    // Red depends on x alone, green on y alone and blue on both, so channels read in the wrong
    // order give different histograms and are noticed.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x)
            picture.setPixel(x, y, qRgb(x * 30, y * 100, (x * y * 17) % 256));
    // The formats differ in byte order and pixel size. RGB888 also pads its rows: 7 pixels take 21
    // bytes and QImage aligns rows to 4, so 3 bytes at each row's end must not be counted.
    for (const QImage::Format format :
        { QImage::Format_RGB32, QImage::Format_RGBX8888, QImage::Format_ARGB32, QImage::Format_RGB888 }) {
        const QImage converted = picture.convertToFormat(format);
        const std::shared_ptr<Image> counted = HistogramView::histogramRecordOf(converted);
        std::unique_ptr<Image> engine = CreateImageRecordFromCGImage(converted);
        // Both pointers are tested before the call, and the call must come before the loop because
        // it fills the engine's bins. The counted record already has its bins on return.
        ASSERT_TRUE(counted && engine && engine->computeRgbHistograms());
        for (int k = 0; k < 256; ++k) {
            ASSERT_EQ(counted->histRed[k], engine->histRed[k]) << "format " << format << " bin " << k;
            ASSERT_EQ(counted->histGreen[k], engine->histGreen[k]) << "format " << format << " bin " << k;
            ASSERT_EQ(counted->histBlue[k], engine->histBlue[k]) << "format " << format << " bin " << k;
        }
    }
}

// Gives the widget a white background, so whatever its painting leaves untouched reads as white.
// The RGB32 conversion makes pixels comparable with opaque qRgb values. The tests use view
// coordinates as pixel positions, which holds at a device pixel ratio of 1.
QImage grabOnWhite(QWidget& w)
{
    w.setAutoFillBackground(true);
    QPalette p = w.palette();
    p.setColor(QPalette::Window, Qt::white);
    w.setPalette(p);
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TEST(HistogramView, PaintsBarsFromTheBottomOnePointPerBinAndNothingWithoutARecord)
{
    HistogramView view;
    view.resize(300, 40);
    const QImage empty = grabOnWhite(view);
    for (int y = 0; y < 40; y += 13)
        for (int x = 0; x < 300; x += 17)
            ASSERT_EQ(empty.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;

    std::shared_ptr<Image> record = histogramRecord();
    for (int k = 5; k <= 250; ++k)
        record->histRed[k] = 10;
    record->histRed[100] = 20; // the scale: 40 points for 20
    view.setImage(record);
    const QImage shot = grabOnWhite(view);
    // Accepts tints of red, not one exact colour, so the check depends on where the bars are and
    // not on their precise shade.
    auto reddish = [&](int x, int y) {
        const QRgb c = shot.pixel(x, y);
        return qRed(c) == 255 && qGreen(c) < 250 && qBlue(c) < 250;
    };
    EXPECT_TRUE(reddish(100, 0));
    EXPECT_TRUE(reddish(100, 39));
    EXPECT_TRUE(reddish(50, 39));
    // Bin 50 holds 10 of a scale of 20, so its bar is 40 * 10 / 20 = 20 points high and covers
    // rows 20 to 39; row 19 is the first one above it.
    EXPECT_TRUE(reddish(50, 20));
    EXPECT_FALSE(reddish(50, 19)) << "half the scale: the top half stays empty";
    EXPECT_FALSE(reddish(3, 39)) << "empty bin";
    // Were the 256 bins stretched over 300 points, x = 260 would fall in bin 221, which is filled,
    // and would be red.
    EXPECT_FALSE(reddish(260, 39)) << "256 points wide whatever the view's width";
}

QPixmap redIcon(int side)
{
    QPixmap icon(side, side);
    icon.fill(Qt::red);
    return icon;
}

// The rows of dark (text) pixels in an image painted white.
std::pair<int, int> darkRows(const QImage& image)
{
    int top = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Pure red has a qGray of 87 and would count as dark too, so this works only for rows
            // painted without the red icon. The result is -1, -1 when nothing dark is found.
            if (qGray(image.pixel(x, y)) < 128) {
                if (top < 0)
                    top = y;
                bottom = y;
                break;
            }
        }
    }
    return { top, bottom };
}

TEST(ImageAndTextDelegate, PlacesIconAndTextAndCentresGroupTitles)
{
    QStandardItemModel model;
    auto* preset = new QStandardItem(QIcon(redIcon(16)), "Preset");
    auto* group = new QStandardItem("Group");
    auto* blank = new QStandardItem(QString());
    model.appendRow(preset);
    model.appendRow(group);
    model.appendRow(blank);
    QListView list;
    ImageAndTextDelegate delegate;
    list.setItemDelegate(&delegate);
    list.setModel(&model);

    // A group row is one with text and no icon. The first row has an icon and the third has no
    // text, so neither counts.
    EXPECT_FALSE(ImageAndTextDelegate::isGroupRow(model.index(0, 0)));
    EXPECT_TRUE(ImageAndTextDelegate::isGroupRow(model.index(1, 0)));
    EXPECT_FALSE(ImageAndTextDelegate::isGroupRow(model.index(2, 0)));

    const QRect row(0, 0, 200, 20);
    // These numbers rest on the delegate's initial icon size of 16. With an icon the width gives
    // up 16 + 3 = 19 of 200, without one just 3; the height loses a point at top and bottom.
    EXPECT_EQ(delegate.titleRectForBounds(row, true), QRect(21, 1, 181, 18)); // 16 + 3 + 2
    EXPECT_EQ(delegate.titleRectForBounds(row, false), QRect(5, 1, 197, 18));

    // In-place editing covers the text only.
    QLineEdit editor;
    QStyleOptionViewItem option;
    option.rect = row;
    delegate.updateEditorGeometry(&editor, option, model.index(0, 0));
    EXPECT_EQ(editor.geometry().topLeft(), QPoint(21, 1));
    delegate.updateEditorGeometry(&editor, option, model.index(1, 0));
    EXPECT_EQ(editor.geometry().topLeft(), QPoint(5, 1));

    // Paints one row onto a white image of the row's size. The rectangles passed in start at (0,
    // 0), so image pixels are row coordinates, and black text lets darkRows find it.
    auto paintRow = [&](int r, QRect rect) {
        QImage image(rect.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionViewItem opt;
        opt.initFrom(&list);
        opt.widget = &list;
        opt.rect = rect;
        opt.palette.setColor(QPalette::Text, Qt::black);
        delegate.paint(&painter, opt, model.index(r, 0));
        return image;
    };
    // The icon at the row's top, 3 points in, at the size set.
    delegate.setImageSize(12);
    const QImage iconRow = paintRow(0, QRect(0, 0, 200, 30));
    // At size 12 the icon covers x 3 to 14 and y 0 to 11. The first two checks are its opposite
    // corners, the other three lie one pixel outside its left, right and bottom edges.
    EXPECT_EQ(iconRow.pixel(3, 0), qRgb(255, 0, 0));
    EXPECT_EQ(iconRow.pixel(14, 11), qRgb(255, 0, 0));
    EXPECT_NE(iconRow.pixel(2, 0), qRgb(255, 0, 0));
    EXPECT_NE(iconRow.pixel(15, 5), qRgb(255, 0, 0));
    EXPECT_NE(iconRow.pixel(5, 12), qRgb(255, 0, 0));
    // Back to 16, which the width check at the end of this test counts on.
    delegate.setImageSize(16);

    // A group title centred in a tall row; a row without icon and text draws nothing.
    const QImage groupRow = paintRow(1, QRect(0, 0, 200, 80));
    const auto [top, bottom] = darkRows(groupRow);
    ASSERT_GE(top, 0);
    // The middle of an 80 point row is 40. The tolerance allows for glyphs whose dark rows are not
    // centred in their line, such as the descender of the "p".
    EXPECT_NEAR((top + bottom) / 2.0, 40.0, 6.0);
    EXPECT_EQ(darkRows(paintRow(2, QRect(0, 0, 200, 30))).first, -1);

    // The row's width counts the icon's slice.
    const QSize withIcon = delegate.sizeHint(option, model.index(0, 0));
    // The same text and option go through a delegate without an icon slice, so font and style
    // margins cancel out and just the 16 + 3 points remain.
    QStandardItemModel plainModel;
    plainModel.appendRow(new QStandardItem("Preset"));
    NoHighlightDelegate plainDelegate;
    const QSize plain = plainDelegate.sizeHint(option, plainModel.index(0, 0));
    EXPECT_EQ(withIcon.width(), plain.width() + 16 + 3);
}

TEST(NoHighlightDelegate, SelectedRowsShowNoHighlightColour)
{
    QStandardItemModel model;
    model.appendRow(new QStandardItem("Row"));
    QListView list;
    list.setModel(&model);
    // Counts pixels of the exact highlight colour after painting the row as selected and active.
    // Pure blue is set as the highlight so that the white ground cannot be mistaken for it.
    auto bluePixels = [&](QStyledItemDelegate& delegate) {
        QImage image(120, 24, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionViewItem opt;
        opt.initFrom(&list);
        opt.widget = &list;
        opt.rect = QRect(0, 0, 120, 24);
        opt.state |= QStyle::State_Selected | QStyle::State_Active;
        opt.palette.setColor(QPalette::Highlight, QColor(0, 0, 255));
        delegate.paint(&painter, opt, model.index(0, 0));
        painter.end();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += image.pixel(x, y) == qRgb(0, 0, 255);
        return count;
    };
    QStyledItemDelegate standard;
    NoHighlightDelegate plain;
    ImageAndTextDelegate iconAndText;
    // The control for the two zero counts below: if the style drew no blue even with the standard
    // delegate, they would prove nothing, so the test stops here.
    ASSERT_GT(bluePixels(standard), 100) << "the style draws the highlight this test looks for";
    EXPECT_EQ(bluePixels(plain), 0);
    EXPECT_EQ(bluePixels(iconAndText), 0);
}

TEST(DarkBoxedView, FramesItsBoundsWithTwoPointsOfGrayInside)
{
    DarkBoxedView view;
    view.resize(30, 20);
    const QImage shot = grabOnWhite(view);
    const QRgb gray = qRgb(166, 166, 166);
    // In a 30 x 20 view the frame covers columns 0, 1, 28 and 29 and rows 0, 1, 18 and 19. The
    // second list probes the first white pixel inside each edge.
    for (const QPoint p :
        { QPoint(0, 0), QPoint(1, 10), QPoint(29, 19), QPoint(28, 5), QPoint(15, 1), QPoint(15, 18) })
        EXPECT_EQ(shot.pixel(p), gray) << p.x() << "," << p.y();
    for (const QPoint p : { QPoint(2, 10), QPoint(27, 10), QPoint(15, 2), QPoint(15, 17) })
        EXPECT_EQ(shot.pixel(p), qRgb(255, 255, 255)) << p.x() << "," << p.y();
}

} // namespace
