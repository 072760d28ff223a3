#include "panels/PanelIcons.h"

#include <QPainter>
#include <QPainterPath>

QPixmap PanelIcons::zoom100(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    p.setPen(QPen(QColor(60, 60, 60), s / 9.0));
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawEllipse(QRectF(s * 0.08, s * 0.08, s * 0.6, s * 0.6));
    p.setPen(QPen(QColor(60, 60, 60), s / 6.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(s * 0.62, s * 0.62), QPointF(s * 0.9, s * 0.9));
    p.setPen(QPen(QColor(60, 60, 60), s / 12.0));
    p.drawLine(QPointF(s * 0.38, s * 0.24), QPointF(s * 0.38, s * 0.52));
    return pixmap;
}

QPixmap PanelIcons::eyedropper(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    p.translate(s / 2, s / 2);
    p.rotate(45);
    p.translate(-s / 2, -s / 2);
    // Bulb, collar and glass tube, tip at the bottom left once turned.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 70, 70));
    p.drawRoundedRect(QRectF(s * 0.38, s * 0.02, s * 0.24, s * 0.26), s * 0.1, s * 0.1);
    p.drawRect(QRectF(s * 0.32, s * 0.28, s * 0.36, s * 0.08));
    p.setPen(QPen(QColor(70, 70, 70), s / 14.0));
    p.setBrush(QColor(200, 215, 230));
    QPainterPath tube;
    tube.moveTo(s * 0.42, s * 0.36);
    tube.lineTo(s * 0.42, s * 0.8);
    tube.lineTo(s * 0.5, s * 0.96);
    tube.lineTo(s * 0.58, s * 0.8);
    tube.lineTo(s * 0.58, s * 0.36);
    tube.closeSubpath();
    p.drawPath(tube);
    return pixmap;
}
