#pragma once

#include "dialogs/ExportPresetSelection.h"

#include <QPointer>

class ExportPresetsController;

// The selection of the presets store's list model (the presets manager window's).
class ControllerExportPresetSelection : public ExportPresetSelection {
    Q_OBJECT

public:
    // controller is not owned.
    explicit ControllerExportPresetSelection(ExportPresetsController* controller, QObject* parent = nullptr);

    QList<ExportPresetPtr> selectedPresets() const override;

private:
    // Announces a change of the selected objects, whichever of the model's
    // signals brought it (rows can keep their numbers while their presets change).
    void check();

    QPointer<ExportPresetsController> m_controller;
    QList<ExportPresetPtr> m_selected;
};
