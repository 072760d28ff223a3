#pragma once

#include <QPixmap>

// The small pictures the adjustment panels draw themselves: the magnifier of the
// links that zoom the preview to actual pixels, and the eyedropper of the
// gray-point button.
class PanelIcons {
public:
    static QPixmap zoom100(int size = 16);
    static QPixmap eyedropper(int size = 18);
};
