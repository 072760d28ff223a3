/*
 * Paints small square pictures at run time on transparent pixmaps. Positions and pen widths are
 * fractions of the side length, so one set of numbers serves different sizes. The magnifier and
 * the eyedropper are painted directly at the requested size, while the three tree pictures go
 * through drawnIcon, which lets a callback paint on a larger canvas and shrinks the result.
 * Nothing is cached: each call paints anew.
 */
#include "panels/PanelIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <functional>

QPixmap PanelIcons::zoom100(int size)
{
    QPixmap pixmap(size, size);
    // A new pixmap holds undefined pixels, so it is cleared before the painter starts.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    p.setPen(QPen(QColor(60, 60, 60), s / 9.0));
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawEllipse(QRectF(s * 0.08, s * 0.08, s * 0.6, s * 0.6));
    p.setPen(QPen(QColor(60, 60, 60), s / 6.0, Qt::SolidLine, Qt::RoundCap));
    // The ring has its centre at 0.38 and a radius of 0.3, so on the diagonal it ends near 0.59;
    // the handle starts just outside, at 0.62.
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
    // Painter transforms apply to points in reverse order of the calls: centre to origin, turn by
    // 45 degrees clockwise, then back. The tip at (0.5, 0.96) so lands near (0.17, 0.83).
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

namespace {

// Drawn at twice the size and scaled down, so the small picture stays smooth.
QPixmap drawnIcon(int size, const std::function<void(QPainter&, double)>& draw)
{
    const int big = size * 2;
    QPixmap pixmap(big, big);
    pixmap.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixmap is read for scaling.
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // The callback gets the doubled side: 24 for a picture of 12.
        draw(p, double(big));
    }
    return pixmap.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void drawPresetCard(QPainter& p, double s)
{
    p.setPen(QPen(QColor(70, 70, 70), s / 14.0));
    p.setBrush(QColor(235, 235, 235));
    p.drawRoundedRect(QRectF(s * 0.1, s * 0.08, s * 0.8, s * 0.84), s * 0.12, s * 0.12);
    // Three slider tracks with their knobs.
    const double knobs[] = { 0.62, 0.35, 0.52 };
    // The tracks lie at 0.3, 0.5 and 0.7 of the height.
    for (int i = 0; i < 3; ++i) {
        const double y = s * (0.3 + 0.2 * i);
        p.setPen(QPen(QColor(120, 120, 120), s / 16.0));
        p.drawLine(QPointF(s * 0.24, y), QPointF(s * 0.76, y));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(60, 110, 190));
        p.drawEllipse(QPointF(s * knobs[i], y), s * 0.07, s * 0.07);
    }
}

} // namespace

QPixmap PanelIcons::presetsGroup(int size)
{
    return drawnIcon(size, [](QPainter& p, double s) {
        p.setPen(QPen(QColor(120, 90, 30), s / 16.0));
        p.setBrush(QColor(230, 190, 90));
        QPainterPath folder;
        folder.moveTo(s * 0.06, s * 0.2);
        folder.lineTo(s * 0.38, s * 0.2);
        folder.lineTo(s * 0.46, s * 0.3);
        folder.lineTo(s * 0.94, s * 0.3);
        folder.lineTo(s * 0.94, s * 0.86);
        folder.lineTo(s * 0.06, s * 0.86);
        folder.closeSubpath();
        p.drawPath(folder);
        // Only the brush changes, so the front keeps the outline pen of the folder behind it.
        p.setBrush(QColor(245, 210, 120));
        p.drawRect(QRectF(s * 0.06, s * 0.4, s * 0.88, s * 0.46));
    });
}

QPixmap PanelIcons::preset(int size)
{
    return drawnIcon(size, [](QPainter& p, double s) { drawPresetCard(p, s); });
}

QPixmap PanelIcons::defaultPreset(int size)
{
    return drawnIcon(size, [](QPainter& p, double s) {
        drawPresetCard(p, s);
        // A star at the bottom right: the preset new photos get.
        QPainterPath star;
        const QPointF c(s * 0.72, s * 0.72);
        // Ten points 36 degrees apart alternate between the outer radius 0.28 and the inner 0.12.
        // The first is the top tip at (0.72, 0.44); the sine is subtracted because y grows
        // downwards.
        for (int i = 0; i < 10; ++i) {
            const double r = (i % 2 ? 0.12 : 0.28) * s;
            const double a = M_PI / 2 + i * M_PI / 5;
            const QPointF point(c.x() + r * std::cos(a), c.y() - r * std::sin(a));
            i ? star.lineTo(point) : star.moveTo(point);
        }
        star.closeSubpath();
        p.setPen(QPen(QColor(150, 100, 0), s / 20.0));
        p.setBrush(QColor(255, 200, 30));
        p.drawPath(star);
    });
}
