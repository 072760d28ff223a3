#pragma once

#include <QStyledItemDelegate>

// Paints a row of the effects panel: the thumbnail fitted into the image area
// (else a dashed placeholder), the name centred in the bottom 20 pixels, and a
// dot left of the picture for a type that all (blue) or some (dark gray) of the
// selected photos have.
class EffectsRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    // Low enough that a 3:2 picture leaves room for the dot at its left.
    static constexpr int kRowHeight = 160;

    explicit EffectsRowDelegate(QObject* parent = nullptr);

    void paint(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The parts of a row, for a row rectangle; in the row's coordinates.
    static QRectF imageArea(const QRectF& row);
    static QRectF nameRect(const QRectF& row);
    // The picture's rectangle, or for a null picture the placeholder's box; the
    // marker stands left of markerRect.
    static QRectF pictureRect(const QRectF& row, const QImage& picture);
    static QRectF markerRectFor(const QRectF& row, const QImage& picture);
    static QRectF dotRect(const QRectF& markerRect);
    static QRectF placeholderRoundedRect(const QRectF& rect);

    static void drawRow(QPainter* painter, const QRectF& row, const QImage& picture, const QString& name,
        qint64 state, const QColor& textColor, const QFont& font);
    static void drawImagePlaceholder(QPainter* painter, const QRectF& rect);
    static void drawStateIndication(QPainter* painter, const QRectF& imageRect, qint64 state);
};
