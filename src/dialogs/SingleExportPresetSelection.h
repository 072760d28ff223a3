#pragma once

#include "dialogs/ExportPresetSelection.h"

// A selection of one preset that stays the same object (the export dialog's
// current export preset, whose values a loaded preset replaces in place).
class SingleExportPresetSelection : public ExportPresetSelection {
    Q_OBJECT

public:
    explicit SingleExportPresetSelection(ExportPresetPtr preset, QObject* parent = nullptr);

    QList<ExportPresetPtr> selectedPresets() const override;
    ExportPresetPtr preset() const { return m_preset; }
    void setPreset(const ExportPresetPtr& preset);

private:
    ExportPresetPtr m_preset;
};
