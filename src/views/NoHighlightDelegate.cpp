#include "views/NoHighlightDelegate.h"

NoHighlightDelegate::NoHighlightDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

void NoHighlightDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem plain(option);
    // The current row's focus fill would read as a highlight too.
    plain.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    QStyledItemDelegate::paint(painter, plain, index);
}
