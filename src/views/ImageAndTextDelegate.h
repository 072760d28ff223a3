#pragma once

#include "views/NoHighlightDelegate.h"

// Rows of an icon and a text, as the presets tree shows them: the row's decoration
// (Qt::DecorationRole) is drawn as a square of imageSize() at the top left, 3 points
// in, and the text starts 2 points after the icon's slice (icon width + 3) and 1 point
// below the top. A row without an icon but with a text is a group row, whose text is
// centred vertically; a row with neither draws nothing. No highlight colour.
class ImageAndTextDelegate : public NoHighlightDelegate {
    Q_OBJECT

public:
    explicit ImageAndTextDelegate(QObject* parent = nullptr);

    // The side of the square an icon is drawn into (16 by default).
    double imageSize() const { return m_imageSize; }
    void setImageSize(double size) { m_imageSize = size; }

    // The text's rectangle within a row's rectangle, with or without an icon: also
    // where an editor is placed, so that in-place editing covers the text only.
    QRect titleRectForBounds(const QRect& bounds, bool hasIcon) const;
    // A row without an icon whose text is not empty.
    static bool isGroupRow(const QModelIndex& index);

    void paint(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void updateEditorGeometry(
        QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    static bool hasIcon(const QModelIndex& index);
    int iconWidth(const QModelIndex& index) const;

    double m_imageSize = 16;
};
