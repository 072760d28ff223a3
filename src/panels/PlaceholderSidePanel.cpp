/*
 * Sets up a plain dark widget as a side panel and counts how often it was told that it appeared
 * and disappeared.
 */
#include "panels/PlaceholderSidePanel.h"

#include <QPalette>

PlaceholderSidePanel::PlaceholderSidePanel(const QString& name, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(name);
    // Without this a plain child widget would not paint the Window colour set below.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(58, 58, 58));
    setPalette(p);
    resize(kPanelWidth, 400);
}

void PlaceholderSidePanel::sidePanelDidAppear(SidePanel* panel)
{
    Q_UNUSED(panel);
    ++m_appearances;
}

void PlaceholderSidePanel::sidePanelDidDisappear(SidePanel* panel)
{
    Q_UNUSED(panel);
    ++m_disappearances;
}
