#include "views/DarkBoxedView.h"

#include <QPainter>

DarkBoxedView::DarkBoxedView(QWidget* parent)
    : QWidget(parent)
{
}

void DarkBoxedView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The outer half of the 4-point line lies outside the view: only 2 points show.
    const QColor gray = QColor::fromRgbF(0.65f, 0.65f, 0.65f, 1.0f);
    const int w = width(), h = height();
    painter.fillRect(0, 0, w, 2, gray);
    painter.fillRect(0, h - 2, w, 2, gray);
    painter.fillRect(0, 0, 2, h, gray);
    painter.fillRect(w - 2, 0, 2, h, gray);
}
