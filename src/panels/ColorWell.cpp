/*
 * Paints the current colour inside a button of fixed size and runs the picker on a click; a
 * cancelled choice changes nothing.
 */
#include "panels/ColorWell.h"

#include <QColorDialog>
#include <QPainter>

ColorWell::ColorWell(QWidget* parent)
    : QPushButton(parent)
{
    setFixedSize(44, 24);
    connect(this, &QPushButton::clicked, this, &ColorWell::pick);
}

void ColorWell::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void ColorWell::pick()
{
    const QColor chosen = m_picker ? m_picker(m_color, this) : QColorDialog::getColor(m_color, this);
    if (!chosen.isValid())
        return;
    // Stored before the signal, so a slot that reads color() gets the new value.
    setColor(chosen);
    emit colorPicked(chosen);
}

void ColorWell::paintEvent(QPaintEvent* event)
{
    QPushButton::paintEvent(event);
    QPainter painter(this);
    painter.fillRect(rect().adjusted(5, 5, -5, -5), m_color);
}
