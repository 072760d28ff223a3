#pragma once

#include "platform/appkit/FilePanel.h"

#include <QString>
#include <QStringList>
#include <optional>

// Runs open and save panels and returns what the user chose. The application
// uses file dialogs; tests install a presenter of their own that records each
// request and answers at once, so no test waits on a modal window.
class FilePanelPresenter {
public:
    virtual ~FilePanelPresenter() = default;
    // The chosen paths; empty when the user cancelled.
    virtual QStringList runOpenPanel(const OpenPanelRequest& request) = 0;
    // The chosen path; absent when the user cancelled.
    virtual std::optional<QString> runSavePanel(const SavePanelRequest& request) = 0;

    // Run the panel through the installed presenter. GUI thread only.
    static QStringList openPanel(const OpenPanelRequest& request);
    static std::optional<QString> savePanel(const SavePanelRequest& request);
    // Installs a presenter (not owned) and returns the one it replaces;
    // nullptr goes back to the file dialogs.
    static FilePanelPresenter* install(FilePanelPresenter* presenter);
};
