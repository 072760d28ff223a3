/*
 * Follows the selection of a presets controller and passes on only real changes. Four model
 * signals lead to check(), which compares the selected objects with the remembered list and emits
 * selectionChanged() when they differ.
 */
#include "dialogs/ControllerExportPresetSelection.h"

#include "presets/ExportPresetsController.h"

ControllerExportPresetSelection::ControllerExportPresetSelection(
    ExportPresetsController* controller, QObject* parent)
    : ExportPresetSelection(parent)
    , m_controller(controller)
{
    if (!controller)
        return;
    // The starting selection is remembered without a signal.
    m_selected = controller->selectedObjects();
    connect(controller, &ExportPresetsController::selectionChanged, this,
        &ControllerExportPresetSelection::check);
    connect(controller, &QAbstractItemModel::rowsInserted, this, &ControllerExportPresetSelection::check);
    connect(controller, &QAbstractItemModel::rowsRemoved, this, &ControllerExportPresetSelection::check);
    connect(controller, &QAbstractItemModel::modelReset, this, &ControllerExportPresetSelection::check);
}

void ControllerExportPresetSelection::check()
{
    const QList<ExportPresetPtr> selected = selectedPresets();
    if (selected == m_selected)
        return;
    // Stored before the signal, so a check() that a listener sets off compares with the new list.
    m_selected = selected;
    emit selectionChanged();
}

QList<ExportPresetPtr> ControllerExportPresetSelection::selectedPresets() const
{
    // The QPointer turns null when the controller is destroyed; the selection is then empty.
    return m_controller ? m_controller->selectedObjects() : QList<ExportPresetPtr>();
}
