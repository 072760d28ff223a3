#pragma once

#include <QStyledItemDelegate>

// An item delegate that draws selected (and current) rows without the highlight
// colour, for lists that show their selection in their own way.
class NoHighlightDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit NoHighlightDelegate(QObject* parent = nullptr);

    void paint(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
