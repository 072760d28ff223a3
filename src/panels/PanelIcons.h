#pragma once

#include <QPixmap>

// The small pictures the panels draw themselves: the magnifier of the links that
// zoom the preview to actual pixels, the eyedropper of the gray-point button, and
// the row pictures of the presets tree (a folder for a group, a slider card for a
// preset, the same card with a star for the preset applied to new photos).
class PanelIcons {
public:
    static QPixmap zoom100(int size = 16);
    static QPixmap eyedropper(int size = 18);
    static QPixmap presetsGroup(int size = 12);
    static QPixmap preset(int size = 12);
    static QPixmap defaultPreset(int size = 12);
};
