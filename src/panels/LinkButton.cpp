/*
 * Strips a push button down to blue text; the first constructor forwards to the second, which does
 * the styling.
 */
#include "panels/LinkButton.h"

LinkButton::LinkButton(QWidget* parent)
    : LinkButton(QString(), parent)
{
}

LinkButton::LinkButton(const QString& title, QWidget* parent)
    : QPushButton(title, parent)
{
    setFlat(true);
    setStyleSheet(QStringLiteral("QPushButton { color: blue; border: none; background: transparent; }"));
    setCursor(Qt::PointingHandCursor);
}
