#pragma once

#include "platform/appkit/FilePanelPresenter.h"

class QFileDialog;

// Runs the panels as application-modal file dialogs over the active window.
class FileDialogPanelPresenter : public FilePanelPresenter {
public:
    QStringList runOpenPanel(const OpenPanelRequest& request) override;
    std::optional<QString> runSavePanel(const SavePanelRequest& request) override;

    // The name filters of the allowed extensions ("Files (*.glppr)"), with
    // "All files (*)" after them when other types are allowed.
    static QStringList nameFilters(const QStringList& allowedFileTypes, bool allowsOtherFileTypes);
};
