#pragma once

#include <QWidget>

class ControlsGroupView;

// The header strip of a ControlsGroupView: its fill, disclosure image and title,
// the hover highlight, and the click that collapses or expands the group. The
// group's AUTO and RESET buttons sit on it; a click on either never toggles.
class GroupHeader : public QWidget {
    Q_OBJECT

public:
    explicit GroupHeader(ControlsGroupView* group);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ControlsGroupView* m_group;
};
