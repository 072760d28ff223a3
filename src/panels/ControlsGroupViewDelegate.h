#pragma once

#include <QRect>

class ControlsGroupView;

// What a collapsible controls group tells the panel that lays the groups out:
// its frame changed (the panel moves the groups below it and remembers the
// state), and its AUTO or RESET button was clicked. Expand and collapse follow
// the frame change; their default does nothing.
class ControlsGroupViewDelegate {
public:
    virtual ~ControlsGroupViewDelegate() = default;
    virtual void controlsGroupDidChangeFrame(
        ControlsGroupView* group, const QRect& newFrame, const QRect& oldFrame)
        = 0;
    virtual void controlsGroupDidReset(ControlsGroupView* group) = 0;
    virtual void controlsGroupDidSetAuto(ControlsGroupView* group) = 0;
    virtual void controlsGroupDidExpand(ControlsGroupView* group) { }
    virtual void controlsGroupDidCollapse(ControlsGroupView* group) { }
};
