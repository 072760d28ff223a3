/*
 * Computes the parts of an effects row and paints them. The static helpers derive each rectangle
 * from the row's rectangle alone, and drawRow() combines them into the picture or placeholder, the
 * name and the state dot. paint() only fetches the values from the model's roles and passes them
 * on, so a row can also be drawn without a model.
 */
#include "panels/EffectsRowDelegate.h"

#include "graphics/CropGeometry.h"
#include "panels/EffectsTableModel.h"

#include <QPainter>
#include <QPainterPath>

EffectsRowDelegate::EffectsRowDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

QSize EffectsRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return QSize(option.rect.width(), kRowHeight);
}

QRectF EffectsRowDelegate::imageArea(const QRectF& row)
{
    // A row of 300 by 160 at the origin gives an area of 290 by 130 that ends at y 135, 5 above
    // the name strip, which starts at 140.
    return QRectF(row.x() + 5, row.y() + 5, row.width() - 10, row.height() - 30);
}

QRectF EffectsRowDelegate::nameRect(const QRectF& row)
{
    return QRectF(row.x(), row.y() + row.height() - 20, row.width(), 20);
}

QRectF EffectsRowDelegate::pictureRect(const QRectF& row, const QImage& picture)
{
    if (!picture.isNull() && picture.height() > 0)
        return RectWithAspectRatio(imageArea(row), false, double(picture.width()) / picture.height());
    // The two insets add up to 30 on each side: an area of 290 by 130 leaves a box of 230 by 70.
    const QRectF r1 = imageArea(row).adjusted(10, 10, -10, -10);
    return r1.adjusted(20, 20, -20, -20);
}

QRectF EffectsRowDelegate::markerRectFor(const QRectF& row, const QImage& picture)
{
    if (!picture.isNull() && picture.height() > 0)
        return pictureRect(row, picture);
    // Without a picture the marker's reference is inset 40 at the left, 10 more than the
    // placeholder's box. For a row at x 0 it starts at 45, so the dot covers 21 to 35 and ends
    // where the box begins.
    const QRectF r1 = imageArea(row).adjusted(10, 10, -10, -10);
    return r1.adjusted(30, 0, -30, 0);
}

QRectF EffectsRowDelegate::dotRect(const QRectF& m)
{
    // Starting 24 to the left with a width of 14 leaves a gap of 10 before the picture; 7 is half
    // the dot's height and centres it.
    return QRectF(m.x() - 24, m.y() + m.height() / 2 - 7, 14, 14);
}

QRectF EffectsRowDelegate::placeholderRoundedRect(const QRectF& r)
{
    const double w = 0.8 * r.width();
    // The height follows from the width: a box 230 wide gives a shape of 184 by about 103, centred
    // on the box.
    const double h = 0.7 * 0.8 * r.width();
    return QRectF(r.x() + 0.1 * r.width(), r.y() + (r.height() - h) / 2, w, h);
}

void EffectsRowDelegate::drawImagePlaceholder(QPainter* painter, const QRectF& rect)
{
    QPainterPath path;
    path.addRoundedRect(placeholderRoundedRect(rect), 10, 10);
    painter->fillPath(path, QColor::fromRgbF(1, 1, 1, 0.1));
    QPen pen(QColor::fromRgbF(1, 1, 1, 0.3), 3);
    // Qt's dash lengths are in pen widths: 10 on and 5 off in pixels.
    pen.setDashPattern({ 10.0 / 3.0, 5.0 / 3.0 });
    pen.setDashOffset(0);
    pen.setCapStyle(Qt::FlatCap); // square caps would lengthen every dash by the width
    painter->strokePath(path, pen);
}

void EffectsRowDelegate::drawStateIndication(QPainter* painter, const QRectF& imageRect, qint64 state)
{
    // Any other state, such as 0, gets no dot.
    if (state != 1 && state != -1)
        return;
    const QColor fill = state == 1 ? QColor::fromRgbF(0.07, 0.53, 0.95, 1.0) : QColor(Qt::darkGray);
    painter->setPen(Qt::NoPen);
    painter->setBrush(fill);
    painter->drawEllipse(dotRect(imageRect));
}

void EffectsRowDelegate::drawRow(QPainter* painter, const QRectF& row, const QImage& picture,
    const QString& name, qint64 state, const QColor& textColor, const QFont& font)
{
    // The view uses one painter for its rows, so font, pen and hints must not leak into the next
    // one.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    if (!picture.isNull())
        painter->drawImage(pictureRect(row, picture), picture);
    else
        drawImagePlaceholder(painter, pictureRect(row, picture));
    painter->setFont(font);
    painter->setPen(textColor);
    painter->drawText(nameRect(row), Qt::AlignHCenter | Qt::AlignVCenter, name);
    // The dot comes after the text because it leaves the painter without a pen.
    drawStateIndication(painter, markerRectFor(row, picture), state);
    painter->restore();
}

void EffectsRowDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    drawRow(painter, option.rect, index.data(Qt::DecorationRole).value<QImage>(),
        index.data(Qt::DisplayRole).toString(), index.data(EffectsTableModel::StateRole).toLongLong(),
        option.palette.color(QPalette::Text), option.font);
}
