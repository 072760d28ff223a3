#include "panels/ClickReportingLabel.h"

#include <QMouseEvent>

ClickReportingLabel::ClickReportingLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent)
{
    setCursor(Qt::PointingHandCursor);
}

void ClickReportingLabel::setPointingHandCursor(bool on)
{
    if (on == m_pointingHandCursor)
        return;
    m_pointingHandCursor = on;
    if (on)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void ClickReportingLabel::mousePressEvent(QMouseEvent* event)
{
    m_clickCount = 1;
    QLabel::mousePressEvent(event);
}

void ClickReportingLabel::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends the second press of a double click as this event; the base passes
    // it on as a press, so the count is set after it.
    QLabel::mouseDoubleClickEvent(event);
    m_clickCount = 2;
}

void ClickReportingLabel::mouseReleaseEvent(QMouseEvent* event)
{
    const bool doubleClick = m_clickCount == 2;
    m_clickCount = 0;
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        reportClick(doubleClick);
    QLabel::mouseReleaseEvent(event);
}
