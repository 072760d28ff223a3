/*
 * Paints item rows whose layout depends on whether the index carries a usable decoration. hasIcon
 * makes that choice for painting, size and editor placement alike, and titleRectForBounds gives
 * the same text place to the painted title and its editor. The icon is drawn by hand and taken out
 * of the style option, so that the style adds just the text.
 */
#include "views/ImageAndTextDelegate.h"

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <cmath>

namespace {

// An icon may return a pixmap smaller than asked for, which paint() then stretches to the square.
// Pixmaps and images are stretched here, ignoring their proportions.
QPixmap decorationPixmap(const QVariant& decoration, int side)
{
    if (decoration.canConvert<QIcon>() && decoration.typeId() == QMetaType::QIcon)
        return decoration.value<QIcon>().pixmap(side, side);
    if (decoration.typeId() == QMetaType::QPixmap)
        return decoration.value<QPixmap>().scaled(
            side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (decoration.typeId() == QMetaType::QImage)
        return QPixmap::fromImage(
            decoration.value<QImage>().scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return {};
}

} // namespace

ImageAndTextDelegate::ImageAndTextDelegate(QObject* parent)
    : NoHighlightDelegate(parent)
{
}

// A null icon or picture counts as none, and so does a decoration of another type, such as a
// colour.
bool ImageAndTextDelegate::hasIcon(const QModelIndex& index)
{
    const QVariant decoration = index.data(Qt::DecorationRole);
    switch (decoration.typeId()) {
    case QMetaType::QIcon:
        return !decoration.value<QIcon>().isNull();
    case QMetaType::QPixmap:
        return !decoration.value<QPixmap>().isNull();
    case QMetaType::QImage:
        return !decoration.value<QImage>().isNull();
    default:
        return false;
    }
}

bool ImageAndTextDelegate::isGroupRow(const QModelIndex& index)
{
    return !hasIcon(index) && !index.data(Qt::DisplayRole).toString().isEmpty();
}

int ImageAndTextDelegate::iconWidth(const QModelIndex& index) const
{
    return hasIcon(index) ? int(std::lround(m_imageSize)) : 0;
}

QRect ImageAndTextDelegate::titleRectForBounds(const QRect& bounds, bool withIcon) const
{
    // With a 16-point icon, bounds of (0, 0, 200, 20) give a slice of 19 and a title at (21, 1)
    // sized 181 x 18. The rounding matches iconWidth().
    const int slice = (withIcon ? int(std::lround(m_imageSize)) : 0) + 3;
    const QRect remainder(
        bounds.x() + slice, bounds.y(), std::max(0, bounds.width() - slice), bounds.height());
    return QRect(
        remainder.x() + 2, remainder.y() + 1, remainder.width(), std::max(0, remainder.height() - 2));
}

void ImageAndTextDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem text(option);
    initStyleOption(&text, index);
    text.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    // initStyleOption has filled in the decoration; left there, the style would reserve room for
    // it and draw a second icon.
    text.features &= ~QStyleOptionViewItem::HasDecoration;
    text.icon = QIcon();
    const bool withIcon = hasIcon(index);
    if (withIcon) {
        const int side = iconWidth(index);
        const QPixmap icon = decorationPixmap(index.data(Qt::DecorationRole), side);
        // Slice of icon width + 3 at the left; the icon 3 points into it, at the row's top.
        painter->drawPixmap(QRect(option.rect.x() + 3, option.rect.y(), side, side), icon);
        text.rect = titleRectForBounds(option.rect, true);
    } else if (!text.text.isEmpty()) {
        const int textHeight = text.fontMetrics.height();
        // A row of 21 and a text of 16 give an offset of 2. Text taller than its row gets a
        // negative offset and sticks out at both ends.
        const int offset = int(std::floor((option.rect.height() - textHeight) / 2.0));
        text.rect = option.rect.adjusted(0, offset, 0, 0);
        // The offset already centres the text, so the style must not centre it again.
        text.displayAlignment = (text.displayAlignment & Qt::AlignHorizontal_Mask) | Qt::AlignTop;
    } else {
        return;
    }
    text.backgroundBrush = Qt::NoBrush;
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : nullptr;
    if (style)
        style->drawControl(QStyle::CE_ItemViewItem, &text, painter, widget);
    else
        NoHighlightDelegate::paint(painter, text, index);
}

QSize ImageAndTextDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // The base size includes a decoration it would draw beside the text; ours is counted here.
    if (hasIcon(index)) {
        QStyleOptionViewItem plain(option);
        initStyleOption(&plain, index);
        plain.features &= ~QStyleOptionViewItem::HasDecoration;
        plain.icon = QIcon();
        QStyle* style = option.widget ? option.widget->style() : nullptr;
        if (style)
            size = style->sizeFromContents(QStyle::CT_ItemViewItem, &plain, QSize(), option.widget);
    }
    // The 3 points are added without an icon too, matching the slice in titleRectForBounds: 19 in
    // all for a 16-point icon, otherwise 3.
    size.setWidth(size.width() + iconWidth(index) + 3);
    return size;
}

void ImageAndTextDelegate::updateEditorGeometry(
    QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    editor->setGeometry(titleRectForBounds(option.rect, hasIcon(index)));
}
