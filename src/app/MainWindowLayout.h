#pragma once

#include <QtGlobal>

// The three arrangements of the main window's main area.
enum MainWindowLayout : qint32 {
    MainWindowLayoutBrowser = 0, // the thumbnail browser fills the area
    MainWindowLayoutBrowserAndPreview = 1, // preview above the browser in a split view
    MainWindowLayoutPreview = 2, // the preview fills the area
};
