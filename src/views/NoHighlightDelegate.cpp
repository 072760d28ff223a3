#include "views/NoHighlightDelegate.h"

NoHighlightDelegate::NoHighlightDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

void NoHighlightDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem plain(option);
    plain.state &= ~QStyle::State_Selected;
    QStyledItemDelegate::paint(painter, plain, index);
}
