#pragma once

#include "panels/SidePanel.h"

#include <QWidget>

// An empty side panel that holds a panel's place in the main window until the
// real panel is installed: a plain view of the panels' width.
class PlaceholderSidePanel : public QWidget, public SidePanel {
    Q_OBJECT

public:
    // The width every side panel shares.
    static constexpr int kPanelWidth = 300;

    explicit PlaceholderSidePanel(const QString& name, QWidget* parent = nullptr);

    QWidget* view() const override { return const_cast<PlaceholderSidePanel*>(this); }
    void sidePanelDidAppear(SidePanel* panel) override;
    void sidePanelDidDisappear(SidePanel* panel) override;

    // How often the panel appeared and disappeared (for tests and checks).
    int appearances() const { return m_appearances; }
    int disappearances() const { return m_disappearances; }

private:
    int m_appearances = 0;
    int m_disappearances = 0;
};
