#include "panels/ClickableLabel.h"

#include <QMouseEvent>

ClickableLabel::ClickableLabel(QWidget* parent)
    : ClickableLabel(QString(), parent)
{
}

ClickableLabel::ClickableLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent)
{
    setCursor(Qt::PointingHandCursor);
}

void ClickableLabel::setPointingHandCursor(bool on)
{
    if (on == m_pointingHandCursor)
        return;
    m_pointingHandCursor = on;
    if (on)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void ClickableLabel::mousePressEvent(QMouseEvent* event)
{
    m_clickCount = 1;
    QLabel::mousePressEvent(event);
}

void ClickableLabel::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends the second press of a double click as this event; the base passes
    // it on as a press, so the count is set after it.
    QLabel::mouseDoubleClickEvent(event);
    m_clickCount = 2;
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event)
{
    const bool doubleClick = m_clickCount == 2;
    m_clickCount = 0;
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        if (ClickableLabelDelegate* d = clickDelegate())
            d->textFieldClicked(this, doubleClick);
    }
    QLabel::mouseReleaseEvent(event);
}
