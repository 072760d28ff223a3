/*
 * Serves a single preset as a selection list, empty for a null pointer, and signals a change only
 * when setPreset receives a different pointer.
 */
#include "dialogs/SingleExportPresetSelection.h"

SingleExportPresetSelection::SingleExportPresetSelection(ExportPresetPtr preset, QObject* parent)
    : ExportPresetSelection(parent)
    , m_preset(std::move(preset))
{
}

QList<ExportPresetPtr> SingleExportPresetSelection::selectedPresets() const
{
    if (!m_preset)
        return {};
    return { m_preset };
}

void SingleExportPresetSelection::setPreset(const ExportPresetPtr& preset)
{
    if (preset == m_preset)
        return;
    m_preset = preset;
    emit selectionChanged();
}
